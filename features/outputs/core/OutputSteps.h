// The outputs' steps with the device that mute the master, without a
// window: an output's Reset EQ and its equaliser's switch between PEQ and
// GEQ. Each is one step of the window's own data (IStepCommands::
// SendMuted): the model's change and the frames that carry it lie inside
// the step's writes, so that the session mutes the master around all of
// it. The window runs them through its feature; the link tests run the
// same functions against the simulated device. UI thread.
#pragma once

class CPresetModel;
class IStepCommands;

namespace steps {

// An output's top band, which may become a phase filter; a reset makes it a
// peaking band again.
constexpr int kOutputTopBand = 30;

// Output `output`'s equaliser and its link group's back to flat (the top
// band a peaking band again), their blocks sent with the outputs muted: its
// Reset EQ. Without a link the blocks are kept for the next one.
void ResetOutputEq(IStepCommands& session, CPresetModel& data, int output);

// Output `output`'s equaliser switched to mode (0 PEQ, 1 GEQ) and reset as
// above, as one step.
void SwitchOutputEqMode(IStepCommands& session, CPresetModel& data, int output, int mode);

} // namespace steps
