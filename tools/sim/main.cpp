// lumara-sim: the simulated DSP on 127.0.0.1, for running the program and
// its tests without the hardware.
//
//   lumara-sim [--port N] [--version TEXT] [--silent] [--corrupt] [--repeat N] [--empty-data N]
//              [--damage KIND[:N[:COUNT]]] [--reply-delay MS] [--knob SECONDS]
//              [--firmware-fault STEP:FAULT[:N[:COUNT]]] [--factory-reset restart|keep] [--help]
//
// Prints "lumara-sim listening on 127.0.0.1:PORT" once it accepts connections.
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Set only by OnSignal and polled by the main loop below. Being atomic, the store made in the
// signal handler is seen by the loop.
std::atomic<bool> g_Stop{false};

// Only raises the flag. The server is stopped from main once the loop sees it, not inside the
// handler.
void OnSignal(int) {
    g_Stop = true;
}

// Goes to stderr with exit status 2 on a bad argument, and to stdout with status 0 on --help.
constexpr const char kUsage[] =
    "usage: lumara-sim [--port N] [--version TEXT] [--silent] [--corrupt] [--repeat N] "
    "[--empty-data N] [--damage KIND[:N[:COUNT]]] [--reply-delay MS] "
    "[--knob SECONDS] [--firmware-fault STEP:FAULT[:N[:COUNT]]] [--factory-reset restart|keep] "
    "[--help]\n"
    "  --port N        TCP port on 127.0.0.1 (0: any free port; default 8899)\n"
    "  --version TEXT  version text the device reports (default VELK-FV1.00)\n"
    "  --silent        answer nothing\n"
    "  --corrupt       every answer fails its checksum\n"
    "  --repeat N      answer the first N frames with a repeat request\n"
    "  --empty-data N  the first N data answers carry no payload\n"
    "  --damage KIND[:N[:COUNT]]\n"
    "                  COUNT answers (default 1) from the Nth on (default 1) go out damaged:\n"
    "                  cut (only the first half is sent), checksum (a wrong checksum),\n"
    "                  oversize (512 payload bytes), length-ffff (a length field of 0xFFFF),\n"
    "                  wrong-length (a length field 8 more than the bytes that follow) or\n"
    "                  garbage (noise bytes before the frame)\n"
    "  --reply-delay MS\n"
    "                  every answer leaves MS milliseconds after its frame arrived, as from a\n"
    "                  busy device (a preset load then takes seconds)\n"
    "  --knob SECONDS  turn the source and a volume every SECONDS, as a user at the device would\n"
    "  --firmware-fault STEP:FAULT[:N[:COUNT]]\n"
    "                  from the Nth frame of a firmware update's STEP (burst, enter, erase, dsp,\n"
    "                  start, data, end) on, answer with FAULT: silence, repeat, wrong (a reply\n"
    "                  naming another step), drop (the connection goes down), close (the step is\n"
    "                  not taken and the connection is closed in order, FIN) or reset (the same\n"
    "                  with RST); COUNT frames only when given, else every later one\n"
    "  --factory-reset restart|keep\n"
    "                  after answering a factory reset the device restarts (restart, the\n"
    "                  default: it ends the connection and takes the next one a second later)\n"
    "                  or keeps the connection (keep)\n"
    "  --help          this text\n";

// Returns 2 so that each failing branch in main can simply return Usage().
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Keeps empty pieces and never returns an empty vector, so parts[0] always exists. For example,
// "cut" gives {"cut"}, "a::b" gives {"a", "", "b"}, and "" gives {""}.
std::vector<std::string> SplitAtColons(const std::string& text) {
    std::vector<std::string> parts;
    for (std::string::size_type at = 0;;) {
        const std::string::size_type colon = text.find(':', at);
        parts.push_back(
            text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return parts;
}

// A count of 1 to 1000000.
bool ParseCount(const std::string& t, int& out) {
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // Rejects an empty text, trailing characters and anything outside 1 to 1000000. For example,
    // "5" gives 5, while "0", "12x" and "1000001" fail. This also makes --reply-delay 0 a usage
    // error.
    if (t.empty() || *end || v < 1 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// "STEP:FAULT[:N[:COUNT]]" of --firmware-fault.
bool ParseFirmwareFault(const std::string& text, int& step, sim::FirmwareFault& fault, int& from,
                        int& frames) {
    const std::vector<std::string> parts = SplitAtColons(text);
    if (parts.size() < 2 || parts.size() > 4) return false;
    // Unknown names match nothing. That leaves step at 0, which the final check rejects.
    static const std::pair<const char*, int> steps[] = {
        {"burst", 255}, {"enter", 54}, {"erase", 58}, {"dsp", 59},
        {"start", 55},  {"data", 56},  {"end", 57}};
    static const std::pair<const char*, sim::FirmwareFault> faults[] = {
        {"silence", sim::FirmwareFault::Silence}, {"repeat", sim::FirmwareFault::Repeat},
        {"drop", sim::FirmwareFault::Drop},       {"wrong", sim::FirmwareFault::WrongReply},
        {"close", sim::FirmwareFault::Close},     {"reset", sim::FirmwareFault::Reset}};
    step = 0;
    for (const auto& s : steps)
        if (parts[0] == s.first) step = s.second;
    bool known = false;
    for (const auto& f : faults)
        if (parts[1] == f.first) {
            fault = f.second;
            known = true;
        }
    // The defaults are from the first frame, with frames 0, which the usage text describes as
    // every later frame. They are reset here so a previous value of the caller's variables cannot
    // leak in.
    from = 1;
    frames = 0;
    if (parts.size() >= 3 && !ParseCount(parts[2], from)) return false;
    if (parts.size() == 4 && !ParseCount(parts[3], frames)) return false;
    // For example, "data:drop:3" gives the data step with Drop from frame 3 and frames 0.
    // "data:drop:0" fails in ParseCount, and "data:nap" fails because the fault is unknown.
    return step != 0 && known;
}

// "KIND[:N[:COUNT]]" of --damage.
bool ParseDamage(const std::string& text, sim::ReplyDamage& damage, int& from, int& replies) {
    const std::vector<std::string> parts = SplitAtColons(text);
    // A lone KIND is allowed. The split always yields at least one part, so only too many parts
    // can be rejected here.
    if (parts.size() > 3) return false;
    static const std::pair<const char*, sim::ReplyDamage> kinds[] = {
        {"cut", sim::ReplyDamage::Cut},
        {"checksum", sim::ReplyDamage::Checksum},
        {"oversize", sim::ReplyDamage::Oversize},
        {"length-ffff", sim::ReplyDamage::LengthFFFF},
        {"wrong-length", sim::ReplyDamage::WrongLength},
        {"garbage", sim::ReplyDamage::Garbage}};
    // None marks a KIND that matched no name, and it makes the call fail.
    damage = sim::ReplyDamage::None;
    for (const auto& k : kinds)
        if (parts[0] == k.first) damage = k.second;
    from = 1;
    // A single damaged answer by default. "checksum:4:2" damages the 4th and 5th answers.
    replies = 1;
    if (parts.size() >= 2 && !ParseCount(parts[1], from)) return false;
    if (parts.size() == 3 && !ParseCount(parts[2], replies)) return false;
    return damage != sim::ReplyDamage::None;
}

} // namespace

int main(int argc, char** argv) {
    sim::SimDevice device;
    // 0 asks Start for any free port on 127.0.0.1.
    long port = 8899;
    int knobSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances i past the consumed value, so the loop does not read it again as an option. It
        // returns null when the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--port") {
            const char* v = value();
            if (!v) return Usage();
            port = std::strtol(v, nullptr, 10);
            // The range check keeps the later cast to uint16_t exact.
            if (port < 0 || port > 65535) return Usage();
        } else if (a == "--version") {
            const char* v = value();
            if (!v) return Usage();
            device.SetVersion(v);
        } else if (a == "--silent") {
            device.SetSilent(true);
        } else if (a == "--corrupt") {
            device.SetCorruptAll(true);
        } else if (a == "--repeat") {
            const char* v = value();
            if (!v) return Usage();
            device.RepeatNext(std::atoi(v));
        } else if (a == "--empty-data") {
            const char* v = value();
            if (!v) return Usage();
            device.EmptyDataNext(std::atoi(v));
        } else if (a == "--damage") {
            const char* v = value();
            sim::ReplyDamage damage = sim::ReplyDamage::None;
            int from = 1, replies = 1;
            if (!v || !ParseDamage(v, damage, from, replies)) return Usage();
            device.DamageReplies(damage, from, replies);
        } else if (a == "--reply-delay") {
            const char* v = value();
            int ms = 0;
            if (!v || !ParseCount(v, ms)) return Usage();
            device.SetReplyDelay(ms);
        } else if (a == "--firmware-fault") {
            const char* v = value();
            int step = 0, from = 1, frames = 0;
            sim::FirmwareFault fault = sim::FirmwareFault::None;
            if (!v || !ParseFirmwareFault(v, step, fault, from, frames)) return Usage();
            device.SetFirmwareFault(step, fault, from, frames);
        } else if (a == "--knob") {
            const char* v = value();
            if (!v) return Usage();
            // 0 or less leaves the knob untouched, as the main loop tests knobSeconds > 0.
            knobSeconds = std::atoi(v);
        } else if (a == "--factory-reset") {
            const char* v = value();
            if (!v || (std::strcmp(v, "restart") != 0 && std::strcmp(v, "keep") != 0))
                return Usage();
            // Any text other than the two words has already been refused, so this is true only for
            // "restart".
            device.SetRestartOnFactoryReset(std::strcmp(v, "restart") == 0);
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return Usage();
        }
    }
    // The handlers are installed before the server starts, so an early Ctrl-C still reaches the
    // normal Stop path.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    sim::SimTcpServer server(device);
    // On failure, errno holds the error of the last failing socket call inside Start.
    if (!server.Start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "lumara-sim: cannot listen on 127.0.0.1:%ld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    // Port() reports the port actually bound, which matters when 0 was asked for. The flush pushes
    // the line out at once even when stdout is a pipe and so fully buffered, letting a waiting
    // test read it.
    std::printf("lumara-sim listening on 127.0.0.1:%u\n", server.Port());
    std::fflush(stdout);
    auto lastTurn = std::chrono::steady_clock::now();
    uint8_t turn = 0;
    // Checks every 100 ms, so stopping takes up to that long, and a knob turn falls on the first
    // tick at or after its period.
    while (!g_Stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (knobSeconds > 0 &&
            std::chrono::steady_clock::now() - lastTurn >= std::chrono::seconds(knobSeconds)) {
            lastTurn = std::chrono::steady_clock::now();
            // The first turn uses sources[1], which is 3, since turn is incremented before use.
            // Volume channel 0 then goes through 41, 42 and so on, staying within 40 to 66.
            static const uint8_t sources[] = {1, 3, 0, 2, 5};
            ++turn;
            device.TurnSource(sources[turn % 5]);
            device.TurnVolume(0, static_cast<uint8_t>(40 + turn % 27));
        }
    }
    // Joins the server's thread, which drops any connection it is serving, and closes its
    // descriptors before main returns.
    server.Stop();
    return 0;
}
