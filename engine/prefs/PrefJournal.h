#pragma once

#include "engine/prefs/PrefFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;

namespace engine {

// The store's write-ahead journal ("<file>-wal") holds the frames committed since the journal
// was last copied into the file. SQLite replays whatever journal lies beside a file, so the
// store makes sure a journal is the file's own before SQLite sees it: every time the journal
// starts over, its first commit writes the file's first page with a mark made from that page as
// it stood when the journal started (kept in the header's application id). A journal belongs to
// a file whose first page is either the one it started on, or one the journal itself wrote (the
// copy into the file had begun; it always copies the first page first).

// What a journal beside a store file holds.
struct JournalCheck {
    bool present = false;    // a journal with at least one frame in it
    bool belongs = false;    // its committed frames are this file's own
    bool damaged = false;    // frames of the same journal lie past one that can't be read
    int committedFrames = 0; // frames SQLite will replay: up to the last whole commit
    int lostCommits = 0;     // commits past the damage, which SQLite will drop
    std::string why;         // why it does not belong, or where it is damaged
};

JournalCheck CheckJournal(const std::filesystem::path& store);

// Before SQLite opens the file: a journal that is not the file's own is set aside whole and never
// replayed; a damaged one is copied aside so that what SQLite drops is kept. Returns the
// warning to give, empty when the journal was sound or absent.
std::string SettleJournal(const std::filesystem::path& store);

// Inside a write transaction that starts a fresh journal: writes the mark of the file's first
// page, so that this journal's first frame names the file it was written on.
bool MarkJournal(sqlite3* db, std::string& error);

// The mark of a file's first page (all its bytes, zeros past the end of a short file).
std::uint32_t JournalMark(const std::string& firstPage);

// The journal of a store whose file has been replaced under the running game: once its frames
// are copied into the game's own (old) file, it is removed, or else set aside, so it is never
// replayed onto the file that took its place. `identity` names the journal file the game's
// connection writes; a journal of another name or file is left alone. A store that was deleted
// instead is written again whole, and its journal is simply removed. Returns what was done, for
// the log.
std::string LetGoOfJournal(sqlite3* db, const std::filesystem::path& store,
                           const FileIdentity& identity, bool replaced);

} // namespace engine
