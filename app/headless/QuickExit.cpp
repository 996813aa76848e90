#include "app/headless/QuickExit.h"

#include "app/headless/GameSession.h"

#include "engine/log/Log.h"
#include "engine/platform/Sanitizers.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace app {

namespace {

bool g_allowed = false;
// Reachable until the process ends, so a memory checker counts the world as still in use.
GameSession* g_left = nullptr;

} // namespace

void QuickExit::Allow() {
#ifndef BEANTOBAR_LEAK_CHECKED
    g_allowed = true;
#endif
}

bool QuickExit::allowed() {
    return g_allowed;
}

void QuickExit::Leave(std::unique_ptr<GameSession> session) {
    // Otherwise (a second run in one process) the session is torn down here, as always.
    if (!session || !g_allowed || g_left)
        return;
    session->Finish();
    g_left = session.release();
}

int QuickExit::Finish(int code) {
    if (!g_left)
        return code;
    engine::Log::Flush();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace app
