#include "engine/prefs/PrefJournal.h"

#include "engine/prefs/PrefFile.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// SQLite's journal layout: a 32-byte header, then frames of a 24-byte header and one page.
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagic = 0x377f0682; // the low bit says big-endian checksums
constexpr std::uint32_t kVersion = 3007000;
// Where SQLite keeps the application id in a file's first page.
constexpr std::size_t kMarkOffset = 68;

fs::path JournalPath(const fs::path& store) {
    return fs::path(store.string() + "-wal");
}

fs::path IndexPath(const fs::path& store) {
    return fs::path(store.string() + "-shm");
}

std::uint32_t BigEndian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// SQLite's running checksum of the journal, over 32-bit words of the byte order its header
// names.
struct Checksum {
    std::uint32_t s1 = 0, s2 = 0;
    bool bigEndian = false;

    void Feed(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            s1 += Word(p + i) + s2;
            s2 += Word(p + i + 4) + s1;
        }
    }
    std::uint32_t Word(const unsigned char* p) const {
        return bigEndian ? BigEndian(p)
                         : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                               (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
    }
    bool Matches(const unsigned char* p) const {
        return BigEndian(p) == s1 && BigEndian(p + 4) == s2;
    }
};

// The first `size` bytes of a file, zeros where it is shorter (as SQLite reads a new file).
std::string FirstBytes(const fs::path& p, std::size_t size) {
    std::string bytes(size, '\0');
    std::ifstream in(p, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::uint32_t JournalMark(const std::string& firstPage) {
    // FNV-1a: the mark only has to tell one first page from another.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : firstPage) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

JournalCheck CheckJournal(const fs::path& store) {
    JournalCheck check;
    std::ifstream in(JournalPath(store), std::ios::binary);
    std::array<unsigned char, kHeaderBytes> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return check; // no journal, or too short to hold a frame: SQLite replays nothing
    const std::uint32_t magic = BigEndian(&header[0]);
    const std::uint32_t pageSize = BigEndian(&header[8]);
    Checksum sum;
    sum.bigEndian = (magic & 1) != 0;
    sum.Feed(header.data(), 24);
    const bool headerSound = (magic & ~1u) == kMagic && BigEndian(&header[4]) == kVersion &&
                             pageSize >= 512 && pageSize <= 65536 &&
                             (pageSize & (pageSize - 1)) == 0 && sum.Matches(&header[24]);
    // A damaged header hides the page size: the frames are looked for at the store's own.
    const std::size_t page = headerSound ? pageSize : 4096;
    std::string frame(kFrameHeaderBytes + page, '\0');
    auto* f = reinterpret_cast<unsigned char*>(frame.data());

    const std::string firstPage = FirstBytes(store, page);
    bool chainBroken = !headerSound;
    bool firstIsMark = false, pageOneSeen = false, brokenCommit = false;
    std::uint32_t mark = 0;
    int frames = 0, validUncommitted = 0;
    while (in.read(frame.data(), static_cast<std::streamsize>(frame.size()))) {
        ++frames;
        check.present = true;
        const bool sameJournal = headerSound && std::memcmp(f + 8, &header[16], 8) == 0;
        if (!chainBroken) {
            Checksum next = sum;
            next.Feed(f, 8);
            next.Feed(f + kFrameHeaderBytes, page);
            const std::uint32_t pageNo = BigEndian(f);
            if (sameJournal && pageNo != 0 && next.Matches(f + 16)) {
                sum = next;
                ++validUncommitted;
                if (frames == 1 && pageNo == 1) {
                    firstIsMark = true;
                    mark = BigEndian(f + kFrameHeaderBytes + kMarkOffset);
                }
                if (pageNo == 1 && frame.compare(kFrameHeaderBytes, page, firstPage) == 0)
                    pageOneSeen = true;
                if (BigEndian(f + 4) != 0) { // a commit ends here
                    check.committedFrames += validUncommitted;
                    validUncommitted = 0;
                }
                continue;
            }
            // The frame that breaks the chain may be the unfinished last commit of a game that
            // was killed; only what follows it tells damage.
            chainBroken = true;
            brokenCommit = BigEndian(f + 4) != 0;
            if (headerSound)
                continue;
        }
        // Past the break, a frame of the same journal means committed frames were lost.
        if (sameJournal || !headerSound) {
            check.damaged = true;
            if (BigEndian(f + 4) != 0)
                ++check.lostCommits;
        }
    }
    if (check.damaged && brokenCommit)
        ++check.lostCommits;
    if (!headerSound && check.present) {
        check.damaged = true;
        check.why = "its header cannot be read";
    } else if (check.damaged) {
        const int readable = check.committedFrames + validUncommitted;
        check.why = readable == 0
                        ? std::string("its first frame cannot be read")
                        : "it cannot be read past its first " + Plural(readable, "frame", "frames");
    }
    if (check.committedFrames == 0)
        return check;
    if (!firstIsMark) {
        check.why = "it was not started by this game";
    } else if (JournalMark(firstPage) == mark || pageOneSeen) {
        check.belongs = true;
    } else {
        check.why = "it was written on another copy of the file";
    }
    return check;
}

std::string SettleJournal(const fs::path& store) {
    const JournalCheck check = CheckJournal(store);
    const fs::path journal = JournalPath(store);
    std::error_code ec;
    if (check.committedFrames > 0 && !check.belongs) {
        const fs::path aside = AsideName(store, "foreign-journal");
        fs::rename(journal, aside, ec);
        if (ec)
            return "preference file " + store.string() + " has a journal that is not its own (" +
                   check.why + ") and it cannot be set aside: " + ec.message();
        fs::remove(IndexPath(store), ec);
        return "preference file " + store.string() + " had a journal that is not its own (" +
               check.why + "); set it aside as " + aside.string() + " without replaying it";
    }
    if (!check.damaged)
        return {};
    const fs::path aside = AsideName(store, "damaged-journal");
    fs::copy_file(journal, aside, ec);
    const std::string what = "the journal of preference file " + store.string() + " is damaged (" +
                             check.why + "): " + Plural(check.lostCommits, "save", "saves") +
                             " after the damage cannot be read, and the store goes on from the "
                             "last one before it";
    if (ec)
        return what + "; it cannot be copied aside: " + ec.message();
    return what + "; kept a copy as " + aside.string();
}

bool MarkJournal(sqlite3* db, std::string& error) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        error = "cannot reach the file to mark its journal";
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    int pageSize = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        pageSize = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (pageSize <= 0) {
        error = std::string("cannot read the page size: ") + sqlite3_errmsg(db);
        return false;
    }
    // The file itself, not the journal: after a full copy into it they agree, and the mark is
    // checked against the file.
    std::string firstPage(static_cast<std::size_t>(pageSize), '\0');
    const int rc = file->pMethods->xRead(file, firstPage.data(), pageSize, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
        error = "cannot read the file's first page";
        return false;
    }
    const auto mark = static_cast<std::int32_t>(JournalMark(firstPage));
    const std::string sql = "PRAGMA application_id = " + std::to_string(mark);
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = std::string("cannot mark the journal: ") + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

std::string LetGoOfJournal(sqlite3* db, const fs::path& store, const FileIdentity& identity,
                           bool replaced) {
    const fs::path journal = JournalPath(store);
    if (!identity.exists || !(IdentityOf(journal) == identity))
        return {};
    // The game's own file, wherever it went, gets every frame; the journal is then empty. A file
    // that was deleted is written again with everything, so its journal holds nothing to keep.
    const bool folded =
        !replaced || sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                               nullptr) == SQLITE_OK;
    std::error_code ec;
    const auto size = replaced ? fs::file_size(journal, ec) : 0;
    if (folded && !ec && size == 0) {
        fs::remove(journal, ec);
        fs::remove(IndexPath(store), ec);
        return "removed its journal, so it is never replayed onto the file put in its place";
    }
    const fs::path aside = AsideName(store, "replaced-journal");
    fs::rename(journal, aside, ec);
    if (ec)
        return "cannot set its journal aside (" + ec.message() + ")";
    fs::remove(IndexPath(store), ec);
    return "set its journal aside as " + aside.string() +
           ", so it is never replayed onto the file put in its place";
}

} // namespace engine
