// The user's files: only a regular file is read, at once or not at all, and
// a write through a symbolic link lands in the file the link names.
#include "model/UserFiles.h"
#include "tests/model/UnusualPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class UserFilesTest : public ::testing::Test {
protected:
    UnusualPaths unusual{"file.bin"};
    std::string Path(const std::string& name) const { return unusual.Root() + "/" + name; }
};

TEST_F(UserFilesTest, AnythingButARegularFileIsRefusedAtOnceWithWhatItIs) {
    const char* kinds[] = {"A named pipe (FIFO), not a file", "A folder, not a file",
                           "A device, not a file", "No such file or directory",
                           "A device, not a file"};
    const FileReadError errors[] = {FileReadError::NotAFile, FileReadError::NotAFile,
                                    FileReadError::NotAFile, FileReadError::CannotOpen,
                                    FileReadError::NotAFile};
    ASSERT_EQ(unusual.All().size(), std::size(kinds));
    for (size_t i = 0; i < unusual.All().size(); ++i) {
        const UnusualPath& p = unusual.All()[i];
        SCOPED_TRACE(p.what);
        std::string bytes = "left over";
        FileReadResult read;
        ExpectNoWait(p, [&] { read = ReadRegularFile(p.path, 1 << 20, bytes); });
        EXPECT_EQ(read.error, errors[i]);
        EXPECT_EQ(read.why, kinds[i]);
        EXPECT_EQ(bytes, "");
        const FileReadResult checked = CheckRegularFile(p.path);
        EXPECT_EQ(checked.error, errors[i]);
        EXPECT_EQ(checked.why, kinds[i]);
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
        EXPECT_EQ(read.error, c.error) << read.why;
        EXPECT_EQ(bytes, c.bytes);
    }
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(Path("four"), 3, bytes).why,
              "Larger than 3 bytes, too large for this file");
    EXPECT_TRUE(CheckRegularFile(Path("link")).Ok());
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
        const char* why;
    } cases[] = {
        {Path("real"), Path("real"), ""},
        {Path("new"), Path("new"), ""},
        {Path("live"), Path("real"), ""},
        {Path("dangling"), Path("sub/later"), ""},
        {Path("nofolder"), root + "/gone/later", ""},
        {Path("sub/chain"), Path("sub/../real"), ""},
        {"bare-name-in-the-working-folder", "bare-name-in-the-working-folder", ""},
        {Path("loop1"), std::nullopt, "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(WriteTarget(c.path, why), c.target);
        EXPECT_EQ(why, c.why);
    }
    // What the write would meet there.
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    struct Writable {
        std::string path;
        std::optional<std::string> target;
        std::string why;
    } writable[] = {
        {Path("live"), Path("real"), ""},
        {Path("dangling"), Path("sub/later"), ""},
        {Path("new"), Path("new"), ""},
        {Path("nofolder"), std::nullopt, "The folder " + root + "/gone does not exist"},
        {Path("gone/new"), std::nullopt, "The folder " + root + "/gone does not exist"},
        {Path("sub"), std::nullopt, "A folder, not a file"},
        {Path("zero"), std::nullopt, "A device, not a file"},
        {Path("pipe"), std::nullopt, "A named pipe (FIFO), not a file"},
        {Path("loop1"), std::nullopt, "Too many levels of symbolic links"},
    };
    for (const Writable& c : writable) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(WritableTarget(c.path, why), c.target);
        EXPECT_EQ(why, c.why);
    }
    EXPECT_EQ(ParentFolder(Path("sub/later")), Path("sub"));
    EXPECT_EQ(ParentFolder("/top"), "/");
    EXPECT_EQ(ParentFolder("bare"), ".");
}

} // namespace
