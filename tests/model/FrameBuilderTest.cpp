/*
 * These tests check the device frame builders (item, block, block read, system and system read)
 * against golden bytes, expected sizes and the frame's own rules. They also check the record
 * writers and readers of g_DeviceRecords. Each built packet is copied out with FrameOf, and most
 * frames are then passed through ExpectWellFormed. The builders read global state such as
 * g_LinkKey, g_StateFlags, the block images and the stored presets, so each test sets that state
 * before building. A request the builders cannot serve yields a null packet, which FrameOf turns
 * into an empty vector.
 */
#include "model/FrameBuilder.h"
#include "model/RenameMarks.h"
#include "tests/model/ModelFixture.h"

#include <functional>

namespace {

// What a block frame is given when no lock password matters.
const std::string kNoPassword;

// A null packet becomes an empty vector, so a failed build can still be compared or sized.
std::vector<uint8_t> FrameOf(const PacketPtr& p) {
    if (!p) return {};
    return Bytes(p->GetData(), static_cast<size_t>(p->GetLength()));
}

// Checks the frame's own rules: sync, announced length, checksum, trailer.
void ExpectWellFormed(const std::vector<uint8_t>& f) {
    // Sixteen bytes is the least a frame holds: 14 header bytes, then the checksum and the
    // trailer.
    ASSERT_GE(f.size(), 16u);
    EXPECT_EQ(Bytes(f.data(), 4), Hex("6B 6B 6B EE"));
    // Payload length is the little-endian 16-bit value in bytes 12 and 13. The total is therefore
    // 14 + n + 2, e.g. n = 8 gives 24.
    const size_t n = f[12] | (f[13] << 8);
    ASSERT_EQ(f.size(), n + 16);
    // The checksum, second to last, covers size − 6 bytes from offset 4, that is, everything after
    // the four sync bytes up to itself.
    EXPECT_EQ(f[f.size() - 2], FrameChecksum(f.data() + 4, static_cast<int>(f.size()) - 6));
    EXPECT_EQ(f.back(), 0xAA);
    // Byte 5 is 1 and byte 11 is 0 in every frame these tests build.
    EXPECT_EQ(f[5], 1);
    EXPECT_EQ(f[11], 0);
}

} // namespace

using FrameBuilderTest = ModelTest;

// Byte-exact frames built from the fixture's default state; a change to the defaults or to a
// layout shows here.
TEST_F(FrameBuilderTest, GoldenFramesOnTheDefaults) {
    struct Golden {
        const char* what;
        std::function<PacketPtr()> build;
        const char* bytes;
    } goldens[] = {
        {"item 4/2/31", [] { return BuildItemPacket(4, 2, 31); },
         "6B 6B 6B EE A1 01 00 04 02 1F 00 00 08 00 01 00 58 02 00 00 00 07 ED AA"},
        {"system 5", [] { return BuildSystemPacket(5, 0); },
         "6B 6B 6B EE A1 01 00 09 05 00 00 00 08 00 3C 00 00 37 00 00 01 00 AE AA"},
        {"system 52", [] { return BuildSystemPacket(52, 0); },
         "6B 6B 6B EE A1 01 00 09 34 00 00 00 01 00 00 9C AA"},
        {"system read 204", [] { return BuildSystemReadPacket(204, 0); },
         "6B 6B 6B EE A2 01 00 09 CC 00 00 00 08 00 00 00 00 00 00 00 00 00 6E AA"},
        {"system read name of slot 3", [] { return BuildSystemReadPacket(0, 3); },
         "6B 6B 6B EE A2 01 03 09 00 00 00 00 08 00 00 00 00 00 00 00 00 00 A1 AA"},
        {"system 6", [] { return BuildSystemPacket(6, 0); },
         "6B 6B 6B EE A1 01 00 09 06 00 00 00 08 00 06 0C 0F 12 00 00 00 00 B0 AA"},
        {"item 3/1/31", [] { return BuildItemPacket(3, 1, 31); },
         "6B 6B 6B EE A1 01 00 03 01 1F 00 00 08 00 00 00 01 00 00 00 00 00 B4 AA"},
    };
    for (const Golden& g : goldens) {
        const auto frame = FrameOf(g.build());
        EXPECT_EQ(frame, Hex(g.bytes)) << g.what;
        ExpectWellFormed(frame);
    }
}

// Each total is payload + 16: the 24-byte frames carry 8 bytes, the 17-byte one 1, and the
// 312-byte output block a 296-byte image.
TEST_F(FrameBuilderTest, FrameSizes) {
    struct Size {
        const char* what;
        std::function<PacketPtr()> build;
        int total;
    } sizes[] = {
        {"item", [] { return BuildItemPacket(4, 0, 0); }, 24},
        {"status", [] { return BuildItemPacket(7, 0, 0); }, 24},
        {"mic block", [] { return BuildBlockPacket(0, 1, 0, 1, 0, kNoPassword); }, 128},
        {"effect block", [] { return BuildBlockPacket(0, 2, 0, 1, 0, kNoPassword); }, 112},
        {"music block", [] { return BuildBlockPacket(0, 3, 3, 1, 0, kNoPassword); }, 304},
        {"output block", [] { return BuildBlockPacket(2, 4, 11, 0, 0, kNoPassword); }, 312},
        {"block read", [] { return BuildBlockReadPacket(0, 4, 0, 1, 1); }, 24},
        {"system 0", [] { return BuildSystemPacket(0, 0); }, 32},
        {"system 97", [] { return BuildSystemPacket(97, 0); }, 24},
        {"system 98", [] { return BuildSystemPacket(98, 0); }, 24},
        {"system 52", [] { return BuildSystemPacket(52, 0); }, 17},
        {"system 64", [] { return BuildSystemPacket(64, 0); }, 114},
    };
    for (const Size& s : sizes) {
        const auto frame = FrameOf(s.build());
        EXPECT_EQ(static_cast<int>(frame.size()), s.total) << s.what;
        ExpectWellFormed(frame);
    }
}

TEST_F(FrameBuilderTest, LinkFlagOfOutputItems) {
    // Byte 10 is the link flag. For the linked pair, items 5, 30, 32 and 33 carry it and 31 and
    // 34–36 do not; output 4 is outside the pair.
    g_LinkKey[3] = 2; // outputs 2 and 3 linked
    struct Case {
        int channel, item, link;
    } cases[] = {{2, 5, 1},  {3, 30, 1}, {2, 31, 0}, {2, 32, 1}, {2, 33, 1},
                 {2, 34, 0}, {2, 35, 0}, {2, 36, 0}, {4, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FrameOf(BuildItemPacket(4, c.channel, c.item))[10], c.link)
            << "output " << c.channel << " item " << c.item;
    // Music inputs never carry it.
    EXPECT_EQ(FrameOf(BuildItemPacket(3, 2, 5))[10], 0);
    // Whole output blocks carry it too.
    EXPECT_EQ(FrameOf(BuildBlockPacket(0, 4, 3, 1, 0, kNoPassword))[10], 1);
}

TEST_F(FrameBuilderTest, StatusRequestRepeatsThePreviousPayload) {
    MusicInBlock(1)[0] = 0x12;
    MusicInBlock(1)[7] = 0x34;
    ASSERT_TRUE(BuildBlockPacket(0, 3, 1, 1, 0, kNoPassword));
    // Item type 7 builds a read frame whose payload repeats the last payload built, here the first
    // 8 bytes of music input 1's block.
    auto status = FrameOf(BuildItemPacket(7, 0, 0));
    EXPECT_EQ(Bytes(status.data(), 14), Hex("6B 6B 6B EE A2 01 00 09 03 00 00 00 08 00"));
    EXPECT_EQ(Bytes(status.data() + 14, 8), Bytes(MusicInBlock(1), 8));
    ExpectWellFormed(status);
    // A one-byte payload changes only the first byte of what is repeated.
    g_DeviceRecords.SetCurrentStoredPreset(5);
    ASSERT_TRUE(BuildSystemPacket(52, 0));
    status = FrameOf(BuildItemPacket(7, 0, 0));
    // After the one-byte system 52 payload, only byte 14 changes; byte 21 still holds 0x34 from
    // music input 1.
    EXPECT_EQ(status[14], 5);
    EXPECT_EQ(status[21], 0x34);
}

TEST_F(FrameBuilderTest, BlockReadItemByte) {
    struct Case {
        int slot, flagA, item;
    } cases[] = {{3, 1, 0x00}, {0, 1, 0x77}, {3, 0, 0x77}, {0, 0, 0x77}};
    // Byte 9 is 0 only for a nonzero slot with flagA 1; the other three combinations send 0x77.
    for (const Case& c : cases) {
        const auto f = FrameOf(BuildBlockReadPacket(c.slot, 4, 7, c.flagA, 1));
        ASSERT_EQ(f.size(), 24u);
        EXPECT_EQ(f[4], 0xA2);
        EXPECT_EQ(f[6], c.slot);
        EXPECT_EQ(f[7], 4);
        EXPECT_EQ(f[8], 7);
        EXPECT_EQ(f[9], c.item) << "slot " << c.slot << " flagA " << c.flagA;
        EXPECT_EQ(Bytes(f.data() + 14, 8), std::vector<uint8_t>(8, 0));
    }
}

TEST_F(FrameBuilderTest, LockPatchOfOutputZero) {
    const std::string password = "ab1234";
    g_StateFlags[kFlagDataLocked] = 1;
    // When locked, output 0's frame gets '!' at image byte 288 and the password at 290–295, while
    // byte 289 passes through unchanged.
    auto f = FrameOf(BuildBlockPacket(0, 4, 0, 1, 0, password));
    EXPECT_EQ(f[14 + 288], '!');
    EXPECT_EQ(Bytes(f.data() + 14 + 290, 6), Hex("61 62 31 32 33 34"));
    EXPECT_EQ(f[14 + 289], OutputBlock(0)[289]);
    // The image itself is not changed, and other outputs travel as they are.
    EXPECT_EQ(OutputBlock(0)[288], ' ');
    f = FrameOf(BuildBlockPacket(0, 4, 1, 1, 0, password));
    EXPECT_EQ(Bytes(f.data() + 14, 296), Bytes(OutputBlock(1), 296));

    g_StateFlags[kFlagDataLocked] = 0;
    g_StateFlags[kFlagDataUnlocked] = 1;
    OutputBlock(0)[288] = 'x';
    // When unlocked, byte 288 goes as ' ' whatever the image holds, and 290–295 come from the
    // image.
    f = FrameOf(BuildBlockPacket(0, 4, 0, 1, 0, password));
    EXPECT_EQ(f[14 + 288], ' ');
    EXPECT_EQ(Bytes(f.data() + 14 + 290, 6), Bytes(OutputBlock(0) + 290, 6));

    // From a stored preset nothing is patched.
    g_StateFlags[kFlagDataUnlocked] = 0;
    g_StateFlags[kFlagDataLocked] = 1;
    f = FrameOf(BuildBlockPacket(2, 4, 0, 0, 0, password));
    EXPECT_EQ(Bytes(f.data() + 14, 296), Bytes(OutputBlock(0, StoredPreset(2)), 296));
}

// A password its field cannot hold goes as zeros; the builder says why, for
// the caller's message.
TEST_F(FrameBuilderTest, RefusedPasswordSendsZeros) {
    struct Case {
        std::string password;
        TextFieldErrors refused;
        std::vector<uint8_t> sent;
    } cases[] = {
        {std::string(16, 'p'), {TextFieldError::TooLong}, std::vector<uint8_t>(6, 0)},
        {"\xEF\xBF\xBD"
         "12",
         {TextFieldError::Invalid},
         std::vector<uint8_t>(6, 0)},
        {"123456", {}, Hex("31 32 33 34 35 36")},
    };
    g_StateFlags[kFlagDataLocked] = 1;
    for (const Case& c : cases) {
        TextFieldErrors refused;
        // The refusal list is filled through the pointer; the frame itself still carries zeros or
        // the password.
        const auto f = FrameOf(BuildBlockPacket(0, 4, 0, 1, 0, c.password, &refused));
        EXPECT_EQ(Bytes(f.data() + 14 + 290, 6), c.sent) << c.password;
        EXPECT_EQ(refused, c.refused) << c.password;
        // Without a list to report to, the frame is the same.
        EXPECT_EQ(FrameOf(BuildBlockPacket(0, 4, 0, 1, 0, c.password)), f) << c.password;
    }
    // Another output, or a stored preset's block, carries no password.
    const std::string tooLong(16, 'p');
    TextFieldErrors refused;
    // Output 1, and output 0 taken from stored preset 2, take no password, so even a too-long one
    // reports nothing.
    BuildBlockPacket(0, 4, 1, 1, 0, tooLong, &refused);
    BuildBlockPacket(2, 4, 0, 0, 1, tooLong, &refused);
    EXPECT_EQ(refused, TextFieldErrors{});
}

TEST_F(FrameBuilderTest, BlockSourcesAndSentFlag) {
    // The offset 296 + 288·2 + 5 is where the test expects byte 5 of music input 2's block within
    // stored preset 3.
    StoredPreset(3)[296 + 288 * 2 + 5] = 0x5A;
    auto f = FrameOf(BuildBlockPacket(3, 3, 2, 0, 1, kNoPassword));
    EXPECT_EQ(f[6], 3);
    EXPECT_EQ(f[14 + 5], 0x5A);
    // Building from a stored preset leaves the rename mark clear; building slot 0 with flagA 1
    // sets it.
    EXPECT_FALSE(g_RenameMarks.ItemWentOutSinceLoad());
    f = FrameOf(BuildBlockPacket(0, 3, 2, 1, 0, kNoPassword));
    EXPECT_TRUE(g_RenameMarks.ItemWentOutSinceLoad());

    // Effect block from a device preset record: slot 21 + record, bytes 16 on.
    DevicePresetMemory(5)[16] = 0x77;
    DevicePresetMemory(5)[16 + 95] = 0x66;
    f = FrameOf(BuildBlockPacket(25, 2, 0, 0, 0, kNoPassword));
    ASSERT_EQ(f.size(), 112u);
    EXPECT_EQ(f[6], 25);
    EXPECT_EQ(f[14], 0x77);
    // Payload byte 95 is the last of the 96 an effect block carries (112 − 16).
    EXPECT_EQ(f[14 + 95], 0x66);
}

TEST_F(FrameBuilderTest, NameOfStoredPresetSendsFifteenBytesAndZero) {
    std::memset(StoredPreset(3), 'N', 16);
    const auto f = FrameOf(BuildSystemPacket(0, 3));
    ASSERT_EQ(f.size(), 32u);
    EXPECT_EQ(f[6], 3);
    EXPECT_EQ(Bytes(f.data() + 14, 15), std::vector<uint8_t>(15, 'N'));
    // Only 15 name bytes are copied and the 16th is forced to 0, although the preset holds 'N'
    // there too.
    EXPECT_EQ(f[14 + 15], 0);
}

TEST_F(FrameBuilderTest, SubType98CarriesTheLastDeliveredSlot) {
    g_StateFlags[kFlagLastDeliveredSlot] = 4;
    const auto f = FrameOf(BuildSystemPacket(98, 0));
    // Payload byte 0 is the slot from g_StateFlags, and the rest stays zero.
    EXPECT_EQ(Bytes(f.data() + 14, 8), Hex("04 00 00 00 00 00 00 00"));
}

// Out-of-range channels, items, slots, block types and sub-types give nullptr rather than a short
// frame. Outputs take items 0–36 on channels 0–11, music inputs items 0–35 on channels 0–3, and
// slot 0 with flagA 0 is refused.
TEST_F(FrameBuilderTest, ImpossibleRequestsBuildNothing) {
    EXPECT_EQ(BuildItemPacket(4, 12, 0), nullptr);
    EXPECT_EQ(BuildItemPacket(4, -1, 0), nullptr);
    EXPECT_EQ(BuildItemPacket(4, 0, 37), nullptr);
    EXPECT_EQ(BuildItemPacket(4, 0, 0x7FFFFFFF), nullptr) << "no overflow past the block";
    EXPECT_EQ(BuildItemPacket(3, 4, 0), nullptr);
    EXPECT_EQ(BuildItemPacket(3, 0, 36), nullptr);
    EXPECT_EQ(BuildItemPacket(1, 1, 0), nullptr);
    EXPECT_EQ(BuildItemPacket(2, 0, 19), nullptr);
    EXPECT_EQ(BuildItemPacket(5, 0, 0), nullptr);
    EXPECT_EQ(BuildBlockPacket(7, 4, 0, 0, 0, kNoPassword), nullptr);
    EXPECT_EQ(BuildBlockPacket(0, 4, 0, 0, 0, kNoPassword), nullptr);
    EXPECT_EQ(BuildBlockPacket(0, 4, 12, 1, 0, kNoPassword), nullptr);
    EXPECT_EQ(BuildBlockPacket(41, 2, 0, 0, 0, kNoPassword), nullptr);
    EXPECT_EQ(BuildBlockPacket(20, 2, 0, 0, 0, kNoPassword), nullptr);
    EXPECT_EQ(BuildBlockPacket(0, 9, 0, 1, 0, kNoPassword), nullptr);
    EXPECT_EQ(BuildBlockReadPacket(0, 4, 12, 1, 1), nullptr);
    EXPECT_EQ(BuildBlockReadPacket(0, 8, 0, 1, 1), nullptr);
    EXPECT_EQ(BuildSystemPacket(0, 7), nullptr);
    EXPECT_EQ(BuildSystemPacket(1, 0), nullptr);
    EXPECT_EQ(BuildSystemPacket(3, 0), nullptr);
    EXPECT_EQ(BuildSystemReadPacket(256, 0), nullptr);
}

TEST(FinishFrame, ChecksumOfAllZeroFrameIsZero) {
    std::vector<uint8_t> f(24, 0);
    // FinishFrame writes the checksum at length − 2 and the trailer at length − 1; over zeros the
    // checksum is 0.
    FinishFrame(f.data(), 24);
    EXPECT_EQ(f[22], 0);
    EXPECT_EQ(f[23], 0xAA);
}

// Each named writer of the records lands on the byte its system frame carries
// (payload from frame byte 14), and on no other byte of that frame. (The
// master's writers are its owner's, reached through the user's master:
// tests/link/UserMasterTest.cpp.)
TEST_F(FrameBuilderTest, RecordWritersReachTheBytesTheirFramesCarry) {
    struct Case {
        const char* what;
        std::function<void()> write;
        int record;
        std::vector<std::pair<int, uint8_t>> bytes; // payload byte, value
    };
    CDeviceRecords& rec = g_DeviceRecords;
    // Patterns the cases pin: source s's volume sits at record 2, byte s + 2. Outputs 0–7 have
    // their type in record 6, while output 8 starts record 7. Source s's preset sits at record 9,
    // byte s + 1.
    const Case cases[] = {
        {"active source", [&] { rec.SetActiveSource(5); }, 2, {{0, 5}}},
        {"volume of AUX", [&] { rec.SetSourceVolume(3, 41); }, 2, {{5, 41}}},
        {"volume of the player", [&] { rec.SetSourceVolume(5, 42); }, 2, {{7, 42}}},
        {"type of output 7", [&] { rec.SetOutputType(7, 33); }, 6, {{7, 33}}},
        {"type of output 8", [&] { rec.SetOutputType(8, 34); }, 7, {{0, 34}}},
        {"power-on source", [&] { rec.SetPowerOnSource(3); }, 8, {{1, 3}}},
        {"bridge mode", [&] { rec.SetBridgeMode(1); }, 8, {{2, 1}}},
        {"second source", [&] { rec.SetSecondSource(2); }, 8, {{4, 2}}},
        {"noise level", [&] { rec.SetNoiseLevel(11); }, 8, {{5, 11}}},
        {"noise attenuation", [&] { rec.SetNoiseAttenuation(12); }, 8, {{6, 12}}},
        {"noise time", [&] { rec.SetNoiseTime(13); }, 8, {{7, 13}}},
        {"source-linked presets on", [&] { rec.SetSourcePresetLink(1); }, 9, {{0, 1}}},
        {"preset of S/PDIF", [&] { rec.SetSourcePreset(0, 4); }, 9, {{1, 4}}},
        {"preset of the player", [&] { rec.SetSourcePreset(5, 6); }, 9, {{6, 6}}},
        {"current stored preset", [&] { rec.SetCurrentStoredPreset(3); }, 52, {{0, 3}}},
        {"current page", [&] { rec.SetCurrentModePage(2); }, 64, {{96, 2}}},
        {"transfer marker", [&] { rec.SetTransferMarker(1, 4); }, 97, {{0, 1}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset keeps earlier cases' writes out of the "before" frame, so only this write's
        // bytes differ.
        ResetModelState();
        const auto before = FrameOf(BuildSystemPacket(c.record, 0));
        c.write();
        const auto after = FrameOf(BuildSystemPacket(c.record, 0));
        ASSERT_EQ(after.size(), before.size());
        // Any byte changed outside the listed ones also fails here, which proves each writer
        // touches nothing else in the frame.
        EXPECT_EQ(after, WithPayloadBytes(before, c.bytes));
    }
}

// The readers give back what the writers stored, the page table by page and
// output, the output map across its two records.
TEST_F(FrameBuilderTest, RecordReadersGiveBackTheStoredValues) {
    CDeviceRecords& rec = g_DeviceRecords;
    ModePage page{};
    // Page words take two bytes per output, low byte first: output 5 uses bytes 10 and 11, read as
    // signed int16 0x8234.
    page[2 * 5] = 0x34;
    page[2 * 5 + 1] = 0x82; // output 5: 0x8234, negative
    rec.SetModePage(3, page);
    EXPECT_EQ(rec.ModePageWord(3, 5), static_cast<int16_t>(0x8234));
    EXPECT_EQ(rec.GetModePage(3), page);
    EXPECT_EQ(rec.ModePageWord(2, 5), 0);
    OutputMap map{};
    for (int o = 0; o < kOutputMapSize; ++o)
        map[static_cast<size_t>(o)] = static_cast<uint8_t>(o + 1);
    rec.SetOutputMap(map);
    EXPECT_EQ(rec.GetOutputMap(), map);
    // Map entry 11 was set to 12, and OutputType reads it back across the map's second record.
    EXPECT_EQ(rec.OutputType(11), 12);
    const uint8_t version[] = {'V', 'E', 'L', 'K', '-', 'F', 'V', '1', '.', '0', '0', 'X', 'Y'};
    // Only the first 11 bytes are stored; the trailing "XY" is not part of the text.
    rec.StoreVersion(version, 11);
    EXPECT_EQ(rec.VersionText(), "VELK-FV1.00");
    rec.StoreVersion(version, 4);
    EXPECT_EQ(rec.VersionText(), "VELK"); // nothing of the longer text stays
    const uint8_t status[] = {3, 0, 61, 62};
    rec.StoreStatus(status, 4);
    EXPECT_EQ(rec.Status()[0], 3);
    EXPECT_EQ(rec.Status()[3], 62);
}
