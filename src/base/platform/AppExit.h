#pragma once

#include <functional>

// Ending the program "at once": every window goes without its unload handler, the
// catalogue is released and the process exits. Tests replace the action and record it.
namespace AppExit {

// Ends the program. With the real action this does not return; callers still return
// right after it, because under a test's action it does.
void EndProgram(int exitCode = 0);

// Replaces the action (tests). An empty function restores the real one.
void setAction(std::function<void(int)> action);

} // namespace AppExit
