/*
 * Keeps one program-wide State, created on first use.
 */
#include "base/platform/GlobalMain.h"

namespace GlobalMain {

State& state() {
    static State s;
    return s;
}

void reset() {
    // Assigning a fresh State puts every field back to its default.
    state() = State{};
}

} // namespace GlobalMain
