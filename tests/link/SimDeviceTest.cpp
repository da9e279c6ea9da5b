// The simulated device against the program's own frames: each checks the
// other, since they share no code.
#include "tests/link/LinkTestSupport.h"
#include "tests/link/SimFrames.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SimDeviceTest : public ModelTest {
protected:
    // The device's answer to one packet, fed in 64-byte pieces as over USB.
    std::vector<uint8_t> Answer(const PacketPtr& p) {
        std::vector<uint8_t> out;
        for (int at = 0; at < p->GetLength(); at += 64) {
            const size_t n = static_cast<size_t>(std::min(64, p->GetLength() - at));
            const auto part = device.Receive(p->GetData() + at, n);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    sim::SimDevice device;
};

TEST_F(SimDeviceTest, AnswersEveryRequestOfTheProgram) {
    struct Case {
        const char* name;
        std::function<PacketPtr()> build;
        char code;
        size_t payload;
    } cases[] = {
        {"item write", [] { return BuildItemPacket(kGroupOutput, 2, 5); }, 'Q', 0},
        {"status request", [] { return BuildItemPacket(kGroupStatus, 0, 0); }, 'S', 37},
        {"output block write", [] { return BuildBlockPacket(0, kGroupOutput, 3, 1, 0, ""); }, 'Q',
         0},
        {"music block read", [] { return BuildBlockReadPacket(0, kGroupMusic, 1, 1, 1); }, 'S',
         kMusicBlockSize},
        {"output block read", [] { return BuildBlockReadPacket(2, kGroupOutput, 11, 0, 1); }, 'S',
         kOutputBlockSize},
        {"quick read", [] { return BuildSystemReadPacket(204, 0); }, 'S', 1},
        {"version", [] { return BuildSystemReadPacket(4, 0); }, 'S', 11},
        {"preset name", [] { return BuildSystemReadPacket(0, 3); }, 'S', 16},
        {"page table", [] { return BuildSystemReadPacket(64, 0); }, 'S', 98},
        {"system write", [] { return BuildSystemPacket(64, 0); }, 'Q', 0},
        {"preset select", [] { return BuildSystemPacket(52, 0); }, 'Q', 0},
    };
    for (const Case& c : cases) {
        const PacketPtr p = c.build();
        const auto answer = Answer(p);
        ASSERT_EQ(answer.size(), c.payload + 16) << c.name;
        EXPECT_EQ(answer[4], c.code) << c.name;
        // Slot, group, channel and item byte are echoed.
        EXPECT_EQ(Bytes(answer.data() + 6, 4), Bytes(p->GetData() + 6, 4)) << c.name;
        // And the program's assembler takes it.
        CCommandEngine cmd;
        cmd.AddPacket(BuildSystemReadPacket(2, 0));
        EXPECT_EQ(FeedAsReports(cmd, answer), kFeedDone) << c.name;
    }
}

TEST_F(SimDeviceTest, QuickReadsAndVersion) {
    auto quick = Answer(BuildSystemReadPacket(204, 0));
    EXPECT_EQ(quick[14], 0);
    device.SetVersion("ABCD-XV9");
    auto version = Answer(BuildSystemReadPacket(4, 0));
    EXPECT_EQ(std::string(version.begin() + 14, version.end() - 2), "ABCD-XV9");
}

TEST_F(SimDeviceTest, WritesChangeTheDevicesMemory) {
    std::memcpy(OutputBlock(4) + 8 * 31, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    Answer(BuildItemPacket(kGroupOutput, 4, 31));
    const auto image = device.Image();
    EXPECT_EQ(image[kOutputBlockOffset + kOutputBlockSize * 4 + 8 * 31 + 7], 8);
    g_DeviceRecords.SetActiveSource(5);
    Answer(BuildSystemPacket(2, 0));
    EXPECT_EQ(device.Status()[0], 5);
    device.TurnMasterOn(false);
    EXPECT_EQ(device.Status()[14], 0);

    // The number of the stored preset that the current data is: a write
    // changes the number, not the data (a store sends it before the blocks).
    std::memset(OutputBlock(3), 0x55, kOutputBlockSize);
    Answer(BuildBlockPacket(2, kGroupOutput, 3, 1, 0, ""));
    const auto current = device.Image();
    ASSERT_NE(device.StoredPreset(2), current);
    g_DeviceRecords.SetCurrentStoredPreset(2);
    Answer(BuildSystemPacket(kRecordPresetSelect, 0));
    EXPECT_EQ(device.Image(), current);
    EXPECT_EQ(device.Record(kRecordPresetSelect), std::vector<uint8_t>{2});
}

// The device starts in the factory state that the program's own start-up
// defaults describe: the twelve default output blocks and the default system
// records, as the device's replies carry them.
TEST_F(SimDeviceTest, StartsInTheFactoryStateOfTheProgramsDefaults) {
    const auto image = device.Image();
    for (int o = 0; o < kOutputCount; ++o) {
        SCOPED_TRACE(o);
        const size_t at = kOutputBlockOffset + static_cast<size_t>(kOutputBlockSize) * o;
        EXPECT_EQ(Bytes(image.data() + at, kOutputBlockSize),
                  Bytes(DefaultOutputBlock(o), kOutputBlockSize));
        EXPECT_EQ(Bytes(image.data() + at, kOutputBlockSize),
                  Bytes(OutputBlock(o), kOutputBlockSize));
        const auto read = Answer(BuildBlockReadPacket(0, kGroupOutput, o, 0, 1));
        ASSERT_EQ(read.size(), kOutputBlockSize + 16u);
        EXPECT_EQ(Bytes(read.data() + 14, kOutputBlockSize),
                  Bytes(DefaultOutputBlock(o), kOutputBlockSize));
    }
    const MasterRecord master = g_DeviceRecords.Master();
    const struct {
        int record;
        const uint8_t* defaults;
        size_t size;
    } records[] = {{kRecordSources, g_DeviceRecords.Bytes().sources, 8},
                   {kRecordMaster, master.data(), 8},
                   {kRecordOutputMapA, g_DeviceRecords.Bytes().outputMapA, 8},
                   {kRecordOutputMapB, g_DeviceRecords.Bytes().outputMapB, 8},
                   {kRecordSourceSetup, g_DeviceRecords.Bytes().sourceSetup, 8},
                   {kRecordPresetSelect, g_DeviceRecords.Bytes().presetSelect, 1},
                   {kRecordPageTable, g_DeviceRecords.Bytes().pageTable, 98},
                   {kRecordTransferMarker, g_DeviceRecords.Bytes().transferMarker, 8}};
    for (const auto& r : records) {
        SCOPED_TRACE(r.record);
        const auto read = Answer(BuildSystemReadPacket(r.record, 0));
        ASSERT_EQ(read.size(), r.size + 16);
        EXPECT_EQ(Bytes(read.data() + 14, r.size), Bytes(r.defaults, r.size));
    }
    // No stored preset is the current data.
    EXPECT_EQ(Bytes(g_DeviceRecords.Bytes().presetSelect, 8), std::vector<uint8_t>(8, 0));
    // The current data has no name, as the program's image at start-up.
    EXPECT_EQ(Bytes(image.data(), kPresetNameSize), Bytes(ParamImage(), kPresetNameSize));
}

// The factory reset (record 96) brings the start state back: the current
// data, the stored presets and the records.
TEST_F(SimDeviceTest, TheFactoryResetBringsTheStartStateBack) {
    const sim::SimDevice fresh;
    std::memset(OutputBlock(3), 0x77, kOutputBlockSize);
    Answer(BuildBlockPacket(0, kGroupOutput, 3, 1, 0, ""));
    Answer(BuildBlockPacket(2, kGroupOutput, 3, 1, 0, ""));
    g_DeviceRecords.SetOutputType(0, 9);
    Answer(BuildSystemPacket(kRecordOutputMapA, 0));
    g_DeviceRecords.SetCurrentStoredPreset(2);
    Answer(BuildSystemPacket(kRecordPresetSelect, 0));
    ASSERT_NE(device.Image(), fresh.Image());
    ASSERT_NE(device.StoredPreset(2), fresh.StoredPreset(2));
    ASSERT_NE(device.Record(kRecordOutputMapA), fresh.Record(kRecordOutputMapA));

    const auto answer = Answer(BuildSystemPacket(kRecordFactoryReset, 0));
    ASSERT_EQ(answer.size(), 16u);
    EXPECT_EQ(answer[4], 'Q');
    EXPECT_EQ(device.Image(), fresh.Image());
    for (int s = 1; s <= kStoredPresetCount; ++s)
        EXPECT_EQ(device.StoredPreset(s), fresh.StoredPreset(s)) << s;
    for (int r : {2, 5, 6, 7, 8, 9, 52, 64, 97})
        EXPECT_EQ(device.Record(r), fresh.Record(r)) << r;
}

TEST_F(SimDeviceTest, AFrameWithABadChecksumIsAskedForAgain) {
    PacketPtr p = BuildItemPacket(kGroupOutput, 0, 0);
    std::vector<uint8_t> bytes(p->GetData(), p->GetData() + p->GetLength());
    bytes[bytes.size() - 2] ^= 1;
    const auto answer = device.Receive(bytes.data(), bytes.size());
    ASSERT_EQ(answer.size(), 16u);
    EXPECT_EQ(answer[4], 'R');
}

// The frames since a count are those taken after it, in order, while frames
// keep arriving: a status request at every even count, an item write at every
// odd one, so the first frame returned shows where the range began.
TEST_F(SimDeviceTest, TheFramesSinceACountStartAtThatCountWhileFramesArrive) {
    const PacketPtr status = BuildItemPacket(kGroupStatus, 0, 0);
    const PacketPtr item = BuildItemPacket(kGroupOutput, 2, 5);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (size_t i = 0; !stop; ++i)
            Answer(i % 2 == 0 ? status : item);
    });
    int checked = 0;
    while (checked < 2000) {
        const size_t count = device.FrameCount();
        if (count < 3) continue;
        const auto frames = device.SeenSince(count - 3);
        // Descheduled long enough, this thread may find the range's start
        // no longer kept: such a read says nothing of where ranges begin.
        if (device.FrameCount() - (count - 3) > sim::SimDevice::kKeptFrames) continue;
        ++checked;
        ASSERT_EQ(IsStatusRead(frames[0]), (count - 3) % 2 == 0) << count;
        for (size_t i = 1; i < frames.size(); ++i)
            ASSERT_NE(IsStatusRead(frames[i]), IsStatusRead(frames[i - 1])) << count;
    }
    stop = true;
    feeder.join();
    // Only the frames still kept; none once the count is reached.
    EXPECT_EQ(device.SeenSince(0).size(), device.Seen().size());
    EXPECT_TRUE(device.SeenSince(device.FrameCount()).empty());
}

// A new connection to the module on 127.0.0.1:port, its status asked: the
// status reply's length (16 + 37 bytes), 0 when the module closed the
// connection first, -1 when the connect was refused.
int AskStatusOnANewConnection(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -2;
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    const PacketPtr status = BuildItemPacket(kGroupStatus, 0, 0);
    int got = 0;
    if (send(fd, status->GetData(), static_cast<size_t>(status->GetLength()), MSG_NOSIGNAL) ==
        status->GetLength()) {
        uint8_t buffer[256];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got += static_cast<int>(n);
            if (got >= 16 + 37) break;
        }
    }
    close(fd);
    return got;
}

// The module turns away as many new connections as asked, either way, then
// takes them again on the same port.
TEST_F(SimDeviceTest, TheModuleTurnsAwayAsManyNewConnectionsAsAskedThenTakesThem) {
    using Refusal = sim::SimTcpServer::Refusal;
    for (const Refusal how : {Refusal::Reset, Refusal::Close}) {
        SCOPED_TRACE(how == Refusal::Reset ? "not listening" : "taken and closed");
        sim::SimTcpServer server(device);
        ASSERT_TRUE(server.Start(0));
        server.RefuseConnections(2, how);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            server.Pinged(); // as the program pings before each
            EXPECT_EQ(AskStatusOnANewConnection(server.Port()), attempt == 3            ? 16 + 37
                                                                : how == Refusal::Reset ? -1
                                                                                        : 0);
        }
        EXPECT_EQ(server.Refused(), 2);
        EXPECT_EQ(server.Connections(), 1);
    }
}

// What a command printed on its standard output, and its exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {out, -1};
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
        out.append(buffer, n);
    const int status = ::pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// --help shows every option in its first line, and an unknown option ends
// the program with the same text and a failure.
TEST(SimProgramTest, ItsFirstUsageLineNamesEveryOption) {
    const auto [help, status] = RunCommand(std::string(LUMARA_SIM_PROGRAM) + " --help");
    ASSERT_EQ(status, 0);
    std::istringstream lines(help);
    std::string first, line;
    std::getline(lines, first);
    EXPECT_EQ(first.rfind("usage: lumara-sim ", 0), 0u) << first;
    int options = 0;
    while (std::getline(lines, line)) {
        // "  --name ..." explains one option.
        if (line.rfind("  --", 0) != 0) continue;
        const std::string option = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_TRUE(first.find("[" + option + "]") != std::string::npos ||
                    first.find("[" + option + " ") != std::string::npos)
            << option;
        ++options;
    }
    EXPECT_GT(options, 0);
    const auto [refused, failed] = RunCommand(std::string(LUMARA_SIM_PROGRAM) + " --bogus 2>&1");
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(refused, help);
}

} // namespace
