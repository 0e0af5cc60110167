// The board game's rule tables as the day screen's pack holds them (entries 25..30), generated
// for tests and seeds: seven weekly battles (odd weeks against a random pool fighter), two
// opponents, three pools (the first without an end mark), event weights of 8 in every row and
// column (256 each), training outcomes whose third repetition row always gives outcome 3, and
// levels whose caps rise by 8 from 10 and whose needs are 100 hundreds a level.
#pragma once
#include <array>
#include <cstring>
#include <vector>

#include "menu/challenge/sim_rules.h"

namespace boardfile {

struct Pack {
    std::array<std::vector<s32>, kSimTblCount> bytes;  // words of each table
};

inline Pack Tables() {
    Pack p;
    for (int w = 0; w < kSimRounds; w++) {
        const bool random = w % 2 == 1;
        // announcer, unk4, timeLimit, stage, bgm, unk14, enemy
        p.bytes[kSimTblRound].insert(p.bytes[kSimTblRound].end(),
                                     {random ? 998 : 1, w & 1, 60, random ? 998 : w, random ? 998 : 3, 1, w % 2});
    }
    p.bytes[kSimTblEnemy] = {12, 0, 3, 20, 10, 999, 11, 999, 999, 999, 999,  //
                             998, 2, 5, 999, 999, 999, 999, 999, 999, 999, 999};
    for (int c = 0; c < 16; c++) p.bytes[kSimTblPool].push_back(20 + c);
    for (int c = 0; c < 16; c++) p.bytes[kSimTblPool].push_back(c < 3 ? 40 + c : 999);
    for (int c = 0; c < 16; c++) p.bytes[kSimTblPool].push_back(c < 5 ? 50 + c : 999);
    for (int r = 0; r < kSimEventRows; r++) p.bytes[kSimTblEvents].insert(p.bytes[kSimTblEvents].end(), {8, 8, 8, 8, 8});
    for (int k = 0; k < kSimTrainKinds; k++) {
        std::vector<s32> &t = p.bytes[kSimTblTrain];
        for (int rep = 0; rep < 2; rep++) t.insert(t.end(), {20, 20, 20, 20, 20, 0});
        t.insert(t.end(), {0, 0, 0, 101, 0, 0});
        t.insert(t.end(), {-5, -3, 0, 2, 4, 6});  // hp
        for (int s = 0; s < 2; s++) {
            t.insert(t.end(), {0, 1, 1, 2, 2, 3});  // min
            t.insert(t.end(), {1, 2, 2, 3, 4, 5});  // max
        }
    }
    for (int l = 0; l < kSimLevels; l++) p.bytes[kSimTblLevel].insert(p.bytes[kSimTblLevel].end(), {10 + 8 * l, 100 * l});
    return p;
}

inline SimPackView View(const Pack &p) {
    SimPackView v{};
    for (int t = 0; t < kSimTblCount; t++) {
        v.data[t] = p.bytes[t].empty() ? nullptr : p.bytes[t].data();
        v.size[t] = p.bytes[t].size() * sizeof(s32);
    }
    return v;
}

inline s32 &Word(Pack &p, int table, size_t index) { return p.bytes[table].at(index); }

// The six tables back to back with a 24-byte head of their sizes (the fuzz target's input).
inline std::vector<unsigned char> Joined(const Pack &p) {
    std::vector<unsigned char> out;
    for (int t = 0; t < kSimTblCount; t++) {
        const u32 n = static_cast<u32>(p.bytes[t].size() * sizeof(s32));
        const unsigned char *b = reinterpret_cast<const unsigned char *>(&n);
        out.insert(out.end(), b, b + 4);
    }
    for (int t = 0; t < kSimTblCount; t++) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(p.bytes[t].data());
        out.insert(out.end(), b, b + p.bytes[t].size() * sizeof(s32));
    }
    return out;
}

}  // namespace boardfile
