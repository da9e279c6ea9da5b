// The note of unfinished work on its own thread: what the disk ends with
// whatever is asked while a write waits at its sync, a failed write said
// once, the end's wait within its bound; and a session whose transfer waits
// for its note while the thread that started it goes on.
#include "link/NoteWriter.h"
#include "link/PresetTransfers.h"
#include "model/UserFiles.h"
#include "tests/link/SessionFixture.h"
#include "tests/link/SessionSeam.h"
#include "tests/model/FileFaults.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// A fresh folder, removed with what it holds.
struct Scratch {
    Scratch() {
        std::string name = ::testing::TempDir() + "lumara-note-XXXXXX";
        if (mkdtemp(name.data())) path = name;
    }
    ~Scratch() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path;
};

class NoteWriterTest : public ::testing::Test {
protected:
    NotePlace Place() const { return {dir.path, NotePath(dir.path, 1)}; }
    // The note's bytes on disk; nullopt: no note.
    std::optional<std::string> OnDisk() const {
        std::ifstream in(Place().path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Files beside the note (the new file of a write): none once all is done.
    int FilesBeside() const {
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            files += e.path().filename().string().find(".~") != std::string::npos ? 1 : 0;
        return files;
    }
    // A writer that records what its threads tell.
    std::unique_ptr<CNoteWriter> MakeWriter() {
        return std::make_unique<CNoteWriter>(
            Place(), [this](uint64_t t) { lastSettled = t; }, [this] { ++failures; });
    }

    Scratch dir;
    std::atomic<uint64_t> lastSettled{0};
    std::atomic<int> failures{0};
};

// A write waits at its sync while more is asked: each later write goes to
// its own sync meanwhile, and a removal is carried out at once; the disk
// ends as the last request says, never with a write a later removal should
// have undone, and nothing is settled (no frame may go) until the disk is as
// a request says. No new file is left beside the note.
TEST_F(NoteWriterTest, TheDiskEndsAsTheLastRequestSaysWhateverCameWhileAWriteWasHeld) {
    const std::optional<std::string> none;
    const struct {
        const char* what;
        std::vector<std::optional<std::string>> then; // asked while the first write is held
        uint64_t settledWhileHeld;
        std::optional<std::string> end;
    } cases[] = {
        {"a removal", {none}, 2, none},         {"a removal, then a write", {none, "B"}, 2, "B"},
        {"two writes", {"B", "C"}, 0, "C"},     {"a write, then a removal", {"B", none}, 3, none},
        {"the same note again", {"A"}, 0, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(Place().path.c_str());
        lastSettled = 0;
        auto writer = MakeWriter();
        auto hold = std::make_unique<FileSyncHold>();
        EXPECT_EQ(writer->Ask("A"), 1u);
        ASSERT_TRUE(Eventually([&] { return hold->Waiting() == 1; }));
        for (const auto& bytes : c.then) {
            const int came = hold->Came();
            const uint64_t ticket = writer->Ask(bytes);
            // Neither waits for the held write: a write comes to its own
            // sync, a removal is done.
            if (bytes) {
                ASSERT_TRUE(Eventually([&] { return hold->Came() == came + 1; }));
            } else {
                ASSERT_TRUE(Eventually([&] { return writer->Settled() == ticket; }));
            }
        }
        EXPECT_EQ(writer->Asked(), 1 + c.then.size());
        EXPECT_EQ(writer->Settled(), c.settledWhileHeld);
        EXPECT_EQ(lastSettled.load(), c.settledWhileHeld);
        EXPECT_EQ(OnDisk(), none); // no write put in place before its sync
        hold.reset();
        ASSERT_TRUE(writer->Flush(10000));
        ASSERT_TRUE(writer->Stop(10000));
        EXPECT_EQ(OnDisk(), c.end);
        EXPECT_EQ(writer->Settled(), writer->Asked());
        EXPECT_EQ(lastSettled.load(), writer->Asked());
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(FilesBeside(), 0);
    }
}

// A write held at its sync (a disk that hangs on the older note): a newer
// note does not wait for it. Its own write ends first and settles both
// tickets, and the older write, when its sync ends, leaves the disk as the
// newer note says, its file removed.
TEST_F(NoteWriterTest, ANewerNoteTakesThePlaceOfAnOlderOneStillOnItsWay) {
    auto writer = MakeWriter();
    FileSyncHold hold;
    writer->Ask(std::string("older"));
    ASSERT_TRUE(Eventually([&] { return hold.Waiting() == 1; }));
    writer->Ask(std::string("newer"));
    ASSERT_TRUE(Eventually([&] { return hold.Came() == 2; }))
        << "the newer note waited for the older one's sync";
    hold.LetGo(2);
    ASSERT_TRUE(writer->Flush(10000));
    EXPECT_EQ(OnDisk(), std::optional<std::string>("newer"));
    EXPECT_EQ(lastSettled.load(), 2u);
    EXPECT_EQ(hold.Waiting(), 1); // the older one still at its sync
    hold.Release();
    ASSERT_TRUE(writer->Stop(10000));
    EXPECT_EQ(OnDisk(), std::optional<std::string>("newer"));
    EXPECT_EQ(lastSettled.load(), 2u);
    EXPECT_EQ(FilesBeside(), 0);
}

// A note is on disk once its folder is synced: the same note asked again
// while that sync hangs settles only with a sync of its own (no frame leaves
// on a rename the disk may still lose), and after a failed folder sync the
// same note is written again, not taken as there.
TEST_F(NoteWriterTest, TheSameNoteIsOnDiskOnlyOnceItsFolderIsSynced) {
    auto writer = MakeWriter();
    {
        FileSyncHold hold(WriteStep::SyncFolder);
        writer->Ask(std::string("note"));
        ASSERT_TRUE(Eventually([&] { return hold.Waiting() == 1; }));
        writer->Ask(std::string("note"));
        ASSERT_TRUE(Eventually([&] { return hold.Came() == 2; }))
            << "the same note settled while the first one's folder sync hung";
        EXPECT_EQ(writer->Settled(), 0u);
        hold.Release();
        ASSERT_TRUE(writer->Flush(10000));
        EXPECT_EQ(lastSettled.load(), 2u);
    }
    ::testing::internal::CaptureStderr();
    {
        FileWriteFault fault(WriteStep::SyncFolder, EIO);
        writer->Ask(std::string("next"));
        ASSERT_TRUE(writer->Flush(10000));
    }
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Input/output error"));
    EXPECT_EQ(failures.load(), 1);
    FileSyncHold hold(WriteStep::SyncFolder);
    writer->Ask(std::string("next"));
    ASSERT_TRUE(Eventually([&] { return hold.Came() == 1; }))
        << "the note of a failed folder sync was taken as on disk";
    hold.Release();
    ASSERT_TRUE(writer->Flush(10000));
    EXPECT_EQ(lastSettled.load(), 4u);
    ASSERT_TRUE(writer->Stop(10000));
    EXPECT_EQ(OnDisk(), std::optional<std::string>("next"));
}

// A note that cannot be written is said once, on stderr and to the asker,
// with its ticket, and settles without the settled callback: what waited for
// it waits for the asker, who tells the user first. Said once, later failures
// settle as a write does; one is said again only after a write succeeded.
TEST_F(NoteWriterTest, AFailedWriteIsSaidOnceUntilAWriteSucceeds) {
    auto writer = MakeWriter();
    const auto write = [&](const char* bytes, bool failing, bool heard) {
        std::unique_ptr<FileWriteFault> fault;
        if (failing) fault = std::make_unique<FileWriteFault>(WriteStep::Sync, EIO);
        const uint64_t before = lastSettled.load();
        const uint64_t ticket = writer->Ask(std::string(bytes));
        EXPECT_TRUE(writer->Flush(10000));
        EXPECT_EQ(writer->Settled(), ticket);
        EXPECT_EQ(lastSettled.load(), heard ? ticket : before) << bytes;
    };
    ::testing::internal::CaptureStderr();
    write("A", true, false);
    write("B", true, true);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "lumara: " + Place().path + ": Input/output error\n");
    EXPECT_EQ(failures.load(), 1);
    uint64_t ticket = 0;
    EXPECT_EQ(writer->TakeFailure(&ticket), Place().path + ": Input/output error");
    EXPECT_EQ(ticket, 1u);
    EXPECT_EQ(writer->TakeFailure(), "");
    // The same bytes once more: the failed write left nothing that counts.
    write("B", false, true);
    EXPECT_EQ(OnDisk(), "B");
    write("C", true, false);
    EXPECT_EQ(failures.load(), 2);
    EXPECT_THAT(writer->TakeFailure(&ticket), HasSubstr("Input/output error"));
    EXPECT_EQ(ticket, 4u);
    EXPECT_EQ(OnDisk(), "B");
}

// The end carries out what is asked; a write held past the end's bound is
// left to finish with the process, and calls nobody any more.
TEST_F(NoteWriterTest, TheEndWaitsForTheLastWriteWithinItsBound) {
    auto writer = MakeWriter();
    writer->Ask(std::string("A"));
    writer->Ask(std::string("B"));
    EXPECT_TRUE(writer->Stop(10000));
    EXPECT_EQ(OnDisk(), "B");
    EXPECT_EQ(lastSettled.load(), 2u);

    lastSettled = 0;
    writer = MakeWriter();
    FileSyncHold hold;
    writer->Ask(std::string("C"));
    ASSERT_TRUE(Eventually([&] { return hold.Waiting() == 1; }));
    EXPECT_FALSE(writer->Stop(20));
    writer.reset();
    hold.Release();
    ASSERT_TRUE(Eventually([&] { return OnDisk() == std::optional<std::string>("C"); }));
    EXPECT_EQ(lastSettled.load(), 0u);
}

// ---------------------------------------------------------------------------
// A session's transfer and its note
// ---------------------------------------------------------------------------

class NoteOnDiskTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_FALSE(dir.path.empty());
        env.noteFolder = dir.path;
    }
    bool NoteOnDisk() const { return access(NotePath(dir.path, 1).c_str(), F_OK) == 0; }

    Scratch dir;
};

// A scene stored while the disk holds the note's sync: the store returns and
// its caller goes on handling the engine's messages, while the store's
// frames wait in the queue. Released, the note is on disk, then the device
// takes the frames; the note goes once the last one is answered.
TEST_F(NoteOnDiskTest, AStoreWaitsForItsNoteWhileItsCallerGoesOn) {
    ConnectUsb();
    Seam(*session).Backlog().TakeNoteOfLastRun();
    ASSERT_TRUE(PumpUntil([&] { return Seam(*session).CloseWait().IsEmpty(); }));
    auto hold = std::make_unique<FileSyncHold>();
    // A store that waits inside the sync itself is let go after a while,
    // so that the case fails rather than hangs.
    std::atomic<bool> returned{false};
    Waited back = testing::AssertionSuccess();
    std::thread rescue([&] {
        back = Eventually([&] { return returned.load(); });
        if (!back) hold->Release();
    });
    const size_t mark = device.FrameCount();
    Seam(*session).Transfers().SendPresetToDevice(3, false);
    returned = true;
    rescue.join();
    ASSERT_TRUE(back) << "the store waited for its note on disk";
    EXPECT_TRUE(PumpUntil([&] { return hold->Waiting() == 1; }))
        << "the store returned only once its note was on disk";
    // The worker steps meanwhile; the note is not on disk, and nothing of
    // the store has left.
    EXPECT_FALSE(NoteOnDisk());
    EXPECT_THAT(Taken(mark), ::testing::IsEmpty()) << "frames left before the note was on disk";
    const std::optional<TransferProgress> held = SessionSeam(*session).UnderWay().InFlight();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->answered, 0);

    hold.reset();
    ASSERT_TRUE(SessionSeam(*session).FlushNote());
    EXPECT_TRUE(NoteOnDisk());
    // The note goes when the window takes the last answer's message, a
    // moment after the transfer ended on the worker's side.
    ASSERT_TRUE(PumpUntil([&] {
        return !SessionSeam(*session).UnderWay().InFlight() && SessionSeam(*session).FlushNote() &&
               !NoteOnDisk();
    }));
    // The whole store: the master read and off, the marker, the name, the
    // map, 4 + 12 blocks, the marker, the master read and on.
    EXPECT_EQ(Taken(mark).size(), 25u);
}

} // namespace
