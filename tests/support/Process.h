#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Environment changes for a child: a value of none removes the variable.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// In a forked child: becomes the program with its arguments, or exits 127.
[[noreturn]] inline void Exec(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Runs a program with arguments (no shell), capturing its output and exit code.
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const EnvChanges& env = {}) {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path() /
                      ("beantobar-proc-" + std::to_string(rd()) + std::to_string(rd()));
    const auto outPath = base.string() + ".out", errPath = base.string() + ".err";
    ProcessResult r;
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr))
            _exit(127);
        Exec(program, args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

// Starts a program with arguments, its standard output into `outPath` and its errors thrown
// away, and returns at once with its process id.
inline pid_t StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outPath = "/dev/null") {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        Exec(program, args);
    }
    return pid;
}

// Kills a started program with SIGKILL, as a power cut or the system would, and waits for it.
inline void KillProcess(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts a program with arguments, output thrown away, and kills it after `delayMs`
// milliseconds.
inline void RunAndKill(const std::string& program, const std::vector<std::string>& args,
                       int delayMs) {
    const pid_t pid = StartProcess(program, args);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    KillProcess(pid);
}

} // namespace testing_support
