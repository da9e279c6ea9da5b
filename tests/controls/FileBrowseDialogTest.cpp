// The file dialog wrapper: filters in Qt's form, what the dialog is asked
// and what it answers, the parts of the chosen path, walking a multiple
// selection, and the folder browser.
#include "controls/FileBrowseDialog.h"
#include "controls/MessageBox.h"
#include "tests/platform/ScriptedFileChooser.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Windows filter form "description|patterns|...||" must come out as Qt's "description
// (patterns);;..." form. "*.*" becomes "*". A description without a bracketed pattern list gets
// one built from its patterns, with spaces in place of semicolons. A NUL-separated filter is read
// like the bar form. Its explicit size of 20 (12 + 1 + 5 + 2 code units) keeps the embedded zeros.
// An empty filter stays empty.
TEST(FileBrowseDialog, FiltersInQtsForm) {
    struct Case {
        QString windows;
        QString qt;
    };
    const Case cases[] = {
        {"Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||",
         "Printer Files (*.prn);;All Files (*)"},
        {"Excel(*.xls)|*.xls||", "Excel(*.xls)"},
        {"Pictures|*.png;*.bmp||", "Pictures (*.png *.bmp)"},
        {QString::fromUtf8("Text (*.txt)\0*.txt\0\0", 20), "Text (*.txt)"},
        {"", ""},
    };
    // Streaming the Windows filter into the failure message names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(ctl::QtFileFilter(c.windows), c.qt) << c.windows.toStdString();
}

TEST(FileBrowseDialog, AsksTheChooserAndSplitsTheChosenPath) {
    ScriptedFileChooser chooser;
    QString buffer = QStringLiteral("/start/name.jssh");
    // The first argument true makes an open request, as the kind check below expects. The buffer's
    // starting text is the path the chooser is asked to start from.
    CFileBrowseDialog open(true, QStringLiteral("jssh"), &buffer, OFN_HIDEREADONLY,
                           QStringLiteral("Presets (*.jssh)|*.jssh||"));
    // Answers are queued before DoModal. The scripted chooser records every request it is given,
    // so the test can inspect what the dialog asked.
    chooser.Answer(QStringLiteral("/home/user/presets/car.v2.jssh"));
    ASSERT_EQ(open.DoModal(), IDOK);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, platform::FileRequest::Open);
    // The starting folder is the caller's buffer passed through unchanged, file name included.
    EXPECT_EQ(chooser.requests[0].folder, QStringLiteral("/start/name.jssh"));
    // Only the first description and pattern pair reaches the chooser, already in Qt's form.
    EXPECT_EQ(chooser.requests[0].filter, QStringLiteral("Presets (*.jssh)"));
    EXPECT_EQ(open.GetPathName(), QStringLiteral("/home/user/presets/car.v2.jssh"));
    EXPECT_EQ(buffer, open.GetPathName()); // the caller's buffer holds it
    // For "car.v2.jssh" the title keeps the extension. The name drops only the last ".jssh". The
    // extension keeps its dot. The directory keeps its trailing slash. A path with no drive letter
    // gives an empty drive.
    EXPECT_EQ(open.GetFileTitle(), QStringLiteral("car.v2.jssh"));
    EXPECT_EQ(open.GetFileName(), QStringLiteral("car.v2"));
    EXPECT_EQ(open.GetFileExt(), QStringLiteral(".jssh"));
    EXPECT_EQ(open.GetFileDir(), QStringLiteral("/home/user/presets/"));
    EXPECT_EQ(open.GetFileDrive(), QString());
    // OFN_EXPLORER is set even though only OFN_HIDEREADONLY was passed.
    EXPECT_TRUE(open.Flags() & OFN_EXPLORER);

    // A cancelled second run returns IDCANCEL and leaves the path of the earlier choice in place.
    chooser.Cancel();
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.GetPathName(), QStringLiteral("/home/user/presets/car.v2.jssh"));
}

// A save answer without an extension takes the default one, so "map" becomes "map.jssh". That file
// exists, so OFN_OVERWRITEPROMPT asks once. The answer No sends the dialog back to the chooser,
// whose second answer "other.jssh" does not exist and is taken without a question.
TEST(FileBrowseDialog, ASaveDialogCompletesTheNameAndAsksBeforeReplacing) {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("map.jssh")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ScriptedFileChooser chooser;
    chooser.Answer(dir.filePath(QStringLiteral("map")));
    chooser.Answer(dir.filePath(QStringLiteral("other")));
    int asked = 0;
    // SetResponder hands back the responder it replaces. That responder is put back straight after
    // DoModal, so later tests see message boxes answered as before.
    const auto previous = CMessageBox::SetResponder([&](const CMessageBox::Shown&) {
        ++asked;
        return CMessageBox::Action::Cancel; // No
    });
    // A null buffer is accepted. The chosen path is then read only through GetPathName.
    CFileBrowseDialog save(false, QStringLiteral("jssh"), nullptr, OFN_OVERWRITEPROMPT,
                           QStringLiteral("Map|*.jssh||"));
    EXPECT_EQ(save.DoModal(), IDOK);
    CMessageBox::SetResponder(previous);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(save.GetPathName(), dir.filePath(QStringLiteral("other.jssh")));
    // The second request starts in the folder of the refused file.
    EXPECT_EQ(chooser.requests[1].folder, dir.path());
}

// A multiple selection buffer holds the folder, then each name, each ended by a NUL, with an extra
// NUL at the end. The folder joins each name with exactly one slash, whether or not it ends in
// one. A lone full path is returned as is. Without OFN_ALLOWMULTISELECT only the first string is
// read, and the rest is ignored.
TEST(FileBrowseDialog, WalksAMultipleSelection) {
    struct Case {
        const char* name;
        QString buffer;
        unsigned flags;
        std::vector<QString> paths;
    };
    const QChar z(0);
    const Case cases[] = {
        {"folder and two names",
         "/music" + QString(z) + "a.jssh" + z + "b.jssh" + z + z,
         OFN_ALLOWMULTISELECT,
         {"/music/a.jssh", "/music/b.jssh"}},
        {"folder with its slash",
         "/music/" + QString(z) + "a.jssh" + z + "b.jssh" + z + z,
         OFN_ALLOWMULTISELECT,
         {"/music/a.jssh", "/music/b.jssh"}},
        {"one file chosen",
         "/music/a.jssh" + QString(z) + z,
         OFN_ALLOWMULTISELECT,
         {"/music/a.jssh"}},
        {"single selection", "/music/a.jssh" + QString(z) + "junk" + z + z, 0, {"/music/a.jssh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString buffer = c.buffer;
        CFileBrowseDialog dialog(true, QString(), &buffer, c.flags, QString());
        std::vector<QString> paths;
        int position = dialog.GetStartPosition();
        // The cap of ten paths stops the loop if kNoPosition never comes back. A broken walk then
        // shows up as a wrong list instead of a hang.
        while (position != CFileBrowseDialog::kNoPosition && paths.size() < 10)
            paths.push_back(dialog.GetNextPathName(position));
        EXPECT_EQ(paths, c.paths);
    }
}

// A default-constructed dialog reports IsOpen. SelectFolder passes its caption and start folder to
// the chooser as a Folder request. A cancelled second call keeps the folder chosen before.
TEST(FileBrowseDialog, TheFolderBrowser) {
    ScriptedFileChooser chooser;
    CFileBrowseDialog dialog;
    EXPECT_TRUE(dialog.IsOpen());
    chooser.Answer(QStringLiteral("/home/user/music"));
    EXPECT_EQ(dialog.SelectFolder(QStringLiteral("Pick"), QStringLiteral("/home"), 0, nullptr),
              IDOK);
    EXPECT_EQ(dialog.GetSelectedFolder(), QStringLiteral("/home/user/music"));
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, platform::FileRequest::Folder);
    EXPECT_EQ(chooser.requests[0].caption, QStringLiteral("Pick"));
    EXPECT_EQ(chooser.requests[0].folder, QStringLiteral("/home"));
    chooser.Cancel();
    EXPECT_EQ(dialog.SelectFolder(QString(), QString(), 0, nullptr), IDCANCEL);
    EXPECT_EQ(dialog.GetSelectedFolder(), QStringLiteral("/home/user/music"));
}

} // namespace
