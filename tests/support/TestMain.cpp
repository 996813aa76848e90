#include "engine/log/Log.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::SetConsole(false); // tests read the log through a capture
    return RUN_ALL_TESTS();
}
