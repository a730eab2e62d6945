// SPDX-License-Identifier: MIT
#include "platform/posix/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fakes/temp_folder.h"

namespace velmora::posix {
namespace {

using test::listFolder;
using test::permissions;
using test::ScopedEnv;
using test::TempFolder;
using test::writeFile;

// Checks how acquireInstanceLock picks, creates and refuses its lock folder. The folder comes from
// XDG_RUNTIME_DIR, so the tests point that variable into a temporary folder before they call. A
// lock once gained stays held after the call returns, which is why a repeated call reports
// HeldElsewhere. A refusal gives Unavailable and an error text with the folder and the reason.
TEST(InstanceLock, AMissingFolderIsMadePrivateAndTheLockHeldOnce) {
    TempFolder tmp;
    const std::string dir = tmp / "run";
    ScopedEnv rt("XDG_RUNTIME_DIR", dir.c_str());
    const mode_t oldMask = ::umask(0);  // even a permissive umask leaves the folder private
    std::string error;
    EXPECT_EQ(acquireInstanceLock("GLStage::ScreenSaver", error), InstanceLock::Held) << error;
    ::umask(oldMask);
    EXPECT_EQ(permissions(dir), 0700u);
    // Both colons of the lock name turn into underscores in the file name.
    EXPECT_EQ(listFolder(dir), std::vector<std::string>{"velmora3d-GLStage__ScreenSaver.lock"});
    EXPECT_EQ(permissions(dir + "/velmora3d-GLStage__ScreenSaver.lock"), 0600u);
    // A second holder, even in this process, finds it taken.
    EXPECT_EQ(acquireInstanceLock("GLStage::ScreenSaver", error), InstanceLock::HeldElsewhere);
}

// Folders this user does not alone control, and a lock name that is a link, are never used:
// the run goes on without the lock and says why.
TEST(InstanceLock, FoldersAndLockFilesNotPrivatelyOursAreRefused) {
    TempFolder tmp;
    ::mkdir((tmp / "private").c_str(), 0700);
    ::mkdir((tmp / "open").c_str(), 0777);
    ::chmod((tmp / "open").c_str(), 0777);
    ::mkdir((tmp / "readable").c_str(), 0755);
    // The link leads to a folder that would be accepted by itself, so the refusal must come from
    // the link.
    ASSERT_EQ(::symlink((tmp / "private").c_str(), (tmp / "link").c_str()), 0);
    writeFile(tmp / "file", "");
    ::mkdir((tmp / "planted").c_str(), 0700);
    ASSERT_EQ(::symlink((tmp / "target").c_str(), (tmp / "planted/velmora3d-L.lock").c_str()), 0);
    // A folder of mode 0755 is refused although others cannot write to it. The row with a missing
    // parent shows that just the last folder of the path is created, not the ones above it.
    struct Case {
        const char* folder;
        const char* says;
    } cases[] = {
        {"open", "is not a private folder"},
        {"readable", "is not a private folder"},
        {"link", "cannot be opened as a folder"},
        {"file", "cannot be opened as a folder"},
        {"missing-parent/run", "cannot make the lock folder"},
        {"planted", "cannot open the lock file"},
    };
    // Giving a folder to another user takes superuser rights. Its mode is a private 0700, so the
    // owner is the one thing left to refuse it for.
    if (::geteuid() == 0) {
        ::mkdir((tmp / "others").c_str(), 0700);
        ASSERT_EQ(::chown((tmp / "others").c_str(), 65534, 65534), 0);
    }
    for (const Case& c : cases) {
        const std::string dir = tmp / c.folder;
        ScopedEnv rt("XDG_RUNTIME_DIR", dir.c_str());
        std::string error;
        EXPECT_EQ(acquireInstanceLock("L", error), InstanceLock::Unavailable) << c.folder;
        EXPECT_NE(error.find(dir), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("running without the single-instance lock"), std::string::npos) << error;
    }
    if (::geteuid() == 0) {
        ScopedEnv rt("XDG_RUNTIME_DIR", (tmp / "others").c_str());
        std::string error;
        EXPECT_EQ(acquireInstanceLock("L", error), InstanceLock::Unavailable);
        EXPECT_EQ(listFolder(tmp / "others"), std::vector<std::string>{});
    }
    EXPECT_EQ(listFolder(tmp / "private"), std::vector<std::string>{});
    EXPECT_EQ(::access((tmp / "target").c_str(), F_OK), -1) << "nothing is made through a planted link";
}

}  // namespace
}  // namespace velmora::posix
