#include "features/inputs/core/InputSteps.h"

#include "link/DeviceCommands.h"
#include "model/DeviceLock.h"
#include "model/Equaliser.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/MusicInput.h"
#include "model/PresetModel.h"

namespace steps {

namespace {

constexpr int kInputBandCount = 31;

} // namespace

void ResetInputEq(IDeviceCommands& session, CPresetModel& data, int input, EqReset why) {
    CMusicInput* in = data.GetMusic(input);
    if (!in) return;
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < kInputBandCount; ++i)
        if (CFilter* band = in->GetFilter(i)) band->ResetBand(CEqualiser::MixedBandFreq(i));
    const WindowStep step =
        why == EqReset::ModeChange ? WindowStep::InputEqMode : WindowStep::InputEqReset;
    session.SendMuted(step, input, [&]() REQUIRES(g_DeviceLock) {
        in->WriteAllItems();
        session.Send(BuildBlockPacket(0, kGroupMusic, input, 1, 1, data.LockPassword()));
    });
}

void SendInputBypass(IDeviceCommands& session, int input, TextFieldErrors* refused) {
    session.SendInputChannelBlock(input, refused);
}

} // namespace steps
