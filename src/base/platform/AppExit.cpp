#include "base/platform/AppExit.h"

#include <cstdio>
#include <cstdlib>

namespace {
std::function<void(int)>& action() {
    static std::function<void(int)> a;
    return a;
}

void realEnd(int exitCode) {
    // Every write to the catalogue is a committed transaction and every INI write is
    // complete when it returns, so leaving without running destructors loses nothing.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
} // namespace

namespace AppExit {

void EndProgram(int exitCode) {
    if (action())
        action()(exitCode);
    else
        realEnd(exitCode);
}

void setAction(std::function<void(int)> a) {
    action() = std::move(a);
}

} // namespace AppExit
