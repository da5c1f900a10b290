#pragma once

namespace tabulix::platform {

// Settles, before the application object exists, what this system's build of Qt needs to
// run safely. On Windows: Qt's regular expressions without their just-in-time compiler,
// whose per-thread stack is freed after the MinGW run time has torn the thread's storage down
// (a crash when a worker thread that matched a pattern ends). Nothing elsewhere.
void PrepareRuntime();

} // namespace tabulix::platform
