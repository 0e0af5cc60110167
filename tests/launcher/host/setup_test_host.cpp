// The setup program for tests: registers the disc profiles, base programs and language pack rows
// described in "test-profile.txt" beside it (tests/launcher/synth_disc.h writes them) and the test
// server the packs come from, then runs the setup program's entry with its command line unchanged.
//   profile <name> <marker> <english 0|1> <image sha1> <overlay sha1> <index sha1> <4 group counts>
//   row <size> <crc>                 (the last profile's table, in order)
//   base <path> <size es> <size en> <crc es> <crc en>
//   pack <es|en> <file> <size> <sha256>
//   server <base address> <CA file>
//   texpack <size> <sha256> <part 1 size> <part 1 sha256> <part 2 size> <part 2 sha256> <files>
//           <folders max> <file bytes max> <total bytes> <top folder> <legacy name> <legacy size>
//           <legacy sha256>
//   roda <size> <sha256> <container max> <entries min> <entries max> <file bytes max> <total max>
//        <files min> <bytes min> <roda min> <fonts min> <game text min> <textures min>
#include <SDL3/SDL_filesystem.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/base_data.h"
#include "launcher/download.h"
#include "launcher/language_pack.h"
#include "launcher/profile.h"
#include "launcher/roda_pack.h"
#include "launcher/setup.h"
#include "launcher/texture_pack.h"

namespace {
BaseProgram sBase[kBaseProgramCount];
std::string sPaths[kBaseProgramCount];
}  // namespace

int main(int argc, char **argv) {
    const char *base = SDL_GetBasePath();
    std::ifstream in(std::string(base ? base : "./") + "test-profile.txt");
    std::vector<DiscProfile> profiles;
    std::string line;
    int bases = 0;
    bool bad = false;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "profile") {
            DiscProfile p;
            int english;
            s >> p.name >> p.marker >> english >> p.imageSha1 >> p.overlaySha1 >> p.indexSha1;
            p.english = english != 0;
            for (auto &c : p.groupCount) s >> c;
            profiles.push_back(p);
        } else if (word == "row" && !profiles.empty()) {
            VerifyEntry e;
            s >> e.size >> e.crc;
            profiles.back().verify.push_back(e);
        } else if (word == "base" && bases < kBaseProgramCount) {
            BaseProgram &b = sBase[bases];
            s >> sPaths[bases] >> b.size[0] >> b.size[1] >> b.crc[0] >> b.crc[1];
            b.path = sPaths[bases].c_str();
            bases++;
        } else if (word == "pack") {
            std::string language;
            LanguagePackRow row;
            s >> language >> row.file >> row.size >> row.sha256;
            bad = !LanguagePack_SetRowForTest(language == "en", row) || bad;
        } else if (word == "texpack") {
            TexturePackTable t;
            s >> t.size >> t.sha256 >> t.pieceSize[0] >> t.pieceSha256[0] >> t.pieceSize[1] >> t.pieceSha256[1] >>
                t.files >> t.foldersMax >> t.fileBytesMax >> t.totalBytes >> t.topFolder >> t.legacyName >>
                t.legacySize >> t.legacySha256;
            bad = !s || !TexturePack_SetTableForTest(t) || bad;
        } else if (word == "roda") {
            RodaPackTable t;
            s >> t.size >> t.sha256 >> t.containerMax >> t.entriesMin >> t.entriesMax >> t.fileBytesMax >> t.totalMax >>
                t.filesMin >> t.bytesMin >> t.rodaMin >> t.fontsMin >> t.gameTextMin >> t.texturesMin;
            bad = !s || !RodaPack_SetTableForTest(t) || bad;
        } else if (word == "server") {
            std::string address, ca;
            s >> address >> ca;
            Download_UseTestServerForTest(address, ca);
        }
    }
    for (const DiscProfile &p : profiles) bad = !Profile_Add(p) || bad;
    if (bad) fputs("setup_test_host: bad test profile\n", stderr);
    if (bases == kBaseProgramCount) BaseData_SetProgramsForTest(sBase);
    return Setup_Main(argc, argv);
}
