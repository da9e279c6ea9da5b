// The input page's steps with the device, without a window: what the inputs
// feature sends when the user resets a music input's equaliser, switches
// its mode or bypasses all its bands. The window runs them through its
// feature; the link tests run the same functions against the simulated
// device. UI thread.
#pragma once

#include "model/DataDefine.h"
#include "model/EqReset.h"

class CPresetModel;
class IDeviceCommands;

namespace steps {

// Music input `input`'s 31 bands back to their reset values and its block
// sent with the outputs muted as one step of the window's data: its Reset
// EQ, or its mode switched (the new mode already the model's). Without a
// link the block is kept for the next one.
void ResetInputEq(IDeviceCommands& session, CPresetModel& data, int input, EqReset why);

// Bypass All (the bands' bypass already the model's): the input's block
// with the input switched off meanwhile, the outputs muted. What a text
// field could not hold goes to *refused (may be null).
void SendInputBypass(IDeviceCommands& session, int input, TextFieldErrors* refused);

} // namespace steps
