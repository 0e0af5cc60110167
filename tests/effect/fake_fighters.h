// Fighters the effect tests control: lock-on, facing, the opponent's node 17 and its movement.
#pragma once
#include "vu0/types.h"

struct FakeFighters {
    int lockedOn;
    Vec4 rot;
    Vec4 aim45;      // what CalcAimDir45 answers
    Vec4 oppNode;    // the opponent's body node 17
    Vec4 oppMove;    // the opponent's movement per frame
    int inTechnique;
    f32 actionFrame;
};
FakeFighters &Fake_Fighters();
void Fake_FightersReset();

// Impacts the hit code spawned: effect id and position x of each blast, and ground dust calls.
struct FakeImpact {
    s32 id;
    f32 x;
};
#include <vector>
std::vector<FakeImpact> &Fake_Impacts();
int &Fake_GroundDust();
