// For tests that run the game program itself: a release folder with the built program and the
// synthetic data, and replay files of the synthetic data's duel.
#pragma once
#include <filesystem>
#include <string>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "support/test_support.h"
#include "test_paths.h"

// A fresh folder `name` holding the game program and Test_WriteSyntheticData's files.
inline std::string Test_InstallGame(const std::string &name) {
    const std::string dir = Test_TempDir(name);
    std::filesystem::copy_file(ZARNOTH_GAME_EXE, dir + "/Zarnoth", std::filesystem::copy_options::overwrite_existing);
    // The region list of memory snapshots goes with the program it was written for.
    std::filesystem::copy_file(ZARNOTH_GAME_EXE ".mem", dir + "/Zarnoth.mem",
                               std::filesystem::copy_options::overwrite_existing);
    Test_WriteSyntheticData(dir);
    return dir;
}

// The replay file of the battle set up so far (setup calls made, not finished): 56 bytes, the
// blob with `frames` frames of idle input per side, 32 bytes. `presses` taps button 0x20 every
// seventh frame on both sides.
inline std::string Test_ReplayFileOfSetup(int frames, bool presses = false) {
    BattleSetup_Finish();
    BtlReplay &r = *BattleReplay_Record();
    for (int side = 0; side < 2; side++) {
        r.track[side].count = frames;
        for (int f = 0; f < frames; f++) {
            r.track[side].stick[f][0] = r.track[side].stick[f][1] = 0x7F;
            r.track[side].buttons[f] = presses && f % 7 == 0 ? 0x20u : 0u;
        }
    }
    std::string file(56, '\0');
    file.append(reinterpret_cast<const char *>(&r), sizeof r);
    file.append(32, '\0');
    return file;
}

// A replay file as the program reads it: 56 bytes, the blob of a duel of fighters 4 and 9 on
// stage 12 (the synthetic data's) with `frames` frames of idle input per side, 32 bytes. Side 1
// is played by `side1Control` and side 0 by `side0Control` (0 human, 2 computer); both fighters get
// `cpuLevel`. `presses` taps button 0x20 every seventh frame on both sides. `timeLimit` indexes the
// time-limit table (synth::kTimeLimits: index 3 is 90 seconds); 0 (no limit) keeps a battle that the
// clock would end going.
inline std::string Test_DuelReplayFile(int side1Control, int cpuLevel, int frames, int mode = 0, bool presses = false,
                                       int timeLimit = 3, int side0Control = 0) {
    Battle_ClearWork();
    BattleSetup_SetRule(0, mode, 8, timeLimit, 1, 12, 0);
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, side == 1 ? side1Control : side0Control, side, 1, 1, 1, 0, nullptr);
        BattleSetup_SetMember(side, 0, 4 + 5 * side, side, 0, cpuLevel, F32(0x42C80000), nullptr);
    }
    return Test_ReplayFileOfSetup(frames, presses);
}
