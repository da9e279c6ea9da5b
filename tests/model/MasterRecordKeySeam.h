// The tests' seam of the master record's key (model/SendRequests.h): what
// the user's own master (link/UserMaster.h) alone asks the poller for the
// master record with, for the tests that ask as it does. Only tests and the
// tools that drive the program include it.
#pragma once

#include "model/SendRequests.h"

struct MasterRecordKeySeam {
    static MasterRecordKey Key() { return MasterRecordKey(); }
};
