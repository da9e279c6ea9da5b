// The user's files: only a regular file is read, at once or not at all, and
// a write through a symbolic link lands in the file the link names. The one
// writer replaces a file whole or not at all, whichever of its steps fails,
// and, when asked, replaces a link rather than following it and gives the
// new file an exact mode.
#include "model/Globals.h"
#include "model/UserFiles.h"
#include "tests/link/EventWait.h"
#include "tests/model/FileFaults.h"
#include "tests/model/UnusualPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// The process's umask for a scope.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(umask(mask)) {}
    ~Umask() { umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

class UserFilesTest : public ::testing::Test {
protected:
    void TearDown() override { g_LanguageFlag = 0; }
    UnusualPaths unusual{"file.bin"};
    std::string Path(const std::string& name) const { return unusual.Root() + "/" + name; }
};

TEST_F(UserFilesTest, AnythingButARegularFileIsRefusedAtOnceWithWhatItIs) {
    const struct {
        FileReadError error;
        const char* en;
        const char* cn;
    } kinds[] = {
        {FileReadError::NotAFile, "A named pipe (FIFO), not a file", "是命名管道 (FIFO)，不是文件"},
        {FileReadError::NotAFile, "A folder, not a file", "是文件夹，不是文件"},
        {FileReadError::NotAFile, "A device, not a file", "是设备，不是文件"},
        {FileReadError::CannotOpen, "No such file or directory", "文件或文件夹不存在"},
        {FileReadError::NotAFile, "A device, not a file", "是设备，不是文件"},
    };
    ASSERT_EQ(unusual.All().size(), std::size(kinds));
    for (size_t i = 0; i < unusual.All().size(); ++i) {
        const UnusualPath& p = unusual.All()[i];
        SCOPED_TRACE(p.what);
        std::string bytes = "left over";
        FileReadResult read;
        ExpectNoWait(p, [&] { read = ReadRegularFile(p.path, 1 << 20, bytes); });
        EXPECT_EQ(read.error, kinds[i].error);
        EXPECT_EQ(bytes, "");
        const FileReadResult checked = CheckRegularFile(p.path);
        EXPECT_EQ(checked.error, kinds[i].error);
        // Worded in the language shown when it is asked for.
        for (const int chinese : {0, 1}) {
            g_LanguageFlag = chinese;
            EXPECT_EQ(read.Why(), chinese ? kinds[i].cn : kinds[i].en);
            EXPECT_EQ(checked.Why(), chinese ? kinds[i].cn : kinds[i].en);
        }
        g_LanguageFlag = 0;
    }
}

TEST_F(UserFilesTest, ARegularFileIsReadWholeUpToItsLimit) {
    WriteText(Path("four"), "1234");
    ASSERT_EQ(symlink("four", Path("link").c_str()), 0);
    struct Case {
        const char* name;
        size_t limit;
        FileReadError error;
        const char* bytes;
    } cases[] = {
        {"four", 4, FileReadError::None, "1234"},
        {"link", 4, FileReadError::None, "1234"},
        {"four", 3, FileReadError::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
        std::string bytes;
        const FileReadResult read = ReadRegularFile(Path(c.name), c.limit, bytes);
        EXPECT_EQ(read.error, c.error) << read.Why();
        EXPECT_EQ(bytes, c.bytes);
    }
    std::string bytes;
    const FileReason tooLarge = ReadRegularFile(Path("four"), 3, bytes).reason;
    EXPECT_EQ(tooLarge.Words(false), "Larger than 3 bytes, too large for this file");
    EXPECT_EQ(tooLarge.Words(true), "超过 3 字节，文件太大");
    EXPECT_TRUE(CheckRegularFile(Path("link")).Ok());
}

// Runs words as a user other than root, who may open anything: in a child
// process that has become nobody (65534) when this one is root. nullopt when
// it cannot become another user.
std::optional<std::string> AsAnotherUser(const std::function<std::string()>& words) {
    if (geteuid() != 0) return words();
    int ends[2];
    if (pipe(ends) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const std::string said = words();
        _exit(write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0
                                                                                            : 1);
    }
    close(ends[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) != 0;)
        if (n > 0)
            said.append(chunk, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

// A file the system will not let be read or written: the refusal gives the
// system's reason, in English as the system words it, in Chinese in the
// program's own words.
TEST_F(UserFilesTest, AFailureOfTheSystemsIsRefusedWithItsReasonInEitherLanguage) {
    WriteText(Path("file"), "x");
    ASSERT_EQ(symlink("loop2", Path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", Path("loop2").c_str()), 0);
    ASSERT_EQ(mkdir(Path("shut").c_str(), 0755), 0);
    WriteText(Path("shut/file"), "x");
    const auto readWhy = [](const std::string& path) {
        std::string bytes;
        return ReadRegularFile(path, 1 << 20, bytes).Why();
    };
    // A write held before its sync while a folder is made where the file
    // goes: the rename meets the folder, and no temporary file is left.
    const auto writeMeetingAFolder = [&] {
        const std::string path = Path("taken");
        std::string why;
        bool written = true;
        {
            FileSyncHold hold;
            std::thread writer([&] { written = ReplaceFileWhole(path, "new", why); });
            const Waited synced = Eventually([&] { return hold.Waiting() > 0; });
            EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
            hold.Release();
            writer.join();
            EXPECT_TRUE(synced) << "the write never reached its sync";
        }
        EXPECT_FALSE(written);
        for (const std::string& name : Names(unusual.Root()))
            EXPECT_EQ(name.find(".~"), std::string::npos) << name;
        rmdir(path.c_str());
        return why;
    };
    struct Case {
        const char* what;
        std::function<std::optional<std::string>()> refusal; // nullopt: cannot be made here
        std::string en;
        std::string cn;
    };
    const Case cases[] = {
        {"a file that is not there", [&] { return readWhy(Path("none")); },
         "No such file or directory", "文件或文件夹不存在"},
        {"a path through a file", [&] { return readWhy(Path("file/inside")); }, "Not a directory",
         "路径中有一项不是文件夹"},
        {"links in a loop", [&] { return readWhy(Path("loop1")); },
         "Too many levels of symbolic links", "符号链接层数过多"},
        {"a name longer than a folder takes",
         [&] { return readWhy(Path(std::string(NAME_MAX + 1, 'n'))); }, "File name too long",
         "文件名太长"},
        {"a file in a folder the user may not enter",
         [&] {
             EXPECT_EQ(chmod(Path("shut").c_str(), 0), 0);
             const std::optional<std::string> said =
                 AsAnotherUser([&] { return readWhy(Path("shut/file")); });
             chmod(Path("shut").c_str(), 0755);
             return said;
         },
         "Permission denied", "没有权限"},
        {"a folder made where a file is being written", writeMeetingAFolder,
         Path("taken") + ": Is a directory", Path("taken") + ": 是文件夹"},
    };
    for (const Case& c : cases)
        for (const int chinese : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (chinese ? ", in Chinese" : ""));
            g_LanguageFlag = chinese;
            const std::optional<std::string> said = c.refusal();
            if (!said) {
                std::printf("left out: %s (this process cannot become another user)\n", c.what);
                continue;
            }
            EXPECT_EQ(*said, chinese ? c.cn : c.en);
        }
    g_LanguageFlag = 0;
}

// In Chinese, the errnos a file of the user's meets each have words of their
// own, no two alike; any other errno is "系统错误" with the system's English
// words, never English alone.
TEST_F(UserFilesTest, InChineseTheErrorsAFileMeetsHaveWordsOfTheirOwn) {
    const int met[] = {ENOENT, EACCES, EPERM, EISDIR,  ENOTDIR,      ENOSPC, EDQUOT,
                       EIO,    ELOOP,  EROFS, ETXTBSY, ENAMETOOLONG, EEXIST, ESTALE};
    std::vector<std::string> own;
    for (int error = 1; error < 134; ++error) {
        SCOPED_TRACE(error);
        const std::string cn = FileReason::OfErrno(error).Words(true);
        EXPECT_FALSE(cn.empty());
        const bool chinese =
            std::none_of(cn.begin(), cn.end(), [](unsigned char ch) { return std::isalpha(ch); });
        if (chinese) {
            own.push_back(cn);
        } else {
            EXPECT_EQ(cn, "系统错误 (" + std::string(std::strerror(error)) + ")");
        }
        if (std::find(std::begin(met), std::end(met), error) != std::end(met)) {
            EXPECT_TRUE(chinese) << cn;
        }
    }
    std::sort(own.begin(), own.end());
    EXPECT_EQ(std::adjacent_find(own.begin(), own.end()), own.end()) << "two errnos, one text";
}

TEST_F(UserFilesTest, AWriteGoesThroughLinksToTheFileTheyNameThereOrNot) {
    const std::string root = unusual.Root();
    WriteText(Path("real"), "x");
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", Path("live").c_str()), 0);
    ASSERT_EQ(symlink("sub/later", Path("dangling").c_str()), 0);
    ASSERT_EQ(symlink((root + "/gone/later").c_str(), Path("nofolder").c_str()), 0);
    ASSERT_EQ(symlink("../live", Path("sub/chain").c_str()), 0);
    ASSERT_EQ(symlink("loop2", Path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", Path("loop2").c_str()), 0);
    struct Case {
        std::string path;
        std::optional<std::string> target;
        std::string why;
        std::string whyCn;
    };
    // Each case in either language: where the write lands, or why it cannot.
    const auto expect = [](const std::vector<Case>& cases, const auto& find) {
        for (const Case& c : cases) {
            for (const int chinese : {0, 1}) {
                SCOPED_TRACE(c.path + (chinese ? ", in Chinese" : ""));
                g_LanguageFlag = chinese;
                std::string why;
                EXPECT_EQ(find(c.path, why), c.target);
                EXPECT_EQ(why, chinese ? c.whyCn : c.why);
            }
        }
        g_LanguageFlag = 0;
    };
    expect(
        {
            {Path("real"), Path("real"), "", ""},
            {Path("new"), Path("new"), "", ""},
            {Path("live"), Path("real"), "", ""},
            {Path("dangling"), Path("sub/later"), "", ""},
            {Path("nofolder"), root + "/gone/later", "", ""},
            {Path("sub/chain"), Path("sub/../real"), "", ""},
            {"bare-name-in-the-working-folder", "bare-name-in-the-working-folder", "", ""},
            {Path("loop1"), std::nullopt, "Too many levels of symbolic links", "符号链接层数过多"},
        },
        WriteTarget);
    // What the write would meet there.
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    expect(
        {
            {Path("live"), Path("real"), "", ""},
            {Path("dangling"), Path("sub/later"), "", ""},
            {Path("new"), Path("new"), "", ""},
            {Path("nofolder"), std::nullopt, "The folder " + root + "/gone does not exist",
             "文件夹 " + root + "/gone 不存在"},
            {Path("gone/new"), std::nullopt, "The folder " + root + "/gone does not exist",
             "文件夹 " + root + "/gone 不存在"},
            {Path("sub"), std::nullopt, "A folder, not a file", "是文件夹，不是文件"},
            {Path("zero"), std::nullopt, "A device, not a file", "是设备，不是文件"},
            {Path("pipe"), std::nullopt, "A named pipe (FIFO), not a file",
             "是命名管道 (FIFO)，不是文件"},
            {Path("loop1"), std::nullopt, "Too many levels of symbolic links", "符号链接层数过多"},
        },
        WritableTarget);
    EXPECT_EQ(ParentFolder(Path("sub/later")), Path("sub"));
    EXPECT_EQ(ParentFolder("/top"), "/");
    EXPECT_EQ(ParentFolder("bare"), ".");
}

// Whichever step fails, and however, the old file stays byte for byte, no
// temporary file is left, and why names the file and gives the system's
// words in the language shown; once the file is renamed into place only the
// folder's sync can fail, and then the new file is there whole. A file system
// that syncs no folder (EINVAL) is no failure.
TEST_F(UserFilesTest, WhicheverStepFailsTheOldFileStaysWholeAndWhyNamesIt) {
    const std::string path = Path("kept.bin");
    const std::string before(70000, 'o');
    const std::string after = std::string(50000, 'n') + "end";
    struct Case {
        WriteStep step;
        int error;
        const char* what;
        const char* cn; // the system's reason in Chinese
    } cases[] = {
        {WriteStep::Create, EROFS, "creating the temporary file", "文件系统只读"},
        {WriteStep::Write, ENOSPC, "the write", "磁盘空间不足"},
        {WriteStep::Sync, EIO, "the sync", "输入/输出错误"},
        {WriteStep::Close, EDQUOT, "the close", "超出磁盘配额"},
        {WriteStep::Rename, EACCES, "the rename", "没有权限"},
        {WriteStep::Rename, EXDEV, "the rename, with a reason the program has no words for",
         "系统错误 (Invalid cross-device link)"},
        {WriteStep::SyncFolder, EIO, "the folder's sync", "输入/输出错误"},
        {WriteStep::SyncFolder, EINVAL, "a folder that cannot be synced", ""},
    };
    for (const Case& c : cases)
        for (const int chinese : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (chinese ? ", in Chinese" : ""));
            g_LanguageFlag = chinese;
            const std::string reason = chinese ? c.cn : std::strerror(c.error);
            WriteText(path, before);
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
            std::string why;
            bool written = false;
            {
                const FileWriteFault fault(c.step, c.error);
                written = ReplaceFileWhole(path, after, why);
            }
            EXPECT_EQ(Names(unusual.Root()), (std::vector<std::string>{"device", "fifo", "folder",
                                                                       "kept.bin", "missing"}));
            if (c.step != WriteStep::SyncFolder) {
                EXPECT_FALSE(written);
                EXPECT_EQ(why, path + ": " + reason);
                EXPECT_TRUE(ReadText(path) == before) << "the old file was changed";
                EXPECT_EQ(ModeOf(path), 0640u);
            } else {
                EXPECT_EQ(written, c.error == EINVAL);
                const std::string replaced =
                    chinese ? "文件已替换，但其文件夹未能写入磁盘: "
                            : "replaced, but its folder did not reach the disk: ";
                EXPECT_EQ(why, c.error == EINVAL ? "" : path + ": " + replaced + reason);
                EXPECT_TRUE(ReadText(path) == after);
            }
        }
    g_LanguageFlag = 0;
    // With the fault gone, the same write goes through.
    std::string why;
    ASSERT_TRUE(ReplaceFileWhole(path, after, why)) << why;
    EXPECT_TRUE(ReadText(path) == after);
    EXPECT_EQ(ModeOf(path), 0640u);
}

// By default a link at the file's place is followed and stays; told not to
// follow, the new file takes the place of the link, live or dangling, the
// file it named is neither written nor made, and nothing but a regular file
// or a link is replaced.
TEST_F(UserFilesTest, ALinkIsFollowedOrReplacedAsAsked) {
    WriteText(Path("theirs"), "theirs");
    ASSERT_EQ(chmod(Path("theirs").c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::string linkText; // empty: no link, a file of this kind instead
        bool follow;
        std::string written; // the file that holds the new bytes; empty: refused
        std::string why;
        std::string whyCn;
    } cases[] = {
        {"a live link, followed", Path("theirs"), true, Path("theirs"), "", ""},
        {"a live link, not followed", Path("theirs"), false, Path("place"), "", ""},
        {"a dangling link, not followed", Path("never-made"), false, Path("place"), "", ""},
        {"a link into a folder that does not exist, not followed", Path("gone/x"), false,
         Path("place"), "", ""},
        {"a link to a link, not followed", Path("chain"), false, Path("place"), "", ""},
        {"a folder, not followed", "", false, "", Path("place") + ": A folder, not a file",
         Path("place") + ": 是文件夹，不是文件"},
    };
    ASSERT_EQ(symlink(Path("theirs").c_str(), Path("chain").c_str()), 0);
    for (const Case& c : cases)
        for (const int chinese : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (chinese ? ", in Chinese" : ""));
            g_LanguageFlag = chinese;
            unlink(Path("place").c_str());
            rmdir(Path("place").c_str());
            if (c.linkText.empty())
                ASSERT_EQ(mkdir(Path("place").c_str(), 0755), 0);
            else
                ASSERT_EQ(symlink(c.linkText.c_str(), Path("place").c_str()), 0);
            FileWriteOptions options;
            options.followLinks = c.follow;
            std::string why;
            EXPECT_EQ(ReplaceFileWhole(Path("place"), "new", why, options), c.why.empty());
            EXPECT_EQ(why, chinese ? c.whyCn : c.why);
            struct stat st {};
            ASSERT_EQ(lstat(Path("place").c_str(), &st), 0);
            if (c.written == Path("place")) {
                EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is still there";
                EXPECT_EQ(ReadText(Path("place")), "new");
            }
            if (c.written == Path("theirs")) {
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
                EXPECT_EQ(ReadText(Path("theirs")), "new");
                WriteText(Path("theirs"), "theirs");
            } else {
                EXPECT_EQ(ReadText(Path("theirs")), "theirs");
            }
            EXPECT_EQ(ModeOf(Path("theirs")), 0644u);
            EXPECT_NE(access(Path("never-made").c_str(), F_OK), 0);
            EXPECT_NE(access(Path("gone").c_str(), F_OK), 0);
        }
}

// By default a new file's mode is 0666 less the umask and a replaced file
// keeps its own, even 000; an exact mode is what the new file gets, whatever
// the umask and the old file's mode.
TEST_F(UserFilesTest, TheNewFileKeepsTheOldModeOrGetsTheExactOneAsked) {
    const Umask mask(077);
    struct Case {
        const char* what;
        std::optional<unsigned> oldMode; // nullopt: no old file
        std::optional<unsigned> exact;
        unsigned mode;
    } cases[] = {
        {"a new file", std::nullopt, std::nullopt, 0600},
        {"an old file of mode 000", 0000, std::nullopt, 0000},
        {"an old file of mode 0751", 0751, std::nullopt, 0751},
        {"a new file, 0640 asked", std::nullopt, 0640, 0640},
        {"an old file of mode 000, 0600 asked", 0000, 0600, 0600},
        {"an old file of mode 0666, 0600 asked", 0666, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("moded");
        unlink(path.c_str());
        if (c.oldMode) {
            WriteText(path, "old");
            ASSERT_EQ(chmod(path.c_str(), *c.oldMode), 0);
        }
        FileWriteOptions options;
        options.mode = c.exact;
        std::string why;
        ASSERT_TRUE(ReplaceFileWhole(path, "new", why, options)) << why;
        EXPECT_EQ(ModeOf(path), c.mode);
    }
}

} // namespace
