/*
 * Resets the outputs of the device data to their default blocks under g_DeviceLock and reloads the
 * model from the image. It then sends the whole current data with muting.
 */
#include "features/presets/core/PresetSteps.h"

#include "link/StepCommands.h"
#include "model/DeviceLock.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

#include <cstring>
#include <utility>

namespace steps {

void ResetLockedData(IStepCommands& session, CPresetModel& data, TextFieldErrors* refused,
                     const std::function<void()>& beforeSend) {
    // Both lock-state flags are cleared before the outputs change.
    g_StateFlags[kFlagDataLocked] = 0;
    g_StateFlags[kFlagDataUnlocked] = 0;
    {
        DeviceLockGuard lock(g_DeviceLock);
        for (int o = 0; o < kOutputCount; ++o)
            std::memcpy(OutputBlock(o), DefaultOutputBlock(o), kOutputBlockSize);
        FixTweeterCrossovers(data.SpeakerTypes());
    }
    data.LoadFromCurrentImage(-1);
    // Runs after the reload, so it sees the reset model.
    if (beforeSend) beforeSend();
    session.SendCurrentMuted(MutingStep::Of<WindowStep::LockReset>(), refused);
}

} // namespace steps
