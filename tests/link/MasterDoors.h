// The master record written in tests through its owner's doors (it has no
// other writer, link/MasterOwner.h): as the device's reply to its read
// brings it, through a command engine of the test's own (MasterReply.h);
// the start's record again; FillModel's pattern for it; and the caller of a
// document's or a file's reader, which takes the master the reader hands
// over through a session's transfer face.
#pragma once

#include "link/CommandEngine.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/PresetModel.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/MasterReply.h"
#include "tests/link/OpenSession.h"
#include "tests/model/ModelFixture.h"

// The window's master record as it stands with change made to a copy of it,
// as the device's reply brings it.
template <class Change> void ChangeMasterAsTheDeviceReplies(Change change) {
    MasterRecord master = g_DeviceRecords.Master();
    change(master);
    TakeMasterAsTheDeviceReplies(master);
}

// The master record as the program starts with it, as the device's reply
// brings it (the start-up defaults leave the master to its owner).
inline void TakeStartUpMaster() {
    TakeMasterAsTheDeviceReplies(kStartUpMaster);
}

// The master record with the pattern FillModel (tests/model/ModelFixture.h)
// gives the other records for a seed (its salt 11), as the device's reply
// brings it; and every record so.
inline void FillMaster(int seed) {
    MasterRecord master{};
    for (size_t i = 0; i < master.size(); ++i)
        master[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed * 31 + 11)) & 0xFF);
    TakeMasterAsTheDeviceReplies(master);
}
inline void FillModelAndMaster(int seed) {
    FillModel(seed);
    FillMaster(seed);
}

// The caller of a document's or a preset file's reader, as the presets
// feature is it: the master record the reader hands over (it stores no
// master), as the reader returns it, taken into the window's record through
// the session's transfer face, of a session without a link over a model of
// its own.
class ReaderCaller {
public:
    template <class Reader> void TakeMaster(const Reader& reader) {
        if (!link_.session) link_.Open(model_, false);
        link_.session->Transfers().TakeFileMaster(reader.MasterRead());
    }

private:
    CPresetModel model_;
    OpenSession link_; // after the model it is over: it goes first
};
