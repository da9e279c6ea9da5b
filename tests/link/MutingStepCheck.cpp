// Compiled, not run: a feature's step that mutes the master, written as the
// steps of features/*/core are (tests/link/CMakeLists.txt). LUMARA_CASE 0 is
// such a step written right, which must compile; each other case is the same
// step muting without a step of its own to name, or reaching for the master
// itself, which must not compile (the error names the rule).
#include "link/StepCommands.h"
#include "model/DeviceLock.h"
#include "model/FrameBuilder.h"

namespace {

// The step's writes: its frames, under the lock the session takes.
void Writes(IStepCommands& session) REQUIRES(g_DeviceLock) {
    session.Send(BuildItemPacket(kGroupOutput, 0, 1));
}

} // namespace

void MuteAndWrite(IStepCommands& session, WindowStep chosen) {
    (void)chosen;
#if LUMARA_CASE == 0
    // A step of its own, named at compile time, chosen at run time among them.
    const MutingStep step = chosen == WindowStep::OutputEqMode
                                ? MutingStep::Of<WindowStep::OutputEqMode>()
                                : MutingStep::Of<WindowStep::OutputEqReset>();
    session.SendMuted(step, 2, [&]() REQUIRES(g_DeviceLock) { Writes(session); });
    session.OfferStepRunner(MutingStep::Of<WindowStep::OutputEqReset>(),
                            {nullptr, [](int, int, TextFieldErrors*) {}});
    session.SendCurrentMuted(MutingStep::Of<WindowStep::LockReset>(), nullptr);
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
    // A runner of no step of its own.
    session.OfferStepRunner(WindowStep::None, {nullptr, [](int, int, TextFieldErrors*) {}});
#elif LUMARA_CASE == 6
    // The current data sent muted as no step.
    session.SendCurrentMuted(WindowStep::None, nullptr);
#elif LUMARA_CASE == 7
    // The master muted by the step itself: the step's face has no way to it.
    session.SendUserMaster();
#endif
}
