// A simulated DSP: the device's side of the command frames, written from the
// frame and reply layouts on its own (it shares no code with the program's
// frame builders or reply assembler, so that the two check each other).
// It keeps a parameter memory, six stored presets, twenty device preset
// records and the system records, starts in its factory state (record 96,
// the factory reset, brings it back, and the device restarts once it has
// answered), and answers as the device does:
//   write   -> 'Q'
//   read    -> 'S' with the data, echoing slot, group, channel and item byte
//              (a stored preset's block read with item 0 makes that preset
//              current: its block and name become the current data's and
//              record 52 names it; a write of record 52 changes the number
//              only)
//   status  -> the status record; record 204 -> one zero byte; record 4 -> the version
// Faults can be injected for tests. Thread-safe.
//
// Firmware mode: a burst of reports full of the pairs 43 11 makes the
// device listen for the firmware steps (group 9, the step code as channel);
// enter, erase, the DSP data steps (44 bytes at the next address each),
// start (4 start parameters), the controller data steps (48 bytes each) and
// end (the check byte) are each checked and answered 'Q' naming the step;
// at the end the device restarts (its network module closes the connection
// after the answer) and keeps the images it received. Without the burst the
// steps go unanswered, as the device's own firmware does not know them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

constexpr size_t kImageSize = 5000;
constexpr size_t kStatusSize = 37;

// One frame the device took in.
struct SeenFrame {
    uint8_t command = 0;
    uint8_t slot = 0;
    uint8_t group = 0;
    uint8_t channel = 0;
    uint8_t item = 0;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> raw; // the whole frame as it arrived, sync to trailer
};

// A fault of a firmware step: from its nth frame on, every frame of that
// step (or only so many frames) is answered so. For the burst (code 255)
// Silence makes the device miss it and Drop, Close and Reset end the
// connection when it comes; Repeat and WrongReply send a stray answer and
// take the burst all the same.
enum class FirmwareFault {
    None,
    Silence,    // no answer
    Repeat,     // 'R'
    Drop,       // the connection goes down (network), the USB handle fails
    WrongReply, // 'Q' naming another step
    Close, // the step is not taken; the network module closes the connection (FIN), USB: no answer
    Reset, // the same, the connection reset (RST)
};

// How the network module ends a connection it was asked to end.
enum class ConnectionEnd { None, Close, Reset };

// How a reply can reach the program damaged, as a flaky module or line
// passes it on. Every kind applies to the whole reply, whatever it answers.
enum class ReplyDamage {
    None,
    Cut,         // only its first half is sent; the rest never comes
    Checksum,    // its checksum is wrong
    Oversize,    // its payload is padded to kOversizePayload bytes (length and checksum match)
    LengthFFFF,  // its length field says 0xFFFF
    WrongLength, // its length field says kWrongLengthExtra bytes more than it carries
    Garbage,     // bytes that are no frame (kGarbage) come before it
};
constexpr size_t kOversizePayload = 512;
constexpr size_t kWrongLengthExtra = 8;
// Line noise with near misses of the sync: four 6B before an EE, two 6B
// before an EE, a lone EE, a trailer. None of it starts a frame.
constexpr uint8_t kGarbage[] = {0x00, 0xFF, 0x6B, 0x6B, 0x6B, 0x6B, 0xEE, 0x51,
                                0x6B, 0x6B, 0xEE, 0xEE, 0xAA, 0x55, 0x0D, 0x0A};

// How the device answers every read of the transfer marker (record 97): the
// software the device came with never reads it, so a device may not know
// the read.
enum class MarkerAnswer {
    Whole,  // its eight bytes
    Empty,  // a data reply without payload
    Short,  // a data reply with its first kShortMarkerBytes bytes only
    Repeat, // a repeat request ('R')
};
constexpr size_t kShortMarkerBytes = 2;

// What the device made of an update.
struct FirmwareRecord {
    size_t burstPairs = 0;  // 43 11 pairs taken in
    bool listening = false; // the burst was recognised, no end yet
    int enters = 0;
    int erases = 0;
    std::vector<uint8_t> dsp; // every DSP byte received, in address order
    bool started = false;
    std::array<uint8_t, 4> start{};  // the controller's start parameters
    std::vector<uint8_t> controller; // every controller byte received (with the last step's fill)
    int checkByte = -1;              // carried by the end step
    int restarts = 0;                // ends taken
    std::vector<int> steps;          // the step codes taken, in order (answered or not)
    std::vector<std::string> errors; // frames the device found wrong
};

// Everything the device keeps: its current data, its six stored presets and
// its system records.
struct DeviceMemory {
    std::vector<uint8_t> image;
    std::vector<std::vector<uint8_t>> presets;
    std::map<int, std::vector<uint8_t>> records;
    bool operator==(const DeviceMemory& o) const {
        return image == o.image && presets == o.presets && records == o.records;
    }
};

class SimDevice {
public:
    SimDevice();

    // Takes bytes as they arrive (any pieces) and returns the device's answer
    // to every frame they complete.
    std::vector<uint8_t> Receive(const uint8_t* data, size_t n);

    // ---- faults --------------------------------------------------------------
    void SetSilent(bool on);         // answers nothing
    void IgnoreNext(int frames);     // answers nothing to the next frames
    void RepeatNext(int frames);     // answers the next frames with 'R'
    void CorruptNext(int replies);   // the next replies carry a wrong checksum
    void SetCorruptAll(bool on);     // every reply fails its checksum
    void EmptyDataNext(int replies); // the next data replies carry no payload
    void AnswerMarkerReads(MarkerAnswer how);
    // The frames taken without an answer since the device fell silent: the
    // program waits on the first of them, and sends nothing else meanwhile.
    int TakenWhileSilent() const;
    // Replies from the fromReply-th on (counted from this call, 1: the next
    // one), so many of them, go out damaged so.
    void DamageReplies(ReplyDamage how, int fromReply = 1, int replies = 1);
    // The replies sent damaged since the last DamageReplies.
    int DamagedReplies() const;
    void SetVersion(const std::string& text);
    // Every reply leaves ms after the frame it answers has arrived, as from a
    // device busy with other work (0: at once). The network module and the
    // HID double hold it back; the device's own state changes at once.
    void SetReplyDelay(int ms);
    int ReplyDelay() const;
    // The network module closes the connection at the next frame (at each of
    // the next `frames` frames), which it does not take.
    void DropConnectionNext(int frames = 1);
    // ... at the next frame that writes the given record (a system record's
    // number), whatever the program sends before it (its status requests).
    void DropConnectionAtWrite(int record);
    bool TakeDropRequest();
    // A link cut after so many frames: the device takes that many more frames
    // (status requests not counted: the program sends them when it pleases),
    // then the connection goes down at the next one, which it does not take,
    // and it answers nothing until CutAfterFrames(-1). silent: it stays
    // connected and only stops answering (what a program's end meets).
    void CutAfterFrames(int frames, bool silent = false);
    // The cut has come.
    bool CutReached() const;
    // Once the device has taken so many more frames (status requests not
    // counted, as for a cut), then() runs on the device's side before the
    // last one's answer leaves: a test stops the program there on cue.
    void WhenFramesTaken(int frames, std::function<void()> then);
    // Once the device has taken the first frame that `which` picks, then()
    // runs on the device's side before that frame's answer leaves: a test
    // acts on the frame itself, however many other frames (status requests,
    // reads) the program sent before it.
    void WhenFrameTaken(std::function<bool(const SeenFrame&)> which, std::function<void()> then);
    // Every frame that `which` picks is taken ms after it has arrived whole,
    // as by a device busy with other work, and the bytes behind it wait with
    // it: its records, faults and answer come then. Over the network the
    // program may have gone on meanwhile (a step it does not wait on); over
    // USB its write waits. TakeLate({}, 0) takes every frame at once again.
    void TakeLate(std::function<bool(const SeenFrame&)> which, int ms);
    // After answering its factory reset the device restarts (on, the default):
    // its network module ends the connection and takes the next one only
    // restartMs later, its USB handle fails. Off: it keeps the link.
    void SetRestartOnFactoryReset(bool on, int restartMs = 1000);
    int RestartMs() const;
    // The device has answered its factory reset and restarts now (once).
    bool TakeRestart();

    // ---- firmware mode ---------------------------------------------------------
    // frames: how many frames from fromFrame on meet the fault (0: every one).
    void SetFirmwareFault(int code, FirmwareFault fault, int fromFrame = 1, int frames = 0);
    void ClearFirmwareFaults();
    FirmwareRecord Firmware() const;
    // The network module closes the connection once its answer is out.
    bool TakeCloseAfterAnswer();
    // The network module ends the connection now, in order or by a reset.
    ConnectionEnd TakeConnectionEnd();

    // ---- the device's own controls (as if someone turned its knob) ------------
    void TurnSource(uint8_t source);
    void TurnVolume(int source, uint8_t volume); // source 0..5
    void TurnMasterOn(bool on);
    void TurnSecondSource(uint8_t source);

    // ---- inspection ------------------------------------------------------------
    std::vector<uint8_t> Image() const;
    std::vector<uint8_t> StoredPreset(int slot) const; // 1..6
    std::vector<uint8_t> Record(int number) const;
    std::array<uint8_t, kStatusSize> Status() const;
    // How many of the latest frames are kept for inspection.
    static constexpr size_t kKeptFrames = 4096;
    std::vector<SeenFrame> Seen() const; // the latest kKeptFrames
    size_t FrameCount() const;
    // The frames taken since the count was `count` (those still kept), read
    // with the count at one time: frames arriving between a Seen() and a
    // FrameCount() would otherwise shift older frames into the range.
    std::vector<SeenFrame> SeenSince(size_t count) const;
    DeviceMemory Memory() const;
    void SetMemory(const DeviceMemory& memory);
    void SetImageBytes(size_t offset, const std::vector<uint8_t>& bytes);
    void SetStoredPresetBytes(int slot, size_t offset, const std::vector<uint8_t>& bytes);
    // A whole system record as the device keeps it (records 2, 5 and 8 keep
    // their 8 bytes: the status report is made from them).
    void SetRecord(int number, const std::vector<uint8_t>& bytes);

private:
    // Receive's work under the device's lock.
    void TakeFrames(const uint8_t* data, size_t n, std::vector<uint8_t>& out);
    void Handle(const SeenFrame& f, std::vector<uint8_t>& out);
    void Reply(std::vector<uint8_t>& out, uint8_t code, const SeenFrame& f,
               const std::vector<uint8_t>& payload);
    std::vector<uint8_t> ReadData(const SeenFrame& f);
    void Write(const SeenFrame& f);
    void FactoryState();
    uint8_t* Block(uint8_t* base, int group, int channel, size_t& size);
    std::array<uint8_t, kStatusSize> StatusLocked() const;
    // The firmware side: the bytes before a frame's sync, and a step's frame.
    void TakeGarbage(const uint8_t* bytes, size_t n);
    void HandleFirmware(const SeenFrame& f, std::vector<uint8_t>& out);
    void FirmwareError(const std::string& what);
    FirmwareFault FaultFor(int code, int frame) const;

    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_; // bytes of a frame still arriving
    std::vector<uint8_t> image_;
    std::vector<std::vector<uint8_t>> presets_;       // 6 stored presets
    std::vector<std::vector<uint8_t>> devicePresets_; // 20 records of 168 bytes
    std::map<int, std::vector<uint8_t>> records_;
    std::string version_ = "VELK-FV1.00";
    std::deque<SeenFrame> seen_; // the latest frames
    size_t frameCount_ = 0;

    bool silent_ = false;
    int takenWhileSilent_ = 0;
    int replyDelay_ = 0; // ms
    int ignoreNext_ = 0;
    int repeatNext_ = 0;
    int corruptNext_ = 0;
    bool corruptAll_ = false;
    int emptyNext_ = 0;
    MarkerAnswer markerAnswer_ = MarkerAnswer::Whole;
    int dropNext_ = 0;
    int dropAtWrite_ = -1;
    bool dropNow_ = false;
    int framesToCut_ = -1; // frames the device takes before the cut (-1: no cut armed)
    bool cutSilent_ = false;
    bool cut_ = false;
    int framesToHook_ = -1; // frames before hook_ runs (-1: none armed)
    std::function<void()> hook_;
    std::function<bool(const SeenFrame&)> frameHookWhich_; // none: no frame hook armed
    std::function<void()> frameHook_;
    bool frameHookDue_ = false;
    std::function<bool(const SeenFrame&)> lateWhich_; // none: no late frame armed
    int lateMs_ = 0;
    bool lateDue_ = false;    // a late frame waits in pending_
    bool lateWaited_ = false; // ... and has waited: it is taken now
    bool closeAfterAnswer_ = false;
    bool restartOnReset_ = true;
    int restartMs_ = 1000;
    bool restartNow_ = false;
    ConnectionEnd endNow_ = ConnectionEnd::None;
    ReplyDamage damage_ = ReplyDamage::None;
    int damageFrom_ = 0;  // replies to go before the first damaged one
    int damageLeft_ = 0;  // damaged replies still to send
    int damagedSent_ = 0; // damaged replies sent

    FirmwareRecord firmware_;
    uint8_t lastGarbage_ = 0; // the byte before, for a pair split between pieces
    uint32_t nextDspAddress_ = 0;
    std::map<int, int> firmwareFrames_; // frames taken per step code
    struct ArmedFault {
        FirmwareFault fault = FirmwareFault::None;
        int from = 1;
        int frames = 0; // 0: every frame from `from` on
    };
    std::map<int, ArmedFault> faults_;
};

} // namespace sim
