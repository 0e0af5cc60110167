// Fighter effect requests: fx bits and the frame passes. Handlers raise bits during the frame;
// the passes read them with last frame's bits (for edges) and the animation events, and issue
// the requests in a fixed order that replays and online play rely on.
#include "battle/fighter/btl_char_fx.h"

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/effect/eft_shock.h"
#include "battle/effect/eft_transform.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_partner.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/btl_obj_face.h"
#include "battle/stage/stage.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "sys/dev_hooks.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Per-frame steps of the screen filter: in over six frames, out over three.
constexpr f32 kFilterFadeIn = F32(0x3E2AAAAB);
constexpr f32 kFilterFadeOut = F32(0x3EAAAAAB);
// The F32 constants are written as raw single-precision bits, so they hold that exact value; the
// decimals beside them are just for reading.
constexpr f32 kEps = F32(0x3A83126E);       // 0.0009999999
constexpr f32 kTintTime = F32(0x3E4CCCCC);  // 0.19999999
constexpr f32 kWakeMove = F32(0x40CF684A);  // 6.4814806

// The mask is built from 1ull because event numbers go past 31 (45 and 46 are used below), where a
// 32-bit shift would be undefined.
bool Ev(BtlChar *chr, int n) { return BtlAnim_TestAttr(chr, 1ull << n) != 0; }
bool ObjEv(BtlObj *obj, int n) { return BtlObjAnim_TestEvent(obj, 1ull << n) != 0; }
bool Bit(const BtlChar *chr, int n) { return BtlChar_TestFxBit(chr, n) != 0; }
bool New(const BtlChar *chr, int n) { return BtlChar_IsFxBitNew(chr, n) != 0; }
bool Ended(const BtlChar *chr, int n) { return BtlChar_IsFxBitEnded(chr, n) != 0; }
// Keeps a bit number inside the fx byte arrays; the accessors below ignore a set or clear outside
// the range and answer 0 to a test.
bool InRange(int n) { return n >= 0 && n < kBtlFxBits; }

void Aura(const BtlChar *chr, int cmd) { EftAura_Command(chr->objId, cmd); }

void SetStateFlag(BtlObj *obj, u32 bit, bool on) {
    obj->state.flags = on ? obj->state.flags | bit : obj->state.flags & ~bit;
}

// The rule of object bit 0x80: once set together with 0x02 it stays until no longer wanted.
void ApplyFlag80(BtlObj *obj, bool wanted) {
    // Both tests use the flags as they stood on entry. With 0x82 set and the bit unwanted, 0x80 is
    // dropped and 0x02 stays; with 0x80 alone it is left as it is.
    u32 f = obj->state.flags;
    bool both = (f & 0x80) && (f & 0x02);
    if (wanted && !both) obj->state.flags |= 0x80;
    if (!wanted && both) obj->state.flags &= ~0x80u;
}

void UpdateAura(BtlChar *chr, BtlObj *obj) {
    const BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    // The level is the ki fraction, cut to zero below half: 40 of 100 gives 0, 60 of 100 gives
    // 0.6. A maximum of zero also gives 0 and so avoids the division.
    f32 level = g.kiMax > 0 ? f32::fromInt(g.ki) / f32::fromInt(g.kiMax) : kZero;
    if (level < kHalf) level = kZero;
    int pf = BtlParam_GetFlags(chr);
    if ((pf & 0x10) && !BtlMember_HasAnyListedAbility(chr)) level = kZero;
    // Bit 20 beats every other source of the level: command 7 goes out first, then command 1, the
    // same one an empty level sends.
    if (Bit(chr, 20)) {
        Aura(chr, 7);
        Aura(chr, 1);
    } else {
        // Bit 19 or object flag 0x40000 forces the full level, even where the tests above have set
        // it to zero.
        f32 l = Bit(chr, 19) || (obj && (obj->state.flags & 0x40000)) ? kOne : level;
        if (l > kZero) {
            Aura(chr, 0);
            EftAura_SetLevel(chr->objId, l);
        } else {
            Aura(chr, 1);
        }
    }
    // Bit 7 is handled on its edges, command 2 as it rises and 3 as it falls, while bit 8 below
    // sends its command on every frame it is set.
    if (!(pf & 0x10)) {
        if (New(chr, 7)) Aura(chr, 2);
        if (Ended(chr, 7)) Aura(chr, 3);
    }
    if (Bit(chr, 8)) Aura(chr, 4);
}

void UpdateChargeFx(BtlChar *chr) {
    // The id is handed over by address, so static storage keeps the pointer valid after the
    // return. One variable serves all fighters and holds the id of the last one started.
    static s32 sObjId;
    // Start and stop compare bit 7 with what the effect itself reports, not with last frame's bit,
    // so an effect that ended early is started again while the bit is held.
    bool on = EftCharge_IsActive(chr->objId) != 0;
    if (Bit(chr, 7) && !on) {
        sObjId = chr->objId;
        EftCharge_Start(&sObjId);
    } else if (!Bit(chr, 7) && on) {
        EftCharge_Stop(chr->objId);
    }
    if (Bit(chr, 8)) EftCharge_Burst(chr->objId);
}

void SpawnTechniqueShot(BtlChar *chr, BtlObj *obj) {
    int slot = -1;
    // Scans bits 64 down to 60 and stops at the first one set, so the highest wins: with 60 and 63
    // both set the slot is 3. One shot at most is requested per call.
    for (int k = 4; k >= 0 && slot < 0; --k)
        if (Bit(chr, 60 + k)) slot = k;
    if (slot < 0) return;
    FxShotReq r{chr->objId, slot, obj ? obj->xf.zone : 0, 0, kZero, kZero, kZero};
    // Slots 0 and 1 take their numbers from the skill getters, slots 2 to 4 from the super
    // getters; the slot number is passed on unchanged to both.
    if (slot <= 1) {
        r.paramA = BtlSkill_GetShotUnk30(chr, slot);
        r.time = BtlSkill_GetShotTime(chr, slot);
        r.speed = BtlSkill_GetShotSpeed(chr, slot);
        r.turnRate = BtlSkill_GetShotTurnRate(chr, slot);
    } else {
        r.paramA = BtlSuper_GetShotUnk6C(chr, slot);
        r.time = BtlSuper_GetShotTime(chr, slot);
        r.speed = BtlSuper_GetShotSpeed(chr, slot);
        r.turnRate = BtlSuper_GetShotTurnRate(chr, slot);
    }
    EftShot_Request(&r);
}

void SpawnTransform(BtlChar *chr) {
    // Maps form kinds 1 to 11 to the effect's own numbering, indexed by kind minus one: form kind
    // 3 reads entry 2 and gives 5. The range test below keeps the index inside the table.
    static const s8 kKind[11] = {1, 0, 5, 6, 2, 3, 4, 7, 8, 9, 10};
    int fk = chr->form.kind;
    if (Bit(chr, 0) && fk >= 1 && fk <= 11) {
        EftTransformArg a{chr->objId, kKind[fk - 1]};
        EftTransform_Start(&a);
    }
    // Flash and End take no fighter id, so ownership is checked first to keep one fighter from
    // driving another's transformation. The check follows the start, so bits 0 and 1 can both act
    // in one frame.
    if (!EftTransform_OwnedBy(chr->objId) || fk == 0) return;
    if (Bit(chr, 1)) EftTransform_Flash();
    if (Bit(chr, 2)) EftTransform_End();
}

void UpdateObjFlagReq3(BtlChar *chr, BtlObj *obj) {
    if (!obj) return;
    // Writes the byte at bits 16 to 23 of the flags: 8 when bit 3 rises (0x80000), 1 when it falls
    // (0x10000). With no edge v is 0 and the byte is left alone.
    u32 v = New(chr, 3) ? 8 : Ended(chr, 3) ? 1 : 0;
    if (v) obj->state.flags = (obj->state.flags & ~0xFF0000u) | v << 16;
}

void UpdatePowerUpLook(BtlChar *chr, BtlObj *obj) {
    if ((BtlParam_GetFlags(chr) & 0x10) && !BtlMember_HasAnyListedAbility(chr)) return;
    // Keeps the glow, the aura command and the object's colour mode changing together; a missing
    // object skips just the last.
    auto look = [&](int glow, int aura, int on) {
        EftGlow_Request(chr->objId, glow);
        Aura(chr, aura);
        if (obj) BtlObj_SetColorMode(obj, 6, on);
    };
    // Bit 5 hides both edges of bit 4 and repeats its request each frame it is set, whereas bit 4
    // acts once per edge. If bit 4 falls while bit 5 is set, glow 2 goes out and glow 1 does not.
    if (Bit(chr, 5)) look(2, 5, 0);
    else if (New(chr, 4)) look(0, 6, 1);
    else if (Ended(chr, 4)) look(1, 5, 0);
}

void SpawnShock(BtlChar *chr) {
    static s32 sObjId;
    if (!Bit(chr, 6)) return;
    // The effect is given the address of the id, so the id must outlive this call; hence the
    // static, shared by all fighters.
    sObjId = chr->objId;
    EftShock_Start(Port_Addr(&sObjId));
}

void UpdateScreenFilter(BtlChar *chr) {
    // Bit 9 ramps up and takes precedence over bit 10, which jumps to full at once; with neither
    // set the filter falls. The clamps keep it within 0 to 1, which the colour levels below depend
    // on.
    if (Bit(chr, 9)) chr->filter = BtlUtil_MinF(chr->filter + kFilterFadeIn, kOne);
    else if (Bit(chr, 10)) chr->filter = kOne;
    else chr->filter = BtlUtil_MaxF(chr->filter - kFilterFadeOut, kZero);
    // The ramp above has already moved by now, so the filter value stays current even for a side
    // that has no view.
    int view = chr->side;
    if (view < 0 || view > 1) return;  // only the two split views have a blur
    // The scale arrives as float bits. A filter of 0.5 gives levels 4, 16 and 64 for the three
    // scales used below; a full filter gives 8, 32 and 128.
    auto level = [&](u32 scale) { return (chr->filter * F32(scale)).toInt() & 0xFF; };
    StgBlur_SetPasses(view, 3);
    StgBlur_SetColor3Rgba(view, 128, 128, 128, 64);
    StgBlur_SetColor0Rgba(view, 128, 128, 128, level(0x41000000));  // 8
    StgBlur_SetColor1Rgba(view, 128, 128, 128, level(0x42000000));  // 32
    StgBlur_SetColor2Rgba(view, 128, 128, 128, level(0x43000000));  // 128
    // The centre is set while bit 9 is on and not during the fade out, so the direction is not
    // updated as the blur dies away.
    if (Bit(chr, 9)) StgBlur_SetCenter(view, &chr->pose.dir, 0);
}

void SpawnPartStreaks(BtlChar *chr, BtlObj *obj) {
    if (!obj || !Ev(chr, 3)) return;
    // The event's argument is a mask of body parts, one bit each; the loop looks at the low 19 and
    // turns each set bit into a node.
    u32 arg = BtlObjAnim_GetEventArg(obj, 1ull << 3);
    for (int b = 0; b < 19; ++b) {
        if (!(arg & 1u << b)) continue;
        int node = BtlObjAnim_MaskToNode(1u << b);
        BObjNode *n = BtlObj_GetNode(obj, node);
        if (!n) continue;
        // The node's displacement is a direction, so w is zero: the object matrix then turns it
        // without adding the object's position.
        Vec4 v{n->unk90.x - n->prevPos.x, n->unk90.y - n->prevPos.y, n->unk90.z - n->prevPos.z, kZero}, out;
        Mtx_MulVec4(&out, &obj->xfm.mtx, &v);
        EftSpdLine_SpawnPartStreaks(chr->objId, &out, node);
    }
}

void SpawnFastMoveFx(BtlChar *chr) {
    if (!Bit(chr, 11)) return;
    f32 speed = chr->pose.speed;
    // The small lower limit on speed comes first so the division cannot meet zero. Trails need
    // more than half the set speed as real movement: speed 10 with a move of 4 gives 0.4 and none,
    // a move of 6 gives 0.6 and trails.
    if (speed > F32(0x3C23D70A) && Vec3_Length(&chr->pose.move) / speed > kHalf)  // 0.01
        EftSpdLine_SpawnBodyTrails(chr->objId);
}

void SpawnSpeedLines(BtlChar *chr) {
    if (!Bit(chr, 21)) return;
    BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));
    // Stays zero without an opponent, which leaves both the angle and the distance used below at
    // zero.
    Vec4 d{};
    if (opp)
        d = Vec4{opp->pose.pos.x - chr->pose.pos.x, opp->pose.pos.y - chr->pose.pos.y,
                 opp->pose.pos.z - chr->pose.pos.z, kZero};
    f32 angle = kZero;
    // The angle is how far the opponent's direction lies from the camera's yaw, without sign. It
    // stays 0 when the two stand almost on one vertical line, where the direction would be
    // meaningless.
    if (Port_fabsf(d.x) > kEps || Port_fabsf(d.z) > kEps)
        angle = Port_fabsf(BtlUtil_WrapAngle(Port_atan2f(d.x, d.z) - chr->cam.yaw));
    FxLineArg r{};
    r.pos = Vec4{kZero, kZero, kZero, kOne};
    r.color[0] = r.color[1] = r.color[2] = 128;
    r.color[3] = 64;
    // Runs from about 0.3 when the camera looks straight at the opponent to about 0.8 when it
    // looks directly away (pi / pi * 0.5 + 0.3).
    r.f[0] = angle / kMathfPi * kHalf + F32(0x3E999999);
    r.f[1] = F32(0x44480000);  // 800.0
    r.f[2] = F32(0x3FC00000);  // 1.5
    // This is minus a tenth of the distance, less 20, and never below -50: distance 100 gives -30,
    // and from 300 on it stays at -50.
    r.f[3] = BtlUtil_MaxF(F32(0xC2480000), Vec3_Length(&d) * F32(0xBDCCCCCC) - F32(0x41A00000));
    r.f[4] = F32(0x42480000);  // 50.0
    r.w0 = 2, r.w1 = 48;
    r.objId = chr->objId;
    const s32 w[5] = {1, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) r.w[i] = w[i];
    EftRay_CreateByValue(r);
}

void SpawnRayHit(BtlChar *chr) {
    if (!Bit(chr, 24)) return;
    Vec4 p;
    BtlCharApi_GetNodePos(chr->objId, 17, &p);
    EftRay_StartHit(chr->objId, p.x, p.y, p.z, p.w, 0, 0, 1, kHalf);
}

void FootstepAt(BtlChar *chr, int node) {
    Vec4 p;
    BtlCharApi_GetNodePos(chr->objId, node, &p);
    // The node supplies x and z, but the height is the ground's, so the dust sits on the floor
    // even if the foot is raised.
    p.y = chr->pose.ground.y;
    EftGndDust_SpawnImpact(chr->objId, &p, kOne);
}

void UpdateGroundFx(BtlChar *chr) {
    int id = chr->objId;
    // This must come before the edge tests. Clearing bits 47 to 54 makes a slide or dash that was
    // on last frame count as ended, so its effect is stopped rather than left running.
    if (chr->pose.groundFlags & 0x30000065)
        for (int n = 47; n <= 54; ++n) BtlChar_ClearFxBit(chr, n);
    if (New(chr, 48)) EftGndDust_SetSlide(id, 0, kOne);
    if (Ended(chr, 48)) EftGndDust_SetSlide(id, 1, kOne);
    if (New(chr, 51)) EftGndDust_SetDash(id, 0, kOne);
    if (Ended(chr, 51)) EftGndDust_SetDash(id, 1, kOne);
    if (Bit(chr, 52)) EftGndDust_SpawnBurst(id, kOne, kOne);
    if (Bit(chr, 53)) {
        f32 wy;
        // The y axis points down, so a ground y greater than the water level means the floor is
        // under water; that gets the plain burst. Dry floor, or a stage with no water level, gets
        // the landing effect with the ground normal.
        if (BtlStage_GetWaterLevel(&wy) && chr->pose.ground.y > wy) EftGndDust_SpawnBurst(id, kOne, kOne);
        else EftGndDust_SpawnLanding(id, &chr->pose.ground, &chr->pose.groundNrm, kOne);
    }
    if (Bit(chr, 49)) EftGndDust_Stub(id, kOne);
    if (Bit(chr, 50)) {
        FootstepAt(chr, 15);
        FootstepAt(chr, 11);
    }
}

void UpdateWaterFx(BtlChar *chr) {
    f32 wy;
    bool in = BtlChar_TestFlag(chr, BtlFlag::Submerged) != 0;
    // Runs on the frame the fighter crosses the surface, in either direction. The water level is
    // queried last, and wy is valid only if that call succeeds.
    if (in != (BtlChar_TestPrevFlag(chr, BtlFlag::Submerged) != 0) && !BtlChar_TestFlag(chr, BtlFlag::NoMoveAccount) &&
        BtlStage_GetWaterLevel(&wy)) {
        // The splash is placed at the water's height, not the fighter's, and the vertical move is
        // passed along with it.
        EftWater_AddSplashFor(chr->objId, chr->pose.pos.x, wy, chr->pose.pos.z, kOne, 0, chr->pose.move.y);
        BtlCharSnd_PlayCommon(chr, in ? 58 : 59);
        if (in) EftBubble_StartBurst(chr->objId);
    }
    // Bit 25 is raised before its edges are tested, so a wake starts on the same frame the
    // movement passes the limit.
    if (BtlChar_TestFlag(chr, BtlFlag::OnWaterSurface) && Vec3_Length(&chr->pose.move) > kWakeMove)
        BtlChar_SetFxBit(chr, 25);
    if (New(chr, 25)) EftWater_SetWake(chr->objId, 0);
    if (Ended(chr, 25)) EftWater_SetWake(chr->objId, 1);
}

void UpdateRushBursts(BtlChar *chr) {
    if (New(chr, 40)) {
        // Turns the launch angles of attack 134 into a unit direction, with yaw taken relative to
        // the fighter. Pitch 0 and yaw 0 give (0, 0, 1); a quarter-turn pitch gives (0, -1, 0),
        // which is straight up as y points down.
        f32 p = BtlAtk_GetLaunchAngleBOf(chr, 134);
        f32 y = BtlUtil_WrapAngle(BtlAtk_GetLaunchAngleAOf(chr, 134) + chr->pose.yaw);
        f32 cp = Port_cosf(p);
        FxDirArg r{Vec4{cp * Port_sinf(y), -Port_sinf(p), cp * Port_cosf(y), kZero}, chr->objId, chr->burstNode, kOne,
                   0};
        EftRushBurst_Start(&r);
    }
    if (New(chr, 41)) EftRushBurst_Stage2(chr->objId);
    if (New(chr, 42)) EftRushBurst_Stop(chr->objId);
}

void UpdateHeldFx(BtlChar *chr) {
    if (New(chr, 26)) EftBodyFx_Start(chr->objId, kOne);
    if (Ended(chr, 26)) EftBodyFx_Stop(chr->objId);
}

void UpdateAbsorb(BtlChar *chr) {
    FxObjScale r{chr->objId, kOne};
    if (New(chr, 56)) EftAbsorb_Start(&r);
    if (Ended(chr, 56)) EftAbsorb_Stop(chr->objId);
}

// Repeats a flash every fourth frame while the bit is held: nine frames flash on the first, fifth
// and ninth. Releasing the bit resets the count, so the next press flashes at once. Each bit needs
// its own counter in the fighter.
void TriggerFlash(BtlChar *chr, BtlObj *obj, int bit, int kind, s32 *counter) {
    if (!Bit(chr, bit)) {
        *counter = 0;
        return;
    }
    if (*counter == 0 && obj) BtlObjFlash_Start(obj, kind);
    *counter = (*counter + 1) & 3;
}

void UpdateEyes(BtlChar *chr, BtlObj *obj) {
    if (!obj) return;
    // A dead fighter's eye frame wins: the early return keeps the forced frame 9 from replacing
    // it.
    if (BtlChar_TestFlag(chr, BtlFlag::Dead)) {
        BtlObj_SetEyeFrame(obj, 1);
        return;
    }
    BObjFace *f = BtlObj_Face(obj);
    if (f && f->eyeForced == 1) BtlObj_SetEyeFrame(obj, 9);
}

void UpdateMouth(BtlChar *chr, BtlObj *obj) {
    if (!obj) return;
    int mode = BtlObj_GetMouthMode(obj);
    // Mode 5 is entered from modes 0 and 4 alone, so other mouth modes are not interrupted. When
    // the flag goes, only mode 5 is put back to 0.
    if (BtlChar_TestFlag(chr, BtlFlag::F150)) {
        if (mode == 0 || mode == 4) BtlObj_SetSubState(obj, 5, 0);
    } else if (mode == 5) {
        BtlObj_SetSubState(obj, 0, 0);
    }
}

void UpdateObjFlag80(BtlChar *chr, BtlObj *obj) {
    if (!obj) return;
    ApplyFlag80(obj, (BtlParam_GetFlags(chr) & 0x200000) && BtlChar_HasAbility(BtlChar_ActiveMember(chr), 121));
}

void PushBackOnEvent(BtlChar *chr) {
    int c = BtlAct_GetCurrentClass(chr);
    // Outside a rush sequence, or when the current super has flag 0x1000000, nothing is pushed and
    // the held flag is not touched.
    if (!BtlCharApi_IsInRushSequence(chr->objId) || (BtlSuper_GetFlagsA(chr, c) & 0x1000000)) return;
    // The event lasts a moment but the push should go on, so it is latched in a held flag; later
    // calls push on the flag alone.
    if (Ev(chr, 10)) BtlChar_SetHeldFlag(chr, BtlFlag::F159);
    if (!BtlChar_TestFlag(chr, BtlFlag::F159)) return;
    // Half a turn from the facing angle is straight backwards. An active partner gets the same
    // angle and force, so the pair moves together.
    f32 a = BtlUtil_WrapAngle(chr->pose.rot.y + kMathfPi);
    BtlAct_PushAngle(chr, a, kOne, F32(0x40A00000));  // 5.0
    if (chr->partner.active) BtlPartner_PushAngle(chr, a, kOne, F32(0x40A00000));
}

void SetObjMaskOnEvent(BtlChar *chr, BtlObj *obj) {
    int c = BtlAct_GetCurrentClass(chr);
    // The class test comes before the skill lookup, so the skill id is read for classes 0 and 1
    // alone.
    if (obj && (c == 0 || c == 1) && BtlSkill_GetId(chr, c) == 24 && Ev(chr, 10)) BtlObj_SetColorMode(obj, 2, 1);
}

void UpdateCharaFx(BtlChar *chr) {
    // After a model reload the running effect is stopped and its mark cleared. The return leaves
    // any restart to a later call, once the flag is gone.
    if (BtlChar_TestFlag(chr, BtlFlag::ModelReloaded)) {
        if (chr->charaFxOn) EftCharaFx_Stop(chr->objId);
        chr->charaFxOn = 0;
        return;
    }
    int chara = BtlChar_ActiveMember(chr)->chara;
    if (chara != 152 && chara != 153 && chara != 55) return;
    // Bit 58 forces the effect on, even with bit 59 set. Bit 59 merely blocks the automatic case,
    // hovering while not submerged.
    bool wanted = Bit(chr, 58) || (!Bit(chr, 59) && BtlChar_TestFlag(chr, BtlFlag::Hovering) &&
                                   !BtlChar_TestFlag(chr, BtlFlag::Submerged));
    // charaFxOn records whether the effect is running, so a start or stop is sent once per change
    // and not every frame.
    if (wanted && !chr->charaFxOn) {
        FxObjScale r{chr->objId, kOne};
        EftCharaFx_Start(&r);
        chr->charaFxOn = 1;
    } else if (!wanted && chr->charaFxOn) {
        EftCharaFx_Stop(chr->objId);
        chr->charaFxOn = 0;
    }
}

// Turns bits 16 and 17 into bit 18, the one the roster pass reads. Bit 16 raises it at once,
// unless the current technique's super flags have the top bit set; bit 17 waits for animation
// event 9.
void UpdateStageFxRequest(BtlChar *chr) {
    if (Bit(chr, 16)) {
        int c = BtlAct_GetCurrentClass(chr);
        bool quiet = BtlAct_IsTechniqueId(chr->act.current) && (BtlSuper_GetFlagsA(chr, c) & 0x80000000u);
        if (!quiet) BtlChar_SetFxBit(chr, 18);
    }
    if (!Bit(chr, 17)) {
        BtlChar_ClearFlag(chr, BtlFlag::F302);
        return;
    }
    // The event is remembered in F302, so bit 18 is raised on every later call until bit 17 drops,
    // which clears the memory for next time.
    if (Ev(chr, 9)) BtlChar_SetHeldFlag(chr, BtlFlag::F302);
    if (BtlChar_TestFlag(chr, BtlFlag::F302)) BtlChar_SetFxBit(chr, 18);
}

u32 ActionAttr(BtlChar *chr) { return BtlAnim_GetFlags(chr->anim.cur); }
}  // namespace

void BtlChar_SetFxBit(BtlChar *chr, int n) {
    // The byte is n / 8 and the bit n % 8: n = 20 sets bit 4 of byte 2.
    if (InRange(n)) chr->fxBits[n >> 3] |= static_cast<u8>(1u << (n & 7));  // the console never checked n
}
void BtlChar_ClearFxBit(BtlChar *chr, int n) {
    if (InRange(n)) chr->fxBits[n >> 3] &= static_cast<u8>(~(1u << (n & 7)));
}
int BtlChar_TestFxBit(const BtlChar *chr, int n) { return InRange(n) ? (chr->fxBits[n >> 3] >> (n & 7)) & 1 : 0; }
int BtlChar_TestPrevFxBit(const BtlChar *chr, int n) {
    return InRange(n) ? (chr->prevFxBits[n >> 3] >> (n & 7)) & 1 : 0;
}
// The edge is worked out from the live bits, so raising or clearing a bit within a pass changes
// the answer for whatever is tested after it.
int BtlChar_IsFxBitNew(const BtlChar *chr, int n) {
    return BtlChar_TestFxBit(chr, n) && !BtlChar_TestPrevFxBit(chr, n);
}
int BtlChar_IsFxBitEnded(const BtlChar *chr, int n) {
    return !BtlChar_TestFxBit(chr, n) && BtlChar_TestPrevFxBit(chr, n);
}

// Flags 0x20 and 0x40 are held between a set event and a clear event. The clear is tested second,
// so it wins if both fall in one frame.
void BtlFxObj_HandleFlagEvents(BtlObj *obj) {
    if (ObjEv(obj, 42)) EftShotFx_Start(obj->id, 0);
    if (ObjEv(obj, 5)) obj->state.flags |= 0x20;
    if (ObjEv(obj, 6)) obj->state.flags &= ~0x20u;
    if (ObjEv(obj, 43)) obj->state.flags |= 0x40;
    if (ObjEv(obj, 44)) obj->state.flags &= ~0x40u;
}

void BtlFxObj_PlayEventSounds(BtlObj *obj, const Vec4 *pos, u32 attr) {
    // The tests below are independent, so several sounds can be requested in one frame, and they
    // go out in the order written.
    auto s = [&](int kind, int id) { BtlCharSnd_RequestAt(pos, kind, id, kBtlSndNear, kBtlSndFar); };
    if (ObjEv(obj, 4)) s(0, 40 + BtlChar_FrameMod(3));
    if (ObjEv(obj, 28)) s(0, 30);
    if (ObjEv(obj, 29)) s(0, BtlChar_FrameMod(2));
    if (ObjEv(obj, 30)) s(0, 6 + BtlChar_FrameMod(3));
    if (ObjEv(obj, 35)) s(0, 32);
    if (ObjEv(obj, 36)) s(0, 77);
    if (ObjEv(obj, 37)) s(0, 37);
    if (ObjEv(obj, 38)) s(0, (attr & 0x8000) ? 11 : 51);
    if (ObjEv(obj, 40)) s(0, 48);
    if (ObjEv(obj, 41)) s(4, 36155);
    if (ObjEv(obj, 55)) s(4, 36157);
    if (ObjEv(obj, 47)) s(0, 72);
    if (ObjEv(obj, 48)) s(0, 18);
    if (ObjEv(obj, 49)) s(0, 24);
    if (ObjEv(obj, 50)) s(0, 44);
    if (ObjEv(obj, 51)) s(0, 31);
    if (ObjEv(obj, 52)) s(0, 49);
    if (ObjEv(obj, 53)) s(0, 4 + BtlChar_FrameMod(2));
    if (ObjEv(obj, 31)) s(1, BtlChar_FrameMod(2));
}

void BtlFxObj_HandleSubStateEvents(BtlObj *obj) {
    if (ObjEv(obj, 56)) BtlObj_SetSubState(obj, 9, 0);
    if (ObjEv(obj, 57)) BtlObj_SetSubState(obj, 10, 0);
    if (ObjEv(obj, 58)) BtlObj_SetSubState(obj, 11, 0);
    if (ObjEv(obj, 59)) BtlObj_SetEyeFrame(obj, 2);
    if (ObjEv(obj, 60)) {
        // Only mouth modes 9 to 12 are reset here; another mode stays, while the eye frame is set
        // in either case.
        int mode = BtlObj_GetMouthMode(obj);
        if (mode >= 9 && mode <= 12) BtlObj_SetSubState(obj, 0, 0);
        BtlObj_SetEyeFrame(obj, 9);
    }
}

void BtlFxObj_Place(BtlObj *obj, const Vec4 *pos, const Vec4 *rot) {
    BtlObjXf_SetPos(obj, pos);
    BtlObjXf_SetRot(obj, rot);
    // The update comes after both writes, so it works from the new position and rotation together.
    BtlObjXf_Update(obj);
}

void BtlFx_HandleFlag30Events(BtlChar *chr) {
    if (Ev(chr, 25)) BtlChar_SetHeldFlag(chr, BtlFlag::Hidden);
    // Tested after the hide event, so a frame carrying both leaves the fighter visible.
    if (Ev(chr, 26)) BtlChar_ClearFlag(chr, BtlFlag::Hidden);
}

void BtlFx_ShakeCamOnEvent(BtlChar *chr) {
    if (Ev(chr, 46)) ChrCam_AddShake(chr, F32(0x40400000), F32(0x3E999999));  // 3.0, 0.29999998
}

void BtlFx_VibrateOnEvent(BtlChar *chr) {
    if (Ev(chr, 45)) BtlChar_Vibrate(chr, kOne, F32(0x3E4CCCCC));
}

void BtlFx_UpdateObjEvents(BtlChar *chr) {
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlFxObj_HandleSubStateEvents(obj);
}

void BtlFx_UpdateAll(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    // The check number identifies player and step: player 1 begins at 301 and goes on to 311, 321
    // and so on. step() is therefore also called where a missing object skips the work, which
    // keeps each step's number fixed.
    int phase = chr->player + 300;
    auto step = [&]() {
        DevHook_HeapCheck(phase);
        phase += 10;
    };
    // The comma operator completes the left side first, so each heap check runs after the step it
    // reports on.
    UpdateAura(chr, obj), step();
    UpdateChargeFx(chr), step();
    SpawnTechniqueShot(chr, obj), step();
    BtlFx_FireKiBlast(chr), step();
    BtlFx_SpawnHitSparkReq17(chr), step();
    SpawnTransform(chr), step();
    UpdateObjFlagReq3(chr, obj), step();
    BtlFx_HandleImpactEvents(chr), step();
    BtlFx_HandleFlag30Events(chr), step();
    BtlFx_PlaySwingSound(chr), step();
    if (obj) BtlFxObj_HandleFlagEvents(obj);
    step();
    if (obj) {
        Vec4 p;
        BtlCharApi_GetNodePos(chr->objId, 3, &p);
        BtlFxObj_PlayEventSounds(obj, &p, ActionAttr(chr));
    }
    step();
    UpdatePowerUpLook(chr, obj), step();
    SpawnShock(chr), step();
    UpdateScreenFilter(chr), step();
    for (int k = 0; k < 4; ++k)
        if (Bit(chr, 12 + k)) EftShotFx_Start(chr->objId, k);
    step();
    SpawnPartStreaks(chr, obj), step();
    SpawnFastMoveFx(chr), step();
    SpawnSpeedLines(chr), step();
    SpawnRayHit(chr), step();
    UpdateGroundFx(chr), step();
    UpdateWaterFx(chr), step();
    UpdateRushBursts(chr), step();
    UpdateHeldFx(chr), step();
    UpdateAbsorb(chr), step();
    TriggerFlash(chr, obj, 30, 1, &chr->trigger1E), step();
    TriggerFlash(chr, obj, 31, 2, &chr->trigger1F), step();
    BtlFx_SpawnFlashReq2B(chr), step();
    UpdateEyes(chr, obj), step();
    UpdateMouth(chr, obj), step();
    UpdateObjFlag80(chr, obj), step();
    BtlFx_SpawnPartFlashes(chr), step();
    PushBackOnEvent(chr), step();
    SetObjMaskOnEvent(chr, obj), step();
    BtlFx_ShakeCamOnEvent(chr), step();
    BtlFx_VibrateOnEvent(chr), step();
    UpdateCharaFx(chr), step();
}

void BtlFx_UpdateRoster() {
    int n = BtlChar_GetCount();
    bool now = false, before = false;
    for (int i = 0; i < n; ++i) {
        BtlChar *c = BtlChar_Get(i);
        // Must precede the test of bit 18 for the same fighter, since this call is what can raise
        // it.
        UpdateStageFxRequest(c);
        now = now || Bit(c, 18);
        before = before || BtlChar_TestPrevFxBit(c, 18);
    }
    // The tint's time goes as the console float's bits (the stage's call takes a word).
    if (now && !before) StgTint_Start(0, 0, static_cast<int>(kTintTime.bits));
    if (before && !now) StgTint_Start(0, 1, static_cast<int>(kTintTime.bits));
}

void BtlFx_UpdateAfterHits(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (obj && Bit(chr, 29)) BtlObjFlash_Start(obj, 0);
    // Can raise bit 27, which BtlChar_SpawnHitFx reads on the next line; swapped, the hit would
    // miss its impact on this frame.
    BtlFx_HandleEvent1(chr);
    BtlChar_SpawnHitFx(chr);
    BtlFx_SpawnFlashReq20(chr);
    BtlFx_SpawnClashFlash(chr);
}

void BtlFx_UpdatePostScene(BtlChar *chr) {
    if (Bit(chr, 55)) {
        FxObjScale r{chr->objId, kOne};
        EftAbsorb_StartHands(&r);
    }
    BtlFx_SpawnFlashReq2E(chr);
}

void BtlFx_UpdateLate(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    // Written on every call in both directions, so the flag follows the camera hit and F301 and
    // needs no clearing elsewhere.
    if (obj) SetStateFlag(obj, 0x2000000, chr->cam.hit != 0 && !BtlChar_TestFlag(chr, BtlFlag::F301));
}
