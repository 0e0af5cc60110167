/*
 * Recognises a disc by hashing its two programs and remembers which registered profile they belong
 * to. Profile_Add fills the list, and Profile_VerifyPrograms reads both programs from the ISO,
 * looks for a profile with both digests and then sets the static state that the getters at the end
 * return. That state is replaced only after a match, so a failed check leaves the earlier one
 * standing. Profiles must therefore be added before a disc is verified.
 */
#include "launcher/profile.h"

#include <algorithm>

#include "common/base_data.h"
#include "common/program_image.h"
#include "common/sha1.h"
#include "launcher/iso.h"
#include "launcher/stop.h"

// The order is part of the table format: name k belongs to row (sum of the group counts) + k.
const char *const kVerifyLoose[kVerifyLooseCount] = {
    "disc/BIN/KLX4.BIN",     "disc/BIN/KLXP.BIN",     "disc/DATA/PHNVUS.DIR",  "disc/DATA/HNVUSED.ADX",
    "disc/DATA/HNVUSED.PSS", "disc/DATA/HNVUSOP.ADX", "disc/DATA/HNVUSOP.PSS", "disc/MDRV_512.40",
};

// The last braces follow kVerifyLoose, so 234512 is the size of disc/BIN/KLX4.BIN. The LATINO
// counts add up to 116677, so its full table has 116677 + 8 = 116685 rows.
const DiscEdition kDiscEditions[kDiscEditionCount] = {
    {"LATINO", "LATINO", false, {50503, 3400, 32774, 30000},
     {234512, 570836, 136, 5998270, 143048708, 5041498, 120225796, 2115688}},
    {"English", "ENG", true, {50503, 3400, 32775, 30000},
     {234512, 570836, 123, 2943954, 66174980, 2215458, 120225796, 2115696}},
};

namespace {
// 16 MiB, tested before the buffers are allocated from sizes the disc states.
constexpr std::uint64_t kMaxProgram = 16u << 20;

// The editions' digests and file tables are data of their discs that this build does not have
// (kDiscEditions holds what is known of them), so no profile is built in; each one found is added
// here (and its base programs' CRC-32 values to common/base_data.cpp).
// Process lifetime.
std::vector<DiscProfile> sProfiles;

// The verified disc; written by the install worker only, kept until the next verification.
int sCurrent = -1;
bool sEnglish;
std::vector<VerifyEntry> sVerify;
std::array<std::uint32_t, 4> sVerifyCount{};
std::vector<std::uint8_t> sPrograms[2];

bool Hex40(const std::string &s) {
    return s.size() == 40 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Summed in 64 bits, so four 32-bit counts cannot wrap.
std::uint64_t Files(const std::array<std::uint32_t, 4> &counts) {
    std::uint64_t n = 0;
    for (std::uint32_t c : counts) n += c;
    return n;
}
}  // namespace

// Works on a copy; the registered profile keeps its own rows.
std::vector<VerifyEntry> Profile_TableOf(const DiscProfile &profile) {
    std::vector<VerifyEntry> table = profile.verify;
    // The base programs are checked by the figures the game checks them by at its start.
    std::size_t loose = static_cast<std::size_t>(Files(profile.groupCount));
    int column = profile.english ? 1 : 0;
    // A name BaseData_Find does not know keeps the profile's row, and the bound on `table` keeps a
    // short table from being overrun.
    for (int k = 0; k < kVerifyLooseCount && loose + k < table.size(); k++)
        if (const BaseProgram *b = BaseData_Find(kVerifyLoose[k])) table[loose + k] = {b->size[column], b->crc[column]};
    return table;
}

bool Profile_Add(const DiscProfile &profile) {
    // Sha1_Of results are compared as plain strings later, so the digests must have one spelling.
    if (profile.name.empty() || !Hex40(profile.imageSha1) || !Hex40(profile.overlaySha1) || !Hex40(profile.indexSha1) ||
        profile.verify.size() != Files(profile.groupCount) + kVerifyLooseCount)
        return false;
    // Growing the vector can move its elements, so a pointer from Profile_Current must not be kept
    // across this call. sCurrent is an index for that reason.
    sProfiles.push_back(profile);
    return true;
}

const std::vector<DiscProfile> &Profile_List() { return sProfiles; }

void Profile_ResetForTest() {
    sProfiles.clear();
    sCurrent = -1;
    sEnglish = false;
    sVerify.clear();
    sVerifyCount = {};
    sPrograms[0].clear();
    sPrograms[1].clear();
}

void Profile_VerifyPrograms(const Iso &iso, const InstallSink &sink) {
    const IsoEntry *main = Iso_Find(iso, "MDRV_512.40");
    const IsoEntry *overlay = Iso_Find(iso, "BIN/KLXP.BIN");
    if (!main || !overlay)
        throw Stop(
            "This ISO does not match the Team KRV B14 Rev2 profile (MDRV_512.40 is missing).\n"
            "Other regions and other console editions have different programs and are not supported.");
    Sink_Say(sink, "@note checking");
    if (main->size < 52 || main->size > kMaxProgram || overlay->size > kMaxProgram)
        throw Stop("Unsupported KRV executable size.");
    std::vector<std::uint8_t> elf(main->size), menu(overlay->size);
    Iso_Read(iso, *main, 0, elf.data(), elf.size());
    Iso_Read(iso, *overlay, 0, menu.data(), menu.size());

    std::vector<std::uint8_t> image;
    if (ProgramImage_Build(elf.data(), elf.size(), &image) == ProgramImageResult::kBadSectionTable)
        throw Stop("Invalid KRV executable section table.");
    // The main program is hashed as the built image, the overlay as its raw file bytes.
    std::string imageSha1 = Sha1_Of(image.data(), image.size());
    std::string overlaySha1 = Sha1_Of(menu.data(), menu.size());

    // English editions are tried first; a pair must come from one profile.
    int found = -1;
    // Pass 0 looks at the English profiles and pass 1 at the others, each in the order they were
    // added.
    for (int pass = 0; pass < 2 && found < 0; pass++)
        for (std::size_t i = 0; i < sProfiles.size() && found < 0; i++)
            if (sProfiles[i].english == (pass == 0) && sProfiles[i].imageSha1 == imageSha1 &&
                sProfiles[i].overlaySha1 == overlaySha1)
                found = static_cast<int>(i);
    if (found < 0)
        throw Stop(
            "Unsupported KRV disc profile. Use the LATINO or English B14 Rev2 ISO.\n"
            "Both executable and overlay must match one of the verified profiles.");

    const DiscProfile &p = sProfiles[found];
    sCurrent = found;
    sEnglish = p.english;
    sVerifyCount = p.groupCount;
    sVerify = Profile_TableOf(p);
    // Moved only now, since both digests were taken from these buffers.
    sPrograms[0] = std::move(image);
    sPrograms[1] = std::move(menu);
    Sink_Say(sink, "@ok KRV B14 Rev2 " + p.name + ": verified programs");
    // A cancellation here comes after the state was stored, so the new profile stays current.
    Sink_CheckCancel(sink);
}

const DiscProfile *Profile_Current() { return sCurrent >= 0 ? &sProfiles[sCurrent] : nullptr; }
bool Profile_English() { return sEnglish; }
// Changes the flag alone: sVerify keeps the rows chosen for the verified profile's language.
void Profile_SetEnglish(bool english) { sEnglish = english; }
const std::vector<VerifyEntry> &Profile_Verify() { return sVerify; }
const std::array<std::uint32_t, 4> &Profile_VerifyCount() { return sVerifyCount; }
// 0 gives the program image, and any other value the overlay.
const std::vector<std::uint8_t> &Profile_Program(int which) { return sPrograms[which ? 1 : 0]; }
