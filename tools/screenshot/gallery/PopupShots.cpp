// Popups over the main window: the connection popups, the speaker-type menu
// and the two source lists open.
#include "app/MainWindow.h"
#include "controls/DropListButton.h"
#include "model/Globals.h"
#include "platform/SpeakerTypeMenu.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"
#include "tools/screenshot/gallery/Gallery.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <QMenu>

#include <memory>

namespace {

// The connect button offers what it finds: the devices not in use, and the
// network module once it answers; pointed: the first entry under the pointer.
Pose ConnectPopup(Gallery& g, int moreDevices, bool pointed) {
    // GoOffline ends a live link through the same connect button, so the command sent below starts
    // from no device connected.
    g.GoOffline();
    // Held through a shared pointer so that the undo, a copyable function, keeps the extra devices
    // alive until it has unplugged them.
    auto others = std::make_shared<std::vector<std::unique_ptr<sim::SimDevice>>>();
    for (int i = 0; i < moreDevices; ++i) {
        others->push_back(std::make_unique<sim::SimDevice>());
        // Extra paths are numbered from 2: with one more device, the device path with "2" appended
        // is plugged, and the undo unplugs the same names.
        g.Hid().Plug(g.DevicePath() + std::to_string(i + 2), others->back().get());
    }
    Seam(g.View()).SetModuleReachable(true);
    QImage picture;
    // The callback fills picture by reference, so it must run during the command below, before
    // this function returns. TrackConnectPopup calls it once in place of the popup's own loop.
    g.OnNextConnectPopup([&](QMenu& menu, QPoint at) {
        menu.popup(at);
        if (pointed) menu.setActiveAction(menu.actions().front());
        g.Settle();
        picture = Gallery::Compose(&g.Frame(), {&menu});
        menu.hide();
    });
    g.View().SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT);
    // Only a finished picture comes back, with no window. The undo puts back the module's
    // reachability and the plugged devices, then reconnects.
    return Pose{nullptr, {}, picture, [&g, others, moreDevices] {
                    Seam(g.View()).SetModuleReachable(false);
                    for (int i = 0; i < moreDevices; ++i)
                        g.Hid().Unplug(g.DevicePath() + std::to_string(i + 2));
                    g.GoOnline();
                }};
}

const ShotRegistration kUsbOrNetwork("connect-usb-or-network",
                                     [](Gallery& g) { return ConnectPopup(g, 0, false); });
const ShotRegistration kDevices("connect-choose-device",
                                [](Gallery& g) { return ConnectPopup(g, 1, true); });

// The speaker-type menu under the first output strip, its first submenus
// open down to the speaker types.
const ShotRegistration kSpeakerTypes("speaker-type-menu", [](Gallery& g) {
    // The shared pointer is captured by the undo, which keeps the menu alive until its submenus
    // and it are hidden.
    std::shared_ptr<QMenu> owned = platform::BuildSpeakerTypeMenu(g_LanguageFlag.load() != 0);
    QMenu* menu = owned.get();
    const QRect strip = CStripRow::StripRect(0);
    menu->popup(g.View().mapToGlobal(strip.bottomLeft() + QPoint(10, 0)));
    g.Settle();
    std::vector<QWidget*> open{menu};
    // At each level the first entry with a submenu is made active, which opens that submenu. The
    // walk stops at a level that has none, after waiting for each opened submenu to show.
    for (QMenu* level = menu; level;) {
        QMenu* next = nullptr;
        for (QAction* a : level->actions())
            if (a->menu()) {
                next = a->menu();
                level->setActiveAction(a);
                break;
            }
        if (next) {
            Gallery::WaitFor([next] { return next->isVisible(); }, "the submenu shown");
            open.push_back(next);
        }
        g.Settle();
        level = next;
    }
    return Pose{&g.Frame(), open, {}, [open, owned] {
                    // The deepest menu is hidden first.
                    for (auto it = open.rbegin(); it != open.rend(); ++it)
                        (*it)->hide();
                }};
});

Pose DropList(Gallery& g, CDropListButton* list) {
    list->ShowDropList();
    return {&g.Frame(), {list->DropWindow()}, {}, [list] { list->DropWindow()->hide(); }};
}

const ShotRegistration kInputSources("input-source-list", [](Gallery& g) {
    return DropList(g, g.View().TopBar().InputSourceList());
});
const ShotRegistration kMixSources("mix-source-list", [](Gallery& g) {
    return DropList(g, g.View().TopBar().MixSourceList());
});

} // namespace
