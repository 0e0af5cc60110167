// The partner object: glued to its owner each frame, animated only by the owner's action, and
// turning its motion's events into impacts, sounds and voice lines.
#include "battle/fighter/btl_partner.h"

#include <cstdint>
#include <cstdio>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/btl_obj_face.h"
#include "battle/object/btl_res.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/fpu/mathf.h"
#include "sys/stream.h"
#include "vu0/vec.h"

namespace {
constexpr f32 kMinPush = F32(0x38D1B717);  // 0.0001

// Events are bit numbers in a 64-bit mask, so n must lie in 0..63. The 1ull matters: event 39,
// used below, would not fit a 32-bit shift.
bool ObjEv(BtlObj *obj, int n) { return BtlObjAnim_TestEvent(obj, 1ull << n) != 0; }

void Clear(FxPartner &p) { p.active = p.res = p.objId = 0; }

// The attached partner's object. One that vanished from the object table is released here:
// the console went on using the stale id.
BtlObj *Obj(BtlChar *chr) {
    FxPartner &p = chr->partner;
    // The lookup has a side effect: when the stored id no longer gives a ready object, the
    // resource is freed and the record cleared, so the attachment ends for every later caller too.
    // An object that exists but has lost its ready mark is dropped the same way.
    if (!p.active) return nullptr;
    BtlObj *obj = BtlObj_Get(p.objId);
    if (obj && obj->ready) return obj;
    BtlRes_Free(p.res);
    Clear(p);
    return nullptr;
}

void Push(BtlChar *chr, const Vec4 &v, f32 arg) {
    if (BtlObj *obj = Obj(chr)) BtlObj_AddPush(obj, &v, arg);
}

// Requests a voice file at pos and hands the line number to the object as sub-state 2. The file
// index and the line number are separate values, so callers compute both.
void PlayLine(BtlObj *obj, const Vec4 *pos, int file, int line) {
    BtlCharSnd_RequestAt(pos, 7, file, kBtlSndNear, kBtlSndFar);
    BtlObj_SetSubState(obj, 2, line);
}
}  // namespace

void BtlCtrl_AttachPartner(int player, int res, int objId) {
    if (BtlChar *chr = BtlChar_Get(player)) BtlPartner_Attach(chr, res, objId);
}

// On success the partner record takes over res, which Obj() or BtlPartner_Release later frees.
// When an attachment already stands, the new res and objId are not recorded and stay with the
// caller.
void BtlPartner_Attach(BtlChar *chr, int res, int objId) {
    FxPartner &p = chr->partner;
    if (p.active) return;  // an attached partner is never replaced
    p.res = res;
    p.objId = objId;
    p.active = 1;
}

void BtlPartner_Release(BtlChar *chr) {
    FxPartner &p = chr->partner;
    if (!p.active) return;
    BtlObj_Destroy(p.objId);
    BtlRes_Free(p.res);
    Clear(p);
}

// Reads the flag without looking the object up, so it can still answer 1 for a vanished object
// until some call goes through Obj().
int BtlPartner_IsActive(BtlChar *chr) { return chr->partner.active; }

BtlObj *BtlPartner_GetObj(BtlChar *chr) { return Obj(chr); }

void BtlPartner_Update(BtlChar *chr) {
    BtlObj *obj = Obj(chr);
    BtlObj *owner = BtlChar_GetObj(chr);
    if (!obj) return;
    // Without an owner object the partner keeps its last placement but is still posed.
    if (owner) BtlFxObj_Place(obj, &owner->xf.pos, &owner->xfm.rot);
    BtlObj_SaveNodePositions(obj, 0);
    // The pose is sampled at the current frame; the frame itself is moved by BtlPartner_StepAnim,
    // not here.
    BtlObjAnim_SamplePose(obj);
    BtlObjAnim_UpdateEvents(obj);
    BtlFxObj_HandleSubStateEvents(obj);
    BtlObjPose_CalcMatrices(obj);
    BtlObj_UpdateChains(obj);
    // Second matrix pass: the chain update runs on the matrices built just above, and this one
    // brings its results into the final ones.
    BtlObjPose_CalcMatrices(obj);
    obj->state.flags &= ~0x2000000u;
}

void BtlPartner_UpdateEvents(BtlChar *chr) {
    if (BtlObj *obj = Obj(chr)) BtlPartner_HandleEvents(obj, chr);
}

void BtlPartner_HandleEvents(BtlObj *obj, BtlChar *chr) {
    Vec4 pos;
    BtlCharApi_GetNodePos(obj->id, 3, &pos);
    if (ObjEv(obj, 25)) obj->state.flags &= ~0x02u;
    if (ObjEv(obj, 26)) obj->state.flags |= 0x02;

    // Event 7 outranks event 8. If both fire in one frame, a single impact is spawned, with kind
    // 16 and sound 73 instead of kind 15 and sound 2 plus the frame modulus.
    bool heavy = ObjEv(obj, 7);
    if (heavy || ObjEv(obj, 8)) {
        int kind = heavy ? 16 : 15, sound = heavy ? 73 : 2 + BtlChar_FrameMod(2);
        Vec4 p;
        // The event's argument is a node mask. It is turned into a node index, so the impact
        // appears at that node while its sound plays from node 3.
        BtlCharApi_GetNodePos(obj->id, BtlObjAnim_MaskToNode(BtlObjAnim_GetEventArg(obj, 1ull << (heavy ? 7 : 8))), &p);
        BtlFx_SpawnImpactAt(&p, obj->xfm.rot.y, kind, obj->id);
        BtlCharSnd_RequestAt(&pos, 0, sound, kBtlSndNear, kBtlSndFar);
        if (BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr))) BtlChar_PlayVoice(opp, 1);
    }
    BtlFxObj_HandleFlagEvents(obj);
    BtlFxObj_PlayEventSounds(obj, &pos, 0);

    int base = Voice_CharaFile(0, 0);
    int line = -1;
    if (BtlChar_TestFlag(chr, BtlFlag::F304))
        line = ObjEv(obj, 17) ? 97 : ObjEv(obj, 39) ? 96 : ObjEv(obj, 15) ? 95 : -1;
    if (BtlChar_TestFlag(chr, BtlFlag::F305) && (ObjEv(obj, 15) || ObjEv(obj, 39)))
        PlayLine(obj, &pos, base + obj->chara * 100 + 98, 98);
    else if (line >= 0) BtlObj_SetSubState(obj, 2, line);

    int c = BtlAct_GetCurrentClass(chr);
    if (c < 2 || c > 4) return;
    int chara = BtlChar_ActiveMember(chr)->chara;
    if (ObjEv(obj, 15)) PlayLine(obj, &pos, base + chara * 100 + 2 * c + 83, 2 * c + 83);
    if (ObjEv(obj, 39)) PlayLine(obj, &pos, base + chara * 100 + 2 * c + 84, 2 * c + 84);
}

void BtlPartner_PlayAnim(BtlChar *chr, int anim) {
    // Ids past the model's eight motions are ignored: the console read past its table.
    if (anim < kBtlPartnerAnimFirst || anim > kBtlAnimModelLast) return;
    BtlObj *obj = Obj(chr);
    if (!obj) return;
    int n = anim - kBtlPartnerAnimFirst;
    BtlObjAnim_PlayModel(obj, n, 0);
    GAddr head = obj->anim.layer[0].data;
    if (Port_GetEnv(Sw::VfxTrace))
        Port_Log(LogArea::Battle, LogLevel::Debug, LogStream::Out, "krv-vfx partner obj=%d anim=%d head=%p flags=%x\n",
                 obj->id, n, reinterpret_cast<void *>(static_cast<uintptr_t>(head)), obj->state.flags);
    // The null test must come first, because the halfword at offset 2 is read through head. A
    // missing motion or a zero there drops flag 0x02.
    bool keep = head && *static_cast<const u16 *>(Port_Ptr(head + 2)) != 0;
    if (!keep) obj->state.flags &= ~0x02u;
    obj->state.flags &= ~0x60u;
    int mode = BtlObj_GetMouthMode(obj);
    // Mouth modes 9 to 12 are ended by resetting the sub-state, so they do not carry over into the
    // new motion.
    if (mode >= 9 && mode <= 12) BtlObj_SetSubState(obj, 0, 0);
    obj->anim.manual = 1;
}

int BtlPartner_StepAnim(BtlChar *chr) {
    BtlObj *obj = Obj(chr);
    if (!obj) return 1;  // a waiting action never stalls
    BtlObjAnim &a = obj->anim;
    a.prevFrame = a.frame;
    a.frame = a.frame + a.step;
    f32 end = a.layer[0].length;
    // Clamps at the end and reports it: frame 58 with step 3 and length 60 becomes 60, not 61, and
    // returns 1. Further calls stay at the end and go on returning 1.
    if (a.frame >= end) {
        a.frame = end;
        return 1;
    }
    return 0;
}

void BtlPartner_SetFlag10(BtlChar *chr, int on) {
    BtlObj *obj = Obj(chr);
    if (obj) obj->state.flags = on ? obj->state.flags | 0x10 : obj->state.flags & ~0x10u;
}

void BtlPartner_SetFlag80(BtlChar *chr, int on) {
    BtlObj *obj = Obj(chr);
    if (!obj) return;
    bool wanted = on && obj->param && (BtlCharApi_ObjGetParamFlags(obj->id) & 0x200000);
    u32 f = obj->state.flags;
    // The two directions are not symmetric. A wanted 0x80 is set whatever 0x02 holds, but an
    // unwanted one is cleared only while 0x02 is set as well.
    bool both = (f & 0x80) && (f & 0x02);
    if (wanted && !both) obj->state.flags |= 0x80;
    if (!wanted && both) obj->state.flags &= ~0x80u;
}

void BtlPartner_LinkToOwner(BtlChar *chr) {
    BtlObj *obj = Obj(chr), *owner = BtlChar_GetObj(chr);
    if (obj && owner) BtlObj_CopyLipTables(obj, owner);
}

void BtlPartner_PushDir(BtlChar *chr, const Vec4 *dir, f32 speed, f32 arg) {
    f32 len = Vec3_Length(dir);
    // A direction this short has no usable heading, and the division below would blow up on zero.
    if (len < kMinPush) return;
    f32 inv = kOne / len;
    // The vector is normalised first, so its length does not affect the push: (3, 0, 4) at speed
    // 10 gives (6, 0, 8).
    Push(chr, Vec4{dir->x * inv * speed, dir->y * inv * speed, dir->z * inv * speed, kZero}, arg);
}

void BtlPartner_PushAngle(BtlChar *chr, f32 yaw, f32 speed, f32 arg) {
    // Yaw 0 pushes along +z, and the push stays horizontal.
    Push(chr, Vec4{speed * Port_sinf(yaw), kZero, speed * Port_cosf(yaw), kZero}, arg);
}

void BtlPartner_SetObjFloats(BtlChar *chr, f32 a, f32 b) {
    if (BtlObj *obj = Obj(chr)) BtlObj_AddSway(obj, a, b);
}
