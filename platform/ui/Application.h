#pragma once
// Small services of the application object: the hourglass cursor during long operations,
// letting pending messages (repaints, a Cancel click) through, and running code on the
// user-interface thread from another thread.

#include <functional>

namespace plat {

// Shows the hourglass for its lifetime; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Handles the events waiting in the current thread's queue, then returns.
void processMessages();

// Runs action on the user-interface thread and waits for it; an error raised there is raised
// again in the caller. Called on the user-interface thread it simply runs action.
void synchronize(const std::function<void()> &action);

} // namespace plat
