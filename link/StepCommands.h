// The session as a feature's steps reach it (features/*/core): a step of
// the window's own that writes its current data with the outputs muted, and
// nothing more. The session mutes the master around the step's writes and
// gives it back; the step names itself (MutingStep), so that a cut leaves a
// step the next connection names and the cut table runs.
//
// A step never switches the master itself. What stands in the way:
// - this face has no user's master, and no face the session hands out
//   reaches another by a cast;
// - Send takes one frame, as the frame builder makes it (model/Packet.h: no
//   packet of a step's own bytes, no second frame, no byte before it), and
//   refuses it where it writes the master record, in any slot;
// - the master record is not stored by number (CDeviceRecords::StoreRecord
//   names its record and refuses the master's), and the poller sends it only
//   where the user's own master asked with a key no step can make
//   (MasterRecordKey; a request of no name, SendRequest{}, does not build);
// - the master's bytes are written only by their owner in link/
//   (CMasterOwner, MasterOwner.h): the records' master writers are private
//   to it, the bytes kept where no other file reaches them and handed out as
//   copies alone (Bytes() holds no master), the start-up defaults leave them,
//   and its doors take keys only the user's master, the transfer under way,
//   the device's reports and the loads of the device's replies, the note and
//   the files make, which nobody copies or casts into being; a step that
//   writes the master does not build, by whatever road
//   (tests/link/MutingStepCheck.cpp);
// - tools/checks/check-code's step-master check, beside the compiler, fails a
//   step that names the user's master, the records' master (its setters,
//   StoreMasterRecord, kRecordMaster, its owner, a file's master and its
//   door) or the poller's, or that reaches the records whole or by number
//   (StoreRecord, Record, Bytes); its owner-names check fails a class of a
//   name the master's writers trust defined outside the engine;
// - the cut table (tests/link/CutStepTest.cpp) fails a step whose own end
//   leaves the device's master other than the user's.
//
// The session's face to the window's features is DeviceCommands.h; this
// one is all a step's core/ folder includes of it. UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "model/DataDefine.h"
#include "model/Packet.h"

#include <functional>
#include <type_traits>

// A step that mutes the master, named at compile time as one of the
// window's own: MutingStep::Of<WindowStep::OutputEqReset>(). WindowStep::None,
// a value past the enumeration's last step, or a WindowStep only known at
// run time does not build, so that every step that mutes is declared, and
// so has its words and its row in the cut table.
class MutingStep {
public:
    template <WindowStep S> static constexpr MutingStep Of() {
        static_assert(S != WindowStep::None && S < WindowStep::End,
                      "a step that mutes the master names a WindowStep of its own");
        return MutingStep(S, Declared{});
    }
    // A WindowStep that is not named at compile time: refused.
    template <class T, std::enable_if_t<std::is_same_v<T, WindowStep>, int> = 0>
    MutingStep(T) : step_(WindowStep::None) {
        static_assert(!std::is_same_v<T, WindowStep>,
                      "a step that mutes the master names a WindowStep of its own: "
                      "MutingStep::Of<WindowStep::...>()");
    }
    constexpr WindowStep Step() const { return step_; }
    constexpr bool operator==(MutingStep o) const { return step_ == o.step_; }
    constexpr bool operator!=(MutingStep o) const { return step_ != o.step_; }

private:
    struct Declared {};
    constexpr MutingStep(WindowStep step, Declared) : step_(step) {}
    WindowStep step_;
};

class IStepCommands {
public:
    virtual ~IStepCommands() = default;

    // The window's writes of its current data with the outputs muted, as one
    // step named step on channel: writes changes the window's data and sends
    // its frames (through Send), under g_DeviceLock, which the session takes.
    // On a link the session mutes the master before them and gives it back
    // after; without one they are kept for the next connection.
    virtual void SendMuted(MutingStep step, int channel, const std::function<void()>& writes) = 0;
    // A frame of the step's writes, one as the frame builder made it: queued
    // on an open link, kept without one. A write of the master record, in
    // any slot, is refused (said on stderr, never sent).
    virtual void Send(PacketPtr frame) = 0;
    // The current data whole, as a preset load with the outputs muted, named
    // as the step (the lock's reset, which writes the current data whole).
    // What a text field could not hold goes to *refused (may be null).
    virtual void SendCurrentMuted(MutingStep step, TextFieldErrors* refused) = 0;
};
