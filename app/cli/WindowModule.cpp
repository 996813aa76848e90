/*
 * Finds the window module, loads it and passes control to the runner its exported function
 * returns; if that can't be done, it explains on `err` and returns 1.
 */
#include "app/cli/WindowModule.h"

#include "app/cli/CommandLine.h"

#include <dlfcn.h>

#include <ostream>
#include <system_error>

namespace app {

std::filesystem::path WindowModulePath() {
    std::error_code ec;
    // Linux's link to the running executable, so the working folder does not matter. If it can't
    // be read, the bare name is left to dlopen's own library search.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return kWindowModuleName;
    return self.parent_path() / kWindowModuleName;
}

int RunWindowModule(const RunOptions& options, const std::string& programPath, std::ostream& out,
                    std::ostream& err) {
    const std::filesystem::path path = WindowModulePath();
    // Kept loaded until the process ends: the window's libraries may leave threads and
    // exit handlers behind that need their code.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        err << "beantobar: cannot load the window part " << path.string() << ": "
            << (why ? why : "unknown error") << "; --headless runs without it\n";
        return 1;
    }
    using Entry = WindowedRunner (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, kWindowModuleEntry));
    // Null both when the symbol is missing and when the function returns no runner.
    WindowedRunner run = entry ? entry() : nullptr;
    if (!run) {
        err << "beantobar: " << path.string() << " is not the game's window part\n";
        return 1;
    }
    return run(options, programPath, out, err);
}

} // namespace app
