// The disk wait: a transfer's frames that write go once their note of
// unfinished work is on disk (the send queue's gate holds them), so that a
// cut leaves a note that knows of them. Past one bound in all
// (noteGateLimit, from the transfer's first step that writes) the window
// says the transfer waits for the disk and asks the disk question: go on
// without the note? YES lets the rest of that transfer go without waiting;
// NO or no answer keeps it waiting until the note is on disk, which closes
// the question and the window's word on the wait. A note that could not be
// written is said first, and the frames that waited for it go once the
// message is up: the user is told before they leave.
//
// The backlog owns it (DeviceBacklog.h), beside the keeper of its note. UI
// thread.
#pragma once

#include <chrono>
#include <cstdint>

class CCloseWait;
class CLinkEngine;
class CNoteKeeper;

class CDiskWait {
public:
    CDiskWait(CLinkEngine& engine, CNoteKeeper& keeper, const CCloseWait& closeWait)
        : e_(engine), keeper_(keeper), closeWait_(closeWait) {}
    CDiskWait(const CDiskWait&) = delete;
    CDiskWait& operator=(const CDiskWait&) = delete;

    // A transfer begins: its wait is bounded afresh, and waits again.
    void NewTransfer() {
        begun_ = false;
        answeredYes_ = false;
    }
    // Its frames from base wait for the note the keeper was last asked for
    // (the mute first), within what is left of the bound; reads wait for
    // none, nor does the rest of a transfer the user let go.
    void HoldFrom(uint64_t base, bool readsOnly);
    // WM_NOTE_NOT_KEPT: a note that could not be written is said once the
    // call under way is through, and the frames that waited for it go once
    // the message is up.
    void SayNoteFailure();
    // WM_DISK_WAIT: the frames wait past the bound (late: the disk
    // question), or go at last.
    void OnDiskWait(bool late);
    // The window no longer says that a transfer waits for the disk.
    void End();

private:
    CLinkEngine& e_;
    CNoteKeeper& keeper_;
    const CCloseWait& closeWait_;
    // The transfer under way waits for its notes until then, at most, from
    // its first step that writes (its reads wait for none).
    std::chrono::steady_clock::time_point end_{};
    bool begun_ = false;
    // A transfer waits for the disk (the window says so, and asks once).
    bool waiting_ = false;
    // The transfer under way goes on without waiting for its notes, at the user's word.
    bool answeredYes_ = false;
    // A note that could not be written is being said; what it held waits until it is.
    bool tellingFailure_ = false;
};
