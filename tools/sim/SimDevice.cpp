/*
 * Simulates the device on its byte stream. Receive hands raw bytes to TakeFrames, which cuts out
 * frames (sync, 14-byte header, payload, XOR checksum, trailer 0xAA). Each frame goes through the
 * faults a test has armed, and Handle answers it from a memory of current data, six stored
 * presets, twenty device preset records and numbered system records; Reply builds every answer.
 * Firmware step frames go to HandleFirmware instead, which acts only after a burst in the
 * non-frame bytes has started listening. All state is under mutex_; setters arm faults, and the
 * Take* calls hand one-shot flags to their caller and clear them.
 */
#include "tools/sim/SimDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace sim {

namespace {

// The device's memory map: a preset is 5000 bytes.
constexpr size_t kNameAt = 0, kNameLen = 16;
// The effect block takes 152 bytes in memory, but only its first 96 go over the wire: reads of
// group 2 return 96, and device preset records take at most 96.
constexpr size_t kEffectAt = 32, kEffectLen = 152, kEffectWireLen = 96;
constexpr size_t kMicAt = 184, kMicLen = 112;
constexpr size_t kMusicAt = 296, kMusicLen = 288;
// The blocks follow each other: name 0–16, effect 32–184, mic 184–296, four music channels
// 296–1448, then twelve outputs of 296 bytes ending at 1448 + 3552 = 5000. Bytes 16–32 are in no
// block.
constexpr size_t kOutAt = 1448, kOutLen = 296;
constexpr int kMusicCount = 4, kOutCount = 12, kPresetCount = 6, kDevicePresetCount = 20;
// In a device preset record the effect bytes are kept from offset 16, so Write fills at most bytes
// 16–112 of the 168.
constexpr size_t kDevicePresetLen = 168;

constexpr uint8_t kWrite = 0xA1, kRead = 0xA2;
// Answer codes: kAck for a stored write, kData for a read, and kRepeat for a damaged, refused or
// unknown frame.
constexpr uint8_t kAck = 'Q', kRepeat = 'R', kData = 'S';
// A header announcing a longer payload is taken as no frame, and the sync search moves on one
// byte.
constexpr size_t kMaxPayload = 1024;

// Firmware steps: their codes and payload lengths.
constexpr int kStepEnter = 54, kStepStart = 55, kStepData = 56, kStepEnd = 57, kStepErase = 58,
              kStepDspData = 59, kStepDspEnd = 60, kStepBurst = 255;
// A DSP data step carries a 4-byte address, then 44 bytes; the addresses must rise by 44 per step.
constexpr size_t kDspStepBytes = 44, kControllerStepBytes = 48;
// Pairs in one full report. TakeGarbage treats each crossing of a multiple of 32 pairs as a burst.
constexpr size_t kBurstReportPairs = 32;

// Gives the payload length each step must carry. DSP end, burst and unknown codes fall to 0, so
// step 60 must arrive with an empty payload.
size_t StepPayload(int code) {
    switch (code) {
    case kStepEnter:
    case kStepErase:
        return 16;
    case kStepDspData:
        return 4 + kDspStepBytes;
    case kStepStart:
        return 4;
    case kStepData:
        return kControllerStepBytes;
    case kStepEnd:
        return 1;
    default:
        return 0;
    }
}

// Band b of a channel gets kBandFreqs[b] as its frequency.
constexpr int kBandFreqs[31] = {20,   25,   32,   40,   50,   63,    80,    100,   125,  160,  200,
                                250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                                3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Stores v little-endian: 1000 (0x03E8) becomes 0xE8, 0x03.
void Put16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The speaker types of the stored presets' outputs: front tweeters and
// midbasses, centre, rear pair, subwoofer; four outputs free.
constexpr uint8_t kPresetTypes[kOutCount] = {1, 5, 7, 11, 21, 15, 18, 24, 0, 0, 0, 0};

// A stored preset: flat bands at third-octave frequencies in every channel;
// every output on at 0 dB with its speaker type, its crossover open from
// 20 Hz to 20 kHz.
void ShippedPreset(std::vector<uint8_t>& p, const std::string& name) {
    // Zeroed first, so every field not set below, and the padding after the name, is 0.
    std::fill(p.begin(), p.end(), 0);
    std::copy(name.begin(), name.end(), p.begin() + kNameAt);
    // Each band takes 8 bytes: the frequency, 600 and 14 as 16-bit values, then two zero bytes; 31
    // bands fill 248 bytes.
    auto bands = [&](size_t at, int count) {
        for (int b = 0; b < count; ++b) {
            uint8_t* band = p.data() + at + 8 * static_cast<size_t>(b);
            Put16(band, static_cast<unsigned>(kBandFreqs[b % 31]));
            Put16(band + 2, 600);
            Put16(band + 4, 14);
        }
    };
    // Music channel c starts at 296 + 288 × c, and its 31 bands use 248 of its 288 bytes.
    for (int c = 0; c < kMusicCount; ++c)
        bands(kMusicAt + kMusicLen * static_cast<size_t>(c), 31);
    for (int c = 0; c < kOutCount; ++c) {
        const size_t at = kOutAt + kOutLen * static_cast<size_t>(c);
        bands(at, 31);
        // The output's own fields follow its 31 bands from byte 248; only the bytes set here are
        // nonzero.
        uint8_t* out = p.data() + at;
        out[248] = 1;          // on
        Put16(out + 250, 600); // gain
        out[255] = kPresetTypes[c];
        Put16(out + 256, 20); // high-pass
        out[259] = 1;
        Put16(out + 260, 20000); // low-pass
        out[263] = 1;
    }
    // The mic block gets 9 bands, 72 of its 112 bytes.
    bands(kMicAt, 9);
}

// The factory outputs, items 31 to 34 of each (basic settings, crossover,
// mix levels of sources 1..8 and 9..16), as the device keeps them.
// clang-format off
constexpr uint8_t kFactoryOutputItems[kOutCount][4][8] = {
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x01}, {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x05}, {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x07}, {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x0B}, {0x46, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x08},
     {0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x15}, {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01}, {}, {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x12}, {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01}, {}, {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x15}, {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01}, {}, {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x18}, {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01}, {}, {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x01}, {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01}, {}, {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x05}, {0x14, 0x00, 0x02, 0x01, 0x20, 0x4E, 0x02, 0x01}, {}, {}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x07}, {0x1B, 0x00, 0x02, 0x01, 0x37, 0x00, 0x02, 0x01},
     {0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00}},
    {{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x0B}, {0x1B, 0x00, 0x02, 0x01, 0x37, 0x00, 0x02, 0x01},
     {0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64}},
};
// clang-format on
// Items 35 (mix bytes of sources 17 and 18, the limiter's attack and release
// times) and 36 (the name field) are the same in every factory output.
constexpr uint8_t kFactoryItem35[8] = {0xA4, 0x01, 0x14, 0x00, 0x14, 0x00, 0x00, 0x00};
constexpr uint8_t kFactoryItem36[8] = {0x20, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00};

// The current data of a device in its factory state: flat third-octave
// inputs, the factory outputs (bands flat at third-octave frequencies with
// bandwidth code 14) and no name.
void FactoryData(std::vector<uint8_t>& p) {
    // Starts from a shipped preset with an empty name, so the inputs are as in a stored preset;
    // only the outputs are rewritten below.
    ShippedPreset(p, std::string());
    for (int c = 0; c < kOutCount; ++c) {
        uint8_t* out = p.data() + kOutAt + kOutLen * static_cast<size_t>(c);
        // Each output is zeroed, so none of the shipped output fields survive; only the bands and
        // items 31 to 36 written here are set.
        std::fill(out, out + kOutLen, 0);
        for (int b = 0; b < 31; ++b) {
            Put16(out + 8 * b, static_cast<unsigned>(kBandFreqs[b]));
            Put16(out + 8 * b + 2, 600);
            Put16(out + 8 * b + 4, 14);
        }
        // Item n sits at byte 8 × n: items 31–34 fill bytes 248–280, 35 starts at 280 and 36 at
        // 288. The last item ends exactly at 296, the output's length.
        for (int i = 0; i < 4; ++i)
            std::copy_n(kFactoryOutputItems[c][i], 8, out + 8 * (31 + i));
        std::copy_n(kFactoryItem35, 8, out + 8 * 35);
        std::copy_n(kFactoryItem36, 8, out + 8 * 36);
    }
}

} // namespace

SimDevice::SimDevice() {
    FactoryState();
}

// The state the device starts in and a factory reset brings back: the
// factory data as the current data, the stored presets and device preset
// records as shipped, and the system records' factory values (the output
// map: the full-range front and rear pairs on outputs 1 to 4, the left and
// right subwoofers on outputs 9 and 10; no stored preset is current).
void SimDevice::FactoryState() {
    // Rebuilt from nothing, so a reset also drops whatever writes or tests had put into the image.
    image_.assign(kImageSize, 0);
    FactoryData(image_);
    presets_.assign(kPresetCount, std::vector<uint8_t>(kImageSize));
    // The stored presets are named "Preset 1" to "Preset 6".
    for (int s = 0; s < kPresetCount; ++s)
        ShippedPreset(presets_[static_cast<size_t>(s)], "Preset " + std::to_string(s + 1));
    devicePresets_.assign(kDevicePresetCount, std::vector<uint8_t>(kDevicePresetLen));
    // Cleared, so records written since start vanish. Only the ones assigned below exist
    // afterwards, and StatusLocked needs 2, 5 and 8 among them.
    records_.clear();
    records_[2] = {1, 0, 60, 60, 60, 60, 60, 60};
    records_[5] = {60, 0, 0, 55, 0, 0, 1, 0};
    records_[6] = {6, 12, 15, 18, 0, 0, 0, 0};
    records_[7] = {22, 23, 0, 0, 0, 0, 0, 0};
    records_[8] = {0, 1, 0, 0, 6, 0, 0, 2};
    records_[9] = {0x5A, 0, 0, 0, 0, 0, 0, 0};
    // Record 52 holds the current stored preset. It is 0 here; a stored-preset read in ReadData
    // sets it to that slot.
    records_[52] = {0};
    records_[64] = std::vector<uint8_t>(98, 0);
    records_[97] = std::vector<uint8_t>(8, 0);
}

// ---------------------------------------------------------------------------
// Taking frames in
// ---------------------------------------------------------------------------

std::vector<uint8_t> SimDevice::Receive(const uint8_t* data, size_t n) {
    // The hooks are moved out under the lock and called only after it is released.
    std::function<void()> due, dueOnFrame;
    std::vector<uint8_t> out;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        TakeFrames(data, n, out);
        // TakeFrames sets lateDue_ when it holds a frame back; that frame still sits in pending_.
        if (std::exchange(lateDue_, false)) {
            // Outside the device's lock: a test may look at the device or
            // change its faults while the frame waits.
            const int ms = lateMs_;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            lock.lock();
            lateWaited_ = true;
            // No new bytes are given, so this re-parses what is pending; lateWaited_ lets the held
            // frame through the late check once.
            TakeFrames(data, 0, out);
        }
        // TakeFrames counted this down to 0. The hook fires once: the counter goes to -1 and the
        // hook is moved out.
        if (framesToHook_ == 0) {
            framesToHook_ = -1;
            due = std::move(hook_);
        }
        if (frameHookDue_) {
            frameHookDue_ = false;
            dueOnFrame = std::move(frameHook_);
        }
    }
    // Outside the device's lock: the hook may ask the device again.
    if (due) due();
    if (dueOnFrame) dueOnFrame();
    return out;
}

void SimDevice::TakeFrames(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    // Bytes pile up across calls, so a frame split over several reports is joined.
    pending_.insert(pending_.end(), data, data + n);
    for (;;) {
        // Find the sync; everything before it is line noise (report padding).
        size_t start = 0;
        bool found = false;
        for (; start + 4 <= pending_.size(); ++start) {
            if (pending_[start] == 0x6B && pending_[start + 1] == 0x6B &&
                pending_[start + 2] == 0x6B && pending_[start + 3] == 0xEE) {
                found = true;
                break;
            }
        }
        if (!found) {
            // Keep a possible beginning of a sync.
            const size_t keep = std::min<size_t>(3, pending_.size());
            // Up to 3 trailing bytes may be the start of a sync split across calls: 10 bytes with
            // no sync send 7 to TakeGarbage and keep 3.
            TakeGarbage(pending_.data(), pending_.size() - keep);
            pending_.erase(pending_.begin(), pending_.end() - static_cast<long>(keep));
            return;
        }
        // Bytes before the sync go to TakeGarbage, where the burst pairs are counted.
        TakeGarbage(pending_.data(), start);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(start));
        // Waits for the full header, through the length in bytes 12–13, before going on.
        if (pending_.size() < 14) return;
        const size_t len = pending_[12] | (pending_[13] << 8);
        if (len > kMaxPayload) { // not a frame of ours: look for the next sync
            pending_.erase(pending_.begin());
            continue;
        }
        // A frame is the 14 header bytes, the payload, the checksum and the trailer, len + 16 in
        // all, so an 8-byte payload needs 24 bytes.
        if (pending_.size() < len + 16) return;
        SeenFrame f;
        f.command = pending_[4];
        f.slot = pending_[6];
        f.group = pending_[7];
        f.channel = pending_[8];
        f.item = pending_[9];
        f.payload.assign(pending_.begin() + 14, pending_.begin() + 14 + static_cast<long>(len));
        f.raw.assign(pending_.begin(), pending_.begin() + 16 + static_cast<long>(len));
        // A held frame stays in pending_ with everything after it. lateWaited_ is consumed here,
        // so the retry from Receive passes this check.
        if (lateWhich_ && !std::exchange(lateWaited_, false) && lateWhich_(f)) {
            // Taken later, with whatever follows it.
            lateDue_ = true;
            return;
        }
        // XOR runs from the command byte (4) through the last payload byte; the checksum sits at
        // 14 + len, with the trailer after it.
        uint8_t x = 0;
        for (size_t i = 4; i < 14 + len; ++i)
            x ^= pending_[i];
        const bool intact = x == pending_[14 + len] && pending_[15 + len] == 0xAA;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(len + 16));
        seen_.push_back(f);
        // seen_ keeps at most kKeptFrames frames, dropping the oldest; frameCount_ counts every
        // frame taken.
        if (seen_.size() > kKeptFrames) seen_.pop_front();
        ++frameCount_;
        if (silent_) ++takenWhileSilent_;
        // While silent or cut, frames are still taken and counted but never answered.
        if (silent_ || cut_) continue;
        // Status reads never trigger the cut and never count toward the cut or the hook, so
        // polling does not move either.
        const bool statusRequest = f.command == kRead && f.group == 9 && f.channel == 3;
        // With CutAfterFrames(3), three frames are answered and the fourth cuts. That frame and
        // all after it go unanswered, and unless cutSilent_ the connection is dropped too.
        if (framesToCut_ == 0 && !statusRequest) {
            cut_ = true;
            if (!cutSilent_) dropNow_ = true;
            continue;
        }
        if (framesToCut_ > 0 && !statusRequest) --framesToCut_;
        if (framesToHook_ > 0 && !statusRequest) --framesToHook_;
        // The predicate is cleared, so only the first matching frame arms the hook.
        if (frameHookWhich_ && frameHookWhich_(f)) {
            frameHookWhich_ = nullptr;
            frameHookDue_ = true;
        }
        // Firmware steps skip the ignore, drop and repeat faults below. A damaged one gets Repeat
        // and an error entry.
        if (f.command == kWrite && f.group == 9 && f.channel >= kStepEnter &&
            f.channel <= kStepDspEnd) {
            if (!intact) {
                FirmwareError("step " + std::to_string(f.channel) + ": checksum or trailer wrong");
                Reply(out, kRepeat, f, {});
                continue;
            }
            HandleFirmware(f, out);
            continue;
        }
        // Order matters: ignore, then drop, then drop-at-write, then repeat. A frame consumed by
        // one of them is not seen by the next.
        if (ignoreNext_ > 0) {
            --ignoreNext_;
            continue;
        }
        if (dropNext_ > 0) { // the connection goes down instead of an answer
            --dropNext_;
            dropNow_ = true;
            continue;
        }
        if (dropAtWrite_ >= 0 && f.command == kWrite && f.group == 9 && f.channel == dropAtWrite_) {
            dropAtWrite_ = -1;
            dropNow_ = true;
            continue;
        }
        // A damaged frame always gets Repeat without using up repeatNext_; an intact one uses one.
        if (!intact || repeatNext_ > 0) {
            if (intact) --repeatNext_;
            Reply(out, kRepeat, f, {});
            continue;
        }
        Handle(f, out);
    }
}

void SimDevice::Handle(const SeenFrame& f, std::vector<uint8_t>& out) {
    // Reads of record 97 when markerAnswer_ is anything but Whole are answered here, and
    // emptyNext_ does not apply to them.
    if (f.command == kRead && f.group == 9 && f.channel == 97 &&
        markerAnswer_ != MarkerAnswer::Whole) {
        std::vector<uint8_t> data = ReadData(f);
        switch (markerAnswer_) {
        case MarkerAnswer::Repeat:
            Reply(out, kRepeat, f, {});
            return;
        case MarkerAnswer::Empty:
            data.clear();
            break;
        case MarkerAnswer::Short:
            data.resize(std::min(data.size(), kShortMarkerBytes));
            break;
        case MarkerAnswer::Whole:
            break;
        }
        Reply(out, kData, f, data);
        return;
    }
    if (f.command == kWrite) {
        Write(f);
        Reply(out, kAck, f, {});
    } else if (f.command == kRead) {
        std::vector<uint8_t> data = ReadData(f);
        // Each of the next emptyNext_ reads is answered with kData and an empty payload.
        if (emptyNext_ > 0) {
            --emptyNext_;
            data.clear();
        }
        Reply(out, kData, f, data);
    } else {
        // Any command other than read or write is refused with Repeat.
        Reply(out, kRepeat, f, {});
    }
}

void SimDevice::Reply(std::vector<uint8_t>& out, uint8_t code, const SeenFrame& f,
                      const std::vector<uint8_t>& payload) {
    // The first damageFrom_ replies go out whole, then damageLeft_ are damaged. DamageReplies(Cut,
    // 3, 2) leaves replies 1 and 2 whole and cuts 3 and 4. Every reply counts, Repeat and firmware
    // acks included.
    ReplyDamage damage = ReplyDamage::None;
    if (damageLeft_ > 0 && damageFrom_ > 0) {
        --damageFrom_;
    } else if (damageLeft_ > 0) {
        damage = damage_;
        --damageLeft_;
        ++damagedSent_;
    }
    std::vector<uint8_t> body = payload;
    // Pads with zeros to at least kOversizePayload; the length field then gives the padded size.
    if (damage == ReplyDamage::Oversize) body.resize(std::max(body.size(), kOversizePayload), 0);
    size_t length = body.size();
    // These two damages change only the length field, not the bytes sent.
    if (damage == ReplyDamage::LengthFFFF) length = 0xFFFF;
    if (damage == ReplyDamage::WrongLength) length += kWrongLengthExtra;
    // The garbage goes in before the frame, so at marks the frame's sync and the checksum leaves
    // the garbage out.
    if (damage == ReplyDamage::Garbage)
        out.insert(out.end(), std::begin(kGarbage), std::end(kGarbage));
    const size_t at = out.size();
    // Sets the id byte to 1 and bytes 10–11 to zero; slot, group, channel and item are echoed from
    // the request.
    const uint8_t head[] = {0x6B,
                            0x6B,
                            0x6B,
                            0xEE,
                            code,
                            1,
                            f.slot,
                            f.group,
                            f.channel,
                            f.item,
                            0,
                            0,
                            static_cast<uint8_t>(length),
                            static_cast<uint8_t>(length >> 8)};
    out.insert(out.end(), std::begin(head), std::end(head));
    out.insert(out.end(), body.begin(), body.end());
    uint8_t x = 0;
    for (size_t i = at + 4; i < out.size(); ++i)
        x ^= out[i];
    // XOR with 0x5A makes the checksum mismatch. corruptNext_ is used up even while corruptAll_ is
    // on.
    if (corruptAll_ || corruptNext_ > 0 || damage == ReplyDamage::Checksum) {
        if (corruptNext_ > 0) --corruptNext_;
        x ^= 0x5A;
    }
    out.push_back(x);
    out.push_back(0xAA);
    // Keeps the first half of the frame and the garbage before it whole: a 24-byte frame keeps 12.
    if (damage == ReplyDamage::Cut) out.resize(at + (out.size() - at) / 2);
}

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

uint8_t* SimDevice::Block(uint8_t* base, int group, int channel, size_t& size) {
    // Maps group and channel to a block of the 5000-byte layout. Group 1 is the mic (channel 0
    // only), 2 the effect (any channel), 3 music channels 0–3 and 4 outputs 0–11. size is set for
    // groups 1–4 even when the channel is out of range and null comes back; other groups give 0.
    switch (group) {
    case 1:
        size = kMicLen;
        return channel == 0 ? base + kMicAt : nullptr;
    case 2:
        size = kEffectLen;
        return base + kEffectAt;
    case 3:
        size = kMusicLen;
        return channel >= 0 && channel < kMusicCount
                   ? base + kMusicAt + kMusicLen * static_cast<size_t>(channel)
                   : nullptr;
    case 4:
        size = kOutLen;
        return channel >= 0 && channel < kOutCount
                   ? base + kOutAt + kOutLen * static_cast<size_t>(channel)
                   : nullptr;
    default:
        size = 0;
        return nullptr;
    }
}

void SimDevice::Write(const SeenFrame& f) {
    const std::vector<uint8_t>& p = f.payload;
    // Group 9 writes never touch the blocks: channel 0 is a name, 96 a reset and anything else a
    // record.
    if (f.group == 9) {
        switch (f.channel) {
        case 0: { // a preset's name
            // Slot 0 is the current data and 1–6 the stored presets; any other slot is ignored.
            std::vector<uint8_t>* target = f.slot == 0              ? &image_
                                           : f.slot <= kPresetCount ? &presets_[f.slot - 1u]
                                                                    : nullptr;
            if (target)
                std::copy_n(p.begin(), std::min(p.size(), kNameLen), target->begin() + kNameAt);
            break;
        }
        case 96: // factory reset: the device restarts in its factory state
            FactoryState();
            // The reset happens whatever restartOnReset_ says; that only decides whether
            // TakeRestart reports a restart.
            restartNow_ = restartOnReset_;
            break;
        default: { // any other record (52, the current-preset number, too): its bytes
            auto& rec = records_[f.channel];
            // Records grow to fit but never shrink: 3 bytes written to an 8-byte record leave
            // bytes 3–7 as they were.
            if (rec.size() < p.size()) rec.resize(p.size());
            std::copy(p.begin(), p.end(), rec.begin());
            break;
        }
        }
        return;
    }
    // Group 2 frames with slots 21..40 carry a device preset record's effect block.
    if (f.group == 2 && f.slot >= 21 && f.slot < 21 + kDevicePresetCount) {
        // Slot 21 is record 0 and slot 40 is record 19.
        auto& rec = devicePresets_[f.slot - 21u];
        std::copy_n(p.begin(), std::min(p.size(), kEffectWireLen), rec.begin() + 16);
        return;
    }
    // Slot 0 writes the current data and 1–6 a stored preset. Other slots, outside group 2's
    // 21–40, are dropped.
    uint8_t* base = f.slot == 0              ? image_.data()
                    : f.slot <= kPresetCount ? presets_[f.slot - 1u].data()
                                             : nullptr;
    size_t size = 0;
    uint8_t* block = base ? Block(base, f.group, f.channel, size) : nullptr;
    if (!block) return;
    // An 8-byte payload to the current data writes one item at 8 × item when it fits; an output's
    // 296 bytes hold items 0–36. Anything else, including 8 bytes to a stored preset, is copied
    // from the block's start and cut at its size.
    if (p.size() == 8 && f.slot == 0 && (f.item + 1u) * 8 <= size) {
        std::copy(p.begin(), p.end(), block + 8 * f.item); // one item
    } else {
        std::copy_n(p.begin(), std::min(p.size(), size), block); // a whole block
    }
}

std::vector<uint8_t> SimDevice::ReadData(const SeenFrame& f) {
    if (f.group == 9) {
        switch (f.channel) {
        case 0: {
            const std::vector<uint8_t>* src = f.slot == 0              ? &image_
                                              : f.slot <= kPresetCount ? &presets_[f.slot - 1u]
                                                                       : nullptr;
            // An unknown slot reads as 16 zero bytes.
            if (!src) return std::vector<uint8_t>(kNameLen, 0);
            return std::vector<uint8_t>(src->begin() + kNameAt, src->begin() + kNameAt + kNameLen);
        }
        case 3: {
            const auto s = StatusLocked();
            return std::vector<uint8_t>(s.begin(), s.end());
        }
        case 4:
            return std::vector<uint8_t>(version_.begin(), version_.end());
        case 204:
            // Record 204 always reads as one zero byte.
            return {0};
        default: {
            auto it = records_.find(f.channel);
            // A missing record reads as 8 zeros and is not created.
            return it != records_.end() ? it->second : std::vector<uint8_t>(8, 0);
        }
        }
    }
    // A read of a stored preset's block: 'w' keeps the preset where it is;
    // item 0 loads that preset as the current data.
    std::vector<uint8_t>* src = &image_;
    // Slot 0 and slots above 6 read the current data.
    if (f.slot >= 1 && f.slot <= kPresetCount) {
        src = &presets_[f.slot - 1u];
        // Any item other than 0x77 loads the preset, not only item 0: the block, the name and
        // record 52 all follow the slot.
        if (f.item != 0x77) {
            // The preset becomes the current one, its name with it.
            size_t size = 0;
            uint8_t* from = Block(src->data(), f.group, f.channel, size);
            // Both calls set the same size, because group and channel are the same.
            uint8_t* to = Block(image_.data(), f.group, f.channel, size);
            if (from && to) std::copy_n(from, size, to);
            std::copy_n(src->begin() + kNameAt, kNameLen, image_.begin() + kNameAt);
            // Record 52 now names the loaded slot.
            records_[52] = {f.slot};
        }
    }
    size_t size = 0;
    uint8_t* block = Block(src->data(), f.group, f.channel, size);
    // A block that Block does not know reads as 8 zeros.
    if (!block) return std::vector<uint8_t>(8, 0);
    // Only the 96 wire bytes of the effect are returned.
    if (f.group == 2) size = kEffectWireLen;
    return std::vector<uint8_t>(block, block + size);
}

// Builds the status bytes from the records: byte 0 from record 2's byte 0, bytes 2–7 from its
// bytes 2–7, 14 from record 5's byte 6 and 36 from record 8's byte 4; the rest stay 0. at() throws
// when record 2, 5 or 8 is missing.
std::array<uint8_t, kStatusSize> SimDevice::StatusLocked() const {
    std::array<uint8_t, kStatusSize> s{};
    const auto& r2 = records_.at(2);
    s[0] = r2[0];
    for (int i = 2; i < 8; ++i)
        s[static_cast<size_t>(i)] = r2[static_cast<size_t>(i)];
    s[14] = records_.at(5)[6];
    s[36] = records_.at(8)[4];
    return s;
}

// ---------------------------------------------------------------------------
// Firmware mode
// ---------------------------------------------------------------------------

FirmwareFault SimDevice::FaultFor(int code, int frame) const {
    // Step frames are counted from 1 per step. A fault covers `frames` of them from `from` on, or
    // all of them to the end when frames is 0 or less. From 2 with 3 frames covers frames 2, 3 and
    // 4.
    auto it = faults_.find(code);
    if (it == faults_.end() || frame < it->second.from) return FirmwareFault::None;
    if (it->second.frames > 0 && frame >= it->second.from + it->second.frames)
        return FirmwareFault::None;
    return it->second.fault;
}

void SimDevice::FirmwareError(const std::string& what) {
    // At most 64 errors are kept; later ones are dropped.
    if (firmware_.errors.size() < 64) firmware_.errors.push_back(what);
}

// Bytes that are no frame: the padding of reports, and the burst.
void SimDevice::TakeGarbage(const uint8_t* bytes, size_t n) {
    size_t pairs = 0;
    for (size_t i = 0; i < n; ++i) {
        // A 0x43 followed by 0x11 counts as one pair, even across calls, through lastGarbage_.
        if (bytes[i] == 0x11 && lastGarbage_ == 0x43) ++pairs;
        lastGarbage_ = bytes[i];
    }
    if (!pairs) return;
    // A burst fires when the total crosses a multiple of 32: 30 pairs before and 5 more give 35 /
    // 32 = 1 against 30 / 32 = 0. Nothing fires while already listening.
    const size_t before = firmware_.burstPairs;
    firmware_.burstPairs += pairs;
    // A whole report's worth of pairs is a burst.
    if (firmware_.listening ||
        firmware_.burstPairs / kBurstReportPairs == before / kBurstReportPairs)
        return;
    // Bursts are numbered like step frames, under kStepBurst, so FaultFor can place faults on
    // them.
    const int frame = ++firmwareFrames_[kStepBurst];
    switch (FaultFor(kStepBurst, frame)) {
    case FirmwareFault::Silence:
        return;
    case FirmwareFault::Drop:
        dropNow_ = true;
        return;
    case FirmwareFault::Close:
        endNow_ = ConnectionEnd::Close;
        return;
    case FirmwareFault::Reset:
        endNow_ = ConnectionEnd::Reset;
        return;
    default:
        break;
    }
    // Only from here on does HandleFirmware act on steps.
    firmware_.listening = true;
}

void SimDevice::HandleFirmware(const SeenFrame& f, std::vector<uint8_t>& out) {
    const int code = f.channel;
    // Every step code is logged, whether listening or not.
    firmware_.steps.push_back(code);
    if (!firmware_.listening) return; // the device's own firmware knows no such step
    // Counted before the checks, so a rejected frame still moves this step's fault window.
    const int frame = ++firmwareFrames_[code];
    // The frame as the steps lay it out: id 1, slot 0, item 0, link 0, the step's payload.
    const std::vector<uint8_t>& r = f.raw;
    // A wrong header is only logged; the step still goes on.
    if (r[5] != 1 || r[6] != 0 || r[9] != 0 || r[10] != 0 || r[11] != 0)
        FirmwareError("step " + std::to_string(code) + ": header bytes wrong");
    // A wrong payload length gets Repeat and an error entry, and no fault or handling.
    if (f.payload.size() != StepPayload(code)) {
        FirmwareError("step " + std::to_string(code) + ": payload of " +
                      std::to_string(f.payload.size()));
        Reply(out, kRepeat, f, {});
        return;
    }
    switch (FaultFor(code, frame)) {
    case FirmwareFault::Silence:
        return;
    case FirmwareFault::Repeat:
        Reply(out, kRepeat, f, {});
        return;
    case FirmwareFault::Drop:
        dropNow_ = true;
        return;
    case FirmwareFault::Close:
        endNow_ = ConnectionEnd::Close;
        return;
    case FirmwareFault::Reset:
        endNow_ = ConnectionEnd::Reset;
        return;
    case FirmwareFault::WrongReply: {
        SeenFrame other = f;
        // Acknowledges another step instead: the next code, or start when the step is end.
        other.channel = static_cast<uint8_t>(code == kStepEnd ? kStepStart : code + 1);
        Reply(out, kAck, other, {});
        return;
    }
    case FirmwareFault::None:
        break;
    }
    const std::vector<uint8_t>& p = f.payload;
    auto inOrder = [&](bool ok, const char* what) {
        if (!ok) FirmwareError(std::string(what) + " out of order");
        return ok;
    };
    switch (code) {
    case kStepEnter:
        // Enter starts over: both images empty, not started, and no check byte.
        if (std::any_of(p.begin(), p.end(), [](uint8_t b) { return b != 0; }))
            FirmwareError("enter: payload not 0");
        ++firmware_.enters;
        firmware_.dsp.clear();
        firmware_.controller.clear();
        firmware_.started = false;
        firmware_.checkByte = -1;
        break;
    case kStepErase:
        // Out-of-order steps are logged and skipped but still acknowledged, like every step that
        // gets this far.
        if (!inOrder(firmware_.enters > 0, "erase")) break;
        ++firmware_.erases;
        firmware_.dsp.clear();
        nextDspAddress_ = 0;
        break;
    case kStepDspData: {
        if (!inOrder(firmware_.erases > 0, "DSP data")) break;
        const uint32_t address = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        // The addresses must run 0, 44, 88 and on; a gap or a repeat is logged and its data is not
        // kept.
        if (address != nextDspAddress_) {
            FirmwareError("DSP data at " + std::to_string(address) + ", expected " +
                          std::to_string(nextDspAddress_));
            break;
        }
        firmware_.dsp.insert(firmware_.dsp.end(), p.begin() + 4, p.end());
        nextDspAddress_ += kDspStepBytes;
        break;
    }
    case kStepStart:
        if (!inOrder(firmware_.enters > 0, "start")) break;
        std::copy(p.begin(), p.end(), firmware_.start.begin());
        firmware_.started = true;
        // Start clears the controller data, so data after a second start replaces the earlier
        // data.
        firmware_.controller.clear();
        break;
    case kStepData:
        if (!inOrder(firmware_.started, "controller data")) break;
        firmware_.controller.insert(firmware_.controller.end(), p.begin(), p.end());
        break;
    case kStepEnd:
        if (!inOrder(firmware_.enters > 0, "end")) break;
        // Keeps the end step's one byte; enter resets it to -1.
        firmware_.checkByte = p[0];
        break;
    default:
        // Of codes 54–60 only step 60 gets here, and it is logged.
        FirmwareError("step " + std::to_string(code) + " is never sent");
        break;
    }
    Reply(out, kAck, f, {});
    // After the ack, listening ends, so another update needs a new burst; closeAfterAnswer_ then
    // waits for TakeCloseAfterAnswer.
    if (code == kStepEnd) {
        // The device restarts with its new firmware.
        ++firmware_.restarts;
        firmware_.listening = false;
        closeAfterAnswer_ = true;
    }
}

void SimDevice::SetFirmwareFault(int code, FirmwareFault fault, int fromFrame, int frames) {
    std::lock_guard<std::mutex> l(mutex_);
    faults_[code] = {fault, fromFrame, frames};
    // The step's frame count restarts, so fromFrame counts from its next frame.
    firmwareFrames_.erase(code);
}

void SimDevice::ClearFirmwareFaults() {
    std::lock_guard<std::mutex> l(mutex_);
    faults_.clear();
    firmwareFrames_.clear();
}

FirmwareRecord SimDevice::Firmware() const {
    std::lock_guard<std::mutex> l(mutex_);
    return firmware_;
}

bool SimDevice::TakeCloseAfterAnswer() {
    std::lock_guard<std::mutex> l(mutex_);
    return std::exchange(closeAfterAnswer_, false);
}

ConnectionEnd SimDevice::TakeConnectionEnd() {
    std::lock_guard<std::mutex> l(mutex_);
    return std::exchange(endNow_, ConnectionEnd::None);
}

// ---------------------------------------------------------------------------
// Faults, controls, inspection
// ---------------------------------------------------------------------------

void SimDevice::SetSilent(bool on) {
    std::lock_guard<std::mutex> l(mutex_);
    // The count restarts only when silence turns on from off.
    if (on && !silent_) takenWhileSilent_ = 0;
    silent_ = on;
}
int SimDevice::TakenWhileSilent() const {
    std::lock_guard<std::mutex> l(mutex_);
    return takenWhileSilent_;
}
void SimDevice::IgnoreNext(int frames) {
    std::lock_guard<std::mutex> l(mutex_);
    ignoreNext_ = frames;
}
void SimDevice::RepeatNext(int frames) {
    std::lock_guard<std::mutex> l(mutex_);
    repeatNext_ = frames;
}
void SimDevice::CorruptNext(int replies) {
    std::lock_guard<std::mutex> l(mutex_);
    corruptNext_ = replies;
}
void SimDevice::SetCorruptAll(bool on) {
    std::lock_guard<std::mutex> l(mutex_);
    corruptAll_ = on;
}
void SimDevice::EmptyDataNext(int replies) {
    std::lock_guard<std::mutex> l(mutex_);
    emptyNext_ = replies;
}
void SimDevice::AnswerMarkerReads(MarkerAnswer how) {
    std::lock_guard<std::mutex> l(mutex_);
    markerAnswer_ = how;
}
void SimDevice::DamageReplies(ReplyDamage how, int fromReply, int replies) {
    std::lock_guard<std::mutex> l(mutex_);
    damage_ = how;
    // fromReply counts from 1, and 1 or less damages from the next reply. ReplyDamage::None arms
    // no damage.
    damageFrom_ = std::max(0, fromReply - 1);
    damageLeft_ = how == ReplyDamage::None ? 0 : std::max(0, replies);
    damagedSent_ = 0;
}
int SimDevice::DamagedReplies() const {
    std::lock_guard<std::mutex> l(mutex_);
    return damagedSent_;
}
void SimDevice::SetReplyDelay(int ms) {
    std::lock_guard<std::mutex> l(mutex_);
    replyDelay_ = std::max(0, ms);
}
int SimDevice::ReplyDelay() const {
    std::lock_guard<std::mutex> l(mutex_);
    return replyDelay_;
}
void SimDevice::SetVersion(const std::string& text) {
    std::lock_guard<std::mutex> l(mutex_);
    version_ = text;
}
void SimDevice::DropConnectionNext(int frames) {
    std::lock_guard<std::mutex> l(mutex_);
    dropNext_ = frames;
}
void SimDevice::DropConnectionAtWrite(int record) {
    std::lock_guard<std::mutex> l(mutex_);
    dropAtWrite_ = record;
}

void SimDevice::CutAfterFrames(int frames, bool silent) {
    std::lock_guard<std::mutex> l(mutex_);
    framesToCut_ = frames;
    cutSilent_ = silent;
    // Arming again ends any cut already reached.
    cut_ = false;
}

void SimDevice::WhenFramesTaken(int frames, std::function<void()> then) {
    std::lock_guard<std::mutex> l(mutex_);
    framesToHook_ = frames;
    hook_ = std::move(then);
}

void SimDevice::WhenFrameTaken(std::function<bool(const SeenFrame&)> which,
                               std::function<void()> then) {
    std::lock_guard<std::mutex> l(mutex_);
    frameHookWhich_ = std::move(which);
    frameHook_ = std::move(then);
    // Cleared, so a hook already armed by an earlier match does not run.
    frameHookDue_ = false;
}

void SimDevice::TakeLate(std::function<bool(const SeenFrame&)> which, int ms) {
    std::lock_guard<std::mutex> l(mutex_);
    lateWhich_ = std::move(which);
    lateMs_ = std::max(0, ms);
    // Both flags are cleared, so the next matching frame is held.
    lateDue_ = lateWaited_ = false;
}

bool SimDevice::CutReached() const {
    std::lock_guard<std::mutex> l(mutex_);
    return cut_;
}

void SimDevice::SetRestartOnFactoryReset(bool on, int restartMs) {
    std::lock_guard<std::mutex> l(mutex_);
    restartOnReset_ = on;
    restartMs_ = std::max(0, restartMs);
}

int SimDevice::RestartMs() const {
    std::lock_guard<std::mutex> l(mutex_);
    return restartMs_;
}

bool SimDevice::TakeRestart() {
    std::lock_guard<std::mutex> l(mutex_);
    return std::exchange(restartNow_, false);
}

bool SimDevice::TakeDropRequest() {
    std::lock_guard<std::mutex> l(mutex_);
    const bool drop = dropNow_;
    dropNow_ = false;
    return drop;
}

void SimDevice::TurnSource(uint8_t source) {
    std::lock_guard<std::mutex> l(mutex_);
    // Status byte 0 is taken from this byte.
    records_[2][0] = source;
}
void SimDevice::TurnVolume(int source, uint8_t volume) {
    std::lock_guard<std::mutex> l(mutex_);
    // Only sources 0–5 are set; they land in status bytes 2–7.
    if (source >= 0 && source < 6) records_[2][2 + static_cast<size_t>(source)] = volume;
}
void SimDevice::TurnMasterOn(bool on) {
    std::lock_guard<std::mutex> l(mutex_);
    records_[5][6] = on ? 1 : 0;
}
void SimDevice::TurnSecondSource(uint8_t source) {
    std::lock_guard<std::mutex> l(mutex_);
    records_[8][4] = source;
}

std::vector<uint8_t> SimDevice::Image() const {
    std::lock_guard<std::mutex> l(mutex_);
    return image_;
}
std::vector<uint8_t> SimDevice::StoredPreset(int slot) const {
    std::lock_guard<std::mutex> l(mutex_);
    return slot >= 1 && slot <= kPresetCount ? presets_[static_cast<size_t>(slot - 1)]
                                             : std::vector<uint8_t>();
}
std::vector<uint8_t> SimDevice::Record(int number) const {
    std::lock_guard<std::mutex> l(mutex_);
    auto it = records_.find(number);
    return it != records_.end() ? it->second : std::vector<uint8_t>();
}
std::array<uint8_t, kStatusSize> SimDevice::Status() const {
    std::lock_guard<std::mutex> l(mutex_);
    return StatusLocked();
}
std::vector<SeenFrame> SimDevice::Seen() const {
    std::lock_guard<std::mutex> l(mutex_);
    return std::vector<SeenFrame>(seen_.begin(), seen_.end());
}
size_t SimDevice::FrameCount() const {
    std::lock_guard<std::mutex> l(mutex_);
    return frameCount_;
}
std::vector<SeenFrame> SimDevice::SeenSince(size_t count) const {
    std::lock_guard<std::mutex> l(mutex_);
    // Returns the frames taken after the count-th: with 50 taken, a count of 45 gives the last 5.
    // The result is capped by what seen_ keeps, and a count above frameCount_ gives none.
    const size_t since = std::min(frameCount_ - std::min(count, frameCount_), seen_.size());
    return std::vector<SeenFrame>(seen_.end() - static_cast<long>(since), seen_.end());
}

DeviceMemory SimDevice::Memory() const {
    std::lock_guard<std::mutex> l(mutex_);
    return {image_, presets_, records_};
}

void SimDevice::SetMemory(const DeviceMemory& memory) {
    std::lock_guard<std::mutex> l(mutex_);
    image_ = memory.image;
    presets_ = memory.presets;
    records_ = memory.records;
}

void SimDevice::SetImageBytes(size_t offset, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(mutex_);
    // Bytes that would run past the image are not written at all.
    if (offset + bytes.size() <= image_.size())
        std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<long>(offset));
}
void SimDevice::SetStoredPresetBytes(int slot, size_t offset, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(mutex_);
    if (slot < 1 || slot > kPresetCount) return;
    auto& p = presets_[static_cast<size_t>(slot - 1)];
    if (offset + bytes.size() <= p.size())
        std::copy(bytes.begin(), bytes.end(), p.begin() + static_cast<long>(offset));
}

void SimDevice::SetRecord(int number, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(mutex_);
    // Replaces the whole record, unlike a frame write, which never shrinks it.
    records_[number] = bytes;
}

} // namespace sim
