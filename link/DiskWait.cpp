#include "link/DiskWait.h"

#include "link/CloseWait.h"
#include "link/LinkEngine.h"
#include "link/NoteKeeper.h"
#include "link/StepWords.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

void CDiskWait::HoldFrom(uint64_t base, bool readsOnly) {
    // Reads change nothing on the device: they go at once. What writes goes
    // once its note is on disk, the mute first; after one bound in all, from
    // the transfer's first step that writes, the window asks whether it goes
    // on without it. Once the user said so, the rest of it waits no more.
    if (readsOnly || answeredYes_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!std::exchange(begun_, true))
        end_ = now + std::chrono::milliseconds(e_.timings.noteGateLimit);
    const long long left = std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(end_ - now).count());
    e_.command.HoldFrom(base, keeper_.Asked(), static_cast<int>(left));
}

void CDiskWait::SayNoteFailure() {
    uint64_t ticket = 0;
    const std::string why = keeper_.TakeFailure(&ticket);
    if (why.empty()) return;
    if (!e_.host) {
        e_.command.Pass(ticket);
        return;
    }
    tellingFailure_ = true;
    // The frames that waited for the note go once the message is up.
    e_.SayAfterThisCall(NoteNotWrittenText(why), [this, ticket] {
        tellingFailure_ = false;
        e_.command.Pass(ticket);
        // A gate that grew late meanwhile, for a later note, is asked about now.
        if (e_.command.GateLate()) OnDiskWait(true);
    });
}

void CDiskWait::OnDiskWait(bool late) {
    if (!late) {
        End();
        return;
    }
    // Asked once a wait (a question open, or answered NO, keeps it), not
    // while a failed note is being said, nor once the program closes.
    if (waiting_ || tellingFailure_ || closeWait_.IsClosing() || !e_.command.GateLate()) return;
    waiting_ = true;
    ISessionHost* host = e_.host;
    if (!host) return;
    host->ShowDiskWait(true);
    const QuestionAnswer answer = host->AskDiskQuestion((e_.timings.noteGateLimit + 999) / 1000);
    // The note reached the disk meanwhile, the link went or the program
    // closes: there is nothing to let go.
    if (answer != QuestionAnswer::Yes || !waiting_ || closeWait_.IsClosing() ||
        !e_.command.GateLate())
        return;
    std::fprintf(stderr, "lumara: %s\n", DiskQuestionYesText().c_str());
    answeredYes_ = true;
    e_.command.Pass(e_.command.GateMark());
}

void CDiskWait::End() {
    if (!std::exchange(waiting_, false)) return;
    if (e_.host) e_.host->ShowDiskWait(false);
}
