#include "app/cli/SavePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace app {

namespace {

// An environment folder counts only when set to an absolute path; a relative one would move
// the save with the working folder.
const char* AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

std::filesystem::path HomeFolder() {
    if (const char* home = AbsoluteEnv("HOME"))
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return std::filesystem::current_path();
}

} // namespace

std::filesystem::path DefaultSavePath() {
    const char* xdg = AbsoluteEnv("XDG_DATA_HOME");
    const std::filesystem::path data =
        xdg ? std::filesystem::path(xdg) : HomeFolder() / ".local/share";
    return data / "beantobar" / "prefs.sqlite3";
}

} // namespace app
