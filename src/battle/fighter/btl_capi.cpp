// Character API getters: identity, pose, nodes, fighter tests and the computed directions, by
// battle object id. A fighter answers from its record, a plain object from its transform, and an
// id naming neither gets the neutral value.
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_opp.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj_bind.h"
#include "btl_capi_private.h"
#include "maths/mathf.h"
#include "maths/quat.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

// Test answers; process lifetime, empty in the game.
BtlCharApiHooks sHooks;

// Body sizes given for a fighter without an object.
constexpr f32 kNoBodyHeight = F32(0x41200000);  // 10
constexpr f32 kNoBodyCentre = F32(0x40A00000);  // 5
constexpr f32 kRadiusScale = F32(0x3FE66666);  // 1.8
constexpr f32 kTiny = F32(0x38D1B717);         // 0.0001
// Above this absolute y a unit direction is almost vertical and its horizontal part too short to
// rescale; ClampPitch then uses the facing angle.
constexpr f32 kStraight = F32(0x3F7FBE76);     // 0.99899995
constexpr f32 kQuarterPi = F32(0x3F490FDA);    // 0.78539813
constexpr f32 kBlindFramesFull = F32(0x42B40000);  // 90: a blinding this long shows at full strength

// The origin as a point, with w = 1; it is not a vector of length one.
Vec4 Unit() { return Vec4{kZero, kZero, kZero, kOne}; }
f32 Clamp01(f32 v) { return v < kZero ? kZero : (v > kOne ? kOne : v); }
bool Node(int node) { return node >= 0 && node < kBtlObjNodes; }
// Folds a missing object and an index outside the node array into one null, so the node getters
// need a single test for their fallback.
BObjNode *NodeOf(BtlObj *obj, int node) { return obj && Node(node) ? BtlObj_GetNode(obj, node) : nullptr; }
f32 Wrap(f32 a) { return Mathf_WrapAngle(a, kMathfPi); }

}  // namespace

const BtlCharApiHooks &BtlCapi_Hooks() { return sHooks; }

void BtlCharApi_SetHooksForTest(const BtlCharApiHooks *hooks) {
    if (!hooks) {
        sHooks = BtlCharApiHooks{};
        return;
    }
    // Copies the hooks as a flat array of function pointers, so BtlCharApiHooks may hold nothing
    // but function pointers. Entries left null keep the hook set earlier, so several calls add up;
    // only a null argument clears them all.
    auto *dst = reinterpret_cast<void (**)()>(&sHooks);
    auto *src = reinterpret_cast<void (*const *)()>(hooks);
    for (size_t i = 0; i < sizeof(BtlCharApiHooks) / sizeof(void (*)()); ++i)
        if (src[i]) dst[i] = src[i];
}

const CapiParam *Capi_Param(BtlObj *obj) { return obj && obj->param ? Port_Ptr<CapiParam>(obj->param) : nullptr; }

// ---- identity and model ----

int BtlCharApi_GetChara(int objId) {
    // A hook, where set, answers before any lookup, so the id need not name a real object. The
    // other hooked getters follow the same pattern.
    if (sHooks.getChara) return sHooks.getChara(objId);
    BtlObj *o = Capi_Obj(objId);
    return o ? o->chara : 0;
}

// k picks one of the four body sizes; none is returned when the id has no object.
static f32 BodySize(int objId, int k, f32 none) {
    BtlObj *o = Capi_Obj(objId);
    return o ? o->body.size[k] : none;
}
f32 BtlCharApi_GetHeight(int objId) {
    if (sHooks.getHeight) return sHooks.getHeight(objId);
    return BodySize(objId, 0, kNoBodyHeight);
}
f32 BtlCharApi_GetBodyUnkFF8(int objId) { return BodySize(objId, 1, kNoBodyHeight); }
f32 BtlCharApi_GetCenterHeight(int objId) { return BodySize(objId, 2, kNoBodyCentre); }
f32 BtlCharApi_GetBodyUnk1000(int objId) { return BodySize(objId, 3, kNoBodyCentre); }

int BtlCharApi_ObjGetParamFlags0(int objId) {
    const CapiParam *p = Capi_Param(Capi_Obj(objId));
    return p ? p->word0 : 0;
}
u32 BtlCharApi_ObjGetParamFlags(int objId) {
    const CapiParam *p = Capi_Param(Capi_Obj(objId));
    return p ? p->flags : 0;
}
f32 BtlCharApi_GetParamUnkC8(int objId) {
    const CapiParam *p = Capi_Param(Capi_Obj(objId));
    return p ? p->word50 : kZero;
}

int BtlCharApi_GetAuraType(int objId) {
    if (BtlChar *c = Capi_Chr(objId)) {
        BtlObj *o = BtlChar_GetObj(c);
        // Object flag 0x40000 forces kind 3 over the fighter's own aura parameter.
        return o && (o->state.flags & 0x40000) ? 3 : BtlParam_GetAuraKind(c);
    }
    BtlObj *o = BtlObj_Get(objId);
    const CapiParam *p = Capi_Param(o);
    // A plain object without a parameter block gives 0 even when flag 0x40000 is set, because this
    // test comes first.
    if (!p) return 0;
    return (o->state.flags & 0x40000) ? 3 : p->aura;
}

int BtlCharApi_GetCostume(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // The costume belongs to the team member now active, so the answer can change when the active
    // member does.
    return c ? BtlChar_ActiveMember(c)->costume : 0;
}

// The object's 13 ki-blast kinds (52-byte entries, type at byte 2) are its fourth parameter table.
static int HasKiBlastType(int objId, int type) {
    BtlObj *o = Capi_Obj(objId);
    // A missing table means no kind matches, so callers need not check for it first.
    if (!o || !o->tbl.params[3]) return 0;
    const u8 *t = Port_Ptr<u8>(o->tbl.params[3]);
    for (int k = 0; k < 13; ++k)
        if (t[52 * k + 2] == type) return 1;
    return 0;
}
int BtlCharApi_HasKiBlastType2(int objId) { return HasKiBlastType(objId, 2); }
int BtlCharApi_HasKiBlastType3(int objId) { return HasKiBlastType(objId, 3); }

int BtlCharApi_IsFighter(int objId) { return Capi_Chr(objId) ? 1 : 0; }

// A number that names no fighter comes back unchanged, whereas BtlCharApi_GetPlayer answers -1 for
// an id that is not a fighter.
int BtlCharApi_GetObjIdOfPlayer(int player) {
    BtlChar *c = Capi_Player(player);
    return c ? c->objId : player;
}
int BtlCharApi_GetPlayer(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->player : -1;
}
int BtlCharApi_GetOpponentObjId(int objId) {
    if (sHooks.getOpponentObjId) return sHooks.getOpponentObjId(objId);
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlOpp_GetObjId(c) : 0;
}
// Without an active partner the fighter's own id is returned, as is the id of a plain object, so
// the result must be compared with objId to tell whether a partner exists.
int BtlCharApi_GetPartnerObjId(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && c->partner.active ? c->partner.objId : objId;
}

// The object's table block read as words (the model block of the original layout).
static u32 TableWord(int player, int k) {
    BtlChar *c = Capi_Player(player);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!o) return 0;
    // Guards the raw word reads below, which have no bounds check of their own. The highest index
    // used is 33 + 4 = 37, so a new caller must stay within the asserted size.
    static_assert(sizeof(BtlObjTables) / 4 > 40);
    return reinterpret_cast<const u32 *>(&o->tbl)[k];
}
u32 BtlCharApi_GetPlayerObjUnk9C(int player, int n) { return n >= 0 && n <= 4 ? TableWord(player, 33 + n) : 0; }
GAddr BtlCharApi_GetPlayerObjUnk58(int player) { return TableWord(player, 16); }
// The super-technique and skill tables are the second and fifth parameter tables.
static GAddr ParamTable(BtlObj *o, int k) { return o ? o->tbl.params[k] : 0; }
GAddr BtlCharApi_GetPlayerSuperData(int player) {
    BtlChar *c = Capi_Player(player);
    return ParamTable(c ? BtlChar_GetObj(c) : nullptr, 1);
}
GAddr BtlCharApi_GetPlayerSkillData(int player) {
    BtlChar *c = Capi_Player(player);
    return ParamTable(c ? BtlChar_GetObj(c) : nullptr, 4);
}
GAddr BtlCharApi_GetSkillTable(int objId) { return ParamTable(Capi_Obj(objId), 1); }
GAddr BtlCharApi_GetMoveTable(int objId) { return ParamTable(Capi_Obj(objId), 4); }

f32 BtlCharApi_GetPartUnk5C(int objId, int n) {
    BtlObj *o = Capi_Obj(objId);
    if (!o || n < 0) return kOne;
    // Bound model parts are the object's part list; their factor is the fourth word.
    int i = 0;
    // Counts along the linked list to entry n. A list that ends sooner falls through to the
    // neutral factor 1.
    for (GAddr p = o->parts.head; p; p = Port_Ptr<SListNode>(p)->next, ++i)
        if (i == n) return Port_Ptr<f32>(p)[3];
    return kOne;
}

f32 BtlCharApi_ObjExistsF(int objId) { return Capi_Obj(objId) ? kOne : kZero; }

int BtlCharApi_IsHidden(int objId) {
    if (sHooks.isHidden) return sHooks.isHidden(objId);
    BtlObj *o = Capi_Obj(objId);
    // A missing object counts as not hidden, so a 0 here does not prove that something is shown.
    return o && !(o->state.flags & kBtlObjFlagVisible) ? 1 : 0;
}

f32 BtlCharApi_GetRadius(int objId) {
    if (sHooks.getRadius) return sHooks.getRadius(objId);
    BtlObj *o = Capi_Obj(objId);
    if (!o) return kZero;
    const CapiParam *p = Capi_Param(o);
    // A positive radius in the parameters wins; otherwise it comes from the body scale, so a scale
    // of 2 gives 3.6.
    if (p && p->radius > kZero) return p->radius;
    return o->body.bodyScale * kRadiusScale;
}

void BtlCharApi_GetBodyPos(int objId, Vec4 *out) {
    BtlObj *o = Capi_Obj(objId);
    // Unlike the other position getters this leaves out untouched when there is no object or body,
    // so the caller must fill it beforehand.
    if (!o || !o->body.cur) return;
    *out = Port_Ptr<RigidSphere>(o->body.cur)->center;
}

int BtlCharApi_HasWeaponOut(int objId) {
    if (sHooks.hasWeaponOut) return sHooks.hasWeaponOut(objId);
    BtlObj *o = Capi_Obj(objId);
    const CapiParam *p = Capi_Param(o);
    if (!p) return 0;
    const u32 f = o->state.flags;
    // Each parameter bit is paired with its own part flag: 0x40 with object bit 5, 0x80 with
    // object bit 6. Both pairs also need object bit 1.
    return ((p->flags & 0x40) && (f & 0x22) == 0x22) || ((p->flags & 0x80) && (f & 0x42) == 0x42) ? 1 : 0;
}

// ---- pose ----

void BtlCharApi_GetPos(int objId, Vec4 *out) {
    if (BtlChar *c = Capi_Chr(objId)) {
        // A fighter's position includes its display offset; BtlCharApi_GetBasePos gives it
        // without. The w is then taken from the base position so that the sum does not decide it.
        Vec3_Add(out, &c->pose.pos, &c->pose.dispOfs);
        out->w = c->pose.pos.w;
        return;
    }
    BtlObj *o = BtlObj_Get(objId);
    *out = o ? o->xfm.rootPos : Unit();
}
void BtlCharApi_GetBasePos(int objId, Vec4 *out) {
    if (BtlChar *c = Capi_Chr(objId)) {
        *out = c->pose.pos;
        return;
    }
    BtlObj *o = BtlObj_Get(objId);
    *out = o ? o->xfm.rootPos : Unit();
}
void BtlCharApi_GetRot(int objId, Vec4 *out) {
    if (sHooks.getRot) return sHooks.getRot(objId, out);
    if (BtlChar *c = Capi_Chr(objId)) {
        *out = c->pose.rot;
        return;
    }
    BtlObj *o = BtlObj_Get(objId);
    *out = o ? o->xfm.rot : Vec4{};
}
// Adds the root's own rotation to the facing, axis by axis. A fighter keeps the root part as
// angles, while a plain object's comes from node 0's quaternion. Each sum is wrapped because
// adding two angles can exceed half a turn.
void BtlCharApi_GetModelRot(int objId, Vec4 *out) {
    Vec4 r{}, add{};
    if (BtlChar *c = Capi_Chr(objId)) {
        r = c->pose.rot;
        add = c->pose.rootRot;
    } else if (BtlObj *o = BtlObj_Get(objId)) {
        r = o->xfm.rot;
        if (BObjNode *n = BtlObj_GetNode(o, 0)) {
            const Quat q{n->rot.x, n->rot.y, n->rot.z, n->rot.w};
            Quat_ToEuler(&add, &q);
        }
    } else {
        *out = Vec4{};
        return;
    }
    out->x = Wrap(r.x + add.x);
    out->y = Wrap(r.y + add.y);
    out->z = Wrap(r.z + add.z);
    out->w = r.w;
}
f32 BtlCharApi_GetYaw(int objId) {
    if (BtlChar *c = Capi_Chr(objId)) return c->pose.yaw;
    BtlObj *o = BtlObj_Get(objId);
    return o ? o->xfm.rot.y : kZero;
}
// Takes the wanted pose field as a member pointer; an id that is not a fighter gives all zeros, w
// included.
static void FighterVec(int objId, Vec4 BtlPose::*field, Vec4 *out) {
    BtlChar *c = Capi_Chr(objId);
    *out = c ? c->pose.*field : Vec4{};
}
void BtlCharApi_GetVelocity(int objId, Vec4 *out) { FighterVec(objId, &BtlPose::vel, out); }
void BtlCharApi_GetFrameMove(int objId, Vec4 *out) {
    if (sHooks.getFrameMove) return sHooks.getFrameMove(objId, out);
    FighterVec(objId, &BtlPose::move, out);
}
void BtlCharApi_GetDir(int objId, Vec4 *out) { FighterVec(objId, &BtlPose::dir, out); }
f32 BtlCharApi_GetSpeed(int objId) {
    if (sHooks.getSpeed) return sHooks.getSpeed(objId);
    BtlChar *c = Capi_Chr(objId);
    return c ? c->pose.speed : kZero;
}
f32 BtlCharApi_GetFallSpeed(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->pose.fallSpeed : kZero;
}
f32 BtlCharApi_GetGroundY(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->pose.ground.y : kZero;
}
f32 BtlCharApi_GetAltitude(int objId) {
    Vec4 p;
    BtlCharApi_GetPos(objId, &p);
    // A plain object has no ground of its own and is measured from y = 0; an id naming nothing
    // gives 0.
    if (!Capi_Chr(objId)) return BtlObj_Get(objId) ? kZero - p.y : kZero - kZero;
    // Height is ground minus position, so smaller y is higher: ground 0 and y = -12 give 12. The
    // position includes the display offset.
    return Capi_Chr(objId)->pose.ground.y - p.y;
}

// ---- nodes ----

void BtlCharApi_GetNodePos(int objId, int node, Vec4 *out) {
    // A node outside the range falls back to the object's root position, so -1 can be passed to
    // ask for the root; an id without an object gives the origin.
    if (sHooks.getNodePos) return sHooks.getNodePos(objId, node, out);
    BtlObj *o = Capi_Obj(objId);
    if (!o) {
        *out = Unit();
    } else if (BObjNode *n = NodeOf(o, node)) {
        Mtx_GetTrans(out, &n->world);
    } else {
        *out = o->xfm.rootPos;
    }
}
void BtlCharApi_GetNodeUnk90(int objId, int node, Vec4 *out) {
    BtlObj *o = Capi_Obj(objId);
    if (!o) {
        *out = Unit();
    } else if (BObjNode *n = NodeOf(o, node)) {
        *out = n->unk90;
    } else {
        *out = o->xfm.rootPos;
    }
}
void BtlCharApi_GetNodeMtx(int objId, int node, Mtx44 *out) {
    if (sHooks.getNodeMtx) return sHooks.getNodeMtx(objId, node, out);
    if (BObjNode *n = NodeOf(Capi_Obj(objId), node))
        *out = n->world;
    else
        Mtx_StoreIdentity(out);
}
void BtlCharApi_GetNodeMtx50(int objId, int node, Mtx44 *out) {
    if (BObjNode *n = NodeOf(Capi_Obj(objId), node))
        *out = n->parent;
    else
        Mtx_StoreIdentity(out);
}
// Hands back what BtlObj_GetNodeVelocity writes, not an angle; BtlCharApi_GetNodeQuat is the one
// that reads the node's rotation. An index out of range is turned into -1 before the call.
void BtlCharApi_GetNodeRot(int objId, int node, Vec4 *out) {
    BtlObj *o = Capi_Obj(objId);
    if (!o) {
        *out = Vec4{};
        return;
    }
    BtlObj_GetNodeVelocity(o, Node(node) ? node : -1, out);
}
void BtlCharApi_GetNodeQuat(int objId, int node, Quat *out) {
    if (BObjNode *n = NodeOf(Capi_Obj(objId), node))
        *out = Quat{n->rot.x, n->rot.y, n->rot.z, n->rot.w};
    else
        Quat_SetIdentity(out);
}

// ---- fighter tests ----

static int Flag(int objId, BtlFlag n) {
    // An id that is not a fighter answers 0, the same as a clear flag.
    BtlChar *c = Capi_Chr(objId);
    return c && BtlChar_TestFlag(c, n) ? 1 : 0;
}
// Both ends of the action range are included, so a single action is tested by passing it twice.
static int Action(int objId, int lo, int hi) {
    BtlChar *c = Capi_Chr(objId);
    return c && Capi_ActionIn(c, lo, hi) ? 1 : 0;
}
int BtlCharApi_IsClose(int objId) { return Flag(objId, BtlFlag::Close); }
int BtlCharApi_IsSightBlocked(int objId) { return Flag(objId, BtlFlag::SightBlocked); }
int BtlCharApi_IsOnGround(int objId) { return Flag(objId, BtlFlag::OnGround); }
int BtlCharApi_IsInWater(int objId) { return Flag(objId, BtlFlag::Submerged); }
int BtlCharApi_IsFrozen(int objId) {
    if (sHooks.isFrozen) return sHooks.isFrozen(objId);
    BtlChar *c = Capi_Chr(objId);
    return c && BtlChar_IsFrozen(c) ? 1 : 0;
}
int BtlCharApi_AnyFrozen() {
    if (sHooks.anyFrozen) return sHooks.anyFrozen();
    for (int i = 0; i < BtlChar_GetCount(); ++i)
        if (BtlChar_IsFrozen(BtlChar_Get(i))) return 1;
    return 0;
}
int BtlCharApi_TestStageBreakA(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    // Parameter bit 0x800 counts only until F010 is set, while F009 is enough by itself whatever
    // the other two say.
    return ((BtlParam_GetFlags(c) & 0x800) && !BtlChar_TestFlag(c, BtlFlag::F010)) || BtlChar_TestFlag(c, BtlFlag::F009)
               ? 1
               : 0;
}
int BtlCharApi_TestStageBreakB(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlChar_TestFlag(c, BtlFlag::F010) && !BtlChar_TestFlag(c, BtlFlag::F033) &&
                   !BtlChar_TestFlag(c, BtlFlag::F034)
               ? 1
               : 0;
}
int BtlCharApi_IsLockedOn(int objId) {
    if (sHooks.isLockedOn) return sHooks.isLockedOn(objId);
    return Flag(objId, BtlFlag::LockOn);
}
int BtlCharApi_IsChargingKiBlast(int objId) { return Flag(objId, BtlFlag::ChargingKiBlast); }
int BtlCharApi_EnteredTechnique(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // True only while the previous action was not a technique, so going from one technique
    // straight into another does not count as entering.
    return c && BtlAct_IsTechniqueId(c->act.current) && !BtlAct_IsTechniqueId(c->act.prev) ? 1 : 0;
}
namespace {
// Kept apart from the hook table, so BtlCharApi_SetHooksForTest(nullptr) does not reset it; a test
// must clear it through its own setter.
int (*sRushConnected)(int);
}
void BtlCharApi_SetRushConnectedForTest(int (*isConnected)(int objId)) { sRushConnected = isConnected; }
int BtlCharApi_IsRushConnected(int objId) {
    if (sRushConnected) return sRushConnected(objId);
    return Flag(objId, BtlFlag::RushConnected);
}
int BtlCharApi_IsInSkill(int objId) {
    if (sHooks.isInSkill) return sHooks.isInSkill(objId);
    return Action(objId, 253, 258);
}
int BtlCharApi_IsSkillStart(int objId) {
    // Reads the action range directly, so the isInSkill hook has no effect on this answer.
    return Action(objId, 253, 258) && Flag(objId, BtlFlag::ActionEntered) ? 1 : 0;
}
int BtlCharApi_IsSkillApplied(int objId) { return Flag(objId, BtlFlag::SkillApplied); }
int BtlCharApi_IsInClashA(int objId) { return Action(objId, 304, 306); }
int BtlCharApi_IsInClashBC(int objId) { return Action(objId, 250, 250) || Action(objId, 252, 252) ? 1 : 0; }
int BtlCharApi_IsChargingKi(int objId) { return Flag(objId, BtlFlag::ChargingKi); }
int BtlCharApi_IsMaxPowerStart(int objId) { return Flag(objId, BtlFlag::MaxPowerStart); }
int BtlCharApi_IsChanging(int objId) {
    if (sHooks.isChanging) return sHooks.isChanging(objId);
    return Action(objId, 236, 248) || Action(objId, 259, 260) ? 1 : 0;
}
int BtlCharApi_TestAnimFlag10(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // With no animation the id is -1, for which BtlAnim_GetFlags returns 0.
    return c && (BtlAnim_GetFlags(c->anim.cur) & 0x10) ? 1 : 0;
}
int BtlCharApi_IsCircleDash(int objId) { return Action(objId, 51, 51); }
int BtlCharApi_IsModelNew(int objId) { return Flag(objId, BtlFlag::ModelReloaded); }
int BtlCharApi_IsInTechnique(int objId) {
    if (sHooks.isInTechnique) return sHooks.isInTechnique(objId);
    BtlChar *c = Capi_Chr(objId);
    return c && BtlAct_IsTechniqueId(c->act.current) ? 1 : 0;
}
int BtlCharApi_IsInRushSequence(int objId) {
    if (sHooks.isInRushSequence) return sHooks.isInRushSequence(objId);
    // BtlAnim_Play uses this test to choose its start frame, so a change to these ranges also
    // changes where paired animations begin.
    return Action(objId, 301, 303) || Action(objId, 313, 315) ? 1 : 0;
}

f32 BtlCharApi_GetCloseRange(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlChar_GetSpacing(c, 0) : kZero;
}
f32 BtlCharApi_GetClashBias() {
    BtlChars *h = BtlChar_Header();
    return h ? h->clash.a.bias : kZero;
}
int BtlCharApi_GetActionFxKind(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const int a = c->act.current;
    if (a == 23 || a == 243) return 3;
    if (a == 24 || a == 187) return 4;
    if (a >= 301 && a <= 303) return 5;
    // Any other action of a fighter gives 1, so 0 stands only for an id that is not a fighter.
    // Actions 313 to 315 end up here too, although they count as a rush sequence elsewhere.
    return 1;
}
f32 BtlCharApi_GetChargeRate(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return kZero;
    // The charge is floored at zero before the comparison, so the larger of the two values
    // returned is never negative.
    const f32 charge = c->charge > kZero ? c->charge : kZero;
    return c->blastCharge > charge ? c->blastCharge : charge;
}
f32 BtlCharApi_GetBlindRatio(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // 45 frames give 0.5, and anything from 90 up stays at 1.
    return c ? Clamp01(f32::fromInt(BtlAct_GetBlindFrames(c)) / kBlindFramesFull) : kZero;
}

int BtlCharApi_GetRushFinishPhase(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // Results: -1 outside the sequence, 0 when this side has no form change, 2 before the change
    // is reached and 1 from then on.
    if (!c || !(Capi_ActionIn(c, 301, 303) || Capi_ActionIn(c, 313, 315))) return -1;
    // The sequence's form changes: the attacker's comes at its last step (step count - 1) when
    // it changes form, the victim's at the technique's last step when the victim changes form.
    const s32 *w = c->thr.words;
    int level;
    if (c->player == c->thr.atkSide) {
        if (!w[kThrAtkForm]) return 0;
        // With 4 steps the change comes at level 3: motion level 2 answers 2, level 3 answers 1.
        level = w[kThrSteps] - 1;
    } else {
        if (!w[kThrDefForm]) return 0;
        level = w[kThrLastStep];
    }
    // A step count of 0 makes the attacker's level -1, which is treated as no form change.
    if (level < 0) return 0;
    return BtlAct_GetMotionLevel(c, c->anim.cur) < level ? 2 : 1;
}

// Pitch limits: the horizontal part is rescaled so that the direction stays a unit vector.
static void ClampPitch(Vec4 *out, f32 s, f32 r) {
    // s is the sine of the limit pitch, so c is its cosine, the length the horizontal part must
    // have.
    const f32 c = Mathf_Sqrt(kOne - s * s);
    if ((out->y < kZero ? -out->y : out->y) < kStraight) {
        // For y = 0.8 and a limit of 0.6, the horizontal length 0.6 must grow to 0.8, so x and z
        // are multiplied by about 1.33.
        const f32 k = c / Mathf_Sqrt(kOne - out->y * out->y);
        out->x *= k;
        out->z *= k;
    } else {
        // Almost straight up or down there is no usable heading, so the horizontal part is rebuilt
        // from the facing angle r.
        out->x = c * Mathf_Sin(r);
        out->z = c * Mathf_Cos(r);
    }
    out->y = s;
}

void BtlCharApi_CalcAimDir(int objId, int node, const Vec4 *from, Vec4 *out, f32 minPitch, f32 maxPitch) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) {
        *out = Vec4{};
        return;
    }
    const f32 r = c->pose.rot.y;
    Vec4 target;
    BtlOpp_GetNodePos(c, node, &target);
    Vec3_Sub(out, &target, from);
    const int cls = BtlAct_GetCurrentClass(c);
    // Techniques with flag 0x40000 aim along the fighter's yaw: the horizontal distance is kept
    // and only its heading is replaced, so the pitch towards the target stays the same.
    if (BtlAct_IsTechniqueId(c->act.current) && (BtlSuper_GetFlags(c, cls) & 0x40000)) {
        Vec4 flat = *out;
        flat.y = kZero;
        const f32 h = Vec3_Length(&flat);
        out->x = h * Mathf_Sin(c->pose.yaw);
        out->z = h * Mathf_Cos(c->pose.yaw);
    }
    const f32 len = Vec3_Length(out);
    // With the target practically at the start point, the aim is level along the facing. This
    // returns before the division by len and skips the pitch limits.
    if (len < kTiny) {
        *out = Vec4{Mathf_Sin(r), kZero, Mathf_Cos(r), kZero};
        return;
    }
    out->x /= len;
    out->y /= len;
    out->z /= len;
    Vec4 d;
    BtlOpp_GetDelta(c, &d);
    // If the horizontal aim runs against the opponent delta, as when the start point lies beyond
    // the target, x and z are turned round; y is kept.
    if (out->x * d.x + out->z * d.z < kZero) {
        out->x = -out->x;
        out->z = -out->z;
    }
    // The y of a unit vector is the sine of its pitch, so the limits are compared as sines. This
    // holds for limits within a quarter turn either way, where the sine keeps rising.
    const f32 sMin = Mathf_Sin(minPitch), sMax = Mathf_Sin(maxPitch);
    if (out->y < sMin) ClampPitch(out, sMin, r);
    if (sMax < out->y) ClampPitch(out, sMax, r);
    out->w = kZero;
}

void BtlCharApi_CalcAimDir45(int objId, const Vec4 *from, Vec4 *out) {
    if (sHooks.calcAimDir45) return sHooks.calcAimDir45(objId, from, out);
    // Aims at node 17 of the opponent with the pitch held to 45 degrees up or down, which limits y
    // to about 0.707 either way.
    BtlCharApi_CalcAimDir(objId, 17, from, out, -kQuarterPi, kQuarterPi);
}

void BtlCharApi_GetDeflectDir(int objId, Vec4 *out) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) {
        *out = Vec4{};
        return;
    }
    const f32 r = c->pose.rot.y;
    // f is the level facing direction and s the level axis at right angles to it; the default case
    // replaces both.
    Vec4 f{Mathf_Sin(r), kZero, Mathf_Cos(r), kZero};
    Vec4 s{Mathf_Cos(r), kZero, -Mathf_Sin(r), kZero};
    // Both numbers are drawn before the switch, so each case uses up the same two draws from the
    // random sequence.
    const f32 a = BtlChar_RandF(), b = BtlChar_RandF();
    f32 first, second;
    switch (c->anim.cur) {
    // The animation chooses the spread in radians: first is the tilt away from f, second the roll
    // around f. Draws of 0.5 give 0.45 and -0.9 for animation 249, and 0.45 and +0.9 for 250, its
    // mirror image.
    case 249:
        first = a * F32(0x3E999999) + F32(0x3E999999);
        second = -(b * F32(0x3F4CCCCC) + kHalf);
        break;
    case 250:
        first = a * F32(0x3E999999) + F32(0x3E999999);
        second = b * F32(0x3F4CCCCC) + kHalf;
        break;
    case 25:
    case 251:
        // The tilt starts at 2.5 radians, close to half a turn, so the result points largely back
        // against the facing; draws of 0.5 give 2.75 and a roll of 0.
        first = a * kHalf + F32(0x40200000);                   // 2.5
        second = b * F32(0x3FE66666) - F32(0x3F666666);        // 1.8, 0.9
        break;
    case 252:
        first = a * F32(0x3E999999) + F32(0x3E999999);
        second = b * F32(0x3F999999) - F32(0x3F199999);        // 1.1999999, 0.59999996
        break;
    default: {
        Vec4 d;
        BtlOpp_GetDelta(c, &d);
        d.w = kZero;
        // Other animations spread around the line to the opponent instead of the facing, so the
        // side axis has to be rebuilt from the new f to stay at right angles.
        Vec3_Normalize(&f, &d);
        f.w = kZero;
        Vec4 side{f.z, kZero, -f.x, kZero};
        Vec3_Normalize(&s, &side);
        s.w = kZero;
        first = a * F32(0x3F199999) - F32(0x3E999999);         // 0.59999996, 0.29999998
        second = b * F32(0x40C90FDB) - kMathfPi;               // 6.283185
        break;
    }
    }
    Vec4 d1, d2;
    // The tilt must come first: rolling f around itself would change nothing, so the second angle
    // only matters once d1 has left the axis.
    Vec3_RotateAxis(&d1, &f, &s, first);
    Vec3_RotateAxis(&d2, &d1, &f, second);
    d2.w = kZero;
    *out = d2;
}

void BtlCharApi_ObjPushYaw(int objId, f32 yaw, f32 len, f32 arg) {
    BtlObj *o = Capi_Obj(objId);
    if (!o) return;
    // Yaw 0 pushes along +z and a quarter turn along +x, the same convention as the facing vectors
    // above; the push has no vertical part.
    const Vec4 v{len * Mathf_Sin(yaw), kZero, len * Mathf_Cos(yaw), kZero};
    BtlObj_AddPush(o, &v, arg);
}
void BtlCharApi_ObjPushDir(int objId, const Vec4 *dir, f32 len, f32 arg) {
    BtlObj *o = Capi_Obj(objId);
    if (!o) return;
    const f32 l = Vec3_Length(dir);
    // A direction with almost no length gives no push, which also keeps the division below away
    // from zero.
    if (l < kTiny) return;
    // Only the heading of dir counts, its own length is divided out: dir (3, 0, 4) with len 10
    // pushes by (6, 0, 8).
    const Vec4 v{dir->x / l * len, dir->y / l * len, dir->z / l * len, kZero};
    BtlObj_AddPush(o, &v, arg);
}
