// The steps of a firmware update: the update file's two images, where each
// stands, and the frames they make, queued one step at a time into the send
// queue (the link worker's firmware exchange asks for the next when the
// queue is empty). Order on the wire: the enter-boot burst; for a DSP part
// enter, erase and the DSP data steps; for a controller part (enter when
// there was no DSP part) start and the controller data steps; then end with
// the check byte. Each step is one frame of group 9 whose channel byte names
// the step.
#pragma once

#include "link/SendData.h"
#include "link/SendQueue.h"
#include "link/UpdateFile.h"
#include "model/DeviceLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Step codes: the channel byte of a step's frame and of its reply.
enum FirmwareStep : int {
    kStepEnter = 54,   // '6': the device restarts as its boot loader
    kStepStart = 55,   // '7': the controller's 4 start parameters
    kStepData = 56,    // '8': 48 controller image bytes
    kStepEnd = 57,     // '9': the check byte; the device restarts
    kStepErase = 58,   // ':'
    kStepDspData = 59, // ';': DSP address and 44 image bytes
    kStepDspEnd = 60,  // '<': never queued
    kStepBurst = 255,  // the enter-boot burst: 32 pairs 43 11 per report, no frame on the wire
};
// The pair the enter-boot burst repeats.
constexpr uint8_t kBurstPair[2] = {0x43, 0x11};

constexpr int kDspBytesPerStep = 44;
constexpr int kControllerBytesPerStep = 48;

class CFirmwareSteps {
public:
    explicit CFirmwareSteps(CSendQueue& queue) : queue_(queue) {}
    CFirmwareSteps(const CFirmwareSteps&) = delete;
    CFirmwareSteps& operator=(const CFirmwareSteps&) = delete;

    // Empties both images and sets both sequences at their start (the burst
    // pending, DSP address 0).
    void Reset();
    // Reset, then takes a loaded file's images.
    void Load(UpdateImage image);
    int StepTotal() const;
    // The file has a controller part (read by each reply's progress, on the worker).
    bool HasController() const { return hasController_.load(); }
    size_t DspLeft() const;
    size_t ControllerLeft() const;

    // ---- the sequences (each takes g_DeviceLock) ---------------------------
    // The next step(s) into the queue: the burst, else the DSP sequence,
    // else the controller sequence, else nothing.
    void QueueNextFirmwareStep();

private:
    void QueueBootBurst();
    void QueueDspStep();
    void QueueControllerStep();
    // The frame of a step (its payload as given); built in its own buffer
    // under g_DeviceLock, link byte 0.
    static SendDataPtr BuildFirmwarePacket(int code, const uint8_t* payload, int length);
    void Queue(int code, const uint8_t* payload, int length) REQUIRES(g_DeviceLock);

    CSendQueue& queue_;
    // The images, consumed from the front as the steps go out.
    std::vector<uint8_t> dsp_ GUARDED_BY(g_DeviceLock);
    size_t dspAt_ GUARDED_BY(g_DeviceLock) = 0;
    std::vector<uint8_t> controller_ GUARDED_BY(g_DeviceLock);
    size_t controllerAt_ GUARDED_BY(g_DeviceLock) = 0;
    uint8_t checkByte_ GUARDED_BY(g_DeviceLock) = kCheckByteSeed;
    bool burstPending_ GUARDED_BY(g_DeviceLock) = false;
    int dspStep_ GUARDED_BY(g_DeviceLock) = 0;
    int controllerStep_ GUARDED_BY(g_DeviceLock) = 0;
    uint32_t dspAddress_ GUARDED_BY(g_DeviceLock) = 0;
    std::atomic<int> stepTotal_{6};
    std::atomic<bool> hasController_{false};
};
