// The device's reports of its own state as the window takes them into its
// records: its status report (the input source, the source volumes with the
// master's switch, the mix source) and the input lock its output map leaves
// cleared. The master's bytes among them go through the master's owner's
// door for the device's reports (link/MasterOwner.h), whose key only this
// class makes: no window part builds a master record of its own from a
// report. UI thread (the worker waits while the output map is taken).
#pragma once

#include "link/DeviceCommands.h"

class CDeviceReports {
public:
    // The device's last status report into the records, as the session's
    // link face hands it to the window (ILinkCommands::TakeDeviceStatus):
    // what changed.
    static DeviceStatusTaken TakeStatus();
    // The device's output map has arrived: its data leaves no input locked.
    static void TakeOutputMap();
};
