// Both languages from one disc, as a user runs it: the test setup program in a release folder with
// a fake game installs the Spanish synthetic disc with "--language both", fetches the English pack
// from a loopback TLS server (its CA handed over as a test program's only), unpacks it beside the
// Spanish data and proves the English folder with a second self-test.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "common/sha1.h"
#include "launcher/installed.h"
#include "launcher/language_pack.h"
#include "port/update/update_sign.h"
#include "support/language_pack_file.h"
#include "support/loop_server.h"
#include "support/test_support.h"
#include "synth_disc.h"

namespace {
using Strings = std::vector<std::string>;

// The checksum starts from 0, as do the figures written into the profile text, so both sides
// compare like with like.
std::uint32_t Crc(const std::string &s) { return Crc32(0, s.data(), s.size()); }

// Drops the line ends, keeps empty lines, and still returns a last line that has no newline.
Strings Lines(const std::string &out) {
    Strings lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LanguagePackInstall, BothLanguagesFromTheSpanishDiscAndTheEnglishPack) {
    // Ends in a slash because the paths below are made by plain concatenation.
    const std::string root = Test_TempDir("pack-e2e") + "/";
    Test_WriteFile(root + "Zarnoth-setup", Test_ReadFile(ZARNOTH_SETUP_TEST_HOST));
    chmod((root + "Zarnoth-setup").c_str(), 0755);
    // The fake game appends the data folder it was given to a file, one line for each run, so the
    // test can later tell how often and on which data it ran. The echoed line is what lets the
    // self-test pass.
    Test_WriteFile(root + "Zarnoth", "#!/bin/sh\necho \"$QOR_DATA\" >> seen-data.txt\necho 'qor: battle finished'\n");
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.dat", Synth_StartupList());
    SynthDisc spanish = Synth_MakeDisc(Test_TempDir("pack-e2e-disc"), false);

    // English shares the Spanish files but for its three programs and one partition file.
    const size_t files = spanish.table.size();
    // Counted from the end of the table, where the main program is the last row. The order matches
    // `paths` below, so one index k serves both.
    const size_t programs[3] = {files - 1, files - 8, files - 7};  // MDRV_512.40, KLX4.BIN, KLXP.BIN
    Strings english = spanish.table;
    // The prefix changes size and checksum alike: each of these files grows by 8 bytes.
    // `size_t{4}` gives the list a single element type.
    for (size_t i : {programs[0], programs[1], programs[2], size_t{4}}) english[i] = "English " + english[i];
    packfile::Spec spec;
    spec.english = true;
    spec.files = files;
    for (size_t i = 0; i < files; i++)
        if (english[i] != spanish.table[i]) spec.entries.push_back({static_cast<std::uint32_t>(i), english[i]});
    // The served bytes, and the size and digest in the "pack" line below, all come from this one
    // string, so they cannot disagree.
    const std::string pack = packfile::Build(spec);
    char digest[kUpdSha256HexSize];
    UpdSha256_Hex(pack.data(), pack.size(), digest);

    loopkit::TestPki pki(Test_TempDir("pack-e2e-ca"), "ca.pem");
    loopkit::LoopServer server(loopkit::LoopServer::Kind::Http, &pki);
    // Has to equal the "/repo" of the server line plus the path that the setup program appends;
    // the request check at the end compares against it.
    const std::string asset = "/repo/releases/download/krv-language-packs-b14rev2-v1/english-b14rev2.krvlang";
    server.SetReply(asset, {200, pack, "", -1, 0, "application/octet-stream"});

    // The Spanish disc's profile, the English table, both languages' base programs, the pack's row
    // and the server it comes from.
    std::string text;
    // The "base" lines are left out here because they are written again below with the figures of
    // both languages.
    for (const std::string &line : Lines(Synth_ProfileText(spanish)))
        if (line.compare(0, 5, "base ") != 0) text += line + "\n";
    const DiscProfile &p = spanish.profile;
    // The first checksum is that of the English main program, the last row of the table.
    text += "profile English ENG 1 " + Sha1_Of(english[files - 1].data(), english[files - 1].size()) + " " +
            p.overlaySha1 + " " + p.indexSha1;
    // The group counts are the Spanish ones: both tables have the same number of rows, and these
    // counts also turn a row's index into its path.
    for (std::uint32_t c : p.groupCount) text += " " + std::to_string(c);
    text += "\n";
    // A row holds only size and checksum, no name, so its position alone ties it to a file and the
    // table's order must be kept.
    for (const std::string &f : english)
        text += "row " + std::to_string(f.size()) + " " + std::to_string(Crc(f)) + "\n";
    const char *paths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
    // The figures are needed twice: as text for the setup program, which is a process of its own,
    // and as this array for the queries made here afterwards. Static storage keeps the array alive
    // beyond the loop and the test body.
    static BaseProgram both[3];
    for (int k = 0; k < 3; k++) {
        const std::string &es = spanish.table[programs[k]], &en = english[programs[k]];
        // Within each pair Spanish comes first and English second, as in the text line below.
        both[k] = {paths[k],
                   {static_cast<std::uint32_t>(es.size()), static_cast<std::uint32_t>(en.size())},
                   {Crc(es), Crc(en)}};
        text += std::string("base ") + paths[k] + " " + std::to_string(es.size()) + " " + std::to_string(en.size()) +
                " " + std::to_string(Crc(es)) + " " + std::to_string(Crc(en)) + "\n";
    }
    text += "pack en english-b14rev2.krvlang " + std::to_string(pack.size()) + " " + digest + "\n";
    // The address is only known once the server runs, which is why the text is put together after
    // it. The CA path lets the setup program accept the server's certificate.
    text += "server " + server.Url("https", "/repo") + " " + pki.CaPath() + "\n";
    Test_WriteFile(root + "test-profile.txt", text);

    TestRunResult r = Test_Run({root + "Zarnoth-setup", "--install", spanish.iso, "--language", "both"}, {}, "/");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Strings lines = Lines(r.out), protocol, package;
    ASSERT_FALSE(lines.empty()) << r.err;
    bool packStep = false;
    // Splits the output in three: the package percentages are collected, progress and file counts
    // are dropped, and everything else must match the expected list line for line.
    for (const std::string &l : lines) {
        // Stays true from this line on, so a percentage printed before the language step fails the
        // test.
        packStep = packStep || l == "@step 5 6 Language package";
        if (l.compare(0, 9, "@package ") == 0) {
            EXPECT_TRUE(packStep) << l;
            package.push_back(l.substr(9));
        } else if (l.compare(0, 10, "@progress ") != 0 && l.compare(0, 7, "@files ") != 0) {
            protocol.push_back(l);
        }
    }
    // The order matters as much as the text: the Spanish data passes its self-test in step 4
    // before the download starts, and "@done" comes only after the English one in step 6.
    EXPECT_EQ(protocol, (Strings{"@step 1 6 Disc image",
                                 "@note checking",
                                 "@ok KRV B14 Rev2 LATINO: verified programs",
                                 "@step 2 6 Game data",
                                 "@activity extract",
                                 "@ok 15 KRV files extracted and verified with CRC-32",
                                 "@step 3 6 Native data tables",
                                 "@ok Native table matches the selected disc profile",
                                 "@step 4 6 Self-test",
                                 "@note the game's demo fight, no window",
                                 "@ok the demo fight ran to its end",
                                 "@step 5 6 Language package",
                                 "@activity download",
                                 "@activity download",
                                 "@activity verify-package",
                                 "@activity unpack",
                                 "@ok English text and voices installed and verified",
                                 "@step 6 6 Self-test",
                                 "@note the game's demo fight, no window",
                                 "@ok the demo fight ran to its end",
                                 "@activity finalize",
                                 "@done " + root + "Zarnoth"}));
    // The package climbs from 0 to 100, which comes once, after the second self-test.
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(package.front(), "0");
    EXPECT_EQ(package.back(), "100");
    // Compared as numbers, because as text "100" would sort before "20". Equal neighbours are
    // allowed.
    for (size_t i = 1; i < package.size(); i++) EXPECT_LE(atoi(package[i - 1].c_str()), atoi(package[i].c_str()));
    EXPECT_EQ(std::count(package.begin(), package.end(), "100"), 1);
    // Third from the end: only "@activity finalize" and "@done" may follow.
    EXPECT_EQ(lines[lines.size() - 3], "@package 100");

    // Both languages are installed, the shared files linked, the pack gone from the cache.
    BaseData_SetProgramsForTest(both);
    EXPECT_TRUE(installed_language(root, false));
    EXPECT_TRUE(installed_language(root, true));
    // Reset before the ASSERT further down, which could leave the test early. The checks between
    // setting and resetting are EXPECTs, so this line is reached even when they fail.
    BaseData_SetProgramsForTest(nullptr);
    const std::string en = root + "gamedata/languages/en/";
    for (size_t i = 0; i < files; i++) {
        const std::string path = LanguagePack_Path(i, p.groupCount);
        EXPECT_EQ(Test_ReadFile(en + path), english[i]) << path;
        // Zeroed so that a failed stat leaves a link count of 0, which matches neither expected
        // value.
        struct stat st = {};
        stat((en + path).c_str(), &st);
        // An unchanged file has two names, one in each language's folder, for the same data. A
        // changed one must have a single link, or the Spanish folder would hold the English bytes
        // too.
        EXPECT_EQ(st.st_nlink, english[i] == spanish.table[i] ? 2u : 1u) << path;
    }
    EXPECT_EQ(Test_ReadFile(en + ".installed-krv-b14rev2"), "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
    // The base folder stays Spanish; English is only added beside it.
    EXPECT_EQ(Test_ReadFile(root + "gamedata/.krv-language"), "es\n");
    // 3 stands for both languages: 1 for Spanish plus 2 for English.
    EXPECT_EQ(Test_ReadFile(root + "mko/languages.ini"), "3\n");
    EXPECT_FALSE(Test_FileExists(root + "mko/setup/cache/english-b14rev2.krvlang"));
    // Exactly two runs, the Spanish folder first and then the English one. A repeated self-test or
    // one on the wrong folder would change this text.
    EXPECT_EQ(Test_ReadFile(root + "seen-data.txt"), root + "gamedata/\n" + en + "\n");
    std::vector<loopkit::Request> requests = server.Requests();
    // One request although "@activity download" appears twice in the output. The ASSERT also
    // guards the index on the next line.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, asset);
}
}  // namespace
