#include "support/TempDir.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

namespace {

// A test that leaves a folder in the temp directory fails, and the folder goes: a run of the suite
// leaves the temp directory as it found it.
struct NothingLeftInTemp : ::testing::Environment {
    void TearDown() override {
        for (const std::filesystem::path& dir : testing_support::TempDir::Made()) {
            std::error_code ec;
            if (!std::filesystem::exists(dir, ec))
                continue;
            ADD_FAILURE() << dir << " was still there at the end of the run: something wrote "
                          << "into it after its TempDir was gone (a store closed after its "
                          << "folder?)";
            std::filesystem::remove_all(dir, ec);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new NothingLeftInTemp);
    engine::Log::SetConsole(false); // tests read the log through a capture
    return RUN_ALL_TESTS();
}
