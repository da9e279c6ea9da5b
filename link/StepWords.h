// The words of the backlog's questions and messages, in the shown language:
// those that name a step the device did not get whole (the question of the
// next connection begins with them, and so does the message of a master
// given back without one); those about the master a cut step left muted, in
// the question and after it; those about sets held for other devices; and
// the disk question, which a transfer waiting for its note asks.
#pragma once

#include "link/BacklogNote.h"
#include "link/SessionHost.h"
#include "model/Globals.h"

#include <optional>
#include <string>

// "A preset load was cut short.", "The Reset EQ of output 3 was cut short."
// and the like; the window's data changed without a step of its own (an
// edit made without a link) is "Settings were changed while offline.". A
// store or a recall names its stored preset as the scene picker does, by its
// number and the name the window holds for it when the words are made
// ("Recalling memory 4 (Stage) was cut short."): the note keeps the number
// only, and the window holds the name a store writes and, once the device's
// data is read, the device's; without a name, the number alone. A name
// given (memoryName) is the one the words use instead.
std::string CutStepText(const StepName& step,
                        const std::optional<std::string>& memoryName = std::nullopt);

// text in the shown language with value in its one %s, however long.
std::string WithText(const BiText& text, const std::string& value);

// The step that muted a master: as CutStepText names it, or, for one
// without a name (a note of an earlier version), "A step that muted the
// master was cut short.".
std::string MutingStepText(const StepName& step,
                           const std::optional<std::string>& memoryName = std::nullopt);

// What the device a step muted is told once its master is back without a
// question about it: which step was cut; for a recall, that its memory was
// not recalled and the device keeps the data it has; for a step an earlier
// version did on another device at the user's word, that it was done there
// and this device keeps what the cut left; for one whose data held for this
// device was given up, that it was (GivenUpText's words).
std::string MasterGivenBackText(const MutedMaster& master);

// What the question says of a master a cut step left muted, whichever else
// it asks (a line of its own, "" where it says nothing of it): what YES and
// NO switch it to (YES: the step's own end; NO: as the device had it before
// the step, or off where that is not known).
std::string QuestionMasterText(const UnsentQuestion& question);

// How and which device a note's data was kept from: "from 127.0.0.1:8899
// (network), VELK-FV1.00", "from USB /dev/hidraw3 (serial 0483A1)" ("" for
// a note made without a device).
std::string KeptFromText(const NoteOrigin& origin);

// How a device is reached, and its version: "127.0.0.1:8899 (network),
// VELK-FV1.00", "USB /dev/hidraw3 (serial 0483A1)" ("" for none).
std::string DeviceText(const NoteOrigin& origin);

// The window's word when a set held for another device is given up (too
// many are held): the device it was kept from and the step it will not get
// (settings changed while offline, which it keeps as it has them).
std::string HeldGivenUpText(const NoteOrigin& origin, const StepName& step);

// What that device is told at its next connection, when no master of its
// own says it: the step cut, and that what was kept for it was given up
// (after settings changed while offline: that it keeps the data it has).
std::string GivenUpText(const StepName& step);

// What is said when the user drops a step cut short: nothing is sent again
// and no device is asked about it; the device it was cut on keeps what the
// cut left, its master as the cut left it.
std::string DroppedText(const StepName& step);

// The window's word when a master left muted is given up (more are left
// muted than the note keeps): the device it was kept from, the step that
// muted it, and that its master is not switched back.
std::string MasterGivenUpText(const MutedMaster& master);

// What the window says of a note that could not be written (why: the file
// and the reason).
std::string NoteNotWrittenText(const std::string& why);

// The disk question: a transfer's frames wait for its note of unfinished
// work, which has not reached the disk within seconds; go on without it?
// (YES: it goes on, and a cut now leaves nothing the next start knows of;
// NO: it waits for the disk.)
std::string DiskQuestionText(int seconds);
// What YES to it is said as: the transfer goes on without its note.
std::string DiskQuestionYesText();
