// A test hook for the file writes of the platform layer. When the environment variable JF_TEST_FAIL_FILE_OP holds
// "<n>:<error>" (error one of ENOSPC, EIO, EACCES, or a number), the n-th step of the run's atomic file writes
// (create, write, fsync, close, rename; counted from 1 across the whole run) fails with that error. Tests use it
// to show that a failing disk leaves every file whole; nothing else sets it.
#pragma once

namespace jf::posix {

// True when the hook makes the current step fail; errno then holds the error. Counts the step either way.
bool InjectedFileFault();

}  // namespace jf::posix
