// The firmware update dialog before, during and after an update, on the
// program's own session (the moments are posed as the link worker shows them),
// and before one with the device linked over the network; and the message of
// an update file refused.
#include "tools/screenshot/upgrade/UpgradeShots.h"

#include "link/DeviceSession.h"
#include "link/FirmwareStart.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"
#include "tools/screenshot/gallery/Gallery.h"

namespace {

Pose Upgrade(Gallery& g, UpgradeShot moment) {
    Pose pose;
    pose.picture = PoseUpgradeDialog(SessionOf(g.View()), g.View().Settings(), moment);
    return pose;
}

const ShotRegistration kBefore("upgrade-before",
                               [](Gallery& g) { return Upgrade(g, UpgradeShot::Before); });
const ShotRegistration kDuring("upgrade-during",
                               [](Gallery& g) { return Upgrade(g, UpgradeShot::During); });
const ShotRegistration kAfter("upgrade-after",
                              [](Gallery& g) { return Upgrade(g, UpgradeShot::After); });
// The interface it shows is the network's.
const ShotRegistration kNetwork("upgrade-network", [](Gallery& g) {
    g.GoOnlineOverNetwork();
    Pose pose = Upgrade(g, UpgradeShot::Before);
    pose.undo = [&g] { g.GoOffline(); };
    return pose;
});

// A device chosen as the update file: refused, saying why.
const ShotRegistration kRefused("message-update-file-refused", [](Gallery& g) {
    QImage picture =
        g.WhileModal([&g] { Seam(g.View()).FirmwareStart().LoadUpdateFile("/dev/zero"); });
    return Pose{nullptr, {}, picture, {}};
});

} // namespace
