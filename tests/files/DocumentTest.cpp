// The document's archive files: their exact layout, the lock marker, round
// trips, and files that must be refused without changing anything.
#include "files/LumaraDoc.h"
#include "model/Archive.h"
#include "tests/link/MasterDoors.h"
#include "tests/model/ModelFixture.h"

#include <functional>
#include <memory>

namespace {

// Fixture that gives every test a new CLumaraDoc over the model state that ModelTest prepares;
// Write and Read drive the same serialize member in either direction, and the archive decides
// whether it stores or loads.
class DocumentTest : public ModelTest {
protected:
    // The base set-up runs before the document is made, so each document is built over freshly
    // prepared model state.
    void SetUp() override {
        ModelTest::SetUp();
        doc = std::make_unique<CLumaraDoc>();
    }

    // Passes an empty output archive to the member and returns what it stored. The success check
    // is non-fatal, so a failed write still hands back its bytes for the caller's own checks.
    std::vector<uint8_t> Write(bool (CLumaraDoc::*serialize)(CArchive&)) {
        CArchive out;
        EXPECT_TRUE((doc.get()->*serialize)(out));
        return out.Bytes();
    }
    // Returns the member's result without checking it, so refusal tests can expect false and then
    // inspect the state left behind.
    bool Read(bool (CLumaraDoc::*serialize)(CArchive&), const std::vector<uint8_t>& file) {
        CArchive in(file);
        return (doc.get()->*serialize)(in);
    }

    std::unique_ptr<CLumaraDoc> doc;
    ReaderCaller caller; // takes the master the document hands over
};

// The all-presets file starts with a 20-byte header: a length byte plus the 19-character magic.
// Then come 30000 bytes of stored presets, so the current image starts at byte 30020.
constexpr size_t kImageInAllFile = 20 + 30000;
// The preset file's image follows a header of one length byte and the 16-character magic: 1 + 16 =
// 17.
constexpr size_t kImageInPresetFile = 17;
// Offset of the lock marker within the image: 0x21 when locked, 0x20 when not. The 6-byte password
// starts two bytes later, at image offset 1738.
constexpr size_t kLockMark = 1736;

TEST_F(DocumentTest, NewDocumentHasNoTitleAndStoringDoesNothing) {
    EXPECT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->Title(), "");
    CArchive out;
    // Serializing a new document stores nothing at all, not even a magic.
    doc->Serialize(out);
    EXPECT_TRUE(out.Bytes().empty());
}

TEST_F(DocumentTest, EachFileHasItsMagicAndSize) {
    // The mode-page writer refuses a page the table does not have (see
    // ModeFileNeverGoesPastTheTable), so a valid current page is set before it runs.
    g_DeviceRecords.SetCurrentModePage(1);
    struct Case {
        bool (CLumaraDoc::*serialize)(CArchive&);
        const std::string& magic;
        size_t size;
    };
    const Case cases[] = {
        {&CLumaraDoc::SerializeAllPresets, g_MagicAllPresets, kAllPresetsFileSize},
        {&CLumaraDoc::SerializePreset, g_MagicPreset, kPresetFileSize},
        {&CLumaraDoc::SerializeModePage, g_MagicModeFile, kModeFileSize},
        {&CLumaraDoc::SerializeOutputMap, g_MagicOutputMap, kOutputMapFileSize},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = Write(c.serialize);
        SCOPED_TRACE(c.magic);
        // ASSERT rather than EXPECT: with a wrong size, the magic checks below could read past the
        // end of a short file.
        ASSERT_EQ(file.size(), c.size);
        // Byte 0 is the magic's length, e.g. 19 for the all-presets magic, and the magic's
        // characters follow from byte 1.
        EXPECT_EQ(file[0], c.magic.size());
        EXPECT_EQ(
            std::string(file.begin() + 1, file.begin() + 1 + static_cast<long>(c.magic.size())),
            c.magic);
    }
    // The magics are pinned here as literals, since the loop compares the files only with these
    // same globals and would pass whatever they held.
    EXPECT_EQ(g_MagicAllPresets, "Tolvern_ALLFile_2.0");
    EXPECT_EQ(g_MagicPreset, "Tolvern_File_2.0");
    EXPECT_EQ(g_MagicOutputMap, "Tolvern_Map");
    EXPECT_EQ(g_MagicModeFile, "Mode_File");
}

TEST_F(DocumentTest, AllPresetsFileCarriesPresetsImageAndSystemBytesAtTheirPlaces) {
    FillModelAndMaster(3);
    // The document's data is loaded from the current image, so the image the writer stores can be
    // compared with ParamImage().
    doc->Data().LoadFromImage(ParamImage(), -1);
    const std::vector<uint8_t> file = Write(&CLumaraDoc::SerializeAllPresets);
    EXPECT_EQ(Bytes(file.data() + 20, 30000), Bytes(StoredPresets(), 30000));
    // The image takes 5000 bytes, 30020 to 35019, so the system bytes start at 35020.
    EXPECT_EQ(Bytes(file.data() + kImageInAllFile, 5000), Bytes(ParamImage(), 5000));
    struct Field {
        size_t offset;
        const uint8_t* source;
        size_t count;
    };
    const MasterRecord master = g_DeviceRecords.Master();
    // System bytes are not stored record by record; each entry maps a file offset to its source
    // bytes. For example, the master's byte 2 goes to 35021, its bytes 0 and 1 to 35022, and its
    // byte 3 to 35024. Byte 1 of sources, byte 3 of sourceSetup and byte 7 of the master never
    // appear, and the last entry ends at 35057.
    const Field fields[] = {
        {35020, g_DeviceRecords.Bytes().sources, 1},
        {35021, master.data() + 2, 1},
        {35022, master.data(), 2},
        {35024, master.data() + 3, 1},
        {35025, g_DeviceRecords.Bytes().sourceSetup + 2, 1},
        {35026, g_DeviceRecords.Bytes().sources + 2, 6},
        {35032, g_DeviceRecords.Bytes().sourceSetup + 4, 4},
        {35036, master.data() + 4, 3},
        {35039, g_DeviceRecords.Bytes().outputMapA, 8},
        {35047, g_DeviceRecords.Bytes().outputMapB, 8},
        {35055, g_DeviceRecords.Bytes().sourceSetup, 2},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(Bytes(file.data() + f.offset, f.count), Bytes(f.source, f.count));
    }
}

TEST_F(DocumentTest, AllPresetsFileReadsBackAsWritten) {
    // Stored presets and system bytes of a pattern; the current image is the
    // model's own (a change of one output).
    const std::vector<uint8_t> defaults = Bytes(ParamImage(), kParamBlockSize);
    FillModelAndMaster(5);
    std::memcpy(ParamImage(), defaults.data(), defaults.size());
    doc->Data().LoadFromImage(ParamImage(), -1);
    // The image is changed through the document's model rather than in ParamImage, so the check
    // below also covers a model edit reaching the file.
    doc->Data().GetOut(4)->SetGain(432);
    const std::vector<uint8_t> file = Write(&CLumaraDoc::SerializeAllPresets);
    const ModelBytes written = ModelBytes::Take();
    // A different fill, so every byte the read restores is seen to come from the file and not from
    // what was already there.
    FillModelAndMaster(9);
    const ModelBytes other = ModelBytes::Take();
    ASSERT_TRUE(Read(&CLumaraDoc::SerializeAllPresets, file));
    const ModelBytes read = ModelBytes::Take();
    EXPECT_EQ(read.image, written.image);
    EXPECT_EQ(read.presets, written.presets);
    // The master record the document hands to its caller, which stores it:
    // the file's bytes 0..6, the window's byte 7 (no file carries it); the
    // read itself leaves the record as it was.
    EXPECT_EQ(Bytes(read.sys.data() + 8, 8), Bytes(other.sys.data() + 8, 8));
    const std::optional<MasterRecord> handed = doc->MasterRead().Bytes();
    ASSERT_TRUE(handed);
    EXPECT_EQ(Bytes(handed->data(), 7), Bytes(written.sys.data() + 8, 7));
    // Byte 7 of the handed record comes from the record as it stood before the read, that is, from
    // the fill with 9.
    EXPECT_EQ((*handed)[7], other.sys[8 + 7]);
    // Storing the handed master makes the next write carry the file's master bytes; without it,
    // the rewrite would carry the record left by the fill with 9 and differ.
    caller.TakeMaster(*doc);
    // Every system byte the file carries, the two that sit before the source
    // volumes included, comes back to its own place: written again, the file
    // is the same.
    const std::vector<uint8_t> again = Write(&CLumaraDoc::SerializeAllPresets);
    ASSERT_EQ(again.size(), file.size());
    // ASSERT inside the loop stops at the first differing byte and reports its index, instead of
    // one failure per byte.
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(again[i], file[i]) << "at " << i;
}

TEST_F(DocumentTest, LockedDataCarriesTheMarkerAndPassword) {
    struct Case {
        bool locked;
        uint8_t marker;
    };
    for (const Case c : {Case{true, 0x21}, Case{false, 0x20}}) {
        SCOPED_TRACE(c.locked);
        // The global lock flag, not the password, decides which marker the writer stores.
        g_StateFlags[kFlagDataLocked] = c.locked;
        doc->Data().SetLockPassword("Ab3xyz");
        const std::vector<uint8_t> file = Write(&CLumaraDoc::SerializePreset);
        EXPECT_EQ(file[kImageInPresetFile + kLockMark], c.marker);
        if (c.locked) {
            // 17 + 1738 is the image start plus the password offset; the unlocked file's password
            // bytes are not checked.
            EXPECT_EQ(std::string(file.begin() + 17 + 1738, file.begin() + 17 + 1744), "Ab3xyz");
        }
        // Read back: the marker alone decides the lock flag.
        g_StateFlags[kFlagDataLocked] = !c.locked;
        ASSERT_TRUE(Read(&CLumaraDoc::SerializePreset, file));
        EXPECT_EQ(g_StateFlags[kFlagDataLocked].load(), c.locked ? 1 : 0);
    }
}

// A save never shows a message: it writes what it can (a refused new name
// leaves its field as it was, a refused password goes as zeros) and tells its
// caller what it refused, names first, for the messages.
TEST_F(DocumentTest, ASaveReportsTheTextsItRefused) {
    for (auto serialize : {&CLumaraDoc::SerializePreset, &CLumaraDoc::SerializeAllPresets}) {
        // Offset of the image in each kind of file, for the marker and field offsets below.
        const size_t image =
            serialize == &CLumaraDoc::SerializePreset ? kImageInPresetFile : kImageInAllFile;
        // Locked, so the password field is written and its refusal is reported.
        g_StateFlags[kFlagDataLocked] = 1;
        doc->Data().SetLockPassword("\xEF\xBF\xBD"); // GBK cannot hold it
        // Eight characters are too long for a name field, hence the TooLong entry; the four-byte
        // UTF-8 character given to music 3 is reported as Invalid.
        doc->Data().GetMusic(0)->SetName("LongName");
        doc->Data().GetMusic(3)->SetName("\xF0\x9F\x98\x80");
        const std::vector<uint8_t> file = Write(serialize);
        // Expected order: music 0's name, music 3's name, then the password.
        EXPECT_EQ(doc->RefusedTexts(),
                  (TextFieldErrors{TextFieldError::TooLong, TextFieldError::Invalid,
                                   TextFieldError::Invalid}));
        // The marker still says locked although the password was refused.
        EXPECT_EQ(file[image + kLockMark], 0x21);
        EXPECT_EQ(Bytes(file.data() + image + kLockMark + 2, 6), std::vector<uint8_t>(6, 0));
        // Music 0's name field, 8 bytes at offset 280 of the music block, keeps the name it had
        // before the refused one.
        EXPECT_EQ(std::string(file.begin() + static_cast<long>(image + kMusicBlockOffset + 280),
                              file.begin() + static_cast<long>(image + kMusicBlockOffset + 288)),
                  std::string("Music 1\0", 8)); // the name it had

        // Refused names are dropped; a password that fits is no refusal.
        doc->Data().SetLockPassword("Ab3xyz");
        // The write's result is not checked; only the report it leaves is.
        Write(serialize);
        EXPECT_EQ(doc->RefusedTexts(), TextFieldErrors{});
    }
}

TEST_F(DocumentTest, PresetFileLoadsTheModelFromTheImage) {
    std::vector<uint8_t> file = Write(&CLumaraDoc::SerializePreset);
    // Output 3's gain word in the file's image.
    uint8_t* basic = file.data() + kImageInPresetFile + kOutputBlockOffset + 3 * kOutputBlockSize +
                     kOutBasicOffset;
    const uint16_t gain = 555;
    PutU16(basic + 2, gain);
    // Only the file carries the new gain, so the read must load the model from the file's image.
    ASSERT_TRUE(Read(&CLumaraDoc::SerializePreset, file));
    EXPECT_EQ(doc->Data().GetOut(3)->GetGain(), gain);
}

TEST_F(DocumentTest, OutputMapSwapsFamilyAndSlopeInTheFile) {
    const uint8_t record[8] = {80,   0,    1, 2,
                               0x20, 0x4E, 0, 8}; // 80 Hz, family 1, slope 2; 20 kHz off
    // The record's bytes 2 and 3 go to the file swapped: 01 02 becomes 02 01, and 00 08 becomes 08
    // 00, as the two checks below show.
    doc->Data().GetOut(0)->LoadCrossover(record);
    const std::vector<uint8_t> file = Write(&CLumaraDoc::SerializeOutputMap);
    // Output 0's crossover sits at file bytes 28 to 35, after map A at 12 to 19 and map B at 20 to
    // 27.
    EXPECT_EQ(Bytes(file.data() + 28, 4), Hex("50 00 02 01"));
    EXPECT_EQ(Bytes(file.data() + 32, 4), Hex("20 4E 08 00"));
    EXPECT_EQ(Bytes(file.data() + 12, 8), Bytes(g_DeviceRecords.Bytes().outputMapA, 8));
    EXPECT_EQ(Bytes(file.data() + 20, 8), Bytes(g_DeviceRecords.Bytes().outputMapB, 8));

    // Zeroed so that the check below shows the read filled the document's crossover array.
    std::memset(doc->Crossovers(), 0, sizeof doc->Crossovers());
    std::vector<uint8_t> changed = file;
    changed[12] = 7; // output 0's speaker type in the map
    ASSERT_TRUE(Read(&CLumaraDoc::SerializeOutputMap, changed));
    // Reading swaps bytes 2 and 3 back into record order.
    EXPECT_EQ(Bytes(doc->Crossovers()[0], 8), Hex("50 00 01 02 20 4E 00 08"));
    EXPECT_EQ(g_DeviceRecords.Bytes().outputMapA[0], 7);
    // Reading does not change the outputs' crossovers.
    EXPECT_EQ(doc->Data().GetOut(0)->GetCrossoverRecord()[0], 80);
}

TEST_F(DocumentTest, ModeFileWritesAndReadsOnePageOfTheTable) {
    // Every page gets distinct bytes: page p byte i holds p times the page size plus i plus 1.
    // Page 2 therefore starts with 49, and no two pages match.
    for (int page = 0; page < kModePageCount; ++page) {
        ModePage bytes{};
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<size_t>(page) * bytes.size() + i + 1);
        g_DeviceRecords.SetModePage(page, bytes);
    }
    g_DeviceRecords.SetCurrentModePage(2);
    std::vector<uint8_t> file = Write(&CLumaraDoc::SerializeModePage);
    // Byte 10 is the page number, after the length byte and the 9-character magic.
    EXPECT_EQ(file[10], 2);
    // Page 2 is table bytes 48 to 71: 2 times 24.
    EXPECT_EQ(Bytes(file.data() + 11, 24), Bytes(g_DeviceRecords.Bytes().pageTable + 48, 24));

    // The file is turned into page 3, with all 24 bytes set to 0xA0.
    file[10] = 3;
    for (int i = 0; i < 24; ++i)
        file[11 + static_cast<size_t>(i)] = 0xA0;
    const std::vector<uint8_t> before =
        Bytes(g_DeviceRecords.Bytes().pageTable, sizeof g_DeviceRecords.Bytes().pageTable);
    ASSERT_TRUE(Read(&CLumaraDoc::SerializeModePage, file));
    for (size_t i = 0; i < sizeof g_DeviceRecords.Bytes().pageTable; ++i) {
        // Page 3 covers table bytes 72 to 95; every other byte must stay as it was.
        const bool inPage3 = i >= 72 && i < 96;
        EXPECT_EQ(g_DeviceRecords.Bytes().pageTable[i], inPage3 ? 0xA0 : before[i]) << i;
    }
}

TEST_F(DocumentTest, ModeFileNeverGoesPastTheTable) {
    // A page number the table does not have: refused, nothing written.
    std::vector<uint8_t> file = Write(&CLumaraDoc::SerializeModePage);
    const ModelBytes before = ModelBytes::Take();
    // Page 4 would start at table byte 96, which is 4 times 24. Each number from there up to 255
    // must be refused, with the model unchanged.
    for (uint8_t page : {4, 5, 200, 255}) {
        file[10] = page;
        EXPECT_FALSE(Read(&CLumaraDoc::SerializeModePage, file)) << int(page);
        EXPECT_TRUE(ModelBytes::Take() == before) << int(page);
    }
    // Writing with a damaged current page writes nothing.
    g_DeviceRecords.SetCurrentModePage(4);
    CArchive out;
    EXPECT_FALSE(doc->SerializeModePage(out));
    EXPECT_TRUE(out.Bytes().empty());
}

// Files the readers must refuse, each leaving every byte of the model and
// the lock flag as it was.
TEST_F(DocumentTest, RefusedFilesChangeNothing) {
    // A valid page, so the mode file below is written.
    g_DeviceRecords.SetCurrentModePage(1);
    const std::vector<uint8_t> all = Write(&CLumaraDoc::SerializeAllPresets);
    const std::vector<uint8_t> one = Write(&CLumaraDoc::SerializePreset);
    const std::vector<uint8_t> mode = Write(&CLumaraDoc::SerializeModePage);
    const std::vector<uint8_t> map = Write(&CLumaraDoc::SerializeOutputMap);
    auto cut = [](const std::vector<uint8_t>& f, size_t n) {
        // Keeps the first n bytes of a file.
        return std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(n));
    };
    auto renamed = [](std::vector<uint8_t> f) {
        // Flipping bit 0x20 of the magic's first character changes its letter case.
        f[1] ^= 0x20; // the magic in another case is another magic
        return f;
    };
    struct Case {
        const char* what;
        bool (CLumaraDoc::*reader)(CArchive&);
        std::vector<uint8_t> file;
    };
    // Each cut point sits inside one part: 20 + 12345 lies within the stored presets, 30020 + 4999
    // within the image, and 10 within the all-presets magic. For the mode file, 10 cuts just
    // before its page byte. In the last case, length byte 0xFE promises 254 bytes where only 2
    // follow.
    const Case cases[] = {
        {"empty all-presets", &CLumaraDoc::SerializeAllPresets, {}},
        {"preset file as all-presets", &CLumaraDoc::SerializeAllPresets, one},
        {"all-presets magic changed", &CLumaraDoc::SerializeAllPresets, renamed(all)},
        {"all-presets cut in the presets", &CLumaraDoc::SerializeAllPresets, cut(all, 20 + 12345)},
        {"all-presets cut in the image", &CLumaraDoc::SerializeAllPresets,
         cut(all, kImageInAllFile + 4999)},
        {"all-presets cut before the last byte", &CLumaraDoc::SerializeAllPresets,
         cut(all, all.size() - 1)},
        {"all-presets cut in the magic", &CLumaraDoc::SerializeAllPresets, cut(all, 10)},
        {"empty preset", &CLumaraDoc::SerializePreset, {}},
        {"all-presets as preset", &CLumaraDoc::SerializePreset, all},
        {"map as preset", &CLumaraDoc::SerializePreset, map},
        {"preset cut in the image", &CLumaraDoc::SerializePreset, cut(one, 17 + 1736)},
        {"preset cut before the last byte", &CLumaraDoc::SerializePreset, cut(one, one.size() - 1)},
        {"mode cut", &CLumaraDoc::SerializeModePage, cut(mode, mode.size() - 1)},
        {"mode without page", &CLumaraDoc::SerializeModePage, cut(mode, 10)},
        {"preset as mode", &CLumaraDoc::SerializeModePage, one},
        {"map cut in the records", &CLumaraDoc::SerializeOutputMap, cut(map, 100)},
        {"map cut in the map", &CLumaraDoc::SerializeOutputMap, cut(map, 15)},
        {"mode as map", &CLumaraDoc::SerializeOutputMap, mode},
        {"length byte past the end", &CLumaraDoc::SerializeOutputMap, Hex("FE 41 42")},
    };
    // Known state before the reads: the fill with 7, the lock flag at 1 and every crossover byte
    // 0x5A. Any byte a refused read touches therefore shows.
    FillModelAndMaster(7);
    g_StateFlags[kFlagDataLocked] = 1;
    uint8_t crossovers[12][8];
    std::memset(doc->Crossovers(), 0x5A, sizeof doc->Crossovers());
    // A local copy to compare against, since the document's own array is what a read would change.
    std::memcpy(crossovers, doc->Crossovers(), sizeof crossovers);
    const ModelBytes before = ModelBytes::Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Read(c.reader, c.file));
        EXPECT_TRUE(ModelBytes::Take() == before);
        EXPECT_FALSE(doc->MasterRead().Bytes()) << "a refused file hands over no master";
        EXPECT_EQ(g_StateFlags[kFlagDataLocked].load(), 1);
        EXPECT_EQ(std::memcmp(crossovers, doc->Crossovers(), sizeof crossovers), 0);
    }
}

} // namespace
