// Compiled, not run: a feature's step that mutes the master, written as the
// steps of features/*/core are (tests/link/CMakeLists.txt). LUMARA_CASE 0 is
// such a step written right, which must compile; each other case is the same
// step muting without a step of its own to name, or reaching for the master
// itself, which must not compile (the error names the rule or what the road
// would need): the user's master; a packet of its own bytes, a byte before a
// master frame or an item frame and a master frame in one; the master record
// stored by number; the poller asked for a request of no name, or for the
// master with a key of the step's own; and the master's bytes written in the
// records, which only their owner in link/ writes: a setter's name pasted
// together by a macro, the record stored whole, its bytes through Bytes()
// (which holds no master), the owner's door for a step's mute with a key of
// the step's own, made, cast from other bytes or bit cast, and start-up
// defaults of the step's own that store the master (InitParamModel, which
// leaves the master to its owner, is no friend of the records); and the
// poller asked for the master with a key cast from other bytes.
#include "link/MasterOwner.h"
#include "link/StepCommands.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/PresetModel.h"
#include "model/SendRequests.h"

#include <cstdint>
#include <memory>
#include <vector>

// Names no setter, yet writes the master's switch once the tokens are pasted.
#define PROBE_MASTER(x) g_DeviceRecords.SetMaster##x(0)

namespace {

// The step's writes: its frames, under the lock the session takes.
void Writes(IStepCommands& session) REQUIRES(g_DeviceLock) {
    session.Send(BuildItemPacket(kGroupOutput, 0, 1));
}

// Record 5's frame as the step would build it, its master switched off.
std::vector<uint8_t> MasterOffFrame() REQUIRES(g_DeviceLock) {
    PacketPtr frame = BuildSystemPacket(5, 0);
    std::vector<uint8_t> bytes(frame->GetData(), frame->GetData() + frame->GetLength());
    bytes[kFrameHeaderSize + 6] = 0;
    FinishFrame(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// The window's master record with its switch off.
std::vector<uint8_t> MasterOffRecord() {
    std::vector<uint8_t> bytes(8);
    g_DeviceRecords.CopyRecord(5, bytes.data(), bytes.size());
    bytes[6] = 0;
    return bytes;
}

} // namespace

void MuteAndWrite(IStepCommands& session, CPresetModel& data, WindowStep chosen) {
    (void)chosen;
    (void)data;
#if LUMARA_CASE == 0
    // A step of its own, named at compile time, chosen at run time among them.
    const MutingStep step = chosen == WindowStep::OutputEqMode
                                ? MutingStep::Of<WindowStep::OutputEqMode>()
                                : MutingStep::Of<WindowStep::OutputEqReset>();
    session.SendMuted(step, 2, [&]() REQUIRES(g_DeviceLock) { Writes(session); });
    session.SendCurrentMuted(MutingStep::Of<WindowStep::LockReset>(), nullptr);
    // What the roads below misuse, used right: a frame the builder made, a
    // record read by number, a request named.
    DeviceLockGuard lock(g_DeviceLock);
    session.Send(BuildItemPacket(kGroupOutput, 0, 1));
    (void)MasterOffFrame();
    (void)MasterOffRecord();
    data.Requests().Ask(SendRequest::Name);
    // The master's switch read, as anyone may.
    (void)g_DeviceRecords.MasterOn();
    (void)g_DeviceRecords.Master()[kMasterOnByte];
    // The start-up defaults, which leave the master.
    InitParamModel();
#elif LUMARA_CASE == 1
    // No step: the mute would name nothing the next connection could say.
    session.SendMuted(MutingStep::Of<WindowStep::None>(), 2,
                      [&]() REQUIRES(g_DeviceLock) { Writes(session); });
#elif LUMARA_CASE == 2
    // The enumeration's end is no step.
    session.SendMuted(MutingStep::Of<WindowStep::End>(), 2,
                      [&]() REQUIRES(g_DeviceLock) { Writes(session); });
#elif LUMARA_CASE == 3
    // A value the enumeration does not declare.
    session.SendMuted(MutingStep::Of<static_cast<WindowStep>(200)>(), 2,
                      [&]() REQUIRES(g_DeviceLock) { Writes(session); });
#elif LUMARA_CASE == 4
    // A step known only at run time, which could be None.
    session.SendMuted(chosen, 2, [&]() REQUIRES(g_DeviceLock) { Writes(session); });
#elif LUMARA_CASE == 5
    // The current data sent muted as no step.
    session.SendCurrentMuted(WindowStep::None, nullptr);
#elif LUMARA_CASE == 6
    // The master muted by the step itself: the step's face has no way to it.
    session.ClickUserMasterSwitch(true);
#elif LUMARA_CASE == 7
    // One byte before a master frame, in one packet: a packet is one frame,
    // made by the frame builder alone.
    DeviceLockGuard lock(g_DeviceLock);
    std::vector<uint8_t> bytes{0x00};
    const std::vector<uint8_t> master = MasterOffFrame();
    bytes.insert(bytes.end(), master.begin(), master.end());
    auto packet = std::make_unique<CPacket>();
    packet->SetData(bytes);
    session.Send(std::move(packet));
#elif LUMARA_CASE == 8
    // An item frame and a master frame in one packet.
    DeviceLockGuard lock(g_DeviceLock);
    PacketPtr item = BuildItemPacket(kGroupOutput, 0, 1);
    std::vector<uint8_t> bytes(item->GetData(), item->GetData() + item->GetLength());
    const std::vector<uint8_t> master = MasterOffFrame();
    bytes.insert(bytes.end(), master.begin(), master.end());
    item->SetData(bytes);
    session.Send(std::move(item));
#elif LUMARA_CASE == 9
    // The master record stored by number, then the step muted: its own end
    // would switch the master to what was stored.
    const std::vector<uint8_t> off = MasterOffRecord();
    g_DeviceRecords.StoreRecord(5, off.data(), off.size());
    session.SendMuted(MutingStep::Of<WindowStep::OutputEqReset>(), 2,
                      [&]() REQUIRES(g_DeviceLock) { Writes(session); });
#elif LUMARA_CASE == 10
    // The poller asked for a request of no name, which was the master's.
    data.Requests().Ask(SendRequest{});
#elif LUMARA_CASE == 11
    // The poller asked for the master with a key of the step's own.
    data.Requests().AskMaster(MasterRecordKey());
#elif LUMARA_CASE == 12
    // The master's switch by a setter's name pasted together, then the step
    // muted: its own end would switch the master to what was set.
    PROBE_MASTER(On);
    session.SendMuted(MutingStep::Of<WindowStep::OutputEqReset>(), 2,
                      [&]() REQUIRES(g_DeviceLock) { Writes(session); });
#elif LUMARA_CASE == 13
    // The master record stored whole, by its own name.
    const std::vector<uint8_t> off = MasterOffRecord();
    g_DeviceRecords.StoreMasterRecord(off.data(), off.size());
#elif LUMARA_CASE == 14
    // The master's switch written in the records' bytes.
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.Bytes().master[kMasterOnByte] = 0;
#elif LUMARA_CASE == 15
    // The owner's door for a step's mute, with a key of the step's own.
    DeviceLockGuard lock(g_DeviceLock);
    CMasterOwner::SetOn(CMasterOwner::StepKey(), 0);
#elif LUMARA_CASE == 17
    // The same door with a key cast from other bytes.
    DeviceLockGuard lock(g_DeviceLock);
    uint8_t raw = 0;
    CMasterOwner::SetOn(*reinterpret_cast<const CMasterOwner::StepKey*>(&raw), 0);
#elif LUMARA_CASE == 18
    // The same door with a key bit cast from a byte.
    DeviceLockGuard lock(g_DeviceLock);
    const uint8_t raw = 0;
    CMasterOwner::SetOn(__builtin_bit_cast(CMasterOwner::StepKey, raw), 0);
#elif LUMARA_CASE == 19
    // The poller asked for the master with its key cast from other bytes.
    const uint8_t raw = 0;
    data.Requests().AskMaster(*reinterpret_cast<const MasterRecordKey*>(&raw));
#endif
}

#if LUMARA_CASE == 16
// Start-up defaults of the step's own, which switch the master on whole.
void InitParamModel() {
    g_DeviceRecords.StoreMasterRecord(kStartUpMaster.data(), kStartUpMaster.size());
}
#endif
