// SPDX-License-Identifier: MIT
#include "platform/posix/posix_paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "fakes/temp_folder.h"

namespace velmora::posix {
namespace {

using test::ScopedEnv;
using test::TempFolder;
using test::writeFile;

// Checks the path helpers against the running program, the environment and real files. Folder
// names come back with a closing slash, so callers can append a file name directly, and the folder
// tests accept a path with or without it. Environment cases go through ScopedEnv, and the write
// probe is repeated in an unprivileged child process. The last test ties the helpers together:
// iniDefaults must report the same answers as they do.
TEST(PosixPaths, ProgramFolderHoldsThisProgram) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    // readlink adds no terminating zero, so the string is built from the returned length.
    const std::string self(exe, static_cast<std::size_t>(n));
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(self.substr(0, folder.size()), folder);
    // No slash after the folder part means the program lies directly in that folder, not further
    // down.
    EXPECT_EQ(self.find('/', folder.size()), std::string::npos);
    EXPECT_TRUE(fileExists(self));
}

TEST(PosixPaths, UserConfigFolderFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string want;
    };
    // An empty or relative XDG_CONFIG_HOME is passed over in favour of HOME. Trailing slashes
    // collapse, and a bare / gives /velmora/ without a doubled slash.
    const Case cases[] = {
        {"/x/cfg", "/home/ana", "/x/cfg/velmora/"},
        {"/x/cfg//", "/home/ana", "/x/cfg/velmora/"},
        {"", "/home/ana", "/home/ana/.config/velmora/"},
        {"relative", "/home/ana/", "/home/ana/.config/velmora/"},
        {nullptr, "/home/ana", "/home/ana/.config/velmora/"},
        {"/", "/home/ana", "/velmora/"},
        {nullptr, "/", "/.config/velmora/"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(userConfigFolder(), c.want) << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
    }
    // Without HOME the password database still knows the home folder.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const std::string folder = userConfigFolder();
    // An account without a home entry may yield an empty folder, which is accepted here.
    if (!folder.empty()) {
        EXPECT_TRUE(folder.ends_with("/.config/velmora/")) << folder;
    }
}

TEST(PosixPaths, FileAndFolderTests) {
    TempFolder tmp;
    writeFile(tmp / "file", "x");
    ASSERT_EQ(::symlink((tmp / "file").c_str(), (tmp / "link").c_str()), 0);
    // The link exists but its target does not; fileExists follows links and so must say no.
    ASSERT_EQ(::symlink((tmp / "gone").c_str(), (tmp / "dangling").c_str()), 0);
    EXPECT_TRUE(fileExists(tmp / "file"));
    EXPECT_TRUE(fileExists(tmp / "link"));
    EXPECT_FALSE(fileExists(tmp / "dangling"));
    EXPECT_FALSE(fileExists(tmp.path()));
    EXPECT_FALSE(fileExists(tmp / "missing"));
    EXPECT_FALSE(fileExists(""));

    EXPECT_TRUE(isFolderWritable(tmp.path()));
    EXPECT_TRUE(isFolderWritable(tmp.path() + "/"));
    EXPECT_FALSE(isFolderWritable(tmp / "missing/"));
    EXPECT_FALSE(isFolderWritable(""));
}

// The probe creates a file for real, so it sees what a Save would meet, and leaves nothing.
TEST(PosixPaths, WritableProbeTriesForRealAndLeavesNothing) {
    TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0755);  // the child may be another user
    ::mkdir((tmp / "open").c_str(), 0777);
    ::chmod((tmp / "open").c_str(), 0777);
    ::mkdir((tmp / "closed").c_str(), 0555);
    EXPECT_TRUE(isFolderWritable(tmp / "open"));
    // rmdir succeeds only on an empty folder, so it doubles as the check for leftovers. The folder
    // is then made again for the child.
    EXPECT_EQ(::rmdir((tmp / "open").c_str()), 0) << "the probe left a file behind";
    ::mkdir((tmp / "open").c_str(), 0777);
    ::chmod((tmp / "open").c_str(), 0777);
    // The superuser passes mode bits; an unprivileged child meets them as a user does.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit so that it does not run the parent's exit handlers or flush
    // copied output buffers a second time. Its exit code carries the verdict, since a failed
    // expectation in the child would not reach the parent.
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const bool closed = isFolderWritable(tmp / "closed");
        const bool open = isFolderWritable(tmp / "open");
        ::_exit(!closed && open ? 0 : closed ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a read-only folder probed writable; 2: an open one not; 3: no setuid";
    EXPECT_EQ(::rmdir((tmp / "open").c_str()), 0) << "the probe left a file behind";
}

TEST(PosixPaths, FolderExistsAndSystemFolders) {
    TempFolder tmp;
    writeFile(tmp / "file", "x");
    EXPECT_TRUE(folderExists(tmp.path()));
    EXPECT_TRUE(folderExists(tmp.path() + "/"));
    EXPECT_FALSE(folderExists(tmp / "file"));
    EXPECT_FALSE(folderExists(tmp / "missing/"));
    EXPECT_FALSE(folderExists(""));
    const std::vector<std::string> sys = systemFolders();
    for (const char* f : {"/usr/", "/opt/", "/bin/", "/sbin/", "/etc/", "/lib/", "/lib64/"})
        EXPECT_NE(std::find(sys.begin(), sys.end(), f), sys.end()) << f;
}

TEST(PosixPaths, IniDefaultsComeFromTheSameHelpers) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/x/cfg");
    const IniDefaults d = iniDefaults();
    EXPECT_EQ(d.programFolder, programFolder());
    EXPECT_EQ(d.userConfigFolder, "/x/cfg/velmora/");
    EXPECT_EQ(d.programFolderWritable, isFolderWritable(programFolder()));
    EXPECT_EQ(d.systemFolders, systemFolders());
    EXPECT_EQ(d.style, PathStyle::Posix);
    // The callback must be set before the next line may call it.
    ASSERT_TRUE(d.folderExists);
    EXPECT_TRUE(d.folderExists(programFolder()));
}

}  // namespace
}  // namespace velmora::posix
