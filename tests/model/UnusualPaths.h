// Paths that name no regular file, for the readers of the user's files: a
// FIFO, a folder, the endless device /dev/zero (itself and through a link)
// and nothing at all; and a watch that frees a reader blocked on the FIFO.
#pragma once

#include "tests/link/EventWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct UnusualPath {
    std::string what;
    std::string folder; // the folder that holds it under its name; empty for /dev/zero itself
    std::string path;
    bool fifo = false;
};

// In a fresh folder, one subfolder per kind, each holding `name` as that
// kind (so that a reader looking for a fixed name finds each in turn).
class UnusualPaths {
public:
    explicit UnusualPaths(const std::string& name) {
        std::string pattern = ::testing::TempDir() + "unusual-XXXXXX";
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        EXPECT_FALSE(root_.empty());
        const auto place = [&](const char* what, const char* kind, bool fifo) {
            const std::string folder = root_ + "/" + kind;
            mkdir(folder.c_str(), 0755);
            paths_.push_back({what, folder, folder + "/" + name, fifo});
            return paths_.back().path;
        };
        EXPECT_EQ(mkfifo(place("a FIFO", "fifo", true).c_str(), 0644), 0);
        EXPECT_EQ(mkdir(place("a folder", "folder", false).c_str(), 0755), 0);
        EXPECT_EQ(symlink("/dev/zero", place("a link to /dev/zero", "device", false).c_str()), 0);
        place("a missing file", "missing", false);
        paths_.push_back({"/dev/zero", "", "/dev/zero", false});
    }
    ~UnusualPaths() {
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }
    UnusualPaths(const UnusualPaths&) = delete;
    UnusualPaths& operator=(const UnusualPaths&) = delete;

    const std::vector<UnusualPath>& All() const { return paths_; }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::vector<UnusualPath> paths_;
};

// Runs a reader (or a writer) of `p`. Should it still be inside after a
// test's wait for an event (held in open() by the FIFO), the watch opens the
// FIFO's other end, which lets it go on, and the case fails: it waited (and
// the test ends there, as at any wait that ended without its event). A writer's reading end
// stays open until it is done, so that its writes find a reader.
enum class FifoSide { Reader, Writer };

inline void ExpectNoWait(const UnusualPath& p, const std::function<void()>& call,
                         FifoSide side = FifoSide::Reader) {
    if (!p.fifo) {
        call();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::mutex m;
    std::condition_variable cv;
    bool done = false, freed = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [&] { return done; }))
            return;
        const int flags = side == FifoSide::Reader ? O_WRONLY : O_RDONLY;
        while (!done) {
            lock.unlock();
            const int fd = open(p.path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 && side == FifoSide::Reader) close(fd);
            lock.lock();
            if (fd >= 0) {
                freed = true;
                if (side == FifoSide::Writer) {
                    cv.wait(lock, [&] { return done; });
                    close(fd);
                }
                return;
            }
            cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watch.join();
    EXPECT_TRUE(EventCame(!freed, start)) << "it waited for the other end of " << p.path;
}

// Names a writer of the user's files is handed, made in `root` with the
// extension `ext`: a link to a file that is there, a link to one that is not
// there yet, a link into a folder that does not exist, a FIFO and a folder.
// Through the first two the writer writes `target`; the others it refuses,
// saying `why` in English or `whyCn` in Chinese. The name itself must stay as
// it was (Unchanged).
struct WriteName {
    std::string what;
    std::string name;
    std::string target; // the file a link names; empty for the FIFO and the folder
    std::string why;    // empty: written through the link
    std::string whyCn;
    const std::string& Why(bool chinese) const { return chinese ? whyCn : why; }
    UnusualPath Path() const { return {what, "", name, what == "a FIFO"}; }
};

inline std::vector<WriteName> MakeWriteNames(const std::string& root, const std::string& ext) {
    static int serial = 0;
    const std::string id = std::to_string(++serial);
    const auto name = [&](const char* kind) { return root + "/" + kind + id + ext; };
    std::vector<WriteName> names = {
        {"a live link", name("live-link"), name("live-target"), "", ""},
        {"a dangling link", name("dangling-link"), name("later-target"), "", ""},
        {"a link into a folder that does not exist", name("no-folder-link"),
         root + "/gone" + id + "/target" + ext,
         "The folder " + root + "/gone" + id + " does not exist",
         "文件夹 " + root + "/gone" + id + " 不存在"},
        {"a FIFO", name("fifo"), "", "A named pipe (FIFO), not a file",
         "是命名管道 (FIFO)，不是文件"},
        {"a folder", name("folder"), "", "A folder, not a file", "是文件夹，不是文件"},
    };
    FILE* old = std::fopen(names[0].target.c_str(), "w");
    EXPECT_NE(old, nullptr);
    if (old) {
        std::fputs("old", old);
        std::fclose(old);
    }
    for (const WriteName& n : names) {
        const int made = n.what == "a FIFO"     ? mkfifo(n.name.c_str(), 0644)
                         : n.what == "a folder" ? mkdir(n.name.c_str(), 0755)
                                                : symlink(n.target.c_str(), n.name.c_str());
        EXPECT_EQ(made, 0) << n.name;
    }
    return names;
}

// The same link, FIFO or folder as before: neither replaced nor removed.
class Unchanged {
public:
    explicit Unchanged(const std::string& path) : path_(path) {
        EXPECT_EQ(lstat(path.c_str(), &before_), 0) << path;
    }
    void Check() const {
        struct stat now {};
        ASSERT_EQ(lstat(path_.c_str(), &now), 0) << path_ << " is gone";
        EXPECT_EQ(now.st_ino, before_.st_ino) << path_ << " was replaced";
        EXPECT_EQ(now.st_mode, before_.st_mode) << path_ << " is of another kind";
    }

private:
    std::string path_;
    struct stat before_ {};
};
