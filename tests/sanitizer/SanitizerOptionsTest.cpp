// Every run of a sanitized test program has the sanitizers' options, ctest's
// listing of it too: this program leaks memory fontconfig allocated at every
// start, before main (as a Qt test's start may leak fontconfig's font set),
// and is listed and run all the same, with none of a test's environment.
#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using ::testing::HasSubstr;

namespace {

// A pattern of fontconfig's own, dropped at once: a leak whose stack runs
// through libfontconfig, at every start of the program.
bool LeakInFontconfig() {
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW);
    if (!fontconfig) return false;
    const auto create = reinterpret_cast<void* (*)()>(dlsym(fontconfig, "FcPatternCreate"));
    return create && create() != nullptr;
}
const bool g_leakedAtStart = LeakInFontconfig();

struct ProgramRun {
    int status = -1;    // as waitpid gives it
    std::string output; // stdout and stderr together
};

// This program run with `args`, in this environment but for the sanitizers'
// variables, as ctest's listing runs it (a test's environment is no part of
// it, and CI's own may give none).
ProgramRun RunWithoutSanitizerVariables(const std::vector<std::string>& args) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const bool sanitizer = std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0 ||
                               std::strncmp(*e, "LSAN_OPTIONS=", 13) == 0 ||
                               std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0;
        if (!sanitizer) env.push_back(*e);
    }
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {self.data()};
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    ProgramRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
            if (n > 0)
                run.output.append(buffer, static_cast<size_t>(n));
            else if (errno != EINTR)
                break;
        }
        while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
        }
    }
    close(out[0]);
    return run;
}

TEST(SanitizerOptionsTest, AListingThatLeaksInFontconfigPassesWithoutTheTestsEnvironment) {
    ASSERT_TRUE(g_leakedAtStart) << "no fontconfig to leak in";
    const ProgramRun listing = RunWithoutSanitizerVariables({"--gtest_list_tests"});
    EXPECT_TRUE(WIFEXITED(listing.status) && WEXITSTATUS(listing.status) == 0) << listing.output;
    EXPECT_THAT(listing.output,
                HasSubstr("SanitizerOptionsTest.\n  "
                          "AListingThatLeaksInFontconfigPassesWithoutTheTestsEnvironment"));
    // The leak was there, and the compiled-in suppression took it.
    EXPECT_THAT(listing.output, HasSubstr("Suppressions used:"));
    EXPECT_THAT(listing.output, HasSubstr("libfontconfig.so"));
}

} // namespace
