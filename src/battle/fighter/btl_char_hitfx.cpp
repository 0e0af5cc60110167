// The attack side of the fighter's effect requests: ki-blast fire, the held charge spark, strike
// impacts with their shakes, sounds and hurt voices, landed-hit impacts, flashes and the clash
// flash. The order of requests and random draws is the order replays rely on.
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

namespace {
// The values are listed by position, so their order must match the fields of BtlKiBlastKind.
void ReadKind(BtlChar *chr, BtlKiBlastKind *k) {
    *k = BtlKiBlastKind{BtlKiBlast_GetCurrentKind(chr), BtlKiBlast_GetType(chr),     BtlKiBlast_GetUnk3(chr),
                        BtlKiBlast_GetUnk31(chr),       BtlKiBlast_GetHits(chr),     BtlKiBlast_GetFrames(chr),
                        BtlKiBlast_GetSpeed(chr),       BtlKiBlast_GetTurnRate(chr), BtlKiBlast_GetUnk28(chr),
                        BtlKiBlast_GetUnk2C(chr),       BtlKiBlast_GetFlags(chr)};
}
// Both users of the ki-blast settings, the firing and the held spark, read through this pointer,
// so replacing it changes the two alike.
void (*sReadKind)(BtlChar *, BtlKiBlastKind *) = ReadKind;

constexpr f32 kMinAhead = F32(0x40A00000);          // 5: a hit point is kept at least this far in front
constexpr f32 kLightImpactShake = F32(0x40A00000);  // 5

bool Ev(BtlChar *chr, int n) { return BtlAnim_TestAttr(chr, 1ull << n) != 0; }
bool Bit(const BtlChar *chr, int n) { return BtlChar_TestFxBit(chr, n) != 0; }

Vec4 NodePos(int objId, int node) {
    Vec4 p;
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}

BtlChar *Opponent(BtlChar *chr) { return BtlChar_Get(BtlOpp_GetPlayer(chr)); }

// Sets w itself, 1 for the position and 0 for the direction, so callers may pass vectors with any
// w.
void SpawnAlong(const Vec4 &pos, const Vec4 &dir, int kind, int objId) {
    FxPosArg r{Vec4{pos.x, pos.y, pos.z, kOne}, Vec4{dir.x, dir.y, dir.z, kZero}, kind, objId, 0, 0};
    EftImpact_SpawnHit(&r);
}

f32 SpreadAngle(BtlChar *chr, f32 speed, f32 turn) {
    // Distance over speed approximates the flight time, and a longer flight with faster turning
    // allows a wider spread. Distance 100, speed 40 and turn 0.4 give about 0.4; distance 200
    // would give 0.8 and is held to 0.75.
    f32 b = BtlOpp_GetDistance(chr) * F32(0x3F4CCCCC) / speed * turn * kHalf;  // 0.79999995
    b = BtlUtil_MinF(b, F32(0x3F400000));                                      // 0.75
    return BtlUtil_MaxF(b, F32(0x3E4CCCCC));                                   // 0.19999999
}

// Bends the direction already in d for one shot. Mode 0 scatters at random, mode 2 tilts
// vertically, modes 3 to 6 turn about the y axis, and any other mode leaves it straight. Without
// LockOn, modes 2 to 6 also leave it straight.
void Aim(BtlChar *chr, int mode, int node, f32 spread, Vec4 *d) {
    const Vec4 &a = chr->aimDir;
    if (mode >= 2 && mode <= 6) {
        if (!BtlChar_TestFlag(chr, BtlFlag::LockOn)) return;
        f32 b = spread;
        if (mode == 2) {
            // A horizontal axis at right angles to the aim: aiming along (0, 0, 1) gives (1, 0,
            // 0). Turning about it tilts the shot up or down.
            Vec4 axis{a.z, kZero, -a.x, kZero};
            Vec3_Normalize(&axis, &axis);
            Vec3_RotateAxis(d, d, &axis, b);
            return;
        }
        f32 by = b;
        if (mode == 3) {
            // The flag is read before it is flipped, so successive shots go to alternate sides. As
            // it lives in the fighter, the alternation carries on across separate calls.
            bool was = BtlChar_TestFlag(chr, BtlFlag::F141) != 0;
            BtlChar_ToggleHeldFlag(chr, BtlFlag::F141);
            by = was ? -b : b;
        } else if (mode == 4) {
            by = -b;
        } else if (mode == 6) {
            by = BtlObj_GetNodeSide(node) == 0 ? -b : b;
        }
        Vec3_RotateY(d, d, by);
        return;
    }
    if (mode != 0) return;
    bool high = F32(0x40400000) * BtlCharApi_GetHeight(chr->objId) < BtlAct_GetHeight(chr);  // 3.0
    f32 wide = F32(0x3ECCCCCC);                                                              // 0.39999998
    // Each case makes exactly three draws, in the order x, y, z, so the random sequence advances
    // equally at any height. A draw of 0.75 shifts x by about 0.1; near the ground a draw of 0.25
    // shifts y by about -0.15, which is up.
    d->x += (BtlChar_RandF() - kHalf) * wide;
    if (high) d->y += (BtlChar_RandF() - kHalf) * wide;
    else d->y += (BtlChar_RandF() - kOne) * F32(0x3E4CCCCC);  // near the ground only upward
    d->z += (BtlChar_RandF() - kHalf) * wide;
}

int SoundOfLevel(int level) {
    static const s8 kSound[14] = {2, 25, 34, 69, 9, 37, 38, 39, 73, 78, 80, 79, 75, 14};
    if (level < 1 || level > 14) return -1;
    int s = kSound[level - 1];
    // Levels 1 and 5 vary their sound by frame: level 1 starts from 2, level 5 from 9. A level
    // outside 1 to 14 gives -1, which the caller takes as no sound.
    if (level == 1 || level == 5) s += BtlChar_FrameMod(2);
    return s;
}

// The impact node of a landed hit: the first listed bit of the hit's node mask.
int HitNode(BtlObj *obj) {
    static const u32 kOrder[19] = {0x40000, 0x800, 0x100, 0x400,  0x80,   0x20,   0x8,    0x10,    0x4,    0x1,
                                   0x2,     0x40,  0x200, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};
    if (!obj) return -1;
    u32 mask = obj->hit.nodeMask;
    // With no node mask recorded for the hit, the animation event is asked for one instead. If no
    // listed bit is set there either, the result is -1 and no impact is placed.
    if (!mask) mask = static_cast<u32>(BtlObjAnim_QueryEvent(obj, 1, 0, 6));
    for (u32 b : kOrder)
        if (mask & b) return BtlObjAnim_MaskToNode(b);
    return -1;
}

// Finds where a hit's impact goes. It returns false when no node is known, and pos must not be
// used then.
bool HitPosition(BtlChar *chr, Vec4 *pos) {
    // Bits 37 to 39 place the point on the opponent instead of at the striking node, and the
    // lowest set bit wins.
    int bit = Bit(chr, 37) ? 37 : Bit(chr, 38) ? 38 : Bit(chr, 39) ? 39 : 0;
    if (bit) {
        BtlChar *opp = Opponent(chr);
        int oppId = opp ? opp->objId : BtlCharApi_GetOpponentObjId(chr->objId);
        BtlCharApi_GetBasePos(oppId, pos);
        f32 r = BtlCharApi_GetRadius(oppId), yaw = chr->pose.yaw;
        // Steps back from the opponent's base by its radius along the attacker's yaw, which brings
        // the point to the near side: yaw 0 and radius 8 lower z by 8.
        pos->x -= Port_sinf(yaw) * r;
        pos->z -= Port_cosf(yaw) * r;
        f32 h = BtlCharApi_GetHeight(chr->objId);
        // Heights are measured from the attacker, and a smaller y is higher: bit 37 is level with
        // its position, 38 half a body height up, 39 a full one.
        pos->y = bit == 37 ? chr->pose.pos.y : bit == 38 ? chr->pose.pos.y - h * kHalf : chr->pose.pos.y - h;
        return true;
    }
    int node = HitNode(BtlChar_GetObj(chr));
    if (node < 0) return false;
    *pos = NodePos(chr->objId, node);
    Vec4 f{Port_sinf(chr->pose.rot.y), kZero, Port_cosf(chr->pose.rot.y), kZero};
    // Distance of the node in front of the fighter, along its horizontal facing. At 2 the point is
    // moved 3 further on to reach 5; at -1 it is moved 6. The sideways offset is kept.
    f32 ahead = (pos->x - chr->pose.pos.x) * f.x + (pos->z - chr->pose.pos.z) * f.z;
    if (ahead < kMinAhead) {
        f32 k = kMinAhead - ahead;
        pos->x += f.x * k;
        pos->z += f.z * k;
    }
    return true;
}
}  // namespace

void BtlFx_SpawnImpactAt(const Vec4 *pos, f32 heading, int kind, int objId) {
    SpawnAlong(*pos, Vec4{Port_sinf(heading), kZero, Port_cosf(heading), kZero}, kind, objId);
}

int BtlChar_GetHitSoundLine(int level) {
    if (level >= 1 && level <= 4) return BtlChar_FrameMod(2);
    if (level == 5 || (level >= 9 && level <= 12)) return 6 + BtlChar_FrameMod(3);
    // Levels 6, 7 and 8 give sounds 40, 41 and 42. Levels the function does not list give -1, and
    // the swing then stays silent.
    if (level >= 6 && level <= 8) return 34 + level;
    return -1;
}

void BtlFx_FireKiBlast(BtlChar *chr) {
    if (!Ev(chr, 2)) return;
    BtlObj *obj = BtlChar_GetObj(chr);
    BtlKiBlastKind k;
    sReadKind(chr, &k);
    // A count below one still fires a single shot.
    int kind = k.kind, mode = k.aim, shots = k.shots < 1 ? 1 : k.shots;
    int node = obj ? BtlObjAnim_MaskToNode(BtlObjAnim_GetEventArg(obj, 1ull << 2)) : 0;
    FxHitArg2 a{};
    a.objId = a.objId2 = static_cast<u16>(chr->objId);
    a.node = static_cast<u16>(node);
    a.area = static_cast<u16>(obj ? obj->xf.zone : 0);
    a.kind = static_cast<s16>(kind);
    a.type = static_cast<u8>(k.type);
    a.byte3 = static_cast<u8>(k.byte3);
    a.frames = static_cast<s16>(k.frames);
    a.speed = k.speed;
    a.turnRate = k.turnRate;
    a.kindF0 = k.f0;
    a.kindF1 = k.f1;
    static const s8 kSize[11] = {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    a.sizeClass = kind >= 1 && kind <= 11 ? kSize[kind - 1] : 0;
    a.one0 = a.one1 = 1;
    a.flag = (k.flags >> 5) & 1;
    a.eventArg = static_cast<u8>(obj ? BtlObjAnim_QueryEvent(obj, 1ull << 2, 0, 3) : 0);
    // Replaces the type read above with 0 or 1, so these members always reach the default case of
    // the switch below, whatever their ki-blast type says.
    if (BtlChar_TestMemberUnk70(chr)) {
        static const u8 kType[9] = {0, 1, 1, 1, 0, 1, 1, 1, 0};
        a.type = kind >= 0 && kind <= 8 ? kType[kind] : 1;
    }
    // Worked out once for the volley, after speed and turn rate are filled in. Outside the locked
    // modes 2 to 6 it stays zero and the distance is not looked up.
    f32 spread = mode >= 2 && mode <= 6 && BtlChar_TestFlag(chr, BtlFlag::LockOn)
                     ? SpreadAngle(chr, a.speed, a.turnRate)
                     : kZero;
    for (int i = 0; i < shots; ++i) {
        // Each shot starts again from the fighter's aim; otherwise the turn or scatter of one shot
        // would add to the next.
        a.dir = chr->aimDir;
        Aim(chr, mode, node, spread, &a.dir);
        switch (a.type) {
        case 2: EftKiObj_Create(a); break;
        case 3: EftKiBomb_Fire(a); break;
        case 4: EftDisc_Throw(&a); break;
        case 5: EftDisc_SpawnFromNode(&a); break;
        default: EftKiBlast_Fire(a); break;
        }
    }
    // The sound and the vibration are given once per volley, not once per shot.
    BtlCharSnd_PlayCommon(chr, a.type == 2 || a.type == 3 ? 1 : 15 + BtlChar_FrameMod(2));
    BtlChar_SetSmallVibration(chr, F32(0x3DCCCCCC));  // 0.099999994
}

void BtlFx_SpawnHitSparkReq17(BtlChar *chr) {
    if (!Bit(chr, 23)) return;
    // hitKind is itself used as the node number, apart from 21 and 35, which are moved to nodes 31
    // and 45.
    int node = chr->hitKind == 21 ? 31 : chr->hitKind == 35 ? 45 : chr->hitKind;
    BtlKiBlastKind k;
    sReadKind(chr, &k);
    FxHitArg r{chr->aimDir, chr->objId, node, k.byte3, kOne};
    int type = BtlChar_TestMemberUnk70(chr) ? 1 : k.type;
    // Type 4 shows a held disc, types 2, 3 and 5 show nothing here, and the rest get the charge
    // spark.
    if (type == 4) EftDisc_SpawnHeld(&r, BtlObj_GetNodeSide(node));
    else if (type != 2 && type != 3 && type != 5) EftBlastCharge_Start(&r);
}

void BtlFx_HandleImpactEvents(BtlChar *chr) {
    // If events 7 and 8 fall together, the heavy one decides strength, kind and sound, and a
    // single impact is handled.
    bool heavy = Ev(chr, 7);
    if (!heavy && !Ev(chr, 8)) return;
    bool tech = BtlAct_GetCurrentClass(chr) >= 0;
    // A weapon is ignored during a rush sequence, so the hits there use the bare-handed kinds and
    // sounds.
    bool weapon = !BtlCharApi_IsInRushSequence(chr->objId) && BtlCharApi_HasWeaponOut(chr->objId);
    f32 strength = heavy ? F32(0x41200000) : kLightImpactShake;  // 10.0, 5.0
    f32 time = heavy ? F32(0x3E4CCCCC) : F32(0x3DCCCCCC);  // 0.19999999, 0.099999994
    // A weapon gives kind 10 or 9 for heavy or light. Without one, a technique gives 16 or 15 and
    // an ordinary action 3 or 0.
    int kind = weapon ? (heavy ? 10 : 9) : heavy ? (tech ? 16 : 3) : (tech ? 15 : 0);
    int sound = weapon ? (heavy ? 54 : 77) : heavy ? 73 : 2 + BtlChar_FrameMod(2);
    BtlObj *obj = BtlChar_GetObj(chr);
    // Flag 0x02 governs the impact and the shake; the sound and voice below come without it. Event
    // 27 then drops the impact alone and keeps the shake.
    if (obj && (obj->state.flags & 0x02)) {
        if (!Ev(chr, 27)) {
            int node = BtlObjAnim_MaskToNode(BtlObjAnim_GetEventArg(obj, 1ull << (heavy ? 7 : 8)));
            Vec4 p = NodePos(chr->objId, node);
            BtlFx_SpawnImpactAt(&p, chr->pose.rot.y, kind, chr->objId);
        }
        ChrCam_AddShake(chr, strength, time);
    }
    BtlCharSnd_PlayCommon(chr, sound);
    BtlChar *opp = Opponent(chr);
    // Attribute 0x10 of the animation decides who cries out: with it the fighter itself, otherwise
    // the opponent. Either way the other side's NoHitTimer or the speaker being frozen keeps it
    // silent.
    if (BtlAnim_GetFlags(chr->anim.cur) & 0x10) {
        if (!(opp && BtlChar_TestFlag(opp, BtlFlag::NoHitTimer)) && !BtlChar_IsFrozen(chr)) BtlChar_PlayVoice(chr, 1);
    } else if (opp && !BtlChar_TestFlag(chr, BtlFlag::NoHitTimer) && !BtlChar_IsFrozen(opp)) {
        BtlChar_PlayVoice(opp, 1);
    }
}

void BtlFx_PlaySwingSound(BtlChar *chr) {
    if (BtlChar_TestFlag(chr, BtlFlag::F145) || !Ev(chr, 1)) return;
    // While F096 is set, the swing is heard just when the attack missed.
    if (BtlChar_TestFlag(chr, BtlFlag::F096) && !BtlChar_TestFlag(chr, BtlFlag::AttackMissed)) return;
    int line = BtlChar_GetHitSoundLine(BtlAtk_GetHitSoundLevel(chr));
    if (line >= 0) BtlCharSnd_PlayCommon(chr, line);
}

void BtlFx_HandleEvent1(BtlChar *chr) {
    if (!Ev(chr, 0) || BtlAtk_GetId(chr) == -1 || !(BtlAtk_GetFlags(chr) & 0x80000)) return;
    BtlObj *obj = BtlChar_GetObj(chr);
    if (obj && BtlObjAnim_QueryEvent(obj, 1, 0, 5) == 1) BtlChar_SetFxBit(chr, 27);
}

void BtlChar_SpawnHitFx(BtlChar *chr) {
    // -1 means nothing to request. The blocks below run in order and later ones overwrite earlier
    // ones, so one call gives at most one impact and one sound, with bit 34 having the last word.
    int kind = -1, sound = -1;
    int fx = BtlAtk_GetHitFxKind(chr), level = BtlAtk_GetHitSoundLevel(chr);
    if (Bit(chr, 27)) {
        static const s8 kKind[10] = {0, 2, 2, 1, 2, 3, 12, 7, 8, 13};
        bool known = fx >= 1 && fx <= 10;
        kind = known ? kKind[fx - 1] : -1;
        if (BtlCharApi_HasWeaponOut(chr->objId) && !(BtlAtk_GetFlags(chr) & 0x2000)) {
            // A weapon replaces both choices: kind 10 for hit kinds 6 to 10, else 9, even when the
            // table has no entry. Attack flag 0x2000 turns this off.
            kind = known && fx >= 6 ? 10 : 9;
            sound = level < 5 ? 77 : 54;
        } else {
            sound = SoundOfLevel(level);
        }
    }
    if (Bit(chr, 28)) {
        kind = 6;
        sound = (level <= 4 ? 4 : 12) + BtlChar_FrameMod(2);
    }
    if (Bit(chr, 33) || Bit(chr, 36)) {
        kind = 6;
        sound = Bit(chr, 36) ? 66 : 36;
    }
    if (Bit(chr, 34)) {
        kind = fx > 3 ? 5 : 4;
        sound = fx > 3 ? 36 : 12 + BtlChar_FrameMod(2);
    }
    if (kind >= 0) {
        Vec4 pos;
        // A failed position drops just the impact; the sound below is still played.
        if (HitPosition(chr, &pos)) {
            f32 yaw = BtlUtil_WrapAngle(chr->pose.yaw + BtlAtk_GetLaunchAngleA(chr));
            f32 pitch = BtlAtk_GetLaunchAngleB(chr), cp = Port_cosf(pitch);
            // The launch direction as a unit vector: a pitch of 30 degrees gives y = -0.5, half
            // upward, and shortens the horizontal part to about 0.87.
            SpawnAlong(pos, Vec4{Port_sinf(yaw) * cp, -Port_sinf(pitch), Port_cosf(yaw) * cp, kZero}, kind, chr->objId);
        }
    }
    if (sound >= 0) BtlCharSnd_PlayCommon(chr, sound);
}

void BtlFx_SpawnFlashReq20(BtlChar *chr) {
    if (!Bit(chr, 32)) return;
    SpawnAlong(NodePos(chr->objId, 46), chr->pose.dir, 14, chr->objId);
    BtlCharSnd_PlayCommon(chr, 70);
}

void BtlFx_SpawnFlashReq2B(BtlChar *chr) {
    if (Bit(chr, 43)) SpawnAlong(NodePos(chr->objId, 16), chr->pose.dir, 13, chr->objId);
}

void BtlFx_SpawnFlashReq2E(BtlChar *chr) {
    if (Bit(chr, 46)) SpawnAlong(NodePos(chr->objId, 17), chr->deflectDir, 11, chr->objId);
}

void BtlFx_SpawnPartFlashes(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj || !Ev(chr, 24)) return;
    u32 arg = BtlObjAnim_GetEventArg(obj, 1ull << 24);
    if (!arg) return;
    // Every part in the event's mask gets its own flash, lowest bit first, but the sound after the
    // loop is played once for them all.
    for (int b = 0; b < 32; ++b) {
        if (!(arg & 1u << b)) continue;
        Vec4 p = NodePos(chr->objId, BtlObjAnim_MaskToNode(1u << b));
        BtlFx_SpawnImpactAt(&p, chr->pose.rot.y, 12, chr->objId);
    }
    BtlCharSnd_PlayCommon(chr, 75);
}

void BtlFx_SpawnClashFlash(BtlChar *chr) {
    bool large = Bit(chr, 45);
    if (!large && !Bit(chr, 44)) return;
    f32 scale = large ? F32(0x40C00000) : F32(0x40400000);  // 6.0, 3.0
    // b starts as the fighter's own point, so with no opponent the midpoint falls on the fighter
    // itself.
    Vec4 a = NodePos(chr->objId, 3), b = a;
    if (BtlChar *opp = Opponent(chr)) b = NodePos(opp->objId, 3);
    Vec4 mid{(a.x + b.x) * kHalf, (a.y + b.y) * kHalf, (a.z + b.z) * kHalf, kOne};
    const Vec4 &d = chr->pose.dir;
    // Two impacts are laid on the same point, kind 6 before kind 13, both at the clash's scale.
    for (int kind : {6, 13}) {
        FxPosArg r{mid, Vec4{d.x, d.y, d.z, kZero}, kind, chr->objId, 0, 0};
        EftImpact_SpawnHitScaled(&r, scale);
    }
    if (large) BtlCharApi_ShakeCamsNear(&mid, kBtlSndNear, kBtlSndFar, F32(0x40C00000), F32(0x3E4CCCCC));
}

void BtlFx_SetKiBlastKindForTest(void (*read)(BtlChar *chr, BtlKiBlastKind *out)) {
    // Passing null puts the normal reader back; a replacement stays in force for all fighters
    // until the next call.
    sReadKind = read ? read : ReadKind;
}
