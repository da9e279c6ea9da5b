// The update file's layouts and what is refused, and the HEX record reader
// with its version confirmation.
#include "link/HexRecord.h"
#include "link/UpdateFile.h"
#include "model/Globals.h"
#include "tests/link/UpdateFiles.h"
#include "tools/fuzz/updatefile/UpdateFileInput.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// XORs every byte from index `from` to the end into the seed. When `from` is at or past the end,
// the seed comes back unchanged: 0x12 for an empty controller part.
uint8_t XorFrom(uint8_t seed, const std::vector<uint8_t>& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i)
        seed ^= bytes[i];
    return seed;
}

// ---------------------------------------------------------------------------
// Update file
// ---------------------------------------------------------------------------

TEST(UpdateFileTest, EveryLayoutGivesItsImagesCheckByteAndRange) {
    // Seed 3 makes these DSP bytes unlike the controller part's default seed 7, so bytes taken
    // from the wrong part would not match.
    const auto dsp = FirmwareBytes(kDspImageSize, 3);
    const auto part = ControllerPart(1000);
    // 992 image bytes plus 4 start parameters make a 996-byte part, and the "WMCU" tag brings the
    // file to 1000 bytes. Its range is 1000 / 48, which rounds down to 20.
    const auto shortPart = ControllerPart(996 - 4); // a controller-only file of 1000 bytes
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool dsp, controller;
        std::vector<uint8_t> controllerPart;
        unsigned range;
    } cases[] = {
        // S = 0x40008 + 1004: (S - 5 - 0x3FFFF) / 48 + 5957 = 1008 / 48 + 5957.
        {"full", FullUpdateFile(dsp, &part), true, true, part, 1008 / 48 + 5957},
        // Exactly 0x40004 bytes: no room for a controller part.
        {"DSP only", FullUpdateFile(dsp, nullptr), true, false, {}, 5957},
        {"controller only", ControllerUpdateFile(shortPart), false, true, shortPart, 1000 / 48},
        // The start parameters alone: one step of fill, the check byte of nothing.
        {"start parameters only", ControllerUpdateFile({1, 2, 3, 4}), false, true, {1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateImage image;
        // An ASSERT inside the loop ends the whole test, not just this case, since the checks
        // below would compare against a refused image.
        ASSERT_EQ(ParseUpdateFile(c.file.data(), c.file.size(), image), UpdateFileResult::Ok);
        EXPECT_EQ(image.hasDsp, c.dsp);
        EXPECT_EQ(image.hasController, c.controller);
        // With no DSP part, the DSP image must come out empty rather than hold anything.
        EXPECT_EQ(image.dsp, c.dsp ? dsp : std::vector<uint8_t>());
        EXPECT_EQ(image.controller, c.controllerPart);
        // The check byte starts from 0x12 and folds in the controller bytes after the four start
        // parameters. Both "DSP only" and "start parameters only" leave it at 0x12.
        EXPECT_EQ(image.checkByte, XorFrom(0x12, c.controllerPart, 4));
        EXPECT_EQ(image.progressRange, c.range);
        // The step total is six more than the progress range. For example, the 1000-byte
        // controller-only file has range 20 and total 26.
        EXPECT_EQ(image.StepTotal(), static_cast<int>(c.range) + 6);
    }
    // The controller-only file of the edge case: 996 bytes taken, range 20, total 26.
    UpdateImage image;
    const auto file = ControllerUpdateFile(shortPart);
    ASSERT_EQ(file.size(), 1000u);
    ASSERT_EQ(ParseUpdateFile(file.data(), file.size(), image), UpdateFileResult::Ok);
    EXPECT_EQ(image.controller.size(), 996u);
    EXPECT_EQ(image.StepTotal(), 26);
}

TEST(UpdateFileTest, TheByteAfterTheDspImageReachesNeitherImage) {
    auto dsp = std::vector<uint8_t>(kDspImageSize, 0x00);
    const auto part = std::vector<uint8_t>{9, 9, 9, 9, 0x00};
    auto file = FullUpdateFile(dsp, &part);
    // The tag fills bytes 0 to 3 and the DSP image fills 4 to 0x40002, so 0x40003 is the unread
    // byte. The image is all zero and the part has no 0x5A, so any 0x5A found below means the
    // parser copied that byte.
    file[0x40003] = 0x5A;
    UpdateImage image;
    ASSERT_EQ(ParseUpdateFile(file.data(), file.size(), image), UpdateFileResult::Ok);
    EXPECT_EQ(std::count(image.dsp.begin(), image.dsp.end(), 0x5A), 0);
    EXPECT_EQ(std::count(image.controller.begin(), image.controller.end(), 0x5A), 0);
}

TEST(UpdateFileTest, AFileWithoutALayoutOfItsOwnIsRefusedAndLeavesNothing) {
    const auto dsp = FirmwareBytes(kDspImageSize);
    const std::vector<uint8_t> threeBytes = {1, 2, 3};
    // Built full size with a 3-byte controller part, so that overwriting the tag is the change the
    // parser must catch.
    std::vector<uint8_t> notDsp = FullUpdateFile(dsp, &threeBytes);
    std::copy_n("XXXX", 4, notDsp.begin());
    std::vector<uint8_t> mcuAt4 = notDsp;
    // Puts "WMCU" over the first DSP bytes, so a tag at offset 4 must not rescue a file whose
    // first tag is wrong.
    std::copy_n("WMCU", 4, mcuAt4.begin() + 4);
    std::vector<uint8_t> trailing = FullUpdateFile(dsp, nullptr);
    // Copied before the eight extra bytes go on, so this is the DSP-only file less its last byte.
    std::vector<uint8_t> cutShort(trailing.begin(), trailing.end() - 1);
    // Eight bytes that do not begin with "WMCU", after a complete DSP-only file.
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"shorter than a tag", {'W', 'M', 'C'}},
        {"controller part without start parameters", ControllerUpdateFile({})},
        {"controller part of 3 bytes", ControllerUpdateFile({1, 2, 3})},
        {"full file whose controller part has 3 bytes", FullUpdateFile(dsp, &threeBytes)},
        {"small file without WMCU", {'W', 'D', 'S', 'P', 1, 2, 3, 4, 5}},
        {"full size without WDSP", notDsp},
        {"full size with WMCU after a wrong tag", mcuAt4},
        {"bytes after the DSP image without WMCU", trailing},
        {"DSP image cut short", cutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateImage image;
        // Both images start non-empty, so the checks below show that a refusal clears them rather
        // than leaving them as they were.
        image.dsp = {1};
        image.controller = {2};
        EXPECT_EQ(ParseUpdateFile(c.file.data(), c.file.size(), image), UpdateFileResult::Refused);
        EXPECT_THAT(image.dsp, IsEmpty());
        EXPECT_THAT(image.controller, IsEmpty());
        EXPECT_FALSE(image.hasDsp || image.hasController);
    }
}

// One image read file after file (as the fuzzer reads them) copies each
// into the room the last one left, whatever was refused in between.
TEST(UpdateFileTest, AnImageReadAgainKeepsItsRoom) {
    const auto dsp = FirmwareBytes(kDspImageSize, 5);
    const auto part = ControllerPart(1000);
    const auto full = FullUpdateFile(dsp, &part);
    const std::vector<uint8_t> refused = {'W', 'M', 'C'};
    UpdateImage image;
    ASSERT_EQ(ParseUpdateFile(full.data(), full.size(), image), UpdateFileResult::Ok);
    // The buffers' addresses after the first read; the third read must copy into these same
    // buffers.
    const uint8_t* dspRoom = image.dsp.data();
    const uint8_t* controllerRoom = image.controller.data();
    // The 3-byte "WMC" is shorter than a tag and refused. That empties both images while their
    // capacity stays, as the next checks require.
    ASSERT_EQ(ParseUpdateFile(refused.data(), refused.size(), image), UpdateFileResult::Refused);
    EXPECT_THAT(image.dsp, IsEmpty());
    EXPECT_GE(image.dsp.capacity(), kDspImageSize);
    EXPECT_GE(image.controller.capacity(), part.size());
    ASSERT_EQ(ParseUpdateFile(full.data(), full.size(), image), UpdateFileResult::Ok);
    // An unchanged address shows the read reused the kept buffer instead of allocating a new one.
    EXPECT_EQ(image.dsp.data(), dspRoom);
    EXPECT_EQ(image.controller.data(), controllerRoom);
    EXPECT_EQ(image.dsp, dsp);
    EXPECT_EQ(image.controller, part);
}

TEST(UpdateFileTest, ReadingAFileTellsAMissingFileFromARefusedOne) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "/update-good.bin";
    const std::string huge = dir + "/update-huge.bin";
    ASSERT_TRUE(WriteFileBytes(good, ControllerUpdateFile(ControllerPart(100))));
    // A sparse file one byte over kMaxUpdateFileSize, so it takes little disk space.
    ASSERT_TRUE(WriteTooLargeUpdateFile(huge));
    UpdateImage image;
    EXPECT_EQ(ReadUpdateFile(good, image), UpdateFileResult::Ok);
    EXPECT_EQ(image.controller, ControllerPart(100));
    // A missing path gives CannotOpen, a result a caller can tell apart from Refused and TooLarge.
    EXPECT_EQ(ReadUpdateFile(dir + "/no-such-file.bin", image), UpdateFileResult::CannotOpen);
    EXPECT_EQ(ReadUpdateFile(huge, image), UpdateFileResult::TooLarge);
    // The too-large read also empties the controller image that the good read left.
    EXPECT_THAT(image.controller, IsEmpty());
    ::unlink(good.c_str());
    ::unlink(huge.c_str());
}

// The fuzzer's seed corpus: a valid file of every layout, and damaged ones,
// each in the fuzzer's form (UpdateFileInput.h).
TEST(UpdateFileTest, TheSeedCorpusHoldsEveryLayoutAndItsDamage) {
    const std::string corpus = std::string(LUMARA_SOURCE_DIR) + "/tools/fuzz/updatefile/corpus/";
    struct Case {
        const char* name;
        UpdateFileResult result;
    } cases[] = {
        {"full", UpdateFileResult::Ok},
        {"dsp-only", UpdateFileResult::Ok},
        {"controller-only", UpdateFileResult::Ok},
        {"controller-48", UpdateFileResult::Ok},
        {"start-parameters-only", UpdateFileResult::Ok},
        {"full-truncated", UpdateFileResult::Refused},
        {"full-wrong-tag", UpdateFileResult::Refused},
        {"full-short-controller", UpdateFileResult::Refused},
        {"dsp-trailing-bytes", UpdateFileResult::Refused},
        {"controller-short", UpdateFileResult::Refused},
        {"empty", UpdateFileResult::Refused},
        {"tag-cut", UpdateFileResult::Refused},
    };
    // Turns each seed, kept in the fuzzer's input form, into the file bytes and size the parser
    // sees, as the fuzzer does.
    updatefuzz::FileOfInput files;
    for (const Case& c : cases) {
        const std::vector<uint8_t> input = ReadFileBytes(corpus + c.name);
        // Even the "empty" seed has bytes in the fuzzer's form. An empty read therefore means the
        // seed file could not be read, and the ASSERT ends the test.
        ASSERT_FALSE(input.empty()) << c.name;
        const auto [file, size] = files.Make(input.data(), input.size());
        UpdateImage image;
        EXPECT_EQ(ParseUpdateFile(file, size, image), c.result) << c.name;
    }
}

// ---------------------------------------------------------------------------
// HEX records
// ---------------------------------------------------------------------------

// A record line from its fields, with its checksum.
std::string Record(int type, unsigned address, const std::vector<uint8_t>& data) {
    // The fields in record order: byte count, address high byte then low byte, then type, followed
    // by the data.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                  static_cast<uint8_t>(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    // The checksum is the two's complement of the byte sum, so all bytes including it sum to 0 mod
    // 256. For example, Record(1, 0, {}) sums 00 00 00 01 to 1 and gives ":00000001FF".
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string line = ":";
    static const char* digits = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        // Two upper-case hex digits per byte, high nibble first.
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    return line;
}

class HexRecordTest : public ::testing::Test {
protected:
    // The version prompts depend on the global g_LanguageFlag. Setting it to 0 gives the English
    // texts each test expects unless the test sets another value.
    void SetUp() override { g_LanguageFlag = 0; }
    // The prompt a window would show: records the text, answers as set.
    bool Confirm() {
        // Each prompt's text is kept in boxes. Only a question answered yes confirms, so an error
        // box returns false whatever `answer` holds.
        return reader.ConfirmUpdateVersion([this](const VersionPrompt& p) {
            boxes.push_back(p.text);
            return p.question && answer;
        });
    }

    // The records that lead the reader to a version: location 08 00 50 00.
    void ReadVersionRecords(const std::string& version) {
        // Mode 1 keeps the address 0x5000 as the second pair, the low half of the location.
        ASSERT_TRUE(reader.ParseHexRecord(Record(0, 0x5000, {0}), 1, image));
        // The extended linear address 0x0800 supplies the upper half, so the location reads 08 00
        // 50 00.
        ASSERT_TRUE(reader.ParseHexRecord(Record(4, 0, {0x08, 0x00}), 0, image));
        // The version text goes in as the data of a mode-2 record.
        ASSERT_TRUE(reader.ParseHexRecord(
            Record(0, 0x8000, std::vector<uint8_t>(version.begin(), version.end())), 2, image));
    }

    CHexRecordReader reader;
    std::vector<uint8_t> image;
    std::vector<std::string> boxes;
    bool answer = true;
};

TEST_F(HexRecordTest, RecordsAppendByTypeAndModeAndKeepTheirPairs) {
    // The classic data record: 16 bytes at 0x0100.
    ASSERT_TRUE(reader.ParseHexRecord(":10010000214601360121470136007EFE09D2190140\r\n", 0, image));
    EXPECT_EQ(image, (std::vector<uint8_t>{0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01, 0x36,
                                           0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01}));
    // The first pair is the first two data bytes of this record.
    EXPECT_THAT(reader.FirstPair(), ElementsAre(0x21, 0x46));
    EXPECT_EQ(reader.LastDataAddress(), 0x0100u);
    EXPECT_EQ(reader.StartCode(), ':');
    image.clear();
    // Mode 1: the address first, kept as the second pair.
    ASSERT_TRUE(reader.ParseHexRecord(Record(0, 0x1234, {0xAB}), 1, image));
    EXPECT_EQ(image, (std::vector<uint8_t>{0x12, 0x34, 0xAB}));
    EXPECT_THAT(reader.SecondPair(), ElementsAre(0x12, 0x34));
    image.clear();
    // An extended linear address: its data in mode 0 only, and the upper address.
    ASSERT_TRUE(reader.ParseHexRecord(Record(4, 0, {0x08, 0x00}), 0, image));
    ASSERT_TRUE(reader.ParseHexRecord(Record(4, 0, {0x09, 0x01}), 1, image));
    // Mode 0 appends the record's data 08 00. Mode 1 appends only its address 00 00, not its data.
    // The upper address takes the latest record's data, 09 01.
    EXPECT_EQ(image, (std::vector<uint8_t>{0x08, 0x00, 0x00, 0x00}));
    EXPECT_THAT(reader.UpperAddress(), ElementsAre(0x09, 0x01));
    // Any other type is read and not used.
    image.clear();
    ASSERT_TRUE(reader.ParseHexRecord(Record(1, 0, {}), 0, image));
    EXPECT_THAT(image, IsEmpty());
    // Five records have been read: two data records, two extended addresses and the end-of-file
    // record.
    EXPECT_EQ(reader.RecordCount(), 5);
    reader.ResetHexParseState();
    EXPECT_EQ(reader.RecordCount(), 0);
    // Resetting clears the count and sets the upper address back to zero.
    EXPECT_THAT(reader.UpperAddress(), ElementsAre(0, 0));
}

TEST_F(HexRecordTest, AMalformedRecordIsRefusedAndChangesNothing) {
    // The one accepted record. Every refusal below must leave the image, the count and the pairs
    // as this record set them.
    ASSERT_TRUE(reader.ParseHexRecord(Record(0, 0x0010, {1, 2}), 0, image));
    const auto before = image;
    std::string badSum = Record(0, 0x20, {1, 2, 3});
    // Changes the last checksum digit to a different digit whatever it was, so only the checksum
    // is wrong.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const std::string record = Record(0, 0x20, {1, 2, 3});
    const char* cases[] = {
        "",                // nothing
        ":",               // a start code alone
        ":00000001",       // no checksum
        ":10010000214601", // a byte count beyond the line
        ":03002000010203", // three data bytes, no checksum
        ":0100000001FE00", // one pair more than the count says
        ":0100000G01FE",   // not hexadecimal
        ":010000000",      // an odd digit
    };
    for (const char* line : cases) {
        // Mode 1 is used here, so a partly taken record would show as an address written into the
        // image or the second pair.
        EXPECT_FALSE(reader.ParseHexRecord(line, 1, image)) << line;
    }
    EXPECT_FALSE(reader.ParseHexRecord(badSum, 0, image)) << badSum;
    EXPECT_FALSE(reader.ParseHexRecord(record + "00", 0, image)) << "bytes after the checksum";
    EXPECT_EQ(image, before);
    EXPECT_EQ(reader.RecordCount(), 1);
    EXPECT_THAT(reader.FirstPair(), ElementsAre(1, 2));
    // The second pair stays zero because none of the mode-1 lines was taken.
    EXPECT_THAT(reader.SecondPair(), ElementsAre(0, 0));
}

TEST_F(HexRecordTest, TheVersionIsFoundAndConfirmed) {
    ReadVersionRecords("VELK-FV1.02");
    EXPECT_THAT(reader.VersionLocation(), ElementsAre(0x08, 0x00, 0x50, 0x00));
    EXPECT_EQ(reader.VersionText(), "VELK-FV1.02");
    EXPECT_TRUE(Confirm());
    // The English prompt as the reader builds it, with the version text joined directly after
    // "to".
    EXPECT_THAT(boxes, ElementsAre("Firmware Update toVELK-FV1.02?"));
    answer = false;
    // The same prompt answered no refuses the update.
    EXPECT_FALSE(Confirm());
    // With the flag at 1, the prompt comes in Chinese.
    g_LanguageFlag = 1;
    answer = true;
    EXPECT_TRUE(Confirm());
    EXPECT_EQ(boxes.back(), "是否将当前固件更新到VELK-FV1.02版本?");
    // The flag is put back so the global does not carry into later tests.
    g_LanguageFlag = 0;
}

TEST_F(HexRecordTest, AWrongPlaceOrFamilyIsSaidAndRefused) {
    // Before any version records are read, the reader shows the file error and refuses.
    EXPECT_FALSE(Confirm());
    ReadVersionRecords("VELK-WV2.00");
    // This version text, read from the right location, is refused with the version error box
    // instead of a question.
    EXPECT_FALSE(Confirm());
    EXPECT_THAT(boxes, ElementsAre("Update file is error!", "Update version error!"));
}

} // namespace
