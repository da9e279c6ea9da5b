// What the backlog keeps for devices other than the one it settles with:
// the sets held whole for their own devices (an answer of NO on a device
// that may be another one), each until that device's own next connection
// puts it back into the window (at most kMostHeldSets: one more gives up
// the oldest), and the steps whose sets were given up so, each said at its
// device's next connection (at most kMostGivenUp). A set given up is said in
// the window, naming its device and step; its device is told at its next
// connection by the master that step left muted there (marked given up, in
// the transfer under way), or, without one, as a step given up of its own.
//
// The backlog owns it (DeviceBacklog.h), and its note keeps both lists
// between runs. UI thread.
#pragma once

#include "link/BacklogNote.h"

#include <optional>
#include <vector>

class CLinkEngine;
class CLinkIdentity;
class CTransferUnderWay;

class CHeldSets {
public:
    CHeldSets(CLinkEngine& engine, CTransferUnderWay& underWay) : e_(engine), underWay_(underWay) {}
    CHeldSets(const CHeldSets&) = delete;
    CHeldSets& operator=(const CHeldSets&) = delete;

    // What a note of an earlier run held (oldest first).
    void TakeFromNote(const BacklogNote& note) {
        sets_ = note.held;
        givenUp_ = note.givenUp;
    }
    // For the note.
    const std::vector<BacklogNote>& Sets() const { return sets_; }
    const std::vector<GivenUpStep>& GivenUp() const { return givenUp_; }

    // A set (a whole note of its device's own) goes aside for its device;
    // beyond the bound the oldest is given up.
    void Hold(BacklogNote set);
    // The set held for the device the link reaches, taken out (none: nullopt).
    std::optional<BacklogNote> TakeFor(const CLinkIdentity& identity);
    // Steps given up of that device (as DeviceOf keeps it): whether any, and
    // those taken out to be said.
    bool AnyGivenUpOf(const NoteOrigin& device) const;
    std::vector<GivenUpStep> TakeGivenUpOf(const NoteOrigin& device);
    // No more than the program keeps, or than a note of a build that keeps
    // more held: the oldest sets given up, the oldest words untold.
    void KeepWithinTheNotesRoom();

private:
    void GiveUpOldest();

    CLinkEngine& e_;
    CTransferUnderWay& underWay_;
    std::vector<BacklogNote> sets_;    // oldest first
    std::vector<GivenUpStep> givenUp_; // oldest first
};
