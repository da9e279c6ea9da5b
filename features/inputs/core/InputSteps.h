// The input page's steps with the device that mute the master, without a
// window: a music input's Reset EQ, its equaliser's switch between PEQ and
// GEQ, and its Bypass All. Each is one step of the window's own data
// (IStepCommands::SendMuted): the model's change and the frames that
// carry it lie inside the step's writes, so that the session mutes the
// master around all of it. The window runs them through its feature; the
// link tests run the same functions against the simulated device. UI
// thread.
#pragma once

#include "model/DataDefine.h"

class CPresetModel;
class IStepCommands;

namespace steps {

// Music input `input`'s bands back to their reset values and its block sent
// with the outputs muted: its Reset EQ. Without a link the block is kept
// for the next one.
void ResetInputEq(IStepCommands& session, CPresetModel& data, int input);

// Music input `input`'s equaliser switched to mode (0 PEQ, 1 GEQ) and reset
// as above, as one step.
void SwitchInputEqMode(IStepCommands& session, CPresetModel& data, int input, int mode);

// Bypass All: every band of music input `input` bypassed (on) or back as
// it was before (off), its block sent with the input switched off around it
// and the outputs muted. What a text field could not hold goes to *refused
// (may be null).
void BypassInputEq(IStepCommands& session, CPresetModel& data, int input, int on,
                   TextFieldErrors* refused);

// The input's bypass as its data holds it: 1 when every band is bypassed
// (or flat), what Bypass All switched on.
int InputEqBypassed(CPresetModel& data, int input);

} // namespace steps
