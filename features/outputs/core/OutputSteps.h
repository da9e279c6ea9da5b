// The outputs' steps with the device, without a window: what the outputs
// feature sends when the user resets an output's equaliser or switches its
// mode. The window runs them through its feature; the link tests run the
// same functions against the simulated device. UI thread.
#pragma once

#include "model/EqReset.h"

class CPresetModel;
class IDeviceCommands;

namespace steps {

// An output's top band, which may become a phase filter; a reset makes it a
// peaking band again.
constexpr int kOutputTopBand = 30;

// Output `output`'s equaliser and its link group's back to flat (the top
// band a peaking band again), their blocks sent with the outputs muted as
// one step of the window's data: its Reset EQ, or its mode switched (the
// new mode already the model's). Without a link the blocks are kept for the
// next one.
void ResetOutputEq(IDeviceCommands& session, CPresetModel& data, int output, EqReset why);

} // namespace steps
