// The note of unfinished work on its own thread: what the disk ends with
// whatever is asked while a write waits at its sync, a failed write said
// once, the end's wait within its bound; and a session whose transfer waits
// for its note while the thread that started it goes on.
#include "link/NoteWriter.h"
#include "link/PresetTransfers.h"
#include "model/UserFiles.h"
#include "tests/link/SessionFixture.h"
#include "tests/link/SessionSeam.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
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
    // A writer that records what its thread tells.
    std::unique_ptr<CNoteWriter> MakeWriter() {
        return std::make_unique<CNoteWriter>(
            Place(), [this](uint64_t t) { lastSettled = t; }, [this] { ++failures; });
    }

    Scratch dir;
    std::atomic<uint64_t> lastSettled{0};
    std::atomic<int> failures{0};
};

// A write waits at its sync while more is asked: the disk ends as the last
// request says, never with a write a later removal should have undone, and
// nothing is settled (no frame may go) until the disk is so.
TEST_F(NoteWriterTest, TheDiskEndsAsTheLastRequestSaysWhateverCameWhileAWriteWasHeld) {
    const std::optional<std::string> none;
    const struct {
        const char* what;
        std::vector<std::optional<std::string>> then; // asked while the first write is held
        std::optional<std::string> end;
    } cases[] = {
        {"a removal", {none}, none},         {"a removal, then a write", {none, "B"}, "B"},
        {"two writes", {"B", "C"}, "C"},     {"a write, then a removal", {"B", none}, none},
        {"the same note again", {"A"}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(Place().path.c_str());
        lastSettled = 0;
        auto writer = MakeWriter();
        auto hold = std::make_unique<FileSyncHold>();
        EXPECT_EQ(writer->Ask("A"), 1u);
        ASSERT_TRUE(Eventually([&] { return hold->Waiting() == 1; }));
        for (const auto& bytes : c.then)
            writer->Ask(bytes);
        EXPECT_EQ(writer->Asked(), 1 + c.then.size());
        EXPECT_EQ(writer->Settled(), 0u);
        EXPECT_EQ(lastSettled.load(), 0u);
        EXPECT_EQ(OnDisk(), none); // not before its sync
        hold.reset();
        ASSERT_TRUE(writer->Flush(10000));
        EXPECT_EQ(OnDisk(), c.end);
        EXPECT_EQ(writer->Settled(), writer->Asked());
        EXPECT_EQ(lastSettled.load(), writer->Asked());
        EXPECT_EQ(failures.load(), 0);
    }
}

// A note that cannot be written is said once, on stderr and to the asker,
// and settles all the same; it is said again only after a write succeeded.
TEST_F(NoteWriterTest, AFailedWriteIsSaidOnceUntilAWriteSucceeds) {
    auto writer = MakeWriter();
    const auto write = [&](const char* bytes, bool failing) {
        std::unique_ptr<FileWriteFault> fault;
        if (failing) fault = std::make_unique<FileWriteFault>(WriteStep::Sync, EIO);
        writer->Ask(std::string(bytes));
        EXPECT_TRUE(writer->Flush(10000));
        EXPECT_EQ(lastSettled.load(), writer->Asked());
    };
    ::testing::internal::CaptureStderr();
    write("A", true);
    write("B", true);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "lumara: " + Place().path + ": Input/output error\n");
    EXPECT_EQ(failures.load(), 1);
    EXPECT_EQ(writer->TakeFailure(), Place().path + ": Input/output error");
    EXPECT_EQ(writer->TakeFailure(), "");
    // The same bytes once more: the failed write left nothing that counts.
    write("B", false);
    EXPECT_EQ(OnDisk(), "B");
    write("C", true);
    EXPECT_EQ(failures.load(), 2);
    EXPECT_THAT(writer->TakeFailure(), HasSubstr("Input/output error"));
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
    std::thread rescue([&] {
        if (!Eventually([&] { return returned.load(); }, 5000)) hold->Release();
    });
    const size_t mark = device.FrameCount();
    Seam(*session).Transfers().SendPresetToDevice(3, false);
    returned = true;
    rescue.join();
    EXPECT_TRUE(PumpUntil([&] { return hold->Waiting() == 1; }, 5000))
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
    EXPECT_EQ(Taken(mark).size(), 23u);
}

} // namespace
