// Fighters as the weapon and orb effects see them: character id, weapon out, the weapon node's
// world matrix, hiding, height and speed, per object 0 and 1.
#pragma once
#include "vu0/types.h"

struct FakeWeapon {
    int chara[2];
    int out[2];
    int hidden[2];
    Mtx44 node[2];
    f32 height[2];  // fighter height (19.35 gives orb scale 1)
    f32 speed[2];
};
FakeWeapon &Fake_Weapon();
// Characters -1, weapons in, identity nodes, height 19.35, standing still.
void Fake_WeaponReset();
