#include "features/inputs/core/InputSteps.h"

#include "link/DeviceCommands.h"
#include "model/DeviceLock.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/MusicInput.h"
#include "model/PresetModel.h"

namespace steps {

namespace {

constexpr int kInputBandCount = 31;
// The first 15 bands of a music input after a reset.
constexpr int kInputResetFreqs[15] = {20,   32,   53,   87,   143,  235,   386,  632,
                                      1035, 1696, 2778, 4551, 7455, 12210, 20000};

} // namespace

void ResetInputEq(IDeviceCommands& session, CPresetModel& data, int input, EqReset why) {
    CMusicInput* in = data.GetMusic(input);
    if (!in) return;
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < kInputBandCount; ++i)
        if (CFilter* band = in->GetFilter(i))
            band->ResetBand(i < 15 ? kInputResetFreqs[i] : g_ThirdOctaveFreqs[i]);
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
