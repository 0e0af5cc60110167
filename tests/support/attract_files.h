// The files the title's first attract battle loads on a synthetic install: fighters 50 and 114 on
// stage 5 (the demo's first matchup draw), on top of Test_WriteSyntheticData's duel of 4 and 9.
// Like the duel's files they are zero-filled or the test sound bank; only the fighter table is
// rewritten, with one costume each for the two newcomers.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/snd_bank_file.h"
#include "support/test_support.h"

namespace attractfile {

constexpr int kSide0 = 50, kSide1 = 114, kStage = 5;

// The fighter table (file 4) with costume counts for 4 and 9 (as the synthetic data has them) and
// one for each attract fighter; both come after 9, so the duel's model numbers stay as they are.
inline std::string FighterTable() {
    std::string table(8 + 250 * 60, '\0');
    table[4] = 8;
    const std::initializer_list<std::pair<int, int>> costumes = {{4, 1}, {9, 2}, {kSide0, 1}, {kSide1, 1}};
    for (const auto &[chara, count] : costumes)
        table[8 + chara * 60 + 40] = static_cast<char>(count);
    return table;
}

// Writes them under a synthetic install's data root ("<release>/gamedata").
inline void WriteAttractFiles(const std::string &dataRoot) {
    const std::string bank = TestBank_Build(TestBank());
    const std::string zeros(2048, '\0');
    const auto put = [&](const char *partition, int entry, const std::string &bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "/%s/%05d.bin", partition, entry);
        Test_WriteFile(dataRoot + name, bytes);
    };
    put("phnvus1", 3, FighterTable());
    put("phnvus1", 1423 + kStage, bank);   // the stage's bank (file 1424 + stage)
    put("phnvus1", 1522 + kStage, zeros);  // the stage (file 1523 + stage)
    for (int chara : {kSide0, kSide1}) {
        // Voices of both sets (files 118802 and 119052 + fighter).
        put("phnvus0", 50002 + chara, bank);
        put("phnvus0", 50252 + chara, bank);
        // Animation packages (files 5150 and 5400 + fighter).
        put("phnvus2", 1750 + chara, zeros);
        put("phnvus2", 2000 + chara, zeros);
    }
    // Portraits (file 3400 + 2 fighter + side).
    put("phnvus2", 2 * kSide0, zeros);
    put("phnvus2", 2 * kSide1 + 1, zeros);
    // Models after the duel's six: 50 (5656, damaged 5657), then 114 (5658, damaged 5659).
    for (int entry : {2256, 2257, 2258, 2259}) put("phnvus2", entry, zeros);
}
}  // namespace attractfile
