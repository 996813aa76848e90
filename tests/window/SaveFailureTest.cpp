// A window whose store stops taking writes in the middle of play (the disk fills up): the game
// plays on, the screen says that progress is not being saved, and the run ends with exit 1, since
// what was played since could not be kept.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Everything written to a descriptor until its last writer closes it.
std::string ReadAll(int fd) {
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        all.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return all;
}

// What a run of the game wrote: its exit code, its standard output and errors, and the file it
// wrote into a FIFO (a pipe has no size limit, so the picture gets out when the store can't).
struct FullDiskRun {
    int exitCode = -1;
    std::string out, err, fifo;
};

// Runs the game, and once its store is open and play has begun, fills its disk: from then on no
// file of the game may grow by a byte (a write fails with EFBIG; the signal that would stop the
// process is ignored from its start). Standard output, errors and `fifo` are pipes, which the
// limit leaves alone.
FullDiskRun RunIntoAFullDisk(const std::vector<std::string>& args, const fs::path& store,
                             const fs::path& fifo) {
    FullDiskRun run;
    int out[2], err[2];
    if (mkfifo(fifo.c_str(), 0600) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        testing_support::Exec(BEANTOBAR_BINARY, args);
    }
    close(out[1]);
    close(err[1]);
    std::atomic<bool> fifoRead{false};
    std::thread readOut([&] { run.out = ReadAll(out[0]); });
    std::thread readErr([&] { run.err = ReadAll(err[0]); });
    std::thread readFifo([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        if (fd >= 0)
            run.fifo = ReadAll(fd);
        fifoRead = true;
    });

    // The store's file is there once it is being opened; a moment later play has begun (and had
    // the disk filled sooner, the game would say so as soon as play began, all the same).
    for (int wait = 0; wait < 2000 && !fs::exists(store); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rlimit was{};
    prlimit(pid, RLIMIT_FSIZE, nullptr, &was);
    const rlimit full{0, was.rlim_max};
    const bool filled = prlimit(pid, RLIMIT_FSIZE, &full, nullptr) == 0;

    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = !filled ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A game that never opened the FIFO leaves its reader waiting: a writer of our own lets it go.
    while (!fifoRead) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    readOut.join();
    readErr.join();
    readFifo.join();
    return run;
}

// The save notice's text in a dump, when it is shown; empty otherwise.
std::string ShownSaveNotice(const nlohmann::json& dump) {
    for (const auto& o : dump["objects"]) {
        const std::string path = o.value("path", "");
        if (path.find("TipBG_Save(Clone)/txt") == std::string::npos || !o.value("active", false))
            continue;
        for (const auto& c : o["components"])
            if (c.contains("text"))
                return c["text"];
    }
    return {};
}

} // namespace

TEST(GameWindow, SavingThatStopsIsShownOnScreenAndTheRunExitsOne) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const fs::path store = dir / "prefs.sqlite3", fifo = dir / "shot.fifo";
    // Long enough a run that the disk fills in the middle of it, with the autopilot buying and
    // earning (writing to the store) all along.
    const FullDiskRun run =
        RunIntoAFullDisk({"--autopilot", "--screenshot", fifo.string(), "--frames", "1200", "--dt",
                          "0.05", "--save", store.string(), "--dump", "-"},
                         store, fifo);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("could not be saved"), std::string::npos) << run.err;

    const auto dump = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << run.out.substr(0, 300);
    EXPECT_NE(ShownSaveNotice(dump).find("can't be saved"), std::string::npos)
        << "shown: \"" << ShownSaveNotice(dump) << "\"";

    // On screen: the notice's dark panel with its light text across the top of the picture.
    const fs::path png = dir / "shot.png";
    std::ofstream(png, std::ios::binary) << run.fifo;
    const app::RgbaImage image = testing_support::LoadPng(png.string());
    ASSERT_EQ(image.width, 540) << "the picture was not taken";
    const int panel = testing_support::CountPixels(
        image, 60, 170, 480, 270, [](auto p) { return p.r < 90 && p.g < 80 && p.b < 75; });
    const int letters = testing_support::CountPixels(image, 60, 170, 480, 270, [](auto p) {
        return testing_support::Near(p, {255, 219, 115}, 40);
    });
    EXPECT_GT(panel, 420 * 100 / 2) << "the notice's panel";
    EXPECT_GT(letters, 500) << "the notice's words";
    if (HasFailure()) {
        const fs::path kept = fs::current_path() / "save-failure.png";
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "the picture is kept at " << kept;
    }
}
