// The battle as the exchange and the cameras read it, answered by the test: actors with health,
// actions, positions and gauges, the sequence state, the stage and the first pad's next read.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "battle/flow/tag_online.h"
#include "sys/pad.h"

// Host floats to and from the game's f32 bits, for writing fixtures and reading results.
inline f32 F(float f) {
    f32 v;
    std::memcpy(&v.bits, &f, 4);
    return v;
}
inline float H(f32 v) {
    float f;
    std::memcpy(&f, &v.bits, 4);
    return f;
}

struct FakeWorld {
    int actors = 2;
    int hp[10], ki[10], action[10], target[10], team[10], chara[10], costume[10];
    Vec4 pos[10];
    int seqState = 3;
    int stageReady = 1, cutScene = 0, timeLeft = 60;
    int result = 0;
    int tagActive = 0;  // TagBattle_Active
    int padUpdates = 0, soundUpdates = 0, commandPads = 0;
    int hasFighter[10];
    Pad next;  // what Pad_Update reads into the first pad
    void (*onSound)();  // run by each sound update (the held path's first step)
};
FakeWorld &World();
// A fresh world (two healthy actors in the fight state), the exchange reset and its neighbours
// pointed at the world; the placeholders' notes are collected.
void World_Reset();
// Moves the world into the game heap, where the memory snapshots take it with the game's state
// (a rewind then puts it back too); World_Reset brings it home.
void World_InGameHeap();
void World_Release();
const std::vector<std::string> &World_Notes();
// The identity button table: fighter bit i is console bit i.
const u32 *World_Mask();
// Puts the world's tag answers (TagBattle_Active from `tagActive`) back after a test replaced them.
void World_InstallTagHooks();
