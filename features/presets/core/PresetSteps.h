// The presets' steps with the device that mute the outputs, without a
// window: a recall of a stored preset and the lock's reset. The window runs
// them through its features; the link tests run the same functions against
// the simulated device. UI thread.
#pragma once

#include "model/DataDefine.h"

#include <functional>

class CPresetModel;
class IDeviceCommands;

namespace steps {

// Stored preset `preset` made the device's current data and read back, the
// outputs muted meanwhile; without a link the window says it cannot.
void RecallDevicePreset(IDeviceCommands& session, int preset);

// The lock's reset: the lock off, every output back to its factory block
// (which carries no marker), the model read from the image; then
// beforeSend (the window's own: the links rebuilt), then the current data
// whole to the device with the outputs muted, as the lock's reset. What a
// text field could not hold goes to *refused (may be null).
void ResetLockedData(IDeviceCommands& session, CPresetModel& data, TextFieldErrors* refused,
                     const std::function<void()>& beforeSend);

} // namespace steps
