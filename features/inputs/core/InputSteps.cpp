#include "features/inputs/core/InputSteps.h"

#include "link/StepCommands.h"
#include "model/DeviceLock.h"
#include "model/Equaliser.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/MusicInput.h"
#include "model/PresetModel.h"

namespace steps {

namespace {

// The input reset, inside a step's writes (mode >= 0: its equaliser switched
// to it first).
void ResetInputEqStep(IStepCommands& session, CPresetModel& data, int input, int mode) {
    CMusicInput* in = data.GetMusic(input);
    if (!in) return;
    const MutingStep step = mode >= 0 ? MutingStep::Of<WindowStep::InputEqMode>()
                                      : MutingStep::Of<WindowStep::InputEqReset>();
    session.SendMuted(step, input, [&]() REQUIRES(g_DeviceLock) {
        if (mode >= 0) {
            in->SetEqMode(mode);
            // The input's block below carries it: nothing for the poller.
            in->SetBasicDirty(0);
        }
        for (int i = 0; i < in->GetBandCount(); ++i)
            if (CFilter* band = in->GetFilter(i)) band->ResetBand(CEqualiser::MixedBandFreq(i));
        in->WriteAllItems();
        session.Send(BuildBlockPacket(0, kGroupMusic, input, 1, 1, data.LockPassword()));
    });
}

} // namespace

void ResetInputEq(IStepCommands& session, CPresetModel& data, int input) {
    ResetInputEqStep(session, data, input, -1);
}

void SwitchInputEqMode(IStepCommands& session, CPresetModel& data, int input, int mode) {
    ResetInputEqStep(session, data, input, mode != 0 ? 1 : 0);
}

// The input goes off before its block and back on after it, through its own
// setter with the change mark cleared, so the poller sends nothing of its own.
void BypassInputEq(IStepCommands& session, CPresetModel& data, int input, int on,
                   TextFieldErrors* refused) {
    CMusicInput* in = data.GetMusic(input);
    if (!in) return;
    session.SendMuted(
        MutingStep::Of<WindowStep::InputBypass>(), input, [&]() REQUIRES(g_DeviceLock) {
            in->SetFiltersOption(on != 0 ? 1 : 0);
            const int wasOn = in->GetOn();
            in->SetOn(0);
            in->SetBasicDirty(0);
            session.Send(in->WriteBasicItem(1));
            const TextFieldError error = in->WriteAllItems();
            if (refused && error != TextFieldError::None) refused->push_back(error);
            session.Send(BuildBlockPacket(0, kGroupMusic, input, 1, 1, data.LockPassword()));
            in->SetOn(wasOn);
            in->SetBasicDirty(0);
            session.Send(in->WriteBasicItem(1));
        });
}

int InputEqBypassed(CPresetModel& data, int input) {
    CMusicInput* in = data.GetMusic(input);
    if (!in) return 0;
    DeviceLockGuard lock(g_DeviceLock);
    return in->UpdateAllEqBypassed();
}

} // namespace steps
