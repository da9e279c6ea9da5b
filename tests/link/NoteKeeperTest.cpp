// This copy's note and its place among the running copies' in one state
// folder: each copy keeps its own, a copy without a place writes nothing
// anywhere, a lock file that is not one is never followed and is said, a
// lock file is made only for a place in use, and without a folder nothing is
// kept and that is said.
#include "link/NoteKeeper.h"
#include "model/Globals.h"
#include "tests/link/NoteFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class NoteKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "lumara-keeper-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        folder = root + "/state";
    }
    void TearDown() override {
        keepers.clear();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A running copy's keeper, started: its note's path, "" without a place.
    CNoteKeeper& Copy(CNoteKeeper::Found* found = nullptr) {
        keepers.push_back(std::make_unique<CNoteKeeper>([](uint64_t) {}, [] {}));
        CNoteKeeper& k = *keepers.back();
        k.SetFolder(folder);
        CNoteKeeper::Found f = k.Start();
        if (found) *found = std::move(f);
        return k;
    }
    // The copy at index i ends as a kill ends it: its lock goes, its files stay.
    void Kill(size_t i) { keepers[i].reset(); }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
            names.insert(e.path().filename().string());
        return names;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Bytes(const BacklogNote& note) { return EncodeBacklogNote(note); }

    std::string root, folder;
    std::vector<std::unique_ptr<CNoteKeeper>> keepers;
};

// Two running copies on one state folder: each has a note of its own, held
// while it runs; the second neither takes, rewrites nor removes the first's,
// and once a copy has ended, the next start takes what it left.
TEST_F(NoteKeeperTest, EachRunningCopyKeepsItsOwnNote) {
    const BacklogNote left = WrittenNote(TransferKind::SceneStore, 2);
    CNoteKeeper& first = Copy();
    EXPECT_EQ(first.Path(), folder + "/unfinished-transfer");
    first.Keep(Bytes(left));
    ASSERT_TRUE(first.Flush(10000));
    CNoteKeeper::Found found;
    CNoteKeeper& second = Copy(&found);
    EXPECT_EQ(second.Path(), folder + "/unfinished-transfer-2");
    EXPECT_FALSE(found.note);
    second.Keep(std::nullopt); // its own end: nothing left
    second.Stop(10000);
    Copy(&found); // the first copy still runs: a third start does not take its note
    EXPECT_FALSE(found.note);
    EXPECT_EQ(Bytes(first.Path()), Bytes(left));

    Kill(0);
    CNoteKeeper& next = Copy(&found);
    EXPECT_EQ(next.Path(), folder + "/unfinished-transfer");
    ASSERT_TRUE(found.note);
    EXPECT_EQ(*found.note, left);
    // Taken, the note stays as it is until it is let go.
    EXPECT_FALSE(next.Writes());
    EXPECT_EQ(next.Keep(std::nullopt), 0u);
    next.LetTakenNoteGo();
    EXPECT_NE(next.Keep(std::nullopt), 0u);
    ASSERT_TRUE(next.Flush(10000));
    EXPECT_FALSE(NoteFileExists(folder));
}

// Every place held by a running copy: the next copy says so once and has
// nothing to write to; what it is asked to keep reaches no file, and the
// running copies' notes stay byte for byte.
TEST_F(NoteKeeperTest, ACopyWithoutAPlaceWritesNothing) {
    const BacklogNote theirs = WrittenNote(TransferKind::WholeDevice, 0, 0x7E);
    for (int k = 1; k <= kNotePlaces; ++k) {
        CNoteKeeper& copy = Copy();
        ASSERT_EQ(copy.Path(), NotePath(folder, k));
        if (k == 1) {
            copy.Keep(Bytes(theirs));
            ASSERT_TRUE(copy.Flush(10000));
        }
    }
    const std::set<std::string> before = Files();
    CNoteKeeper::Found found;
    CNoteKeeper& last = Copy(&found);
    EXPECT_EQ(found.said, folder + ": every place for a note is held by a running copy; this "
                                   "copy keeps no note of unfinished work.");
    EXPECT_FALSE(last.HoldsPlace());
    EXPECT_EQ(last.Path(), "");
    EXPECT_FALSE(last.Writes());
    EXPECT_EQ(last.Keep(Bytes(WrittenNote(TransferKind::PresetLoad))), 0u);
    EXPECT_EQ(last.Keep(std::nullopt), 0u);
    EXPECT_TRUE(last.Flush(0));
    last.Stop(10000);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Bytes(NotePath(folder, 1)), Bytes(theirs));
}

// A lock file that is a link (live or dangling) or a folder is never
// followed nor replaced: its place is not used, a note beside it is left as
// it is, and the start says so, naming the file.
TEST_F(NoteKeeperTest, ALockFileThatIsNoneIsLeftAndSaid) {
    const BacklogNote kept = WrittenNote(TransferKind::PresetLoad);
    const std::string elsewhere = root + "/elsewhere";
    struct Case {
        const char* what;
        std::function<void(const std::string& lock)> make;
        const char* is;
        const char* isCn; // as a Chinese window says it
    };
    const Case cases[] = {
        {"a link to a file",
         [&](const std::string& lock) {
             std::ofstream(elsewhere) << "theirs";
             ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
         },
         "a link", "是链接"},
        {"a dangling link",
         [&](const std::string& lock) {
             ASSERT_EQ(symlink((root + "/never-made").c_str(), lock.c_str()), 0);
         },
         "a link", "是链接"},
        {"a folder", [](const std::string& lock) { ASSERT_EQ(mkdir(lock.c_str(), 0700), 0); },
         "a folder", "是文件夹"},
    };
    for (const Case& c : cases)
        for (const int chinese : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (chinese ? ", in Chinese" : ""));
            keepers.clear();
            std::error_code ec;
            fs::remove_all(folder, ec);
            fs::remove(elsewhere, ec);
            ASSERT_TRUE(MakeNoteFolders(folder));
            ASSERT_TRUE(SaveNoteFile(folder, kept));
            const std::string lock = NotePath(folder, 1) + ".lock";
            c.make(lock);
            CNoteKeeper::Found found;
            g_LanguageFlag = chinese;
            CNoteKeeper& copy = Copy(&found);
            g_LanguageFlag = 0;
            // A note not taken, under the words of one.
            EXPECT_EQ(found.said, chinese ? "未完成传输的记录无法使用：\n" + lock + ": " + c.isCn +
                                                "，不是本程序的锁文件；记录 " +
                                                NotePath(folder, 1) + " 留在原处，未被采用。"
                                          : "The note of unfinished work could not be used:\n" +
                                                lock + ": " + c.is +
                                                ", not a lock file of this program; the note " +
                                                NotePath(folder, 1) + " is left there, not taken.");
            EXPECT_FALSE(found.note);
            EXPECT_EQ(copy.Path(), NotePath(folder, 2));
            copy.Keep(Bytes(WrittenNote(TransferKind::WholeDevice)));
            copy.Stop(10000);
            EXPECT_EQ(Bytes(NotePath(folder, 1)), Bytes(kept));
            struct stat st {};
            ASSERT_EQ(lstat(lock.c_str(), &st), 0);
            EXPECT_EQ(S_ISDIR(st.st_mode), std::string(c.is) == "a folder");
            EXPECT_EQ(S_ISLNK(st.st_mode), std::string(c.is) == "a link");
            EXPECT_NE(access((root + "/never-made").c_str(), F_OK), 0);
            if (fs::exists(elsewhere)) {
                EXPECT_EQ(Bytes(elsewhere), "theirs");
            }
        }
}

// A lock file only for a place in use: this copy's, or one that holds an
// ended copy's note; a copy that ends with nothing left removes its own.
TEST_F(NoteKeeperTest, ALockFileIsMadeOnlyForAPlaceInUse) {
    Copy();
    Copy();
    EXPECT_EQ(Files(),
              (std::set<std::string>{"unfinished-transfer.lock", "unfinished-transfer-2.lock"}));
    keepers[0]->Stop(10000);
    keepers[1]->Keep(Bytes(WrittenNote(TransferKind::PresetLoad)));
    keepers[1]->Stop(10000);
    keepers.clear();
    // The second copy ended with a note: its place stays in use.
    EXPECT_EQ(Files(),
              (std::set<std::string>{"unfinished-transfer-2", "unfinished-transfer-2.lock"}));
    ASSERT_EQ(rename(NotePath(folder, 2).c_str(), NotePath(folder, 5).c_str()), 0);
    ASSERT_EQ(unlink((NotePath(folder, 2) + ".lock").c_str()), 0);
    CNoteKeeper::Found found;
    CNoteKeeper& copy = Copy(&found);
    EXPECT_TRUE(found.note);
    EXPECT_EQ(copy.Path(), NotePath(folder, 5));
    EXPECT_EQ(Files(),
              (std::set<std::string>{"unfinished-transfer-5", "unfinished-transfer-5.lock"}));
}

// A copy that started while running copies held every place takes one as
// soon as a copy ends and frees it; a free place that holds an ended copy's
// note is left for the next start, which asks about it.
TEST_F(NoteKeeperTest, ACopyWithoutAPlaceTakesAFreeOneLater) {
    for (int k = 1; k <= kNotePlaces; ++k)
        ASSERT_TRUE(Copy().HoldsPlace());
    CNoteKeeper& late = Copy();
    ASSERT_FALSE(late.HoldsPlace());
    EXPECT_FALSE(late.ClaimLate());
    const BacklogNote left = WrittenNote(TransferKind::PresetLoad);
    keepers[2]->Keep(Bytes(left));
    keepers[2]->Stop(10000);
    Kill(2); // ended with a note: its place is not free for a late claim
    EXPECT_FALSE(late.ClaimLate());
    keepers[6]->Stop(10000);
    Kill(6); // ended with nothing left
    EXPECT_TRUE(late.ClaimLate());
    EXPECT_EQ(late.Path(), NotePath(folder, 7));
    const BacklogNote mine = WrittenNote(TransferKind::WholeDevice, 0, 0x7E);
    EXPECT_NE(late.Keep(Bytes(mine)), 0u);
    ASSERT_TRUE(late.Flush(10000));
    EXPECT_EQ(Bytes(NotePath(folder, 7)), Bytes(mine));
    EXPECT_EQ(Bytes(NotePath(folder, 3)), Bytes(left));
}

// What an ended copy left half-written at the place a start takes (the
// temporary file of a write its end did not wait for) goes, and so do the
// lock files of free places without a note; a lock file held by a running
// copy, and another place's temporary file, stay.
TEST_F(NoteKeeperTest, AStartRemovesWhatAnEndedCopyLeftHalfWritten) {
    CNoteKeeper& running = Copy();
    ASSERT_EQ(running.Path(), NotePath(folder, 1));
    for (const char* name : {"unfinished-transfer-2.~4711-0", "unfinished-transfer-2.lock",
                             "unfinished-transfer-4.lock", "unfinished-transfer.~4711-0"})
        std::ofstream(folder + "/" + std::string(name)) << "x";
    CNoteKeeper& next = Copy();
    EXPECT_EQ(next.Path(), NotePath(folder, 2));
    EXPECT_EQ(Files(),
              (std::set<std::string>{"unfinished-transfer.lock", "unfinished-transfer.~4711-0",
                                     "unfinished-transfer-2.lock"}));
}

// A state folder this user cannot write in: the start says why, in the
// system's words, not that running copies hold every place.
TEST_F(NoteKeeperTest, AFolderThatCannotBeWrittenInIsSaidWithItsReason) {
    ASSERT_TRUE(fs::create_directories(folder));
    // The folder is there to be seen; it is only not this user's to write in.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user's folder (as root, this process becomes nobody).
        close(pipeFds[0]);
        const bool dropped = geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
        if (geteuid() != 0) chmod(folder.c_str(), 0500);
        std::string said = dropped ? "" : "could not drop root";
        if (dropped) {
            CNoteKeeper keeper([](uint64_t) {}, [] {});
            keeper.SetFolder(folder);
            said = keeper.Start().said + (keeper.HoldsPlace() ? " (holds a place)" : "");
        }
        if (write(pipeFds[1], said.data(), said.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(said, folder + ": Permission denied; no note of unfinished work is kept.");
}

// A file where the state folder, or a folder above it, should be: the
// start names it and says what stands there, in the program's language,
// not mkdir's "File exists"; nothing is kept, and the file stays.
TEST_F(NoteKeeperTest, AFileWhereTheFolderShouldBeIsSaidSo) {
    const std::string above = folder + "/lumara";
    struct Case {
        const char* what;
        std::string file;  // the file in the way
        std::string asked; // the folder the keeper is given
    };
    const Case cases[] = {
        {"the folder itself", folder, folder},
        {"a folder above it", folder, above},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream f(c.file);
            f << "not a folder";
        }
        for (int chinese : {0, 1}) {
            g_LanguageFlag = chinese;
            CNoteKeeper keeper([](uint64_t) {}, [] {});
            keeper.SetFolder(c.asked);
            EXPECT_EQ(keeper.Start().said,
                      c.file + (chinese ? ": 此处是一个文件，应为文件夹；不保存未完成传输的记录。"
                                        : ": a file stands where a folder should be; no note of "
                                          "unfinished work is kept."));
            EXPECT_FALSE(keeper.HoldsPlace());
        }
        g_LanguageFlag = 0;
        EXPECT_TRUE(fs::is_regular_file(c.file));
        fs::remove(c.file);
    }
}

// Without a folder for the program's state, nothing is kept, nothing is
// made, and the start says so once (the program's language).
TEST_F(NoteKeeperTest, WithoutAHomeForTheStateNothingIsKeptAndThatIsSaid) {
    for (int chinese : {0, 1}) {
        g_LanguageFlag = chinese;
        CNoteKeeper keeper([](uint64_t) {}, [] {});
        keeper.SetFolder("", true);
        const CNoteKeeper::Found found = keeper.Start();
        EXPECT_EQ(found.said,
                  chinese ? "没有保存程序状态的文件夹（XDG_STATE_HOME 和 HOME "
                            "都没有指定文件夹），无法保存未完成传输的记录。"
                          : "There is no folder for the program's state (neither XDG_STATE_HOME "
                            "nor HOME names one): no note of unfinished work can be kept.");
        EXPECT_FALSE(keeper.HoldsPlace());
        EXPECT_EQ(keeper.Keep(Bytes(WrittenNote(TransferKind::PresetLoad))), 0u);
        EXPECT_EQ(keeper.Start().said, "");
    }
    g_LanguageFlag = 0;
    CNoteKeeper tests([](uint64_t) {}, [] {});
    tests.SetFolder("");
    EXPECT_EQ(tests.Start().said, "");
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
