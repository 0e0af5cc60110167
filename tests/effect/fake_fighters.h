// Fighters the effect tests control: lock-on, facing, the opponent's node 17 and its movement.
#pragma once
#include "vu0/types.h"

struct FakeFighters {
    int lockedOn;
    Vec4 rot;
    Vec4 aim45;    // what CalcAimDir45 answers
    Vec4 oppNode;  // the opponent's body node 17
    Vec4 oppMove;  // the opponent's movement per frame
    int inTechnique;
    f32 actionFrame;
};
FakeFighters &Fake_Fighters();
void Fake_FightersReset();

// Impacts the hit code spawned: effect id and position x of each blast (recorded instead of started,
// the default; impact tests switch it off), and ground dust calls.
struct FakeImpact {
    s32 id;
    f32 x;
};
#include <vector>
std::vector<FakeImpact> &Fake_Impacts();
int &Fake_GroundDust();
// Ground-dust impacts are counted instead of started (the default; dust tests switch it off).
void Fake_CountGroundDust();
void Fake_CountBlasts();

// The cut-scene camera, tag-team layer and fighter lookup as the effect camera sees them. Actor i
// has object id 10 + i; animation records are their own lengths in frames (anim = length).
struct FakeDemoCam {
    GAddr anim;
    const void *chr;
    f32 time;
    int playing;
    int starts, stops;
};
struct FakeTag {
    int active, count, view;
};
FakeDemoCam &Fake_DemoCam();
FakeTag &Fake_Tag();
f32 Fake_AnimLen(GAddr anim);
const void *Fake_Obj(int objId);

// The battle pool: blocks from the low arena, remembering their slot; frees through another
// slot are counted as faults.
struct FakePool {
    int current;
    int allocs, frees, wrongSlot;
};
FakePool &Fake_Pool();
