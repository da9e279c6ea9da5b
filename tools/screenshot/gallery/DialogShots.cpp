// The program's own windows: transfer, version, monitor, start page, splash
// and the message box.
#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "app/StartPage.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MessageBox.h"
#include "features/connection/ConnectionFeature.h"
#include "features/connection/LinkMonitorWindow.h"
#include "features/connection/TransferWindow.h"
#include "features/connection/VersionWindow.h"
#include "features/outputs/LeftRightLinkDialog.h"
#include "features/presets/PresetsFeature.h"
#include "files/PresetJson.h"
#include "link/BacklogNote.h"
#include "link/DeviceBacklog.h"
#include "link/NoteKeeper.h"
#include "link/StepWords.h"
#include "model/Globals.h"
#include "model/UserFiles.h"
#include "platform/FileChooser.h"
#include "platform/Skin.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/EventWaitLimit.h"
#include "tools/screenshot/gallery/Gallery.h"
#include "tools/sim/SimServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The transfer window over the main view, part of the way through: a
// transfer, the long command of the factory defaults, a transfer the
// program's close waits for, or one that waits for its note to reach the disk.
enum class TransferLook { Plain, Factory, Closing, DiskWait };

Pose Transfer(Gallery& g, TransferLook look) {
    const bool factory = look == TransferLook::Factory;
    CTransferWindow* dlg = g.View().Connection().TransferWindow();
    if (factory) dlg->SetFactoryMode();
    dlg->ShowTransfer(0);
    if (look == TransferLook::Closing) dlg->ShowClosing();
    if (look == TransferLook::DiskWait) dlg->ShowDiskWait(true);
    dlg->Progress()->SetRange(0, factory ? 110 : 100);
    dlg->Progress()->SetPos(factory ? 40 : 60);
    // Grabbed before its first tick, which ends a transfer that is not running.
    return {dlg, {}, {}, [dlg] { dlg->HideTransfer(); }};
}

const ShotRegistration kTransfer("transfer",
                                 [](Gallery& g) { return Transfer(g, TransferLook::Plain); });
const ShotRegistration kFactory("transfer-factory-defaults",
                                [](Gallery& g) { return Transfer(g, TransferLook::Factory); });
const ShotRegistration kClosing("transfer-closing",
                                [](Gallery& g) { return Transfer(g, TransferLook::Closing); });
const ShotRegistration kDiskWait("transfer-waiting-for-disk",
                                 [](Gallery& g) { return Transfer(g, TransferLook::DiskWait); });

const ShotRegistration kVersion("version", [](Gallery& g) {
    auto* dlg = new CVersionWindow(&g.View());
    dlg->show();
    return Pose{dlg, {}, {}, [dlg] { delete dlg; }};
});

const ShotRegistration kMonitor("monitor", [](Gallery& g) {
    CLinkMonitorWindow* dlg = g.View().Connection().MonitorWindow();
    dlg->show();
    return Pose{dlg, {}, {}, [dlg] { dlg->hide(); }};
});

// The start page fills the main frame as it does when it is opened.
const ShotRegistration kStartPage("start-page", [](Gallery&) {
    auto* page = new CStartPage();
    page->resize(CMainWindow::kWidth, CMainWindow::kHeight);
    page->show();
    return Pose{page, {}, {}, [page] { delete page; }};
});

// The splash window with the version window's picture: the program names no
// splash picture of its own.
const ShotRegistration kSplash("splash", [](Gallery&) {
    auto file = std::make_shared<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("lumara-splash-XXXXXX.png")));
    if (file->open()) skin::Image(275).save(file->fileName(), "PNG");
    CSplashWindow::ShowSplashScreen(60000, file->fileName());
    return Pose{CSplashWindow::Current(), {}, {}, [file] { CSplashWindow::HideSplashScreen(); }};
});

// A prompt that closes itself: the connect button with nothing to connect to.
const ShotRegistration kNothing("message-no-connection", [](Gallery& g) {
    g.GoOffline();
    g.Hid().Unplug(g.DevicePath());
    QImage picture = g.WhileModal([&g] { g.View().SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT); });
    return Pose{nullptr, {}, picture, [&g] {
                    g.Hid().Plug(g.DevicePath(), g.Device());
                    g.GoOnline();
                }};
});

// The question of a connection that finds settings changed while no device
// was connected (the master's change here); NO takes the device's data.
const ShotRegistration kUnsent("message-unsent-changes", [](Gallery& g) {
    g.GoOffline();
    // The master's volume stored as it stands, as the advanced settings do.
    SessionOf(g.View()).UserMaster().StoreUserMasterVolume(g_DeviceRecords.MasterVolume());
    QImage picture = g.WhileModal([&g] { g.GoOnline(); });
    return Pose{nullptr, {}, picture, {}};
});

// The question of a connection about what the device has not had, as the
// program asks it (YES or NO only).
Pose QuestionShot(Gallery& g, const UnsentQuestion& q) {
    QImage picture = g.WhileModal([&q] {
        const int chinese = g_LanguageFlag.load() ? 1 : 0;
        ShowMessageBox(nullptr, CConnectionFeature::UnsentQuestionText(q), g_ProductTitle,
                       MB_YESNO | MB_NODISMISS, chinese, chinese ? -2 : -3);
    });
    return Pose{nullptr, {}, picture, {}};
}

// The question of a connection when a whole-device file did not reach the
// device whole (a lost link, a close too slow for it, a kill), on the device
// it was cut on: YES sends it again. The note names when and from where it
// was kept; the time is fixed (and shown in UTC) so the picture stays the
// same.
const ShotRegistration kUnsentTransfer("message-unsent-transfer", [](Gallery& g) {
    UnsentQuestion q;
    q.cut = TransferKind::WholeDevice;
    q.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    return QuestionShot(g, q);
});

// Where nothing a device says tells whether it is the one a step was cut
// on, the user says: what the program sees, and three buttons.
Pose WhichDeviceShot(Gallery& g, const WhichDeviceQuestion& q) {
    QImage picture = g.WhileModal([&q] {
        const int chinese = g_LanguageFlag.load() ? 1 : 0;
        CMessageBox box(QString::fromStdString(CConnectionFeature::WhichDeviceText(q)),
                        CConnectionFeature::WhichDeviceBoxType(), QString::fromUtf8(g_ProductTitle),
                        chinese ? -2 : -3);
        const std::array<std::string, 3> buttons = CConnectionFeature::WhichDeviceButtons();
        box.SetChoices(QString::fromStdString(buttons[0]), QString::fromStdString(buttons[1]),
                       QString::fromStdString(buttons[2]));
        box.DoModal();
    });
    return Pose{nullptr, {}, picture, {}};
}

WhichDeviceQuestion ResetCutAtItsMute() {
    WhichDeviceQuestion q;
    q.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 0};
    q.keptFrom = {1797067800, NoteLink::Network, "10.10.100.254:8899", "", "VELK-FV1.00"};
    q.here = {0, NoteLink::Network, "10.10.100.254:8899", "", "VELK-FV1.00"};
    q.masterOff = true;
    q.holds = WhichDeviceQuestion::Holds::Start;
    return q;
}

// A Reset EQ of output 1 cut at its mute: this device holds what the cut
// one held as the step began, its master off.
const ShotRegistration kWhichAtStart("message-which-device-at-start", [](Gallery& g) {
    return WhichDeviceShot(g, ResetCutAtItsMute());
});

// A whole-device file load cut on one unit; this one, its master off,
// holds other data.
const ShotRegistration kWhichOther("message-which-device-other-data", [](Gallery& g) {
    WhichDeviceQuestion q = ResetCutAtItsMute();
    q.step = {TransferKind::WholeDevice, 0, WindowStep::None, 0};
    q.holds = WhichDeviceQuestion::Holds::Other;
    return WhichDeviceShot(g, q);
});

// A recall that a note of an earlier version kept, over USB: nothing kept
// to compare; this device's master is on, so This device only ends the step.
const ShotRegistration kWhichNotKnown("message-which-device-not-known", [](Gallery& g) {
    WhichDeviceQuestion q;
    q.step = {TransferKind::Recall, 4, WindowStep::None, 0};
    q.keptFrom = {1797067800, NoteLink::Usb, "/dev/hidraw3", "", "VELK-FV1.00"};
    q.here = {0, NoteLink::Usb, "/dev/hidraw3", "", "VELK-FV1.00"};
    q.then = WhichDeviceQuestion::Then::Ended;
    return WhichDeviceShot(g, q);
});

// A Reset EQ cut; this device holds its end, its master off, as a unit that
// ran it whole and was muted by its owner since would.
const ShotRegistration kWhichAtEnd("message-which-device-at-end", [](Gallery& g) {
    WhichDeviceQuestion q = ResetCutAtItsMute();
    q.holds = WhichDeviceQuestion::Holds::End;
    return WhichDeviceShot(g, q);
});

// A recall of memory 4, as this device names it, cut at its mute: This
// device switches its master back and asks nothing more.
const ShotRegistration kWhichRecall("message-which-device-recall", [](Gallery& g) {
    WhichDeviceQuestion q = ResetCutAtItsMute();
    q.step = {TransferKind::Recall, 4, WindowStep::None, 0};
    q.memoryName = "Preset 4";
    q.then = WhichDeviceQuestion::Then::MasterBack;
    return WhichDeviceShot(g, q);
});

// A whole-device file load cut; this device, its master switched on again,
// holds some of what the load writes among other data (the cut unit changed
// since by another client may).
const ShotRegistration kWhichSomeOfTheStep("message-which-device-some-of-the-step", [](Gallery& g) {
    WhichDeviceQuestion q = ResetCutAtItsMute();
    q.step = {TransferKind::WholeDevice, 0, WindowStep::None, 0};
    q.masterOff = false;
    q.holds = WhichDeviceQuestion::Holds::Step;
    return WhichDeviceShot(g, q);
});

// The question on the device a file's load was cut on, after its user had
// switched its master off: YES switches it on as the file has it, NO leaves
// it off as the device had it.
const ShotRegistration kUnsentMasterOwn("message-unsent-master-own", [](Gallery& g) {
    UnsentQuestion q;
    q.cut = TransferKind::WholeDevice;
    q.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    q.master = true;
    q.masterAtYes = 1;
    q.masterBefore = 0;
    return QuestionShot(g, q);
});

// The question about a master alone that a note of an earlier version left
// on the device it shows (its serial number): how the device had it before
// the step is not known.
const ShotRegistration kMasterNotKnown("message-master-not-known", [](Gallery& g) {
    UnsentQuestion q;
    q.toSend = false;
    q.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    q.master = true;
    q.masterAtYes = 1;
    q.masterBefore = -1;
    return QuestionShot(g, q);
});

// Settings changed while offline that an earlier version's note kept,
// without the fields changed: the question says what YES sends.
const ShotRegistration kUnsentChangesEarlier("message-unsent-changes-earlier-note", [](Gallery& g) {
    UnsentQuestion q;
    q.origin = {1797067800, NoteLink::None, "", "", ""};
    q.fieldsNotKnown = true;
    return QuestionShot(g, q);
});

// Settings changed while offline, after a link to a device, asked about on
// a device reached another way: NO keeps them for theirs.
const ShotRegistration kUnsentChangesElsewhere("message-unsent-changes-elsewhere", [](Gallery& g) {
    UnsentQuestion q;
    q.origin = {1797067800, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"};
    q.otherPlace = true;
    return QuestionShot(g, q);
});

// A warning of the session, as the window shows one that waits for the user.
Pose WarningShot(Gallery& g, const std::function<std::string()>& text) {
    QImage picture = g.WhileModal([&text] {
        const bool cn = g_LanguageFlag.load() != 0;
        ShowMessageBox(nullptr, text(), g_ProductTitle, MB_OK, g_LanguageFlag.load(), cn ? -4 : -5);
    });
    return Pose{nullptr, {}, picture, {}};
}

// A fifth set held for other devices gives up the oldest: the device it was
// kept from and the step it will not get.
const ShotRegistration kHeldGivenUp("message-held-given-up", [](Gallery& g) {
    return WarningShot(g, [] {
        return HeldGivenUpText({0, NoteLink::Usb, "/dev/hidraw3", "0483A1", "VELK-FV1.00"},
                               {TransferKind::WholeDevice, 0, WindowStep::None, 0});
    });
});

// That device's next connection: its master back, and what was kept for it
// given up.
const ShotRegistration kGivenUpHere("message-given-up-here", [](Gallery& g) {
    return WarningShot(g, [] {
        MutedMaster m;
        m.step = {TransferKind::WholeDevice, 0, WindowStep::None, 0};
        m.owed = OwedWord::GivenUp;
        return MasterGivenBackText(m);
    });
});

// The device a step was cut on, whose step an earlier version did on
// another device at the user's word: its master back, and what it keeps.
const ShotRegistration kDoneElsewhere("message-done-elsewhere", [](Gallery& g) {
    return WarningShot(g, [] {
        MutedMaster m;
        m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 0};
        m.owed = OwedWord::DoneElsewhere;
        return MasterGivenBackText(m);
    });
});

// The user dropped a step at the question above: nothing is sent again.
const ShotRegistration kDropped("message-step-dropped", [](Gallery& g) {
    return WarningShot(g, [] {
        return DroppedText({TransferKind::None, 0, WindowStep::OutputEqReset, 0});
    });
});

// Settings changed while offline, held for another device and given up:
// that device's next connection is told it keeps the data it has.
const ShotRegistration kEditsGivenUpHere("message-given-up-edits", [](Gallery& g) {
    return WarningShot(g, [] { return GivenUpText({}); });
});

// One master left muted more than the note keeps gives up the oldest: the
// device it was kept from, the step that muted it, and that its master is
// not switched back.
const ShotRegistration kMasterGivenUp("message-master-given-up", [](Gallery& g) {
    return WarningShot(g, [] {
        MutedMaster m;
        m.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
        m.step = {TransferKind::None, 0, WindowStep::OutputEqReset, 2};
        return MasterGivenUpText(m);
    });
});

// The question about a cut store of the window's settings as a stored
// preset: it names the preset as the scene picker does, by its number and
// the name the window holds for it (the simulated device's).
const ShotRegistration kUnsentStore("message-unsent-store", [](Gallery& g) {
    UnsentQuestion q;
    q.cut = TransferKind::SceneStore;
    q.scene = 3;
    q.origin = {1797067800, NoteLink::Network, "127.0.0.1:8899", "", "VELK-FV1.00"};
    return QuestionShot(g, q);
});

// What the device a cut recall muted is told once its master is back: which
// memory was not recalled, named as the picker names it.
const ShotRegistration kRecallCut("message-recall-cut", [](Gallery& g) {
    return WarningShot(g, [] {
        MutedMaster m;
        m.step = {TransferKind::Recall, 4};
        return MasterGivenBackText(m);
    });
});

// A test's cue for galleries side by side: LUMARA_GALLERY_NOTES_CUE names a
// folder where each process says it has come, before it waits for its turn
// at the notes' folder; the one that has the folder goes on only once
// LUMARA_GALLERY_NOTES_CUE_COUNT have come, so that all of them meet there.
struct NotesCue {
    QString folder;
    int count = 0;
};

NotesCue NotesCueOfTest() {
    const char* folder = getenv("LUMARA_GALLERY_NOTES_CUE");
    const char* count = getenv("LUMARA_GALLERY_NOTES_CUE_COUNT");
    if (!folder || !count) return {};
    return {QString::fromLocal8Bit(folder), std::clamp(atoi(count), 0, 64)};
}

void SayComeTo(const NotesCue& cue) {
    if (cue.count > 0)
        std::ofstream((cue.folder + QStringLiteral("/%1").arg(getpid())).toStdString());
}

// Without running the window's loop, kEventWaitMs at most.
void WaitUntilAllHaveCome(const NotesCue& cue) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (cue.count > 0 && QDir(cue.folder).entryList(QDir::Files).size() < cue.count) {
        if (std::chrono::steady_clock::now() >= end)
            Gallery::NeverCame("every gallery side by side at the notes' folder");
        usleep(10000);
    }
}

// The start's word on a note it could not use: a lock file that is a link,
// beside an ended copy's note, in a folder of a fixed name so that the
// picture stays the same.
const ShotRegistration kNoteRefused("message-note-refused", [](Gallery& g) {
    const QString base = QStringLiteral("/tmp/lumara-gallery-notes");
    const std::string folder = base.toStdString() + "/lumara";
    // The folder is shared by every gallery process (both languages of a run
    // at once, and runs side by side): one at a time makes and removes it.
    const NotesCue cue = NotesCueOfTest();
    SayComeTo(cue);
    const int turn = open("/tmp/lumara-gallery-notes.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (turn >= 0) flock(turn, LOCK_EX);
    QDir(base).removeRecursively();
    std::string why;
    if (MakeNoteFolders(folder)) {
        std::ofstream(NotePath(folder, 1)) << "an ended copy's note";
        const std::string lock = NotePath(folder, 1) + ".lock";
        if (symlink((base.toStdString() + "/elsewhere").c_str(), lock.c_str()) == 0) {
            WaitUntilAllHaveCome(cue);
            CNoteKeeper keeper({}, {});
            keeper.SetFolder(folder);
            why = keeper.Start().said;
            keeper.Stop(2000);
        }
    }
    QDir(base).removeRecursively();
    if (turn >= 0) close(turn);
    if (why.empty()) return Pose{};
    return WarningShot(g, [why] { return why; });
});

// The start's word when there is no folder for the program's state: no note
// can be kept.
const ShotRegistration kNoStateFolder("message-note-no-folder", [](Gallery& g) {
    CNoteKeeper keeper({}, {});
    keeper.SetFolder("", true);
    const std::string said = keeper.Start().said;
    return WarningShot(g, [said] { return said; });
});

// A preset file damaged at a byte, loaded with the File menu's command: the
// refusal names the byte in the window's language.
class OneAnswerChooser : public platform::IFileChooser {
public:
    explicit OneAnswerChooser(QString path) : m_Path(std::move(path)) {}
    std::optional<QString> Choose(const platform::FileRequest&) override { return m_Path; }

private:
    QString m_Path;
};

const ShotRegistration kDamagedFile("message-preset-file-damaged", [](Gallery& g) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("damaged.jssh"));
    std::string text = "{\"fileType\": \"single\", }";
    CPresetJson::Scramble(text);
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    OneAnswerChooser chooser(path);
    platform::IFileChooser* const before = platform::SetFileChooser(&chooser);
    QImage picture = g.WhileModal(
        [&g] { g.View().SendMessage(WM_COMMAND, CPresetsFeature::ID_FILE_LOAD_PRESET); });
    platform::SetFileChooser(before);
    return Pose{nullptr, {}, picture, {}};
});

// A transfer waits for its note past the gate's time: go on without it?
const ShotRegistration kDiskQuestionAlone("message-note-late", [](Gallery& g) {
    QImage picture = g.WhileModal([] {
        const bool cn = g_LanguageFlag.load() != 0;
        ShowMessageBox(nullptr, DiskQuestionText(2), g_ProductTitle, MB_YESNO,
                       g_LanguageFlag.load(), cn ? -4 : -5);
    });
    return Pose{nullptr, {}, picture, {}};
});

// The note could not be written (a full disk), said before the transfer's
// frames go: with the path of the note of a home folder of a usual length.
const ShotRegistration kNoteNotWritten("message-note-not-written", [](Gallery& g) {
    const std::string why = "/home/installer/.local/state/lumara/unfinished-transfer: " +
                            FileReason::OfErrno(ENOSPC).Words();
    QImage picture = g.WhileModal([&why] {
        const bool cn = g_LanguageFlag.load() != 0;
        ShowMessageBox(nullptr, NoteNotWrittenText(why), g_ProductTitle, MB_OK,
                       g_LanguageFlag.load(), cn ? -4 : -5);
    });
    return Pose{nullptr, {}, picture, {}};
});

// A warning that waits for the user: the network could not be started.
const ShotRegistration kWarning("message-network-start", [](Gallery& g) {
    QImage picture = g.WhileModal([] {
        ShowMessageBox(nullptr, CLumaraApp::kNetworkFailText, std::string(), MB_OK,
                       g_LanguageFlag.load(), -4);
    });
    return Pose{nullptr, {}, picture, {}};
});

} // namespace

namespace {

// The L/R link's copy-direction question, as the link button opens it.
const ShotRegistration kLRLink("lr-link-direction", [](Gallery& g) {
    auto* dlg = new CLeftRightLinkDialog(&g.View());
    dlg->InitDialog();
    dlg->show();
    return Pose{dlg, {}, {}, [dlg] { delete dlg; }};
});

} // namespace
