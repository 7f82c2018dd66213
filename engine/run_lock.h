// Exclusive use of a working directory by one run at a time.
//
// A run writes fixed file names (_offset, _flat, _check_smile, _step...) into its working
// directory, so two runs there would mix their files. The lock is an flock on the file
// ".korvane.lock" in that directory, held for the object's lifetime and released by the system
// if the process dies.
#pragma once

#include <string>

namespace korvane {

class WorkingDirectoryLock {
public:
    // Stops with status 1 when another run holds the directory or the lock cannot be made.
    explicit WorkingDirectoryLock(const std::string& working_path);
    ~WorkingDirectoryLock();
    WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
    WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

private:
    int descriptor_ = -1;
};

}  // namespace korvane
