// The program in a process of its own, for the tests that end it as a kill
// or a power loss does: against the simulated device the test runs
// (LUMARA_DEVICE_ADDRESS, reached through doubles of the adapters and the
// ping, never another address), with the test's settings (XDG_CONFIG_HOME)
// and note folder, it loads a whole-device file once the device's data is
// shown, says so on stdout, and runs on until it is killed. With
// hung-after-first-note, the disk takes the first note (the one written
// before the load's reads) and then hangs: the window's question whether
// the load goes on without its note is answered NO, and said on stdout.
// With --edit-offline, no device answers: once the window is up, it makes
// the edits of OfflineEdits.h (the master's alone with --edit-master-offline),
// says so on stdout, and runs on until it is killed.
//
//   lumara-program-driver NOTE_FOLDER FILE.jsah [hung-after-first-note]
//   lumara-program-driver NOTE_FOLDER --edit-offline|--edit-master-offline
#include "app/LumaraApp.h"
#include "app/LumaraView.h"
#include "controls/MessageBox.h"
#include "features/presets/PresetsFeature.h"
#include "model/Globals.h"
#include "model/UserFiles.h"
#include "tests/app/ViewSeam.h"
#include "tests/features/connection/OfflineEdits.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/SessionSeam.h"
#include "tests/model/FileFaults.h"
#include "tests/platform/ScriptedFileChooser.h"
#include "tools/sim/SimServer.h"

#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    const bool hung = argc == 4 && std::string(argv[3]) == "hung-after-first-note";
    const bool masterAlone = argc == 3 && std::string(argv[2]) == "--edit-master-offline";
    const bool offline = masterAlone || (argc == 3 && std::string(argv[2]) == "--edit-offline");
    if (argc != 3 && !hung) {
        std::fputs("usage: lumara-program-driver NOTE_FOLDER FILE.jsah [hung-after-first-note]\n"
                   "       lumara-program-driver NOTE_FOLDER "
                   "--edit-offline|--edit-master-offline\n",
                   stderr);
        return 2;
    }
    std::optional<FileSyncHold> disk;
    if (hung) {
        disk.emplace();
        disk->LetGo(1);
    }
    AdaptersDouble adapters;
    PingerDouble pinger;
    // Offline, the network module never answers: nothing connects.
    pinger.answers = !offline;
    sim::SimHidBackend noUsb;
    CLumaraApp app;
    app.m_LinkEnvironment.hid = &noUsb;
    app.m_LinkEnvironment.adapters = &adapters;
    app.m_LinkEnvironment.pinger = &pinger;
    app.m_LinkEnvironment.watchHotplug = false;
    app.m_LinkEnvironment.timings = DeviceTestTimings();
    app.m_LinkEnvironment.noteFolder = argv[1];
    ScriptedFileChooser chooser;
    chooser.Answer(QString::fromLocal8Bit(argv[2]));
    CMessageBox::SetResponder([](const CMessageBox::Shown& box) {
        // The one question with two buttons: whether the load goes on without its note.
        if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
        std::puts("asked");
        std::fflush(stdout);
        return CMessageBox::Action::Cancel;
    });
    app.m_ViewFactory = [&app, offline, masterAlone](CLumaraDoc& doc, QWidget* parent) {
        auto* view = new CLumaraView(doc, app.Settings(), app.m_LinkEnvironment, parent);
        if (offline) {
            // Once the first connection was tried: the edits, once.
            auto* poll = new QTimer(view);
            QObject::connect(poll, &QTimer::timeout, view, [view, poll, masterAlone] {
                if (view->Timers().IsRunning(CConnectionFeature::kFirstConnectTimer) ||
                    !view->isEnabled())
                    return;
                poll->stop();
                std::puts(EditOffline(*view, !masterAlone) ? "edited" : "not edited");
                std::fflush(stdout);
            });
            poll->start(50);
            return view;
        }
        // Once the device's data is shown: the load, once.
        auto* poll = new QTimer(view);
        QObject::connect(poll, &QTimer::timeout, view, [view, poll] {
            if (!g_DeviceSynced.load() || g_TransferRunning.load() || !view->isEnabled() ||
                Seam(*view).QueuedCount() != 0)
                return;
            poll->stop();
            view->Presets().OnFileCommand(CPresetsFeature::ID_FILE_LOAD_ALL_PRESETS);
            std::puts("loading");
            std::fflush(stdout);
        });
        poll->start(50);
        return view;
    };
    char name[] = "lumara";
    char* args[] = {name, nullptr};
    return app.Run(1, args);
}
