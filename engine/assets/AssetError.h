#pragma once

#include <string>
#include <vector>

namespace engine {

// A packaged file the game could not take as it stands: which file on disk, where in it, and
// what the reader expected there. Every asset reader (templates, windows, settings, tables)
// reports its failures in this one shape, so a broken file always names itself.
struct AssetError {
    std::string file;    // the file as it stands on disk
    int line = 0;        // from 1; 0 when the whole file is meant
    int column = 0;      // from 1, in bytes; 0 when the whole line is meant
    std::string pointer; // the JSON pointer of the value, when the file is JSON
    std::string message; // what was expected, and what was found
    // The files that include this one, innermost first, each as "file:line:column".
    std::vector<std::string> includedFrom;

    // "file:line:column: at /pointer: message; included from parent.json:3:5"
    std::string Text() const;
};

// The asset errors of this run, for the one line that tells a player why start-up stopped.
// Readers log each error as they report it here.
class AssetErrors {
public:
    static void Report(const AssetError& error);
    // Keeps the error without logging it, for a reader whose caller logs the failure itself.
    static void Remember(const AssetError& error);
    // The first error reported since the last Clear; none when every asset read was sound.
    static const AssetError* First();
    static void Clear();
};

} // namespace engine
