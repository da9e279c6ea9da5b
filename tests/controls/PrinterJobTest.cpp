// The print job: the page range and its order, when the hooks run, printing
// to a file, failures and the abort, and a second job refused while one runs.
#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/PrinterJob.h"
#include "model/Globals.h"
#include "model/UserFiles.h"
#include "tests/controls/RecordingPrintSink.h"
#include "tests/model/FileFaults.h"
#include "tests/model/UnusualPaths.h"
#include "tests/platform/ScriptedFileChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

// A job that records its hooks and the pages it is asked to print.
class TraceJob : public CPrinterJob {
public:
    // Records "prepare", then, if maxBeforeDialog is nonzero, sets the page maximum before the
    // base class runs, so the dialog is offered that range. A zero leaves the count as the base
    // class finds it.
    bool OnPreparePrinting(CPrintInfo& info, bool skip) override {
        calls.push_back("prepare");
        if (maxBeforeDialog) info.SetMaxPage(maxBeforeDialog);
        return CPrinterJob::OnPreparePrinting(info, skip);
    }
    // Runs after the dialog and captures the sink's drawing rectangle and vertical DPI. Setting
    // the maximum here (maxAfterDialog) stands for a page count that is known only once a printer
    // has been chosen.
    void OnBeginPrinting(CPrintDC& dc, CPrintInfo& info) override {
        calls.push_back("begin");
        drawRect = info.m_rectDraw;
        dpi = dc.DpiY();
        if (maxAfterDialog) info.SetMaxPage(maxAfterDialog);
    }
    // Page numbers are appended in the order the job asks for them, so a test checks both which
    // pages printed and their direction. The drawn text differs per page, and onPrint lets a test
    // act in the middle of the page loop.
    void OnPrint(CPrintDC& dc, CPrintInfo& info) override {
        printed.push_back(info.m_nCurPage);
        dc.Painter()->drawText(QPoint(10, 20), QStringLiteral("page %1").arg(info.m_nCurPage));
        if (onPrint) onPrint(info);
    }
    void OnEndPrinting(CPrintDC&, CPrintInfo&) override { calls.push_back("end"); }

    // For both fields, zero means the hook leaves the page maximum alone.
    int maxBeforeDialog = 0, maxAfterDialog = 0;
    std::vector<std::string> calls;
    std::vector<int> printed;
    // Empty unless a test sets it; called after each page has been drawn.
    std::function<void(CPrintInfo&)> onPrint;
    PrintRect drawRect;
    int dpi = 0;
};

// The job prints into a recording sink; its record is kept when the job
// drops it.
class PrinterJobTest : public ::testing::Test {
protected:
    // A copy of the sink's counters. It is taken in the sink's onClose callback because the sink's
    // record is gone once the job drops it, before DoPrint returns.
    struct Result {
        QString docName, outputFile;
        int started = 0, ended = 0, aborted = 0, pages = 0;
    };

    PrinterJobTest() {
        // A fresh sink is built for each dialog run, copying pageSize, dpi, dialogFile and the
        // failure settings at that moment. A test therefore changes those fields before Run, and
        // they apply to the next job only.
        dialog.makeSink = [this] {
            auto sink = std::make_unique<RecordingPrintSink>(pageSize, dpi);
            sink->dialogFile = dialogFile;
            sink->failStartDoc = failStartDoc;
            sink->failEndPage = failEndPage;
            sink->onClose = [this](const RecordingPrintSink& s) {
                last = {s.docName,   s.outputFile,  s.docsStarted,
                        s.docsEnded, s.docsAborted, s.pages};
            };
            return sink;
        };
    }
    Result Run(CPrinterJob& job) {
        // Cleared first so that a job that never opens or closes a sink reports all zeros (started
        // 0); the cancel cases rely on this.
        last = {};
        job.DoPrint();
        return last;
    }

    ScriptedPrintDialog dialog;
    Result last;
    QSize pageSize{800, 1100};
    int dpi = 100;
    QString dialogFile;
    bool failStartDoc = false;
    // The number of the page whose end fails; 0 means no page fails.
    int failEndPage = 0;
};

TEST_F(PrinterJobTest, PagesInTheDialogsRangeUpOrDownAndOnePageWithoutACount) {
    struct Case {
        const char* name;
        int maxBeforeDialog, maxAfterDialog, from, to;
        std::vector<int> pages;
    };
    // Worked cases: "downwards past the count" asks for 9 to 2 with a maximum of 4, so the start
    // is cut to 4 and the pages are 4, 3, 2. With both maxima zero, only page 1 prints.
    const Case cases[] = {
        {"whole document", 0, 3, 0, 0, {1, 2, 3}},
        {"from above to: downwards, both ends", 0, 3, 3, 1, {3, 2, 1}},
        {"no page count: page 1 only", 0, 0, 0, 0, {1}},
        {"range inside a known count", 5, 0, 2, 4, {2, 3, 4}},
        {"range past the count is cut", 5, 0, 4, 9, {4, 5}},
        {"one page", 5, 0, 3, 3, {3}},
        {"downwards past the count", 0, 4, 9, 2, {4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceJob job;
        job.maxBeforeDialog = c.maxBeforeDialog;
        job.maxAfterDialog = c.maxAfterDialog;
        dialog.from = c.from;
        dialog.to = c.to;
        const Result r = Run(job);
        EXPECT_EQ(job.printed, c.pages);
        EXPECT_EQ(r.pages, static_cast<int>(c.pages.size()));
        // Every case ends its document normally, named as the job is.
        EXPECT_EQ(r.started, 1);
        EXPECT_EQ(r.ended, 1);
        EXPECT_EQ(r.aborted, 0);
        EXPECT_EQ(r.docName, QStringLiteral("senza nome"));
        // The hook order is the same in every case: prepare, then begin and end once each,
        // whatever the range.
        EXPECT_EQ(job.calls, (std::vector<std::string>{"prepare", "begin", "end"}));
    }
}

TEST_F(PrinterJobTest, TheDialogShowsTheRangeTheJobSetAndMaximumBelowMinimumIsRaised) {
    TraceJob job;
    job.maxBeforeDialog = 7;
    // The scripted dialog records the range it is shown, for this job and for low below.
    Run(job);
    EXPECT_EQ(dialog.shownMin, 1);
    EXPECT_EQ(dialog.shownMax, 7);
    // A maximum below the minimum is raised to it before the dialog.
    class LowMax : public CPrinterJob {
    public:
        bool OnPreparePrinting(CPrintInfo& info, bool skip) override {
            info.SetMinPage(2);
            info.SetMaxPage(1);
            return CPrinterJob::OnPreparePrinting(info, skip);
        }
    } low;
    // With min 2 and max 1, the dialog shows 2..2.
    low.DoPrint();
    EXPECT_EQ(dialog.shownMin, 2);
    EXPECT_EQ(dialog.shownMax, 2);
}

TEST_F(PrinterJobTest, CancelledDialogOrFileDialogCallsNoBeginOrEndHook) {
    ScriptedFileChooser chooser;
    {
        SCOPED_TRACE("print dialog cancelled");
        dialog.cancel = true;
        TraceJob job;
        const Result r = Run(job);
        EXPECT_EQ(job.calls, std::vector<std::string>{"prepare"});
        EXPECT_EQ(r.started, 0);
        dialog.cancel = false;
    }
    {
        SCOPED_TRACE("no printer");
        // Saved so that it can be restored after the case. A null factory means the dialog yields
        // no sink, and the job stops after prepare.
        auto make = dialog.makeSink;
        dialog.makeSink = nullptr;
        TraceJob job;
        Run(job);
        EXPECT_EQ(job.calls, std::vector<std::string>{"prepare"});
        dialog.makeSink = make;
    }
    {
        SCOPED_TRACE("print to file, file dialog cancelled");
        // With printToFile set, the job asks the chooser for a file after the dialog; cancelling
        // it stops the job before begin.
        dialog.printToFile = true;
        chooser.Cancel();
        TraceJob job;
        // A known page count is set so that the empty printed list shows the cancel stopped the
        // job, not a lack of pages.
        job.maxAfterDialog = 2;
        const Result r = Run(job);
        EXPECT_EQ(job.calls, std::vector<std::string>{"prepare"});
        EXPECT_EQ(r.started, 0);
        EXPECT_TRUE(job.printed.empty());
        // Exactly one save request: its caption, the pdf suffix, and a proposed path ending in
        // Output.pdf.
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].kind, platform::FileRequest::Save);
        EXPECT_EQ(chooser.requests[0].caption, QStringLiteral("Print to File"));
        EXPECT_EQ(chooser.requests[0].defaultSuffix, QStringLiteral("pdf"));
        EXPECT_TRUE(chooser.requests[0].folder.endsWith(QStringLiteral("/Output.pdf")));
    }
}

TEST_F(PrinterJobTest, PrintToFileWritesTheChosenPdfNameOrTheDialogsOwn) {
    QTemporaryDir dir;
    ScriptedFileChooser chooser;
    dialog.printToFile = true;
    // The answer has no suffix; the job adds ".pdf", as checked on the next line.
    chooser.Answer(dir.filePath(QStringLiteral("report")));
    TraceJob job;
    Result r = Run(job);
    EXPECT_EQ(r.outputFile, dir.filePath(QStringLiteral("report.pdf")));
    EXPECT_EQ(job.printed, std::vector<int>{1});

    // The dialog chose the file itself: no second question.
    dialogFile = dir.filePath(QStringLiteral("chosen.pdf"));
    TraceJob again;
    r = Run(again);
    EXPECT_EQ(r.outputFile, dialogFile);
    EXPECT_EQ(chooser.requests.size(), 1u);
}

TEST_F(PrinterJobTest, AnExistingFileIsReplacedOnlyAfterYes) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.pdf"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ScriptedFileChooser chooser;
    // The same existing file is answered twice. The first replace question is cancelled, which
    // sends the job back to the chooser; the second question is answered Ok.
    chooser.Answer(existing);
    chooser.Answer(existing);
    std::vector<QString> asked;
    const auto previous = CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
        asked.push_back(s.text);
        return asked.size() == 1 ? CMessageBox::Action::Cancel : CMessageBox::Action::Ok;
    });
    dialog.printToFile = true;
    TraceJob job;
    const Result r = Run(job);
    // Restored before the ASSERTs below, so a failing assertion cannot leave this responder
    // installed for later tests.
    CMessageBox::SetResponder(previous);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("old.pdf already exists.")));
    EXPECT_EQ(chooser.requests.size(), 2u);
    EXPECT_EQ(r.outputFile, existing);
}

TEST_F(PrinterJobTest, FailuresCloseTheHooksAndAbortTheDocument) {
    {
        SCOPED_TRACE("document does not start");
        // The document never starts: no page prints and nothing is ended or aborted, yet begin and
        // end still come in pairs.
        failStartDoc = true;
        TraceJob job;
        job.maxAfterDialog = 3;
        const Result r = Run(job);
        EXPECT_EQ(job.calls, (std::vector<std::string>{"prepare", "begin", "end"}));
        EXPECT_TRUE(job.printed.empty());
        EXPECT_EQ(r.ended + r.aborted, 0);
        failStartDoc = false;
    }
    {
        SCOPED_TRACE("page 2 does not end");
        // Page 2 fails to end after both pages were drawn, so the document is aborted rather than
        // ended, and the end hook still runs.
        failEndPage = 2;
        TraceJob job;
        job.maxAfterDialog = 3;
        const Result r = Run(job);
        EXPECT_EQ(job.printed, (std::vector<int>{1, 2}));
        EXPECT_EQ(r.aborted, 1);
        EXPECT_EQ(r.ended, 0);
        EXPECT_EQ(job.calls, (std::vector<std::string>{"prepare", "begin", "end"}));
        failEndPage = 0;
    }
}

// Keeps the application's quit request from reaching it (the test goes on).
class SwallowQuit : public QObject {
public:
    SwallowQuit() { qApp->installEventFilter(this); }
    ~SwallowQuit() override { qApp->removeEventFilter(this); }
    // Returns true only for a Quit event sent to the application, which consumes it so the test
    // process keeps running; every other event passes through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == qApp && event->type() == QEvent::Quit;
    }
};

TEST_F(PrinterJobTest, AQuitRequestWhilePagesAreSpooledAbortsTheDocument) {
    SwallowQuit swallow; // installed before the job's own watch, so it runs after it
    TraceJob job;
    job.maxAfterDialog = 3;
    // Posts a Quit during page 1. The page loop pumps events, sees the quit, and aborts before
    // page 2, so only page 1 is printed.
    job.onPrint = [](CPrintInfo& info) {
        if (info.m_nCurPage == 1) QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    };
    const Result r = Run(job);
    EXPECT_EQ(job.printed, std::vector<int>{1});
    EXPECT_EQ(r.aborted, 1);
    EXPECT_EQ(job.calls, (std::vector<std::string>{"prepare", "begin", "end"}));
}

TEST_F(PrinterJobTest, APrintStartedWhileOneRunsIsRefused) {
    TraceJob second;
    TraceJob first;
    first.maxAfterDialog = 2;
    bool busyInside = false;
    // A command run by the page loop's event pump asks to print again.
    first.onPrint = [&](CPrintInfo& info) {
        // Records whether the job reports itself busy from inside its own page loop. The nested
        // DoPrint on page 1 must return without running any hook or showing the dialog, which is
        // why dialog.shown stays 1.
        busyInside = CPrinterJob::IsPrinting();
        if (info.m_nCurPage == 1) second.DoPrint();
    };
    const Result r = Run(first);
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(second.printed.empty());
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(first.printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.ended, 1);
    // The busy flag is cleared once the first job ends; the third job below shows printing works
    // again.
    EXPECT_FALSE(CPrinterJob::IsPrinting());
    // Once the first has ended, printing works again.
    TraceJob third;
    Run(third);
    EXPECT_EQ(third.printed, std::vector<int>{1});
}

TEST_F(PrinterJobTest, TheDrawingRectangleAndResolutionAreThePrintersOwn) {
    pageSize = QSize(4960, 7016); // A4 at 600 dpi
    dpi = 600;
    TraceJob job;
    Run(job);
    // The drawing rectangle is the whole page in device pixels, starting at the origin.
    EXPECT_EQ(job.drawRect, (PrintRect{0, 0, 4960, 7016}));
    EXPECT_EQ(job.dpi, 600);
}

TEST_F(PrinterJobTest, APrinterPrintsToAPdfFileWithEveryPage) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // A real QPrinter is wrapped in CPrinterSink instead of the recording sink, so the PDF that is
    // produced can be read back.
    dialog.makeSink = [&printer] { return std::make_unique<CPrinterSink>(printer); };
    dialog.printToFile = true;
    ScriptedFileChooser chooser;
    chooser.Answer(dir.filePath(QStringLiteral("pages.pdf")));
    TraceJob job;
    job.maxAfterDialog = 3;
    Run(job);
    EXPECT_EQ(job.printed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(job.drawRect.Width(), printer.width());
    EXPECT_EQ(job.dpi, printer.resolution());
    QFile pdf(dir.filePath(QStringLiteral("pages.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Each PDF page object carries "/Type /Page", so a count of 3 matches the three printed pages.
    EXPECT_EQ(bytes.count("/Type /Page\n"), 3);
    // The document's title, as PDF keeps it: UTF-16, big-endian.
    QByteArray title("\xFE\xFF");
    // A zero byte is put before each ASCII byte of the title, forming the two-byte form that is
    // searched for in the file.
    for (const char c : QByteArray("senza nome"))
        title.append('\0').append(c);
    EXPECT_TRUE(bytes.contains(title));
}

// A PDF replaces the file it is printed to only once the document is
// complete, and whole: a write that fails on the way says why and leaves the
// old file as it was, with nothing beside it. The printer still names the
// file asked for, and the next print to it replaces it.
TEST_F(PrinterJobTest, APdfReplacesItsFileWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // These three bytes must survive the failed write untouched.
        old.write("old");
    }
    QPrinter printer(QPrinter::HighResolution);
    dialog.makeSink = [&printer] { return std::make_unique<CPrinterSink>(printer); };
    dialog.printToFile = true;
    std::vector<QString> said;
    const auto previous = CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
        said.push_back(s.text);
        return CMessageBox::Action::Ok;
    });
    ScriptedFileChooser chooser;
    chooser.Answer(path);
    TraceJob job;
    job.maxAfterDialog = 2;
    {
        // The fault is scoped so that writes fail with ENOSPC only during the first print; it is
        // lifted before the checks and the second print.
        const FileWriteFault full(WriteStep::Write, ENOSPC);
        job.DoPrint();
    }
    EXPECT_EQ(job.printed, (std::vector<int>{1, 2}));
    // Asked before replacing it, then told it could not be.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].toStdString(),
              QStringLiteral("The file %1 cannot be written.\n%1: No space left on device")
                  .arg(path)
                  .toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    file.close();
    // With Hidden listed too, the only file left in the folder is the original, so no temporary
    // file remains beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("pages.pdf")});

    // The printer keeps the file name, so the second print goes to the same path with no question
    // asked (said stays empty) and replaces the old bytes with a PDF.
    EXPECT_EQ(printer.outputFileName(), path);
    said.clear();
    TraceJob again;
    again.DoPrint();
    EXPECT_TRUE(said.empty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    CMessageBox::SetResponder(previous);
}

// A PDF printed through a symbolic link goes into the file the link names,
// there or not yet, and the link stays; a name that cannot take the file
// (a link into a folder that does not exist, a FIFO, a folder) is said, in
// the language shown, before anything is printed, and nothing waits.
TEST_F(PrinterJobTest, APdfThroughALinkGoesToTheFileItNamesAndWhatCannotTakeItIsSaid) {
    QTemporaryDir dir;
    std::unique_ptr<QPrinter> printer; // a new one each time: it keeps its file's name
    dialog.makeSink = [&printer] { return std::make_unique<CPrinterSink>(*printer); };
    dialog.printToFile = true;
    std::vector<QString> said;
    const auto previous = CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
        said.push_back(s.text);
        return CMessageBox::Action::Ok; // Yes to replacing
    });
    // Each name is tried in both languages; g_LanguageFlag selects the message language and is
    // reset to 0 at the end.
    for (const int chinese : {0, 1})
        for (const WriteName& n : MakeWriteNames(dir.path().toStdString(), ".pdf")) {
            SCOPED_TRACE(n.what + (chinese ? ", in Chinese" : ""));
            g_LanguageFlag = chinese;
            // Taken before printing; Check() afterwards confirms the name itself was left as it
            // was (a link stays a link).
            const Unchanged name(n.name);
            ScriptedFileChooser chooser;
            chooser.Answer(QString::fromStdString(n.name));
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            said.clear();
            TraceJob job;
            job.maxAfterDialog = 2;
            // The print must return without waiting, even when the name is a FIFO.
            ExpectNoWait(
                n.Path(), [&] { job.DoPrint(); }, FifoSide::Writer);
            name.Check();
            // An empty why marks a name that can take the file; the PDF must then be found at
            // n.target, the file the name leads to.
            if (n.why.empty()) {
                EXPECT_EQ(job.printed, (std::vector<int>{1, 2}));
                QFile pdf(QString::fromStdString(n.target));
                ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
                EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
            } else {
                EXPECT_TRUE(job.printed.empty());
                // Refused names stop right after prepare, before begin, so nothing is printed.
                EXPECT_TRUE(job.calls == std::vector<std::string>{"prepare"});
                ASSERT_FALSE(said.empty());
                // The message is the localized "cannot be written" line, naming the file as
                // chosen, followed by the reason in the same language.
                EXPECT_EQ(said.back().toStdString(),
                          (chinese ? "无法写入文件 " + n.name + "。\n"
                                   : "The file " + n.name + " cannot be written.\n") +
                              n.Why(chinese));
            }
        }
    g_LanguageFlag = 0;
    CMessageBox::SetResponder(previous);
}

} // namespace

namespace {

TEST(ImagePrintSink, EveryPageAWhiteImageAtThePrintersResolution) {
    // While into exists, the job's DoPrint draws into images of this size and resolution, with no
    // scripted dialog involved.
    CPagesIntoImages into(QSize(400, 300), 150);
    TraceJob job;
    job.maxAfterDialog = 2;
    job.DoPrint();
    const std::vector<QImage>& pages = into.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(job.dpi, 150);
    EXPECT_EQ(job.drawRect, (PrintRect{0, 0, 400, 300}));
    for (const QImage& page : pages) {
        EXPECT_EQ(page.size(), QSize(400, 300));
        EXPECT_EQ(page.logicalDpiX(), 150);
        // The bottom-right corner, far from the text, is still white: each page starts blank.
        EXPECT_EQ(page.pixelColor(399, 299), QColor(Qt::white));
        // OnPrint draws "page N" near (10, 20), so a dark pixel (gray below 100) is looked for in
        // the top-left 200×40 area.
        bool ink = false; // the page's text
        for (int y = 0; y < 40 && !ink; ++y)
            for (int x = 0; x < 200 && !ink; ++x)
                ink = qGray(page.pixel(x, y)) < 100;
        EXPECT_TRUE(ink);
    }
    // The two pages differ because their drawn text carries the page number.
    EXPECT_NE(pages[0], pages[1]);
}

// Qt's print dialog runs as every modal dialog does, so a script plays the
// user: here OK with what the dialog proposes.
TEST(QtPrintDialogSeam, RunsThroughTheModalSeamAndGivesAPrinterSink) {
    QPrintDialog* shown = nullptr;
    // Every modal dialog goes through this script. It checks that the Qt dialog was given the
    // range from info (1 to 4), then accepts it.
    const auto previous = ctl::SetModalScript([&](QDialog& d) {
        shown = qobject_cast<QPrintDialog*>(&d);
        if (shown) {
            EXPECT_EQ(shown->minPage(), 1);
            EXPECT_EQ(shown->maxPage(), 4);
        }
        d.accept();
    });
    QtPrintDialog dialog;
    CPrintInfo info;
    info.SetMaxPage(4);
    const bool ok = dialog.Run(info);
    // Restored before the ASSERTs so that a failure cannot leave the script in place.
    ctl::SetModalScript(previous);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(info.m_pSink);
    // A positive width shows the sink's device is a usable printer.
    EXPECT_GT(info.m_pSink->Device()->width(), 0);
    // A cancelled dialog gives no sink.
    ctl::SetModalScript([](QDialog& d) { d.reject(); });
    CPrintInfo cancelled;
    EXPECT_FALSE(dialog.Run(cancelled));
    ctl::SetModalScript(previous);
    EXPECT_FALSE(cancelled.m_pSink);
}

} // namespace
