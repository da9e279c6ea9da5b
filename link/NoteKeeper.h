// This copy's note of unfinished work (BacklogNote.h), from the program's
// start to its end: the places where running copies keep their notes side
// by side in the state folder, the claim of one of them, the note an ended
// copy left there, and the writer that keeps the note on disk.
//
// A copy holds its place by a lock (flock) on the place's lock file while it
// runs; the lock goes with the copy (a close, a kill, a power loss), and the
// next start takes a note whose copy has ended. A lock file is made only for
// a place in use: this copy's, or one that holds a note. A lock file that is
// not one (a link, live or dangling, a folder) is never followed: its place
// is not used, and that is said, naming the file, so that a note beside it
// is not lost without a word.
//
// The writer exists only once a place is held: a keeper without a place
// (no folder, every place held by running copies, a folder it cannot make or
// write in) has nothing to write to, so nothing it is asked to keep reaches
// any file; it takes a free place (one without a note) as soon as one is.
// A start removes what an ended copy left half-written at its place (a
// temporary file of a write the end did not wait for) and the lock files of
// free places without a note.
//
// UI thread; the writer's callbacks come on its threads (NoteWriter.h).
#pragma once

#include "link/BacklogNote.h"
#include "link/NoteWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CNoteKeeper {
public:
    CNoteKeeper(CNoteWriter::SettledCall settled, CNoteWriter::FailedCall failed);
    // Stops without a bound, unless Stop has run.
    ~CNoteKeeper();
    CNoteKeeper(const CNoteKeeper&) = delete;
    CNoteKeeper& operator=(const CNoteKeeper&) = delete;

    // Where the notes lie ("" keeps none). noHome: there is no home for the
    // program's state, which the start says.
    void SetFolder(std::string folder, bool noHome = false);

    // What the start found.
    struct Found {
        std::optional<BacklogNote> note; // the note an ended copy left at this copy's place
        // What to say once, each line whole: why no note can be kept (no
        // folder, every place held, a folder it cannot write in), a lock file
        // that is none, and under "The note of unfinished work could not be
        // used:" each note not taken (set aside, or beside a lock file that
        // is none).
        std::string said;
    };
    // Once: this copy claims its place (one that holds an ended copy's note
    // first, else the first free one) and takes the note there, which stays
    // on disk as it is until it is let go.
    Found Start();
    bool HoldsPlace() const { return writer_ != nullptr; }
    // After a start without a place: a free place without a note, taken
    // when there is one now. True when this copy holds a place.
    bool ClaimLate();
    // This copy's note file, "" without a place.
    std::string Path() const;

    // The note taken at the start is kept byte for byte until it is let go
    // (its question answered, or this run has changes of its own).
    bool HoldsTakenNote() const { return holdsTaken_; }
    void LetTakenNoteGo() { holdsTaken_ = false; }
    // The note on disk (as last asked; nullopt: none), and that note put back
    // and kept as a taken one (an answer taken back).
    std::optional<std::string> OnDisk() const;
    void HoldAsTaken(const std::string& bytes);
    // A note asked for now would be written.
    bool Writes() const { return writer_ && !holdsTaken_; }
    // The note is to be bytes from now on (nullopt: no note). The writer's
    // ticket, 0 when nothing was asked (no place, the taken note held, no
    // note asked again).
    uint64_t Keep(std::optional<std::string> bytes);
    // The last ticket asked (0: none), and the last one settled.
    uint64_t Asked() const;
    uint64_t Settled() const;
    // Waits at most ms (or until the bound) until the disk is as last asked;
    // true when it is.
    bool Flush(int ms);
    bool Flush(const WaitBound& bound);
    // A failed write's reason waiting to be said ("" none), once, with its ticket.
    std::string TakeFailure(uint64_t* ticket = nullptr);
    // Ends the writer within ms (or the bound). The place is let go, its lock
    // file removed when no note is left there; a write still under way keeps
    // the place until the process ends.
    void Stop(int ms);
    void Stop(const WaitBound& bound);

private:
    // Takes a place: its lock held, its place number set. Lines to say go to
    // *said, those of a note not taken to *notTaken. late: only a free place
    // without a note, quietly.
    bool Claim(std::string* said, std::string* notTaken, bool late = false);
    void Hold(int place, int lock);
    // Stop's end, the writer's ended (or not) as its bound allowed.
    void LetPlaceGo(bool ended);

    CNoteWriter::SettledCall settled_;
    CNoteWriter::FailedCall failed_;
    std::string folder_;
    bool noHome_ = false;
    bool started_ = false;
    bool stopped_ = false;
    int place_ = 0;
    int lock_ = -1; // the claimed place's lock, held while this copy runs
    bool holdsTaken_ = false;
    // The bytes asked last (or taken); none: no note on disk, or its removal
    // asked last.
    std::optional<std::string> asked_;
    std::unique_ptr<CNoteWriter> writer_;
};
