#include "features/outputs/core/OutputSteps.h"

#include "link/StepCommands.h"
#include "model/DeviceLock.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"

namespace steps {

namespace {

void ResetOutputEqChannel(IStepCommands& session, CPresetModel& data, int ch)
    REQUIRES(g_DeviceLock) {
    COutputChannel* out = data.GetOut(ch);
    if (!out) return;
    for (int i = 0; i < out->GetEq().GetBandCount(); ++i) {
        CFilter* band = out->GetFilter(i);
        if (!band) continue;
        // The top band may have become a phase filter: back to peaking.
        if (i == kOutputTopBand && band->GetKind() != FilterKind::Peaking)
            band->SetKind(FilterKind::Peaking);
        band->ResetBand(g_ThirdOctaveFreqs[i]);
    }
    out->UpdateCurve();
    out->WriteAllItems();
    session.Send(BuildBlockPacket(0, kGroupOutput, ch, 1, 1, data.LockPassword()));
}

// The output and its link group reset, inside a step's writes (mode >= 0:
// the output's equaliser switched to it first).
void ResetOutputEqStep(IStepCommands& session, CPresetModel& data, int output, int mode) {
    const MutingStep step = mode >= 0 ? MutingStep::Of<WindowStep::OutputEqMode>()
                                      : MutingStep::Of<WindowStep::OutputEqReset>();
    session.SendMuted(step, output, [&]() REQUIRES(g_DeviceLock) {
        if (COutputChannel* out = data.GetOut(output); out && mode >= 0) {
            out->SetEqMode(static_cast<uint8_t>(mode));
            // The output's block below carries it: nothing for the poller.
            out->SetBasicDirty(0);
        }
        ResetOutputEqChannel(session, data, output);
        for (int i : LinkedOutputIndexes(output))
            ResetOutputEqChannel(session, data, i);
    });
}

} // namespace

void ResetOutputEq(IStepCommands& session, CPresetModel& data, int output) {
    ResetOutputEqStep(session, data, output, -1);
}

void SwitchOutputEqMode(IStepCommands& session, CPresetModel& data, int output, int mode) {
    ResetOutputEqStep(session, data, output, mode != 0 ? 1 : 0);
}

} // namespace steps
