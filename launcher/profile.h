// Disc profiles: the editions of the game's disc the installer accepts, each known by the SHA-1 of
// its program image, overlay and index file, with the size and CRC-32 of every file it installs.
// Profiles are data: none is built in until the editions' figures are filled in (profile.cpp),
// and Profile_Add registers one (tests register synthetic ones). Verification picks the profile
// of a disc and keeps it, with its program bytes, for the later steps (worker thread only).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/install_sink.h"

struct Iso;

struct VerifyEntry {
    std::uint32_t size;
    std::uint32_t crc;
};

// The loose files after the four partitions' files, in table order.
constexpr int kVerifyLooseCount = 8;
extern const char *const kVerifyLoose[kVerifyLooseCount];  // "disc/BIN/KLX4.BIN", ... "disc/MDRV_512.40"

struct DiscProfile {
    std::string name;    // in messages: "LATINO", "English"
    std::string marker;  // in the installed-data marker: "LATINO", "ENG"
    bool english = false;
    std::string imageSha1;                      // the program image (ProgramImage_Build of "MDRV_512.40")
    std::string overlaySha1;                    // "BIN/KLXP.BIN" whole
    std::string indexSha1;                      // "BIN/KLX4.BIN" whole
    std::array<std::uint32_t, 4> groupCount{};  // files of partitions 0..3
    // groupCount sum + kVerifyLooseCount rows. The rows of the three base programs are not read
    // from here: they come from the base data table the game checks too (common/base_data.h).
    std::vector<VerifyEntry> verify;
};

// What the release fixes of each supported edition besides its digests and its files' CRC-32
// values: the partition group counts and the loose files' sizes (kVerifyLoose order). A profile
// added for an edition is built from these when its remaining figures are known.
struct DiscEdition {
    const char *name;
    const char *marker;
    bool english;
    std::array<std::uint32_t, 4> groupCount;
    std::array<std::uint32_t, kVerifyLooseCount> looseSize;
};
constexpr int kDiscEditionCount = 2;
extern const DiscEdition kDiscEditions[kDiscEditionCount];  // Spanish, English

// A profile's table as the installer checks it: its rows, with the three base programs' rows taken
// from the base data table (for queries of an installation without a verified disc).
std::vector<VerifyEntry> Profile_TableOf(const DiscProfile &profile);

// Registers a profile; false (and nothing kept) when its table length does not match its counts
// or a digest is not 40 lower-case hex characters. English profiles are tried first.
bool Profile_Add(const DiscProfile &profile);
const std::vector<DiscProfile> &Profile_List();
// Drops the added profiles and the verified state (tests).
void Profile_ResetForTest();

// Checks the disc's two programs against the profiles (the "Disc image" step's second half):
// says "@note checking", then "@ok KRV B14 Rev2 <name>: verified programs"; throws Stop on failure.
void Profile_VerifyPrograms(const Iso &iso, const InstallSink &sink);

// The verified state (valid after Profile_VerifyPrograms).
const DiscProfile *Profile_Current();  // null before the first verification
bool Profile_English();
// The language pack phase switches the language for its self-test and restores it.
void Profile_SetEnglish(bool english);
// The current profile's table with the base programs' rows from the base data table; empty before
// a verification.
const std::vector<VerifyEntry> &Profile_Verify();
const std::array<std::uint32_t, 4> &Profile_VerifyCount();
// [0] the program image (kProgramImageSize bytes), [1] the overlay file; for the start-up data stamp.
const std::vector<std::uint8_t> &Profile_Program(int which);
