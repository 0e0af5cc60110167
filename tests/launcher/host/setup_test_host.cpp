// The setup program for tests: registers the disc profile and base programs described in
// "test-profile.txt" beside it (tests/launcher/synth_disc.h writes them), then runs the setup
// program's entry with its command line unchanged.
#include <SDL3/SDL_filesystem.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/base_data.h"
#include "launcher/profile.h"
#include "launcher/setup.h"

namespace {
BaseProgram sBase[kBaseProgramCount];
std::string sPaths[kBaseProgramCount];
}  // namespace

int main(int argc, char **argv) {
    const char *base = SDL_GetBasePath();
    std::ifstream in(std::string(base ? base : "./") + "test-profile.txt");
    DiscProfile p;
    std::string line;
    int bases = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "profile") {
            int english;
            s >> p.name >> p.marker >> english >> p.imageSha1 >> p.overlaySha1 >> p.indexSha1;
            p.english = english != 0;
            for (auto &c : p.groupCount) s >> c;
        } else if (word == "row") {
            VerifyEntry e;
            s >> e.size >> e.crc;
            p.verify.push_back(e);
        } else if (word == "base" && bases < kBaseProgramCount) {
            BaseProgram &b = sBase[bases];
            s >> sPaths[bases] >> b.size[0] >> b.size[1] >> b.crc[0] >> b.crc[1];
            b.path = sPaths[bases].c_str();
            bases++;
        }
    }
    if (!p.name.empty() && !Profile_Add(p)) fputs("setup_test_host: bad test profile\n", stderr);
    if (bases == kBaseProgramCount) BaseData_SetProgramsForTest(sBase);
    return Setup_Main(argc, argv);
}
