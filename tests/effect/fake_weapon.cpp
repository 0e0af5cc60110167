/*
 * Answers six fighter queries from one shared record, which tests edit through Fake_Weapon. The
 * hooks go in during static initialisation, before a test body runs, and read the record at each
 * call, so a changed field shows in the next query. Object ids other than 0 and 1 get neutral
 * answers.
 */
#include "fake_weapon.h"

#include "battle/fighter/btl_char.h"
#include "vu0/vu0.h"

namespace {
FakeWeapon sW;
}
FakeWeapon &Fake_Weapon() { return sW; }
void Fake_WeaponReset() {
    // Value-initialising leaves ids at 0 and matrices all zero, so the -1 ids and the identity
    // nodes have to be written after it.
    sW = FakeWeapon{};
    sW.chara[0] = sW.chara[1] = -1;
    Mtx_StoreIdentity(&sW.node[0]);
    Mtx_StoreIdentity(&sW.node[1]);
    sW.height[0] = sW.height[1] = F32(0x419AD1EC);
}

static int BtlCharApi_GetCharaFake(int objId) { return objId == 0 || objId == 1 ? sW.chara[objId] : -1; }
static int BtlCharApi_HasWeaponOutFake(int objId) { return objId == 0 || objId == 1 ? sW.out[objId] : 0; }
static int BtlCharApi_IsHiddenFake(int objId) { return objId == 0 || objId == 1 ? sW.hidden[objId] : 0; }
static void BtlCharApi_GetNodeMtxFake(int objId, int, Mtx44 *out) {
    if (objId == 0 || objId == 1)
        *out = sW.node[objId];
    else
        Mtx_StoreIdentity(out);
}
static f32 BtlCharApi_GetHeightFake(int objId) { return objId == 0 || objId == 1 ? sW.height[objId] : kZero; }
static f32 BtlCharApi_GetSpeedFake(int objId) { return objId == 0 || objId == 1 ? sW.speed[objId] : kZero; }

// These answers stand in for the real queries (the library links whole, so a strong fake cannot).
namespace {
const bool kHooked = [] {
    BtlCharApiHooks h{};
    h.getChara = BtlCharApi_GetCharaFake;
    h.hasWeaponOut = BtlCharApi_HasWeaponOutFake;
    h.isHidden = BtlCharApi_IsHiddenFake;
    h.getNodeMtx = BtlCharApi_GetNodeMtxFake;
    h.getHeight = BtlCharApi_GetHeightFake;
    h.getSpeed = BtlCharApi_GetSpeedFake;
    BtlCharApi_SetHooksForTest(&h);
    return true;
}();
}  // namespace
