// The Brazilian Portuguese pack: translated game texts, fonts and textures added to an English
// installation under root + "RODA/". The pack file is a 64-byte header ("KRVPTP01") before a ZIP
// archive, taken only when its size and SHA-256 match the pack table; every member is checked
// before anything is written, files it replaces go to backups, a failure puts everything back, and
// a marker records the installation.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/install_sink.h"
#include "launcher/pack_archive.h"

constexpr const char kRodaPackFile[] = "portuguese-b14rev2.krvlang";  // its name in the cache
constexpr const char kRodaMarker[] = "mko/setup/RODA_v1.2.native-installed";
constexpr const char kRodaMarkerText[] =
    "Português (Brasil) v1.2\nRequires KRV B14 Rev2 English data. Select Portuguese in the game language settings.\n";
constexpr const char kRodaBackupFolder[] = "roda-v1.2-originals";
constexpr std::uint64_t kRodaHeaderSize = 64;

// The release's fixed values of the pack. Data, like disc profiles: none is built in until the
// release's pack exists (roda_pack.cpp), and a build without them offers no Portuguese pack.
struct RodaPackTable {
    std::uint64_t size = 0;  // the pack file, header included
    std::string sha256;      // of the pack file, 64 lower-case hex digits
    std::uint64_t containerMax = 0;
    std::uint64_t entriesMin = 0, entriesMax = 0;
    std::uint64_t fileBytesMax = 0;  // one file unpacked
    std::uint64_t totalMax = 0;      // all files unpacked
    // Content minimums, over file entries (names in lower case).
    std::uint64_t filesMin = 0, bytesMin = 0;
    std::uint64_t rodaMin = 0;      // under "roda/"
    std::uint64_t fontsMin = 0;     // under "fonts/" or "roda/fonts/"
    std::uint64_t gameTextMin = 0;  // under "gamedata/game-text/" or "roda/game-text/"
    std::uint64_t texturesMin = 0;  // under "textures/roda/" or "roda/textures/"
};
// The table, or null when this build knows none.
const RodaPackTable *RodaPack_Table();
// Tests: registers a table (false, nothing kept, when the digest is not 64 lower-case hex digits,
// the pack is not larger than its header or above the container limit, or the entry limits are
// reversed); a table of size 0 removes it.
bool RodaPack_SetTableForTest(const RodaPackTable &table);
// Tests (a developer switch of test programs only): a file without the header whose name does not
// end in ".krvlang" is read as a plain ZIP archive, with no size or digest check.
void RodaPack_AllowPlainZipForTest(bool allow);
void RodaPack_ResetForTest();

// Where the ZIP archive lies in a pack file of `fileSize` bytes whose first `headBytes` bytes (at
// most kRodaHeaderSize) are `head`; `digest` gives the file's SHA-256 when it is needed. Throws
// Stop ("RODA_ARCHIVE_INVALID").
struct RodaSpan {
    std::uint64_t offset = 0, length = 0;
};
RodaSpan RodaPack_Container(const std::uint8_t *head, std::size_t headBytes, std::uint64_t fileSize,
                            const std::string &name, const std::function<std::string()> &digest,
                            const RodaPackTable &table);

// The checked entries of an opened archive, in archive order, with the file totals.
struct RodaContents {
    std::vector<PackEntry> entries;
    std::uint64_t files = 0, bytes = 0;
};
// Every entry checked (pack_archive.h, then an allowed name, the size limits) and the content
// minimums. Throws Stop ("RODA_ARCHIVE_INVALID").
RodaContents RodaPack_CheckArchive(const PackArchive &archive, const RodaPackTable &table);
// Where an entry goes under the root ("RODA/..."); "" when it is not written.
std::string RodaPack_Target(const std::string &name, bool folder);

// Installs the pack from `source`, a file path or "@download" (download_optional, texture_pack.h)
// into an English installation: the step "Portuguese (Brazil) language pack", "@activity
// roda-unpack", "@progress" lines per file and "@ok ...". Throws Stop; everything this run wrote
// is removed and every backup put back before it is passed on.
void install_roda_pack(const std::string &root, const std::string &source, const InstallSink &sink);
