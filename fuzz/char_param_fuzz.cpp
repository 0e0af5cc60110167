// A character's parameter section from the data file: byte 0 the character, byte 1 the rule set
// (bit 0 online) and abilities (bits 1..7 pick one of a few), bytes 2..3 the fighter's action,
// byte 4 its animation (plus 56), byte 5 the charges and the stage; the rest is pack 0 of the
// character, whose entry 1 is the section and entry 2 the package of the three classes' placement
// files. The section is bound as the battle objects bind it and checked, the placement tables as
// the fighter binds them, then every getter family reads them for a fighter of that character.
// Properties: a record or table kept at binding lies wholly inside its section or file; hit counts
// are at least 1; gauge steps never divide by zero (0..30,000); per-hit damage keeps its remainder
// below the hits.
#include <cstring>

#include "battle/action/btl_char_param.h"
#include "battle/action/btl_tech.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/krv_balance.h"
#include "fuzz_support.h"
#include "port/core/memory.h"
#include "sys/heap.h"

namespace {
BtlObj sObj;
BtlMgrChr sChr;
BtlCharNeighbours sNeighbours;
EftHitRec sHit;
BtlKiBlastShot sShot;

const int kAbilities[] = {4, 10, 15, 17, 21, 26, 35, 43, 47, 50, 64, 75, 107, 110, 117, 119};
const int kCharas[] = {3, 16, 19, 37, 48, 54, 64, 76, 80, 124, 131, 133, 150, 207, 224, 255};

void Check(BtlChar *f, GAddr block, u32 len) {
    static const struct {
        int slot;
        u32 bytes;
    } kRecords[] = {{kSlotMove, kBtlMoveBytes},
                    {kSlotSuper, kBtlSuperBytes},
                    {kSlotSkill, kBtlSkillBytes},
                    {kSlotParam, kBtlParamRecBytes},
                    {kSlotAtk, kBtlAtkBytes * kBtlAtkCount},
                    {kSlotKiBlast, kBtlKiBlastBytes * kBtlKiBlastKinds}};
    for (const auto &r : kRecords) {
        GAddr a = sObj.tbl.params[r.slot];
        FUZZ_CHECK(!a || (a >= block && a + r.bytes <= block + len), "record slot %d leaves the section", r.slot);
    }
    int step = BtlParam_GetStepA(f), drain = BtlParam_GetMaxPowerDrain(f);
    FUZZ_CHECK(step >= 0 && step <= 30000 && drain >= 0 && drain <= 30000, "gauge steps %d %d", step, drain);
    for (int c = 0; c < 6; ++c) {
        FUZZ_CHECK(BtlSuper_GetHitCount(f, c) >= 1, "super hit count below 1");
        FUZZ_CHECK(BtlSkill_GetHitCount(f, c) >= 1, "skill hit count below 1");
        int rest = 0, n = BtlSkill_GetHitCount(f, c);
        BtlSkill_GetDamage(f, c, 0, &rest);
        FUZZ_CHECK(rest > -n && rest < n, "skill remainder %d of %d hits", rest, n);
        BtlSuper_GetBaseDamage(f, c, 0, &rest);
        BtlSuper_GetDamage(f, c, c & 1, c & 2);
        BtlSuper_GetKiCost(f, c), BtlSuper_GetThrowCostume(f, c), BtlSuper_GetThrowGauge20(f, c);
        BtlSuper_GetShotTurnRate(f, c), BtlSuper_GetLastStep(f, c), BtlSuper_IsThrow(f, c);
        BtlSkill_GetBlastCost(f, c), BtlSkill_GetHealthChange(f, c), BtlSkill_GetPush(f, c);
    }
    BtlAtk_GetId(f);
    BtlAtk_GetDamage(f), BtlAtk_GetGuardDamage(f), BtlAtk_GetKiGain(f), BtlAtk_GetGuardKiCost(f);
    BtlAtk_GetBestGuardKind(f), BtlAtk_GetLaunchSpeed(f), BtlAtk_GetPushOnHit(f), BtlAtk_GetVoiceKind(f);
    for (int id : {-1, 0, 85, 162, 163}) BtlAtk_GetLaunchAngleAOf(f, id), BtlAtk_GetUnk2COf(f, id);
    for (int k = -1; k < 14; ++k) {
        int rest = 0;
        BtlKiBlast_GetDamageOf(f, k, &rest);
        BtlKiBlast_GetReactS800Of(f, k), BtlKiBlast_GetSpeedOf(f, k), BtlKiBlast_GetPushOf(f, k);
        BtlKiBlast_GetFramesOf(f, k), BtlKiBlast_GetKiCostOf(f, k);
    }
    BtlKiBlast_GetDamage(f), BtlKiBlast_GetReact(f), BtlKiBlast_GetFlags(f);
    BtlKiBlast_GetDamageOfHit(&sHit), BtlKiBlast_GetReactOfHit(&sHit), BtlKiBlast_GetFlagsOfHit(&sHit);
    BtlParam_GetFlags(f), BtlParam_GetFlags2(f), BtlParam_GetFlags3(f), BtlParam_GetAuraKind(f);
    BtlParam_GetCount80(f), BtlParam_GetUnk82(f), BtlParam_GetUnkAC(f), BtlParam_CountSlots(f);
    for (int s = -1; s < 6; ++s) {
        BtlParam_GetSlotId(f, s), BtlParam_GetSlotCost(f, s), BtlParam_GetSlotA4(f, s), BtlParam_GetSlotA8(f, s);
        BtlParam_GetUnk84(f, s), BtlParam_GetUnk8A(f, s), BtlParam_GetUnk8F(f, s), BtlParam_GetCostAE(f, s);
        BtlParam_GetUnkBA(f, s, s), BtlParam_TestUnkADBit(f, s);
    }
    BtlParam_GetKiRegenLimit(f), BtlParam_GetRateA(f), BtlParam_GetKiRegenRate(f), BtlParam_GetBlastGainRate(f);
    BtlParam_GetKiRecoverRate(f), BtlParam_GetChargeRateA(f), BtlParam_GetDamageTakenScale(f);
    BtlParam_GetGauge99CTime(f), BtlParam_GetUnkC7Scale(f), BtlParam_GetTypeValueA(f), BtlParam_IsTypeSetA(f);
    for (int c = 1; c < 6; ++c)
        for (int n = -1; n < 6; ++n) {
            Vec4 pos{}, rot{};
            BtlSuper_GetStagePlacement(f, c, n, &pos, &rot);
        }
    for (int n = -1; n < 21; ++n) {
        BtlMoveParam_GetSpeed(f, n), BtlMoveParam_GetAccel(f, n), BtlMoveParam_GetHeight(f, n);
        BtlMoveParam_GetKiCost(f, n), BtlMoveParam_GetTurnRate(f, n), BtlMoveParam_GetTurnMax(f, n);
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    // A duel outside the tag layer, the fighter showing the fuzzed object.
    sNeighbours = BtlCharNeighbours{
        [] { return 0; },
        [] { return 0; },
        [](int) { return 0; },
        [](int a) { return a ^ 1; },
        [](int) { return -1; },
        [](int) { return -1; },
        [](int, Vec4 *out) { *out = Vec4{}; },
        [](BtlChar *) { return -1; },
        [](BtlChar *) { return 0; },
        [] { return 0; },
        [](const Vec4 *, const Vec4 *) { return 0; },
        [](BtlChar *) { return &sObj; },
    };
    BtlChar_SetNeighboursForTest(&sNeighbours);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 6 || size > 100000) return 0;
    const u8 *file = data + 6;
    const u32 fileSize = static_cast<u32>(size - 6);
    GAddr buf = Heap_Alloc(static_cast<int>(fileSize + 16), 16, 0, kHeapAny);
    FUZZ_CHECK(buf, "the heap ran out");
    if (fileSize) memcpy(Port_Ptr(buf), file, fileSize);

    const int chara = kCharas[data[0] & 15] + (data[0] & 0x10 ? 200 : 0);
    KrvBalance_SetOnlineForTest(data[1] & 1);
    memset(&sChr, 0, sizeof sChr);
    memset(&sObj.tbl, 0, sizeof sObj.tbl);
    sObj.chara = chara;
    sChr.act.current = data[2] | data[3] << 8;
    sChr.anim.cur = 56 + data[4];
    sChr.charge = f32::fromInt(data[5] & 15) / f32::fromInt(10);
    sChr.blastCharge = f32::fromInt(data[5] >> 4) / f32::fromInt(10);
    sChr.memberCount = 1;
    BtlMember &m = sChr.members[0];
    m.gauge.health = 30000, m.gauge.healthMax = 100000;
    m.costume = data[4] & 7;
    m.ability[0] = m.ability[1] = m.ability[2] = m.ability[3] = 0;
    for (int b = 1; b < 8; ++b)
        if (data[1] & (1 << b)) {
            int a = kAbilities[(b * 2 + (data[0] >> 5)) & 15];
            m.ability[a / 32] |= static_cast<s32>(1u << (a % 32));
        }
    sShot.side = static_cast<s16>(data[2] & 3);
    sShot.kind = static_cast<s16>(data[4] % 20);
    sHit = EftHitRec{};
    sHit.atk = Port_Addr(&sShot);

    // As the fighter binds the placement files of pack 0's entry 2: each table whole in its file.
    Battle_SetStage(static_cast<s8>(data[5]));
    u32 nestedLen = 0;
    const GAddr nested = BtlPkg_Entry(buf, fileSize, 2, &nestedLen);
    for (int k = 0; k < 3; ++k) {
        u32 flen = 0;
        const GAddr f = BtlPkg_Entry(nested, nestedLen, k, &flen);
        const GAddr t = BtlCharParam_PlaceTable(chara, k, f, flen);
        FUZZ_CHECK(!t || (t >= f && t + kBtlPlaceTableBytes <= f + flen), "placement table %d leaves its file", k);
        sChr.objTbl[k] = t;
    }

    // As the battle objects bind pack 0: entry 1 is the section, checked against its length.
    u32 len = 0;
    if (GAddr block = BtlPkg_Entry(buf, fileSize, 1, &len)) {
        static const u32 kAt[9] = {0, 256, 8768, kBtlMoveAt, kBtlSuperAt, kBtlSkillAt, kBtlParamAt, kBtlAtkAt,
                                   kBtlKiBlastAt};
        for (int i = 0; i < 9; ++i)
            if (kAt[i] < len) sObj.tbl.params[i] = block + kAt[i];
        BtlCharParam_CheckSection(chara, block, len, sObj.tbl.params);
        Check(&sChr, block, len);
    } else {
        Check(&sChr, 0, 0);
    }
    Heap_Free(buf);
    return 0;
}
