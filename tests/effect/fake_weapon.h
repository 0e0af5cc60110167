// Fighters as the weapon effects see them: character id, weapon out, the weapon node's world
// matrix and hiding, per object 0 and 1.
#pragma once
#include "vu0/types.h"

struct FakeWeapon {
    int chara[2];
    int out[2];
    int hidden[2];
    Mtx44 node[2];
};
FakeWeapon &Fake_Weapon();
// Characters -1, weapons in, identity nodes.
void Fake_WeaponReset();
