/*
 * Takes a non-blocking exclusive flock on the working directory's lock file in the constructor and
 * gives it back in the destructor, so the directory stays locked exactly as long as the object
 * lives.
 */
#include "engine/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "toolkit/console.h"

namespace korvane {

WorkingDirectoryLock::WorkingDirectoryLock(const std::string& working_path) {
    const std::string file = working_path + ".korvane.lock";
    // O_CREAT lets the first run make the file, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor_ < 0) korvane_util::stop(1, "ERROR: Cannot create the lock file " + file + ".");
    // LOCK_NB makes a held lock fail at once instead of waiting for the other run to end.
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor_);
        // Reset so the destructor does not unlock or close a descriptor already closed here.
        descriptor_ = -1;
        korvane_util::stop(1, {"ERROR: Working directory " + working_path + " is in use by another run.",
                               "(wait for it to end, or choose another working_path)"});
    }
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
    if (descriptor_ >= 0) {
        ::flock(descriptor_, LOCK_UN);
        ::close(descriptor_);
    }
}

}  // namespace korvane
