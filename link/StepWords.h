// The words that name a step the device did not get whole, in the shown
// language: the question of the next connection begins with them, and so
// does the message of a master given back without one; and the words about
// the master a cut step left muted, in the question and after it.
#pragma once

#include "link/BacklogNote.h"
#include "link/SessionHost.h"

#include <string>

// "A preset load was cut short.", "The Reset EQ of output 3 was cut short."
// and the like; the window's data changed without a step of its own (an
// edit made without a link) is "Settings were changed while offline.". A
// store or a recall names its stored preset as the scene picker does, by its
// number and the name the window holds for it when the words are made
// ("Recalling memory 4 (Stage) was cut short."): the note keeps the number
// only, and the window holds the name a store writes and, once the device's
// data is read, the device's; without a name, the number alone.
std::string CutStepText(const StepName& step);

// The step that muted a master: as CutStepText names it, or, for one
// without a name (a note of an earlier version), "A step that muted the
// master was cut short.".
std::string MutingStepText(const StepName& step);

// What the device a step muted is told once its master is back without a
// question about it: which step was cut; for a recall, that its memory was
// not recalled and the device keeps the data it has; for a step whose data
// the user sent to another device, that it went there at the user's word
// and this device keeps what the cut left.
std::string MasterGivenBackText(const MutedMaster& master);

// What the question says of a master a cut step left muted, whichever else
// it asks (a line of its own, "" for Master::None): on the device that shows
// the step, that YES and NO both switch it back; on a device that may be
// another one, whose master is off, that YES switches it on and NO leaves it
// off.
std::string QuestionMasterText(UnsentQuestion::Master master);

// What the device of a link is told after NO when a cut step left a master
// muted on a device that may be another one and this one's is not to be
// switched: its master stays as it is.
std::string MasterLeftText();
