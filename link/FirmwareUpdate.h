// The firmware update on the link: the exchanges the link worker runs
// instead of its own while firmware mode is on, each step's reply and the
// progress it makes, and what the update dialog shows. The steps themselves
// (the images and their frames) are FirmwareSteps.h's. The device
// acknowledges a step with 'Q' naming the same step, and only then does the
// next step go out.
//
// What the update dialog shows (its status text and bar) goes through the
// display port; the port hands every change to the dialog as a queued call,
// so the worker never waits for the user-interface thread.
#pragma once

#include "link/CommandEngine.h"
#include "link/FirmwareSteps.h"
#include "link/LinkTimings.h"
#include "link/LinkWorker.h"
#include "link/NetworkTransport.h"
#include "link/UpdateDisplay.h"
#include "link/UpdateFile.h"
#include "link/UsbLink.h"
#include "model/DeviceLock.h"
#include "model/Globals.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CFirmwareUpdate : public IFirmwareExchange {
public:
    // view: where the update reports a lost link and its end. It runs as the
    // worker's firmware exchange and is the end the net's probe looks at.
    CFirmwareUpdate(CCommandEngine& command, CUsbLink& usb, CNetworkTransport& net,
                    CLinkWorker& worker, IViewNotify& view, const LinkTimings& timings);
    ~CFirmwareUpdate() override;
    CFirmwareUpdate(const CFirmwareUpdate&) = delete;
    CFirmwareUpdate& operator=(const CFirmwareUpdate&) = delete;

    // ---- the update's start --------------------------------------------------
    // The update starts afresh: both images empty, the steps at their start,
    // the update not ended, no step written.
    void Reset();
    // Reset, then takes a loaded file's images.
    void Load(UpdateImage image);
    CFirmwareSteps& Steps() { return steps_; }
    const CFirmwareSteps& Steps() const { return steps_; }

    // ---- the exchanges (link worker) ---------------------------------------
    void UsbFirmwareExchange() override;
    void NetFirmwareExchange() override;
    // True when the reply is to be read.
    bool UsbFirmwareWrite();
    bool NetFirmwareWrite();
    // True when the step's reply took it (or, over the network, a reply ended
    // the read or the step is to go out again).
    bool UsbFirmwareRead();
    bool NetFirmwareRead();

    // The progress step of a step the device acknowledged (the reply
    // dispatcher's hook, on the worker).
    void UpdateProgress(int code);
    // The end over the network: reported done without waiting for a reply.
    void FinishFirmwareOverNetwork();

    // ---- what other threads read of the update (atomic) ---------------------
    // The final step was acknowledged (set on the worker; the net's probe
    // clears it once the restarted module answers).
    bool UpdateEnded() const override { return ended_.load(); }
    void ClearUpdateEnded() override { ended_ = false; }
    // The user's cancel is in progress (set around it on the UI thread):
    // replies are not looked at and the worker runs no normal step.
    bool Cancelling() const override { return cancelling_.load(); }
    void SetCancelling(bool on) { cancelling_ = on; }
    // The step code of the frame written last (0: none, or forgotten once
    // firmware mode ended): the USB removal handling asks for it.
    int LastStepWritten() const { return lastWritten_.load(); }
    // Firmware mode ends (by the update's end, a failed start, a cancel or a
    // lost link): a later removal of the device is an ordinary one again.
    void EndMode();

    CUpdateDisplayPort& Display() { return display_; }
    int ReplyCount() const { return replyCount_.load(); }

private:
    // The head to write (asking the sequences for the next step when the
    // queue is empty), counting this write; null when there is none.
    CSendData* TakeHeadForWrite(int& code, int& writes);
    // Sleeps ms unless the worker is ending; false when it is.
    bool Pause(int ms);
    bool Ending() const;
    long long MsSinceExchangeStart() const;
    // Reads one report within ms in short slices: 1 a report, 0 time-out,
    // -1 the device failed, -2 the link went down or the worker is ending.
    int ReadReportWithin(int ms);
    // The link is lost: the worker parks and the view hears of it.
    void ReportLost();
    // After enter: wait for the device to come back as its boot loader and open it again.
    bool ReopenAfterEnter();
    // A step's reply is awaited in so many USB waits, or within the network time-out.
    struct StepWait {
        int usbWaits;
        int netTimeout;
    };
    StepWait WaitOf(int code) const;

    CCommandEngine& command_;
    CUsbLink& usb_;
    CNetworkTransport& net_;
    CLinkWorker& worker_;
    IViewNotify& view_;
    const FirmwareTimings timings_;
    const int waitSlice_;
    CUpdateDisplayPort display_;

    CFirmwareSteps steps_;

    std::atomic<int> currentCode_{0};
    std::atomic<int> lastWritten_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> cancelling_{false};
    std::atomic<int> replyCount_{0};
    std::atomic<bool> dataPhase_{false};
    std::chrono::steady_clock::time_point exchangeStart_;
};
