// The main window: each page, without a device, after the link is lost,
// during a transfer, with the scene picker open (and a store of it under
// way), with the question of a transfer that waits for a hung disk, and
// with the question of a connection about settings changed offline.
#include "app/MainWindow.h"
#include "controls/DropListButton.h"
#include "controls/FontStatic.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "features/connection/ConnectionFeature.h"
#include "features/connection/TransferWindow.h"
#include "features/presets/ScenePickerDialog.h"
#include "link/NoteKeeper.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "tests/app/ViewSeam.h"
#include "tools/screenshot/gallery/Gallery.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace {

Pose OnPage(Gallery& g, int button) {
    const int page = g.View().CurrentPage();
    g.View().SendMessage(WM_COMMAND, static_cast<WPARAM>(button));
    return {&g.Frame(), {}, {}, [&g, page] { g.View().SelectPage(page, true); }};
}

const ShotRegistration kInput("main-input",
                              [](Gallery& g) { return OnPage(g, CTopBar::IDC_PAGE0); });
const ShotRegistration kOutput("main-output",
                               [](Gallery& g) { return OnPage(g, CTopBar::IDC_PAGE1); });
const ShotRegistration kVolume("main-volume",
                               [](Gallery& g) { return OnPage(g, CTopBar::IDC_PAGE2); });

// The output page with the current output at its lowest level, -59.9 dB: the
// level field's widest text, sign included, as the page shows such data from
// the device (nothing to send, so the data keeps its name). The level is put
// back.
const ShotRegistration kOutputLevel("main-output-level", [](Gallery& g) {
    constexpr int16_t kLowestLevel = 1; // -59.9 dB; 0 is "OFF"
    COutputChannel* out = g.View().Data()->GetOut(g.View().Data()->Editor().currentOutput);
    const auto setGain = [out](int16_t gain) {
        return WithDeviceLock([out, gain]() REQUIRES(g_DeviceLock) {
            const int16_t before = out->GetGain();
            const int dirty = out->IsBasicDirty();
            out->SetGain(gain);
            out->SetBasicDirty(dirty);
            return before;
        });
    };
    Pose pose = OnPage(g, CTopBar::IDC_PAGE1);
    const int16_t kept = setGain(kLowestLevel);
    g.View().ShownPages().RefreshAllPages();
    pose.undo = [&g, setGain, kept, leave = pose.undo] {
        setGain(kept);
        g.View().ShownPages().RefreshAllPages();
        leave();
    };
    return pose;
});

// The Mixer button shows the mix page over the output page.
const ShotRegistration kMix("main-mix", [](Gallery& g) {
    g.View().SendMessage(WM_COMMAND, static_cast<WPARAM>(CTopBar::IDC_MIX_TOGGLE));
    return Pose{&g.Frame(), {}, {}, [&g] {
                    g.View().SendMessage(WM_COMMAND, static_cast<WPARAM>(CTopBar::IDC_MIX_TOGGLE));
                }};
});

const ShotRegistration kOffline("main-offline", [](Gallery& g) {
    g.GoOffline();
    return Pose{&g.Frame(), {}, {}, [&g] { g.GoOnline(); }};
});

// The link lost while the mix source is one the input source does not go
// with: the top bar then shows no device's warning.
const ShotRegistration kLinkLost("main-link-lost", [](Gallery& g) {
    constexpr int kAux = 3, kOff = 5; // entries of the mix-source list
    constexpr int kMixRecord = 8, kMixByte = 4;
    auto mixSource = [&g](int entry, int code) {
        g.View().TopBar().MixSourceList()->DropWindow()->OnSelectionChange(entry, true);
        // Sent before anything else happens: no change waits for the next link.
        Gallery::WaitFor([&g, code] { return g.Device()->Record(kMixRecord)[kMixByte] == code; },
                         "the device's mix source");
    };
    mixSource(kAux, 3); // with the device's Hi.Level input
    // The device falls silent, over whichever link; the connection failure's
    // message closes by itself and is not this picture.
    g.WhileModal([&g] {
        g.Device()->SetSilent(true);
        Gallery::WaitFor([&g] { return !g.View().IsConnected(); }, "the silent device's link lost");
    });
    return Pose{&g.Frame(), {}, {}, [&g, mixSource] {
                    g.Device()->SetSilent(false);
                    if (!g.View().IsConnected()) g.GoOnline();
                    mixSource(kOff, 6);
                }};
});

// A transfer disables the main view until it ends: every control wears its
// disabled look under the transfer window.
const ShotRegistration kTransferring("main-transfer", [](Gallery& g) {
    CTransferWindow* dlg = g.View().Connection().TransferWindow();
    dlg->ShowTransfer(0);
    dlg->Progress()->SetRange(0, 100);
    dlg->Progress()->SetPos(60);
    // Grabbed before its first tick, which ends a transfer that is not running.
    return Pose{&g.Frame(), {dlg}, {}, [dlg] { dlg->HideTransfer(); }};
});

// The scene picker open over the main view, which waits for it as for a
// transfer (the view disabled, as its runner beside the close holds it):
// every control wears its disabled look but the close button.
struct PickerOpen {
    CScenePickerDialog* picker;
    std::shared_ptr<ctl::DisabledHold> waits;
};

PickerOpen OpenPicker(Gallery& g, int mode) {
    auto* picker = new CScenePickerDialog(&g.Frame());
    picker->m_Presets = &g.View().Presets();
    picker->SetMode(mode);
    auto waits = std::make_shared<ctl::DisabledHold>();
    waits->Hold(&g.View());
    picker->show();
    return {picker, waits};
}

void ClosePicker(const PickerOpen& open) {
    delete open.picker;
    open.waits->Release();
}

const ShotRegistration kScenePicker("main-scene-picker", [](Gallery& g) {
    const PickerOpen open = OpenPicker(g, CScenePickerDialog::kLoad);
    return Pose{&g.Frame(), {open.picker}, {}, [open] { ClosePicker(open); }};
});

// A store clicked in the scene picker: the picker waits for it, the
// transfer window beside it (both over the main view, which waits for them).
PickerOpen OpenPickerToStore(Gallery& g) {
    const PickerOpen open = OpenPicker(g, CScenePickerDialog::kSave);
    g.View().Presets().SetOpenPresetDialog(open.picker);
    return open;
}

void CloseStoringPicker(Gallery& g, const PickerOpen& open) {
    g.View().Presets().SetOpenPresetDialog(nullptr);
    ClosePicker(open);
}

const ShotRegistration kPickerStore("main-scene-picker-store", [](Gallery& g) {
    const PickerOpen open = OpenPickerToStore(g);
    CTransferWindow* dlg = g.View().Connection().TransferWindow();
    g.View().Connection().ShowPresetTransfer();
    dlg->Progress()->SetRange(0, 100);
    dlg->Progress()->SetPos(60);
    // Grabbed before its first tick, which ends a transfer that is not running.
    return Pose{&g.Frame(), {open.picker, dlg}, {}, [&g, dlg, open] {
                    dlg->HideTransfer();
                    CloseStoringPicker(g, open);
                }};
});

// The window with others over it, where they are on the screen, on a
// picture that holds them all: one may reach past the window's edge.
QImage ComposeAll(QWidget* window, const std::vector<QWidget*>& over) {
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    QRect all(origin, window->size());
    for (QWidget* w : over)
        all |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    QImage image(all.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawImage(origin - all.topLeft(), Gallery::Compose(window, {}));
    for (QWidget* w : over)
        p.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - all.topLeft(), w->grab());
    return image;
}

// A transfer that waits for its note on a hung disk, and the question
// whether it goes on without it, beside the transfer window it is about (a
// store clicked in the scene picker: beside the picker too).
Pose DiskQuestion(Gallery& g, bool inPicker) {
    const std::optional<PickerOpen> open =
        inPicker ? std::optional(OpenPickerToStore(g)) : std::nullopt;
    CConnectionFeature& connection = g.View().Connection();
    CTransferWindow* dlg = connection.TransferWindow();
    if (inPicker) connection.ShowPresetTransfer();
    connection.ShowDiskWait(true);
    dlg->Progress()->SetRange(0, 100);
    dlg->Progress()->SetPos(0);
    QImage picture;
    QTimer poll;
    int seen = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CMessageBox* question = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->isVisible()) question = box;
        // A few ticks shown first, so that it has laid itself out.
        if (!question || ++seen < 4) return;
        poll.stop();
        // The heading as it first shows, whichever way it blinks now.
        dlg->Text()->SetTextColor(QColor(0, 0, 128));
        std::vector<QWidget*> over = {dlg, question};
        if (open) over.insert(over.begin(), open->picker);
        picture = ComposeAll(&g.Frame(), over);
        question->Withdraw();
    });
    poll.start(20);
    connection.AskDiskQuestion(2);
    connection.ShowDiskWait(false);
    dlg->HideTransfer();
    if (open) CloseStoringPicker(g, *open);
    return Pose{nullptr, {}, picture, {}};
}

const ShotRegistration kDiskQuestion("main-disk-question",
                                     [](Gallery& g) { return DiskQuestion(g, false); });
const ShotRegistration kPickerDiskQuestion("main-scene-picker-disk-question",
                                           [](Gallery& g) { return DiskQuestion(g, true); });

// A warning of the start (here: no folder for the program's state) comes up
// as the first connection begins: the connection's reads show the transfer
// window meanwhile, and the warning stays readable beside it.
const ShotRegistration kStartWarning("main-start-warning-first-connection", [](Gallery& g) {
    g.GoOffline();
    CNoteKeeper keeper({}, {});
    keeper.SetFolder("", true);
    const std::string said = keeper.Start().said;
    CConnectionFeature& connection = g.View().Connection();
    CTransferWindow* transfer = connection.TransferWindow();
    // The reads last while the picture is taken.
    g.Device()->SetReplyDelay(40);
    QImage picture = g.WhileModal(
        [&] {
            QTimer::singleShot(0, [&connection] { connection.OnConnectButton(); });
            connection.Say(said.c_str(), SayCaption::Warning, SayClose::ByUser);
        },
        [&](QWidget* box) {
            Gallery::WaitFor([transfer] { return transfer->isVisible(); }, "the transfer window");
            g.Settle(100);
            // The heading as it first shows, whichever way it blinks now, and
            // the bar where it stands early in the reads, however far the
            // machine's pace has taken them. The link worker moves the bar
            // from its own thread as replies come: a picture it moved while
            // drawn is drawn again.
            transfer->Text()->SetTextColor(QColor(0, 0, 128));
            CGradientProgressCtrl* bar = transfer->Progress();
            QImage shot;
            do {
                bar->SetRange(0, 16);
                bar->SetPos(1);
                shot = ComposeAll(&g.Frame(), {box, transfer});
            } while (bar->GetUpperRange() != 16 || bar->GetPos() != 1);
            return shot;
        });
    g.Device()->SetReplyDelay(0);
    Gallery::WaitFor([&g, transfer] { return g.View().IsConnected() && !transfer->isVisible(); },
                     "the first connection's end");
    g.Settle(50);
    return Pose{nullptr, {}, picture, {}};
});

// The question of a connection that finds settings changed while no device
// was connected, over the main window, which waits for it; NO takes the
// device's data.
const ShotRegistration kUnsentQuestion("main-unsent-question", [](Gallery& g) {
    g.GoOffline();
    // The master's volume stored as it stands, as the advanced settings do.
    SessionOf(g.View()).UserMaster().StoreUserMasterVolume(g_DeviceRecords.MasterVolume());
    QImage picture = g.WhileModal([&g] { g.GoOnline(); },
                                  [&g](QWidget* box) { return ComposeAll(&g.Frame(), {box}); });
    return Pose{nullptr, {}, picture, {}};
});

} // namespace
