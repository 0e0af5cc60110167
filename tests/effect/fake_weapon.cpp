#include "fake_weapon.h"

#include "battle/btl_char.h"
#include "vu0/vu0.h"

namespace {
FakeWeapon sW;
}
FakeWeapon &Fake_Weapon() { return sW; }
void Fake_WeaponReset() {
    sW = FakeWeapon{};
    sW.chara[0] = sW.chara[1] = -1;
    Mtx_StoreIdentity(&sW.node[0]);
    Mtx_StoreIdentity(&sW.node[1]);
    sW.height[0] = sW.height[1] = F32(0x419AD1EC);
}

int BtlCharApi_GetChara(int objId) { return objId == 0 || objId == 1 ? sW.chara[objId] : -1; }
int BtlCharApi_HasWeaponOut(int objId) { return objId == 0 || objId == 1 ? sW.out[objId] : 0; }
int BtlCharApi_IsHidden(int objId) { return objId == 0 || objId == 1 ? sW.hidden[objId] : 0; }
void BtlCharApi_GetNodeMtx(int objId, int, Mtx44 *out) {
    if (objId == 0 || objId == 1)
        *out = sW.node[objId];
    else
        Mtx_StoreIdentity(out);
}
f32 BtlCharApi_GetHeight(int objId) { return objId == 0 || objId == 1 ? sW.height[objId] : kZero; }
f32 BtlCharApi_GetSpeed(int objId) { return objId == 0 || objId == 1 ? sW.speed[objId] : kZero; }
