#include "features/outputs/core/OutputSteps.h"

#include "link/DeviceCommands.h"
#include "model/DeviceLock.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"

namespace steps {

namespace {

constexpr int kOutputBandCount = kOutputTopBand + 1;

void ResetOutputEqChannel(IDeviceCommands& session, CPresetModel& data, int ch) {
    COutputChannel* out = data.GetOut(ch);
    if (!out) return;
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < kOutputBandCount; ++i) {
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

} // namespace

void ResetOutputEq(IDeviceCommands& session, CPresetModel& data, int output, EqReset why) {
    const WindowStep step =
        why == EqReset::ModeChange ? WindowStep::OutputEqMode : WindowStep::OutputEqReset;
    session.SendMuted(step, output, [&] {
        ResetOutputEqChannel(session, data, output);
        for (int i : LinkedOutputIndexes(output))
            ResetOutputEqChannel(session, data, i);
    });
}

} // namespace steps
