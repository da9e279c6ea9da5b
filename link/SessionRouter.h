// The one router of the engine's messages: those of the link's opening and
// life, the transfers and the firmware update go to their part, the device's data to
// the host, and the six stored presets read for a file to whoever asked for
// them. UI thread.
#pragma once

#include "link/LinkEngine.h"
#include "model/Notify.h"

class CDeviceBacklog;
class CFirmwareStart;
class CLinkLife;
class CLinkOpener;
class CPresetTransfers;

class CSessionRouter {
public:
    CSessionRouter(CLinkEngine& engine, CLinkOpener& opener, CLinkLife& life,
                   CPresetTransfers& transfers, CDeviceBacklog& backlog, CFirmwareStart& firmware)
        : e_(engine), opener_(opener), life_(life), transfers_(transfers), backlog_(backlog),
          firmware_(firmware) {}
    CSessionRouter(const CSessionRouter&) = delete;
    CSessionRouter& operator=(const CSessionRouter&) = delete;

    // False for a message that is none of the engine's. The window hands
    // every message here first. wParam loses the link's number a worker's
    // post carries; a post of a link that has ended since another began goes
    // no further (true).
    bool OnMessage(unsigned msg, WPARAM& wParam, LPARAM lParam);

private:
    CLinkEngine& e_;
    CLinkOpener& opener_;
    CLinkLife& life_;
    CPresetTransfers& transfers_;
    CDeviceBacklog& backlog_;
    CFirmwareStart& firmware_;
};
