/*
 * Runs a print job with no view behind it: the print dialog, a page sink, a page loop and the
 * subclass hooks. DoPrint is the single entry point. DoPreparePrinting resets the page range and
 * asks the installed IPrintDialog, or a local QtPrintDialog, which stores a sink in the
 * CPrintInfo. For a print to file, DoPrint then finds and checks the output file, starts the
 * document, and for each page calls OnPrepareDC, StartPage, OnPrint and EndPage. It finishes with
 * EndDoc or AbortDoc and then OnEndPrinting. File-scope flags shared on the UI thread record a
 * running page loop and a quit request seen while events are pumped.
 */
#include "controls/PrinterJob.h"

#include "controls/FileBrowseDialog.h"
#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/SaveFileChooser.h"
#include "model/UserFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

namespace {

IPrintDialog* g_PrintDialog = nullptr; // UI thread only; null: Qt's dialog
bool g_Printing = false;               // UI thread only: a job is in its page loop
bool g_QuitAsked = false;              // UI thread only: the application was asked to quit

// The page loop pumps events: it notices a request to quit among them.
class QuitWatch : public QObject {
public:
    QuitWatch() {
        // Each job starts with a cleared flag, so a quit seen during an earlier job does not stop
        // this one.
        g_QuitAsked = false;
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~QuitWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            g_QuitAsked = true;
        // Only observes: the Quit event still reaches the application.
        return false;
    }
};

// The application's printer settings, kept for the program's run and
// dropped with the application object.
QPrinter* g_AppPrinter = nullptr; // UI thread only

QPrinter& AppPrinter() {
    if (!g_AppPrinter) {
        // Created on first use and kept, so printer choices made in one dialog are offered again
        // in the next; the post routine deletes it when the application object is destroyed.
        g_AppPrinter = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine([] {
            delete g_AppPrinter;
            g_AppPrinter = nullptr;
        });
    }
    return *g_AppPrinter;
}

// The print-to-file dialog: a PDF file, asked before one is replaced.
std::optional<QString> AskPrintFile(QWidget* parent) {
    platform::FileRequest request;
    request.kind = platform::FileRequest::Save;
    request.parent = parent;
    request.caption = QStringLiteral("Print to File");
    // Offers Output.pdf in the current directory as the starting name.
    request.folder = QDir::current().filePath(QStringLiteral("Output.pdf"));
    request.filter =
        ctl::QtFileFilter(QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||"));
    request.defaultSuffix = QStringLiteral("pdf");
    return ctl::ChooseSaveFile(request);
}

// A page of the dialog's range limited to the record's minimum and maximum
// (a hook may have set a maximum below the minimum: the minimum wins).
int ClampPage(int page, const CPrintInfo& info) {
    if (page > info.GetMaxPage()) page = info.GetMaxPage();
    // The minimum is applied last, so if a hook set max 3 and min 5, any page becomes 5.
    if (page < info.GetMinPage()) page = info.GetMinPage();
    return page;
}

// Marks the page loop as running for its scope.
class BusyMark {
public:
    BusyMark() { g_Printing = true; }
    ~BusyMark() { g_Printing = false; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// Sinks and the device context
// ---------------------------------------------------------------------------

CPrinterSink::CPrinterSink(QPrinter& printer) : printer_(printer) {}

CPrinterSink::~CPrinterSink() {
    DropDraft();
}

QPaintDevice* CPrinterSink::Device() {
    return &printer_;
}

QString CPrinterSink::OutputFile() const {
    return printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName() : QString();
}

bool CPrinterSink::StartDoc(const QString& name, const QString& outputFile) {
    printer_.setDocName(name);
    why_.clear();
    if (!outputFile.isEmpty()) {
        // Qt empties the file it writes to, so it writes to a temporary PDF; the user's file is
        // only replaced in EndDoc, once the document is complete.
        draft_ = std::make_unique<QTemporaryFile>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("lumara-print-XXXXXX.pdf")));
        if (!draft_->open()) {
            why_ = draft_->errorString().toStdString();
            draft_.reset();
            return false;
        }
        file_ = outputFile;
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(draft_->fileName());
    }
    firstPage_ = true;
    if (painter_.begin(&printer_)) return true;
    // A failed begin leaves no draft behind and restores the printer's user file name.
    DropDraft();
    return false;
}

bool CPrinterSink::StartPage() {
    if (!painter_.isActive()) return false;
    // The document's first page starts with the document.
    if (firstPage_) {
        firstPage_ = false;
        return true;
    }
    // The first StartPage returns without newPage, because the page that painter_.begin opened is
    // the first page.
    return printer_.newPage();
}

bool CPrinterSink::EndDoc() {
    bool ended = painter_.end();
    if (!draft_) return ended;
    if (ended) {
        QFile done(draft_->fileName());
        ended = done.open(QIODevice::ReadOnly);
        const QByteArray bytes = ended ? done.readAll() : QByteArray();
        if (!ended || done.error() != QFileDevice::NoError) {
            why_ = done.errorString().toStdString();
            ended = false;
        } else {
            // Only a draft that was read completely replaces the target file, and any failure
            // reason goes into why_ for the caller to show.
            ended =
                ReplaceFileWhole(QFile::encodeName(file_).toStdString(), bytes.toStdString(), why_);
        }
    }
    DropDraft();
    return ended;
}

void CPrinterSink::AbortDoc() {
    printer_.abort();
    if (painter_.isActive()) painter_.end();
    DropDraft();
}

void CPrinterSink::DropDraft() {
    if (!draft_) return;
    // AppPrinter outlives the job, so it is pointed back at the user's file rather than at the
    // draft that is about to be deleted.
    printer_.setOutputFileName(file_);
    draft_.reset();
}

CImagePrintSink::CImagePrintSink(QSize pagePixels, int dpi, std::vector<QImage>* keep)
    : keep_(keep) {
    metrics_ = QImage(pagePixels, QImage::Format_RGB32);
    // Metres from inches: 300 dpi gives 300/0.0254 ≈ 11811.02, rounded to 11811 dots per metre.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    metrics_.setDotsPerMeterX(dotsPerMeter);
    metrics_.setDotsPerMeterY(dotsPerMeter);
}

QImage CImagePrintSink::NewPage() const {
    QImage page(metrics_.size(), QImage::Format_RGB32);
    page.setDotsPerMeterX(metrics_.dotsPerMeterX());
    page.setDotsPerMeterY(metrics_.dotsPerMeterY());
    // Pages start white; an uncleared RGB32 image would hold undefined pixels.
    page.fill(Qt::white);
    return page;
}

bool CImagePrintSink::StartDoc(const QString& name, const QString&) {
    docName_ = name;
    pages_.clear();
    aborted_ = false;
    return true;
}

bool CImagePrintSink::StartPage() {
    current_ = NewPage();
    return painter_.begin(&current_);
}

bool CImagePrintSink::EndPage() {
    if (!painter_.end()) return false;
    pages_.push_back(current_);
    // Copies also go to the caller's list, so pages outlive the sink, which the job's CPrintInfo
    // owns and destroys.
    if (keep_) keep_->push_back(current_);
    return true;
}

int CPrintDC::DpiX() const {
    return Device()->logicalDpiX();
}
int CPrintDC::DpiY() const {
    return Device()->logicalDpiY();
}

PrintRect CPrintDC::PrintableArea() const {
    return {0, 0, Device()->width(), Device()->height()};
}

// ---------------------------------------------------------------------------
// The print dialog
// ---------------------------------------------------------------------------

bool QtPrintDialog::Run(CPrintInfo& info) {
    QPrinter& printer = AppPrinter();
    QPrintDialog dialog(&printer, info.m_pParent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(info.GetMinPage(), info.GetMaxPage());
    // The printer persists between jobs, so a range left over from a previous dialog is cleared;
    // zero then means that no range was chosen.
    printer.setFromTo(0, 0);
    if (ctl::RunModal(dialog) != QDialog::Accepted) return false;
    // With no page range chosen, info keeps the full min..max range that DoPreparePrinting set.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0) {
        info.m_nFromPage = printer.fromPage();
        info.m_nToPage = printer.toPage();
    }
    info.m_bPrintToFile = printer.outputFormat() == QPrinter::PdfFormat;
    info.m_pSink = std::make_unique<CPrinterSink>(printer);
    return true;
}

IPrintDialog* SetPrintDialog(IPrintDialog* dialog) {
    IPrintDialog* previous = g_PrintDialog;
    g_PrintDialog = dialog;
    return previous;
}

CPagesIntoImages::CPagesIntoImages(QSize pagePixels, int dpi)
    : size_(pagePixels), dpi_(dpi), previous_(SetPrintDialog(this)) {}

CPagesIntoImages::~CPagesIntoImages() {
    SetPrintDialog(previous_);
}

bool CPagesIntoImages::Run(CPrintInfo& info) {
    info.m_pSink = std::make_unique<CImagePrintSink>(size_, dpi_, &pages_);
    return true;
}

// ---------------------------------------------------------------------------
// The job
// ---------------------------------------------------------------------------

CPrinterJob::CPrinterJob() : m_strTitle(QStringLiteral("senza nome")) {}

CPrinterJob::~CPrinterJob() = default;

bool CPrinterJob::IsPrinting() {
    return g_Printing;
}

void CPrinterJob::OnPrint(CPrintDC&, CPrintInfo&) {}
void CPrinterJob::OnEndPrinting(CPrintDC&, CPrintInfo&) {}
void CPrinterJob::OnBeginPrinting(CPrintDC&, CPrintInfo&) {}

bool CPrinterJob::OnPreparePrinting(CPrintInfo& info, bool skipDialog) {
    return skipDialog ? true : DoPreparePrinting(info);
}

bool CPrinterJob::DoPreparePrinting(CPrintInfo& info) {
    // An inverted range is collapsed to its minimum before it reaches the dialog.
    if (info.GetMaxPage() < info.GetMinPage()) info.SetMaxPage(info.GetMinPage());
    info.m_nFromPage = info.GetMinPage();
    info.m_nToPage = info.GetMaxPage();
    info.m_pParent = m_pParent;
    QtPrintDialog qt;
    IPrintDialog& dialog = g_PrintDialog ? *g_PrintDialog : qt;
    if (!dialog.Run(info)) return false;
    // A dialog that accepts but supplies no sink still counts as a refusal.
    return info.m_pSink != nullptr;
}

void CPrinterJob::OnPrepareDC(CPrintDC&, CPrintInfo& info) {
    // Without a page count only the first page is printed.
    if (info.GetMaxPage() == 0xFFFF)
        info.m_bContinuePrinting = info.m_nCurPage == 1;
    else
        info.m_bContinuePrinting = true;
}

void CPrinterJob::DoPrint() {
    // The page loop lets other commands run: one of them may ask to print
    // again, which would start a document inside this one.
    if (g_Printing) return;
    BusyMark busy;

    CPrintInfo info;
    if (!OnPreparePrinting(info, false)) return;
    // info owns the sink and lives until DoPrint returns, so this reference stays valid for the
    // whole job.
    CPrintSink& sink = *info.m_pSink;

    QString outputFile;
    if (info.m_bPrintToFile) {
        outputFile = sink.OutputFile();
        if (outputFile.isEmpty()) {
            const std::optional<QString> chosen = AskPrintFile(m_pParent);
            if (!chosen) return;
            outputFile = *chosen;
        }
        // Through a link the file it names is written and the link stays; a
        // name that cannot take the file (its folder gone, a FIFO that would
        // hold the print in open(), a folder) is said before anything starts.
        std::string why;
        if (!WritableTarget(QFile::encodeName(outputFile).toStdString(), why)) {
            SayFileNotWritten(outputFile, why);
            return;
        }
    }

    CPrintDC dc(sink);
    dc.m_bPrinting = true;
    info.m_rectDraw = dc.PrintableArea();
    OnBeginPrinting(dc, info);

    QuitWatch quitWatch;
    if (!sink.StartDoc(m_strTitle, outputFile)) {
        // A sink that gives no reason is not reported.
        if (!sink.Why().empty()) SayFileNotWritten(outputFile, sink.Why());
        OnEndPrinting(dc, info);
        return;
    }

    int end = ClampPage(info.GetToPage(), info);
    const int start = ClampPage(info.GetFromPage(), info);
    const int step = end >= start ? 1 : -1;
    // end is made exclusive: from 2 to 5 gives end 6 and pages 2..5, and from 5 to 2 gives step
    // -1, end 1 and pages 5..2. A 0xFFFF end is left as it is, and OnPrepareDC stops after page 1.
    end = end == 0xFFFF ? 0xFFFF : end + step;

    bool error = false;
    for (info.m_nCurPage = start; info.m_nCurPage != end; info.m_nCurPage += step) {
        OnPrepareDC(dc, info);
        // Checked before StartPage, so a stop never opens an empty page.
        if (!info.m_bContinuePrinting) break;
        info.m_rectDraw = dc.PrintableArea();
        if (!sink.StartPage()) {
            error = true;
            break;
        }
        OnPrepareDC(dc, info);
        QPainter* painter = sink.Painter();
        // The painter spans the whole document for a printer, so the state OnPrint sets is dropped
        // before the next page.
        painter->save();
        OnPrint(dc, info);
        painter->restore();
        // PrinterJobAbortProc runs after each page so the interface stays responsive; a quit
        // request ends the loop as an error, and the document is aborted rather than finished.
        if (!sink.EndPage() || !PrinterJobAbortProc()) {
            error = true;
            break;
        }
    }

    if (error)
        sink.AbortDoc();
    else if (!sink.EndDoc() && !sink.Why().empty())
        SayFileNotWritten(outputFile, sink.Why());
    OnEndPrinting(dc, info);
}

bool PrinterJobAbortProc() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Returns false once a Quit event was seen in the events just pumped or the application is
    // shutting down.
    return !g_QuitAsked && !QCoreApplication::closingDown();
}
