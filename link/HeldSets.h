// What the backlog keeps for devices other than the one it settles with:
// the sets held whole for their own devices (what was left when another
// device connected), each until a connection to that device
// (LinkSettling.h) puts it back into the window (at most
// kMostHeldSets: one more gives up the oldest), and the steps whose sets
// were given up so, each said at its device's next connection (at most
// kMostGivenUp). A set given up is said in
// the window, naming its device and step; its device is told at its next
// connection by the master that step left muted there (marked given up, in
// the transfer under way), or, without one, as a step given up of its own.
//
// The backlog owns it (DeviceBacklog.h), and its note keeps both lists
// between runs. UI thread.
#pragma once

#include "link/BacklogNote.h"

#include <functional>
#include <vector>

class CLinkEngine;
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
    // The set at index, taken out (the settling of a link found it is for
    // that link's device).
    BacklogNote Take(size_t index);
    // The sets of a step the user dropped go, without a word.
    void Drop(const std::function<bool(const BacklogNote&)>& ofTheStep);
    // Those of these steps given up still kept, taken out to be said.
    std::vector<GivenUpStep> TakeGivenUp(const std::vector<GivenUpStep>& steps);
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
