/*
 * Turns a loaded update image into step frames, queued a few at a time whenever
 * QueueNextFirmwareStep is called. Two small state counters drive the sequences: dspStep_ runs 0
 * (enter and erase), 1 (data), 2 (end), then 3 (handing over to the controller) or 4 (done);
 * controllerStep_ runs 0 (enter), 1 (start), 2 (data), 3 (end), 4 (done). The images, their read
 * positions and the check byte are guarded by g_DeviceLock. The step total and the controller flag
 * are atomics, so the worker can read them without the lock.
 */
#include "link/FirmwareSteps.h"

#include "model/FrameBuilder.h"
#include "model/Globals.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int kStepPayload = 16; // enter and erase: 16 zero bytes
constexpr int kDspAddressBytes = 4;
constexpr int kBurstPairs = 24; // the burst packet's payload (never sent)
constexpr uint8_t kControllerFill = 0xFF;

// Little-endian: 0x00012345 is written as 45 23 01 00.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void CFirmwareSteps::Reset() {
    DeviceLockGuard lock(g_DeviceLock);
    dsp_.clear();
    dspAt_ = 0;
    controller_.clear();
    controllerAt_ = 0;
    checkByte_ = kCheckByteSeed;
    // With the burst pending, the first call after a reset queues only the burst.
    burstPending_ = true;
    dspStep_ = 0;
    controllerStep_ = 0;
    dspAddress_ = 0;
    stepTotal_ = 6;
    hasController_ = false;
}

void CFirmwareSteps::Load(UpdateImage image) {
    Reset();
    DeviceLockGuard lock(g_DeviceLock);
    dsp_ = std::move(image.dsp);
    controller_ = std::move(image.controller);
    checkByte_ = image.checkByte;
    // After a DSP part the controller sequence skips its own enter step.
    controllerStep_ = image.hasDsp ? 1 : 0;
    stepTotal_ = image.StepTotal();
    hasController_ = image.hasController;
}

int CFirmwareSteps::StepTotal() const {
    return stepTotal_.load();
}

size_t CFirmwareSteps::DspLeft() const {
    DeviceLockGuard lock(g_DeviceLock);
    return dsp_.size() - dspAt_;
}

size_t CFirmwareSteps::ControllerLeft() const {
    DeviceLockGuard lock(g_DeviceLock);
    return controller_.size() - controllerAt_;
}

SendDataPtr CFirmwareSteps::BuildFirmwarePacket(int code, const uint8_t* payload, int length) {
    DeviceLockGuard lock(g_DeviceLock);
    FrameHeader header;
    header.group = kGroupSystem;
    header.channel = code; // the link byte stays 0: no output is linked in a firmware step
    SendDataPtr packet = ToSendData(BuildFrame(header, payload, length));
    if (!packet) return nullptr;
    packet->SetCommand(code);
    // Only its being non-zero counts: the reply goes to the firmware progress step.
    packet->SetProgressValue(1);
    // Retry is 0, so a step's frame is not sent again by the queue.
    packet->SetRetry(0);
    return packet;
}

void CFirmwareSteps::Queue(int code, const uint8_t* payload, int length) {
    queue_.AddPacket(BuildFirmwarePacket(code, payload, length));
}

// Each call queues one sequence's work; the DSP sequence runs until its image is used up, and only
// then does the controller sequence begin.
void CFirmwareSteps::QueueNextFirmwareStep() {
    DeviceLockGuard lock(g_DeviceLock);
    if (burstPending_) {
        QueueBootBurst();
        burstPending_ = false;
    } else if (dspAt_ < dsp_.size()) {
        QueueDspStep();
    } else if (controllerAt_ < controller_.size()) {
        QueueControllerStep();
    }
}

void CFirmwareSteps::QueueBootBurst() {
    DeviceLockGuard lock(g_DeviceLock);
    uint8_t payload[2 * kBurstPairs];
    for (int i = 0; i < kBurstPairs; ++i) {
        payload[2 * i] = kBurstPair[0];
        payload[2 * i + 1] = kBurstPair[1];
    }
    Queue(kStepBurst, payload, sizeof payload);
}

void CFirmwareSteps::QueueDspStep() {
    DeviceLockGuard lock(g_DeviceLock);
    const uint8_t zeros[kStepPayload] = {};
    if (dspStep_ == 0) {
        Queue(kStepEnter, zeros, kStepPayload);
        Queue(kStepErase, zeros, kStepPayload);
        dspStep_ = 1;
    }
    if (dspStep_ == 1) {
        const size_t left = dsp_.size() - dspAt_;
        // With nothing left, nothing is queued and the step stays at 1.
        if (left == 0) return;
        uint8_t payload[kDspAddressBytes + kDspBytesPerStep] = {};
        PutU32(payload, dspAddress_);
        // For example, 100 DSP bytes go out as 44 at address 0, 44 at address 44, then 12 at
        // address 88, zero-padded; with no controller part the end step follows in that same call.
        const size_t n = std::min<size_t>(left, kDspBytesPerStep);
        std::memcpy(payload + kDspAddressBytes, dsp_.data() + dspAt_, n);
        dspAt_ += n;
        Queue(kStepDspData, payload, sizeof payload);
        // The address moves on only when more data remains, and the next call continues at step 1.
        if (left > static_cast<size_t>(kDspBytesPerStep)) {
            dspAddress_ += kDspBytesPerStep;
            return;
        }
        // The last DSP step: the controller sequence follows, or the end.
        dspStep_ = controllerAt_ < controller_.size() ? 3 : 2;
    }
    if (dspStep_ == 2) {
        Queue(kStepEnd, &checkByte_, 1);
        dspStep_ = 4;
    }
}

void CFirmwareSteps::QueueControllerStep() {
    DeviceLockGuard lock(g_DeviceLock);
    if (controllerStep_ == 0) {
        const uint8_t zeros[kStepPayload] = {};
        Queue(kStepEnter, zeros, kStepPayload);
        controllerStep_ = 1;
    }
    if (controllerStep_ == 1) {
        // The load refuses a controller part without its start parameters.
        const size_t n = std::min(kControllerStartSize, controller_.size() - controllerAt_);
        uint8_t start[kControllerStartSize] = {};
        std::memcpy(start, controller_.data() + controllerAt_, n);
        controllerAt_ += n;
        Queue(kStepStart, start, sizeof start);
        controllerStep_ = 2;
    }
    if (controllerStep_ == 2) {
        const size_t left = controller_.size() - controllerAt_;
        uint8_t payload[kControllerBytesPerStep];
        // The last data step is padded with 0xFF: 20 bytes left give 20 image bytes and 28 of
        // fill. If the start took the whole image, n is 0 and one frame of fill goes out before
        // the end step.
        std::memset(payload, kControllerFill, sizeof payload);
        const size_t n = std::min<size_t>(left, kControllerBytesPerStep);
        if (n) std::memcpy(payload, controller_.data() + controllerAt_, n);
        controllerAt_ += n;
        Queue(kStepData, payload, sizeof payload);
        // With more than one step's bytes left, the next call continues at step 2.
        if (left > static_cast<size_t>(kControllerBytesPerStep)) return;
        controllerStep_ = 3;
    }
    if (controllerStep_ == 3) {
        Queue(kStepEnd, &checkByte_, 1);
        controllerStep_ = 4;
    }
}
