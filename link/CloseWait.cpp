#include "link/CloseWait.h"

#include "link/LinkEngine.h"
#include "link/LinkGlobals.h"
#include "link/TransferUnderWay.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

#include <algorithm>
#include <chrono>

int CCloseWait::QueuedWrites() const {
    int writes = 0;
    e_.command.ForEachPacket([&](const CSendData& p) { writes += IsDataWrite(p) ? 1 : 0; });
    return writes;
}

int CCloseWait::AskedRecords() const {
    int asked = e_.model.Requests().IsMasterAsked() ? 1 : 0;
    for (SendRequest r : {SendRequest::SourcesRecord, SendRequest::Name})
        asked += e_.model.Requests().IsAsked(r) ? 1 : 0;
    return asked;
}

bool CCloseWait::IsEmpty() const {
    return !underWay_.InFlight() && QueuedWrites() == 0 && !e_.model.Requests().AnyAsked() &&
           !e_.model.IsRenamePending() && !e_.model.HasPendingChanges();
}

int CCloseWait::FramesLeft() const {
    const uint64_t removed = e_.command.RemovedCount();
    const uint64_t lastWrite =
        e_.command.RemovedCountAfterLast([](const CSendData& p) { return IsDataWrite(p); });
    long long frames = static_cast<long long>(lastWrite - removed);
    if (const std::optional<TransferProgress> t = underWay_.InFlight())
        frames = std::max<long long>(frames, t->frames - t->answered);
    frames += underWay_.FramesToCome();
    for (const PendingChange& c : e_.model.PendingChanges())
        frames += c.sends;
    frames += AskedRecords();
    // The name of data that was a stored preset goes after the record saying it is none.
    if (e_.model.Requests().IsAsked(SendRequest::Name) &&
        g_DeviceRecords.CurrentStoredPreset() != 0)
        ++frames;
    if (e_.model.IsRenamePending()) frames += 2; // the rename, then the name once more
    return static_cast<int>(std::min<long long>(frames, 1 << 20));
}

bool CCloseWait::DeliverBeforeClose(const std::function<void()>& pump,
                                    const std::function<bool()>& endNow) {
    closing_ = true;
    // A link that fails meanwhile ends the wait: it is not connected again.
    e_.worker.Exchange().StopReconnecting();
    // A firmware update cannot finish within a close; without a link nothing goes out.
    if (!e_.IsConnected() || !e_.worker.HasWorker() || g_StateFlags[kFlagFirmwareMode].load())
        return false;
    const auto start = Now();
    const long long bound = std::min<long long>(e_.timings.closeWaitLimit,
                                                2LL * FramesLeft() * e_.worker.Exchange().PaceMs() +
                                                    e_.timings.closeWaitMargin);
    const auto deadline = start + std::chrono::milliseconds(bound);
    // Between the poller's taking a change and queueing its frame the
    // backlog looks empty for a moment: it must look so twice.
    int emptyLooks = 0;
    for (;;) {
        emptyLooks = IsEmpty() ? emptyLooks + 1 : 0;
        if (emptyLooks >= 2) return true;
        // A lost link ends as it always has; so does a device that stopped answering.
        if (e_.worker.Exchange().LinkLostReports() != 0 || g_DeviceAbnormal.load() ||
            !e_.IsConnected() || (endNow && endNow()) || Now() >= deadline)
            return false;
        // The worker may wait for this thread to take a message it sends.
        e_.relay.Drain();
        if (pump) pump();
        PauseMs(e_.timings.stopPoll);
    }
}
