// The POSIX locks this process holds on a file, as the kernel lists them in /proc/locks.
#pragma once

#include <filesystem>

namespace testsupport {

// Held locks only (waiting ones are left out), matched by the file's device and inode and this process's pid.
int LocksHeld(const std::filesystem::path &file);

}  // namespace testsupport
