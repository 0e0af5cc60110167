/*
 * Builds a small made-up disc and the figures to check it against, both from the same generated
 * bytes. Synth_MakeDisc writes the programs, index, archives and loose files into a tree, records
 * their sizes, CRCs and digests as it goes, and only then packs the tree into an ISO. The
 * resulting SynthDisc feeds Synth_Register, for this process, or Synth_ProfileText, for another
 * one. The start-up list and its hash spell out the same records separately, so they must change
 * together.
 */
#include "synth_disc.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "common/base_data.h"
#include "common/program_image.h"
#include "common/sha1.h"
#include "support/test_support.h"

namespace {
// Entries in each of the four archives, seven in all; their table rows come before those of the
// loose files.
constexpr std::uint32_t kGroups[4] = {3, 1, 2, 1};

void Put32(std::string &s, std::size_t at, std::uint32_t v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The same arguments give the same bytes. i * 31 alone would repeat after 256 bytes; the XOR with
// i >> 7 changes the pattern every 128.
std::string Filler(std::size_t n, int seed, int salt) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 31 + seed * 7 + salt * 101) ^ (i >> 7));
    return s;
}

// A 32-bit ELF with one allocated section of `body` at console address 0x100000.
std::string Elf(const std::string &body) {
    std::string elf(52, '\0');
    memcpy(&elf[0],
           "\x7F"
           "ELF",
           4);
    // The section header follows the 52-byte file header at once, is 40 bytes long and is the only
    // one. Its fields from offset 56 on are type (program data), flags (allocated), address, file
    // offset and size; 52 + 40 = 92 is where the body starts.
    Put32(elf, 32, 52);
    elf[46] = 40;
    elf[48] = 1;
    elf.resize(92);
    Put32(elf, 56, 1);
    Put32(elf, 60, 2);
    Put32(elf, 64, 0x100000);
    Put32(elf, 68, 92);
    Put32(elf, 72, static_cast<std::uint32_t>(body.size()));
    return elf + body;
}

std::uint32_t Crc(const std::string &s) { return Crc32(0, s.data(), s.size()); }

const BaseProgram *sBase;  // kept alive for BaseData_SetProgramsForTest
}  // namespace

// For one seed the two editions differ on the disc only in the two programs: the other salts do
// not depend on `english`.
SynthDisc Synth_MakeDisc(const std::string &dir, bool english, int seed) {
    SynthDisc d;
    std::string tree = dir + "/tree";
    std::string elf = Elf(Filler(6000, seed, english ? 2 : 1));
    std::string menu = Filler(3000, seed, english ? 4 : 3);
    Test_WriteFile(tree + "/MDRV_512.40", elf);
    Test_WriteFile(tree + "/BIN/KLXP.BIN", menu);

    d.profile.name = english ? "English" : "LATINO";
    d.profile.marker = english ? "ENG" : "LATINO";
    d.profile.english = english;
    std::string index(64, '\0');  // the records start after some other bytes
    for (int part = 0; part < 4; part++) {
        std::uint32_t n = kGroups[part];
        std::string archive;
        std::size_t r = index.size();
        // A record is 282 bytes plus two per entry. Part 0 has 3 entries, so its record takes 288
        // bytes, from 64 to 352, and part 1 starts at 352.
        index.resize(r + 282 + 2 * n);
        Put32(index, r + 4, 282 + 2 * n);
        Put32(index, r + 8, n);
        Put32(index, r + 12, n);
        const std::string afs = "phnvus" + std::to_string(part) + ".afs";  // ends at a zero: index is zero-filled
        index.replace(r + 16, afs.size(), afs);
        for (std::uint32_t j = 0; j < n; j++) {
            std::uint32_t sectors = 1 + (j + part) % 3;
            std::string entry = Filler(sectors * 2048, seed, 10 * part + static_cast<int>(j));
            // The archive's last entry ends before its last sector does.
            if (j == n - 1) entry.resize(entry.size() - 100);
            // The index keeps the full sector count even for the shortened last entry: in part 0
            // that is 3 sectors, while the archive and the table row have 6144 - 100 = 6044 bytes.
            index[r + 282 + 2 * j] = static_cast<char>(sectors);
            archive += entry;
            d.profile.verify.push_back({static_cast<std::uint32_t>(entry.size()), Crc(entry)});
            d.table.push_back(entry);
        }
        d.profile.groupCount[part] = n;
        char name[32];
        snprintf(name, sizeof name, "/DATA/PHNVUS%d.AFS", part);
        Test_WriteFile(tree + name, archive);
    }
    Test_WriteFile(tree + "/BIN/KLX4.BIN", index);
    // The positions follow kVerifyLoose, as the loop below writes loose[k] under that name. Rows
    // and bytes are pushed in pairs, so profile.verify[i] describes table[i].
    std::string loose[kVerifyLooseCount] = {index, menu, "", "", "", "", "", elf};
    for (int k = 2; k < 7; k++) {
        loose[k] = Filler(500 + 300 * k, seed, 50 + k);
        Test_WriteFile(tree + "/" + std::string(kVerifyLoose[k]).substr(5), loose[k]);
    }
    for (const std::string &l : loose) {
        d.profile.verify.push_back({static_cast<std::uint32_t>(l.size()), Crc(l)});
        d.table.push_back(l);
    }

    EXPECT_EQ(ProgramImage_Build(reinterpret_cast<const std::uint8_t *>(elf.data()), elf.size(), &d.image),
              ProgramImageResult::kOk);
    d.menu.assign(menu.begin(), menu.end());
    // This digest is of the built program image, whereas the table row and files[0] are of the ELF
    // file itself.
    d.profile.imageSha1 = Sha1_Of(d.image.data(), d.image.size());
    d.profile.overlaySha1 = Sha1_Of(menu.data(), menu.size());
    d.profile.indexSha1 = Sha1_Of(index.data(), index.size());
    d.files[0] = elf;
    d.files[1] = index;
    d.files[2] = menu;

    d.iso = dir + "/synth.iso";
    std::string cmd = "xorriso -as mkisofs -quiet -iso-level 2 -V SYNTH -o '" + d.iso + "' '" + tree + "' 2>&1";
    // The image tool has been seen to die of a signal on a heavily loaded machine (it reports
    // "UNIX-SIGNAL" itself): such a run is tried again, twice at most; a refusal is not.
    std::string out;
    int status = -1;
    for (int attempt = 0; attempt < 3; attempt++) {
        FILE *p = popen(cmd.c_str(), "r");
        char line[256];
        // Emptied for each attempt, or an earlier run's "UNIX-SIGNAL" would force another try
        // after a good one.
        out.clear();
        while (p && fgets(line, sizeof line, p)) out += line;
        status = p ? pclose(p) : -1;
        // -1 means the command could not be started or waited for; it is tested first because it
        // is no wait status to take apart.
        if (status == -1 || !(WIFSIGNALED(status) || out.find("UNIX-SIGNAL") != std::string::npos)) break;
    }
    EXPECT_EQ(status, 0) << out;
    return d;
}

std::string Synth_ProfileText(const SynthDisc &d) {
    const DiscProfile &p = d.profile;
    std::string s = "profile " + p.name + " " + p.marker + " " + (p.english ? "1" : "0") + " " + p.imageSha1 + " " +
                    p.overlaySha1 + " " + p.indexSha1;
    for (std::uint32_t c : p.groupCount) s += " " + std::to_string(c);
    s += "\n";
    for (const VerifyEntry &e : p.verify) s += "row " + std::to_string(e.size) + " " + std::to_string(e.crc) + "\n";
    const char *paths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
    for (int i = 0; i < 3; i++) {
        std::string size = std::to_string(d.files[i].size()), crc = std::to_string(Crc(d.files[i]));
        // The other language's column holds figures no file has.
        s += std::string("base ") + paths[i] + " " + (p.english ? "1 " + size : size + " 1") + " " +
             (p.english ? "1 " + crc : crc + " 1") + "\n";
    }
    return s;
}

void Synth_Register(const SynthDisc &d) {
    Profile_ResetForTest();
    ASSERT_TRUE(Profile_Add(d.profile));
    // Static because the registered pointer must outlive this call. A later call refills the same
    // array, so only the last disc's figures hold.
    static BaseProgram base[3];
    const char *paths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
    int col = d.profile.english ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        base[i] = {paths[i], {1, 1}, {1, 1}};
        base[i].size[col] = static_cast<std::uint32_t>(d.files[i].size());
        base[i].crc[col] = Crc(d.files[i]);
    }
    sBase = base;
    BaseData_SetProgramsForTest(sBase);
}

std::string Synth_StartupList() {
    std::string s = "QORD";
    Put32(s, 4, 3);
    s.resize(16);
    const std::uint32_t recs[3][4] = {{0x20001000, 0, 0x10, 700}, {0x20002000, 1, 5, 2000}, {0x20003000, 0, 0, 0}};
    for (const auto &r : recs)
        for (std::uint32_t v : r) Put32(s, s.size(), v);
    return s;
}

std::uint64_t Synth_StartupHash(const SynthDisc &d) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    auto fold = [&](const std::vector<std::uint8_t> &src, std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; i++) {
            h ^= src[i];
            h *= 0x100000001B3ull;
        }
    };
    // The list's third record has length 0 and adds nothing, so two folds cover all three, in list
    // order.
    fold(d.image, 0x10, 700);
    fold(d.menu, 5, 2000);
    return h;
}
