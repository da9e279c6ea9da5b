// What a link, or the lack of one, left for the next connection: the
// transfer or step it cut short (with its course on the device it was cut
// on), the current preset's edits (with the fields the user changed), the
// records the window keeps that the device lacks, and when and from which
// device the first of it was left. The backlog keeps it (DeviceBacklog.h);
// the settling of a new link asks about it (LinkSettling.h). UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/TransferUnderWay.h"
#include "model/DeviceView.h"

#include <map>
#include <vector>

struct Leftovers {
    TransferWrites cut;       // the transfer that did not complete
    StepCourse course;        // its course on the device it was cut on
    bool edits = false;       // the current preset's own edits
    std::vector<int> records; // in the order they were changed
    // The fields of those edits and records (BacklogNote::editMask).
    std::vector<uint8_t> editMask;
    std::map<int, std::vector<uint8_t>> recordMasks;
    // A note of an earlier layout kept no fields of the current data's
    // edits: what the window holds that differs from the device's data is
    // the user's, told when it goes (its records go whole).
    bool fieldsKnown = true;
    NoteOrigin origin;    // when, and from which device, the first of it was left
    bool stamped = false; // origin is set

    // The current preset's edits: kept, or made since without a link.
    bool Edits() const;
    // Something the next connection asks about: edits, records, a cut transfer.
    bool ToSend() const;
    // What is left holds a step cut short (a transfer that sends again, not
    // a recall, or a step of the window's own), not only edits or records.
    bool CutStep() const;
    // The first of what is left was left then and there.
    void Stamp(const NoteOrigin& when) {
        if (!stamped) origin = when;
        stamped = true;
    }
};

// What is left, from a note's fields.
Leftovers LeftoversOf(const BacklogNote& note);
