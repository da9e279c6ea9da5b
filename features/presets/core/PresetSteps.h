// The lock's reset of the outputs, without a window: the presets' one step
// of the window's own that mutes the master. It replaces the current data's
// outputs and sends the current data whole as a preset load (named as the
// lock's reset), so its muting is that transfer's, which marks the data
// under way on the device. The window runs it through the lock feature; the
// link tests run the same function against the simulated device. A recall of a stored preset is the
// session's own transfer (ITransferCommands::LoadDevicePreset). UI thread.
#pragma once

#include "model/DataDefine.h"

#include <functional>

class CPresetModel;
class IStepCommands;

namespace steps {

// The lock's reset: the lock off, every output back to its factory block
// (which carries no marker), the model read from the image; then
// beforeSend (the window's own: the links rebuilt), then the current data
// whole to the device with the outputs muted, as the lock's reset. What a
// text field could not hold goes to *refused (may be null).
void ResetLockedData(IStepCommands& session, CPresetModel& data, TextFieldErrors* refused,
                     const std::function<void()>& beforeSend);

} // namespace steps
