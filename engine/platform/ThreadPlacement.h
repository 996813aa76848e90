#pragma once

#include <functional>
#include <thread>

namespace engine {

// On the virtual machines the game is built and played on, a new thread is often queued on the
// processor of the thread that made it, and the two then take turns there for milliseconds
// while other processors sit idle: a start-up's main thread was held back by up to 3 ms by the
// very helper meant to save it time. A thread started here runs wherever the process may run,
// except on the processor its maker is on at that moment (with only one to run on: anywhere).
std::thread StartThreadAwayFromCaller(std::function<void()> body);

} // namespace engine
