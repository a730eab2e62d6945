#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace velmora::posix {

bool acquireInstanceLock(const std::string& name) {
    std::string dir;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) dir = rt;
    else dir = "/tmp/velmora3d-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    std::string safe;
    for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    std::string path = dir + "/velmora3d-" + safe + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock possible: better one saver too many than none
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // held until the process ends
}

}  // namespace velmora::posix
