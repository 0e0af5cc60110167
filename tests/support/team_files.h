// Files for whole-program runs of the team battle: what a battle of fighters 4 and 11 needs beyond
// the synthetic data's duel of 4 and 9, and a replay of a two-a-side battle on stage 12.
#pragma once
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_work.h"
#include "support/snd_bank_file.h"
#include "support/test_support.h"

// Fighter 11 (open on a new card, unlike 9) beside 4 and 9: the fighter table with one costume
// for it (its models follow 9's: 5656, damaged 5657), its voices, animation packages and
// portraits, and the portraits of 4 and 9 on the side the duel does not give them (file 3400 +
// 2 * fighter + side).
inline void Test_WriteTeamBattleFiles(const std::string &dataRoot) {
    std::string table(8 + 250 * 60, '\0');
    table[4] = 8;
    table[8 + 4 * 60 + 40] = 1;
    table[8 + 9 * 60 + 40] = 2;
    table[8 + 11 * 60 + 40] = 1;
    Test_WriteFile(dataRoot + "/phnvus1/00003.bin", table);
    const std::string zeros(2048, '\0'), bank = TestBank_Build(TestBank());
    for (int entry : {50013, 50263}) Test_WriteFile(dataRoot + "/phnvus0/" + std::to_string(entry) + ".bin", bank);
    for (const char *entry : {"00009", "00018", "00022", "00023", "01761", "02011", "02256", "02257"})
        Test_WriteFile(dataRoot + "/phnvus2/" + entry + ".bin", zeros);
}

// A replay file as the program reads it (56 bytes, the blob, 32 bytes) of a team battle on stage
// 12: side 0 fields `teams[0]` in order, side 1 `teams[1]`, each member in costume 0; side 1 is
// played by `side1Control`. Each side's track holds `frames` frames of idle input. The rule's
// time limit 3 ends the fight at once (the synthetic data's limit table is empty).
inline std::string Test_TeamReplayFile(const std::vector<int> (&teams)[2], int side1Control, int frames) {
    Battle_ClearWork();
    BattleSetup_SetRule(0, 0, 8, 3, 1, 12, 0);
    for (int side = 0; side < 2; side++) {
        const int count = static_cast<int>(teams[side].size());
        BattleSetup_SetSide(side, side == 1 ? side1Control : 0, side, count, 1, 1, 0, nullptr);
        for (int i = 0; i < count; i++)
            BattleSetup_SetMember(side, i, teams[side][i], 0, 0, 29, F32(0x42C80000), nullptr);
    }
    BattleSetup_Finish();
    BtlReplay &r = *BattleReplay_Record();
    for (int side = 0; side < 2; side++) {
        r.track[side].count = frames;
        for (int f = 0; f < frames; f++) {
            r.track[side].stick[f][0] = r.track[side].stick[f][1] = 0x7F;
            r.track[side].buttons[f] = 0;
        }
    }
    std::string file(56, '\0');
    file.append(reinterpret_cast<const char *>(&r), sizeof r);
    file.append(32, '\0');
    return file;
}
