// Snapshots, the link between a fighter's pose and its battle object, look offset and reset,
// placement requests, the saved placement and the hold.
#include "battle/fighter/btl_place.h"

#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_private.h"
#include "maths/mathf.h"
#include "maths/quat.h"
#include "port/fpu/mathf.h"
#include "vu0/vu0.h"

namespace {

// Rejects negative slots too, which keeps the shifts by n in the snapshot functions defined.
bool SlotOk(int n) { return n >= 0 && n < kBtlSnapSlots; }
f32 Height(BtlChar *chr) { return BtlCharApi_GetHeight(chr->objId); }
int Team(BtlChar *chr) { return TagBattle_Team(chr->player); }
}  // namespace

// ---- snapshots ----

void BtlChar_ClearSnapshots(BtlChar *chr) { chr->snapMask = 0; }

void BtlChar_Snapshot(BtlChar *chr, const Vec4 *pos, const Vec4 *rot, int n) {
    // Slots past the seven would write over the mask and the fields after it.
    if (!SlotOk(n)) return;
    // Slot 6 doubles as the latest snapshot: each store to another slot also overwrites it.
    // Storing slot 2 sets mask bits 0x04 and 0x40.
    chr->snapPos[n] = chr->snapPos[6] = *pos;
    chr->snapRot[n] = chr->snapRot[6] = *rot;
    chr->snapMask |= (1u << n) | (1u << 6);
}

// Covers frozen fighters as well, whose pose simply repeats, so differences between their slots
// come out as zero unless something else moved them.
void BtlChars_Snapshot(int n) {
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        BtlChar *c = BtlChar_Get(i);
        BtlChar_Snapshot(c, &c->pose.pos, &c->pose.rot, n);
    }
}

// A slot that is out of range or not taken since the mask was last cleared answers with the
// current position. Old data left in the array is therefore not returned.
void BtlChar_GetSnapPos(BtlChar *chr, Vec4 *out, int n) {
    *out = SlotOk(n) && (chr->snapMask >> n & 1) ? chr->snapPos[n] : chr->pose.pos;
}
void BtlChar_GetSnapRot(BtlChar *chr, Vec4 *out, int n) {
    *out = SlotOk(n) && (chr->snapMask >> n & 1) ? chr->snapRot[n] : chr->pose.rot;
}
// Result is to minus from. If neither slot was taken, both reads give the current position and the
// delta is zero.
void BtlChar_GetSnapDelta(BtlChar *chr, Vec4 *out, int from, int to) {
    Vec4 a, b;
    BtlChar_GetSnapPos(chr, &a, from);
    BtlChar_GetSnapPos(chr, &b, to);
    *out = fv::Sub(b, a);
}
void BtlChar_GetMoveSince(BtlChar *chr, Vec4 *out, int n) {
    Vec4 a;
    BtlChar_GetSnapPos(chr, &a, n);
    *out = fv::Sub(chr->pose.pos, a);
}

// ---- pose and object ----

void BtlChar_GetBodyPoint(BtlChar *chr, Vec4 *out) {
    BtlObj *obj = BtlChar_GetObj(chr);
    // The centre of the body sphere is preferred; a fighter without an object or a current sphere
    // answers with its pose position.
    if (obj && obj->body.cur) *out = Port_Ptr<RigidSphere>(obj->body.cur)->center;
    else *out = chr->pose.pos;
}

// Reads the object back into the pose. It is the counterpart of BtlChar_PoseToObj, and the stages
// run the pair around each correction so that both sides agree.
void BtlChar_ObjToPose(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj) return;
    BtlPose &p = chr->pose;
    p.pos = obj->xfm.rootPos;
    // PoseToObj adds this offset when writing. Taking it off here keeps it from piling up in the
    // pose on each round trip.
    p.pos.x -= p.dispOfs.x, p.pos.y -= p.dispOfs.y, p.pos.z -= p.dispOfs.z, p.pos.w -= p.dispOfs.w;
    p.rot = obj->xfm.rot;
    if (BObjNode *root = BtlObj_GetNode(obj, 0)) {
        p.rootPos = root->unk90;
        Quat q{root->rot.x, root->rot.y, root->rot.z, root->rot.w};
        Quat_ToEuler(&p.rootRot, &q);
    } else {
        // Without a root node the root offset is the origin and its rotation zero, so a later
        // PoseToObj has nothing to subtract.
        p.rootPos = Vec4{kZero, kZero, kZero, kOne};
        p.rootRot = Vec4{};
    }
}

// Writes rotation, scale and position to the object. The matrices are not rebuilt here, so callers
// that need them follow with BtlObjPose_CalcMatrices.
void BtlChar_PoseToObj(BtlChar *chr, int keepRoot) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj) return;
    BtlPose &p = chr->pose;
    Vec4 old = obj->xf.pos;
    Vec4 np{p.pos.x + p.dispOfs.x, p.pos.y + p.dispOfs.y, p.pos.z + p.dispOfs.z, p.pos.w + p.dispOfs.w};
    obj->xfm.rot = p.rot;
    obj->scale = chr->scale;
    // The root correction is skipped only when keepRoot is nonzero and AnimStarted is set. Callers
    // passing 0 get it in every case.
    if (!(keepRoot && BtlChar_TestFlag(chr, BtlFlag::AnimStarted))) {
        Mtx44 m;
        Mtx_StoreIdentity(&m);
        // The root offset is turned by an extra half turn about Y on top of the pose's yaw, pitch
        // and roll before it is used.
        Mtx_RotateY(&m, &m, kMathfPiNearest);
        Mtx_RotateY(&m, &m, p.rot.y);
        Mtx_RotateX(&m, &m, p.rot.x);
        Mtx_RotateZ(&m, &m, p.rot.z);
        Vec4 r;
        Mtx_MulVec3(&r, &m, &p.rootPos);
        // Subtracting the turned and scaled offset lets the root, not the object's origin, meet
        // the pose position. An offset of 2 at scale 1.5 shifts the object by 3.
        np.x -= r.x * chr->scale, np.y -= r.y * chr->scale, np.z -= r.z * chr->scale;
    }
    // Sub-millimetre moves keep the old position so a standing object stays bit-identical.
    obj->xf.pos = fv::Len(fv::Sub(np, old)) < F32(0x3A83126F) ? old : np;
    // Must follow the writes to rotation, scale and position above, since it refreshes the
    // transform from them.
    BtlObjXf_Update(obj);
}

void BtlChar_UpdateLean(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj) return;
    Vec4 e{-chr->pose.leanX, kZero, chr->pose.leanZ, kZero};
    Quat q;
    Quat_FromEuler(&q, &e);
    BtlObj_SetLean(obj, &q);
}

void BtlChar_ApplyRootYaw(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::RootYawApplied) || BtlChar_TestFlag(chr, BtlFlag::TurnOnEntry)) return;
    BtlPose &p = chr->pose;
    // Moves the yaw found in the animation's root into the fighter's own yaw, wrapped so that
    // repeated turns cannot grow the angle.
    p.rot.y = BtlUtil_WrapAngle(p.rootRot.y + p.rot.y);
    p.yaw = p.rot.y;
    // The pitch follows the turn: a root yaw of pi negates it, and one of pi / 2 brings it to
    // about zero.
    p.pitch *= Port_cosf(p.rootRot.y);
}

// ---- look offset and reset ----

void BtlChar_ResetLook(BtlChar *chr) {
    if (BtlObj *obj = BtlChar_GetObj(chr)) {
        // Identity rotations with zero weight: the head returns to its animated pose at once,
        // without the usual fade.
        obj->look.target[0] = obj->look.target[1] = Quat{kZero, kZero, kZero, kOne};
        obj->look.weight[0] = obj->look.weight[1] = kZero;
    }
    // Starting value for the easing in BtlChar_UpdateLookOffset; a fighter of height 10 starts at
    // 7.
    chr->look.height = F32(0x3F333333) * Height(chr);  // 0.7
}

void BtlChar_UpdateLookOffset(BtlChar *chr) {
    if (TagBattle_IsActorLoading(chr->player)) return BtlChar_ResetLook(chr);
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj) return;
    Vec4 neck;
    BtlCharApi_GetNodePos(chr->objId, 47, &neck);
    Vec4 v = fv::Sub(obj->xfm.rootPos, neck);
    const f32 k = F32(0x3E4CCCCD);  // 0.2
    BtlCtlLook &l = chr->look;
    // Moves a fifth of the remaining way per call, which smooths out animation bob. From 0 towards
    // 10 it goes 2, 3.6, 4.88. The same v.y feeds height and offset.y, but only height is given a
    // start by the reset.
    l.height += (v.y - l.height) * k;
    l.offset.x += (v.x - l.offset.x) * k;
    l.offset.y += (v.y - l.offset.y) * k;
    l.offset.z += (v.z - l.offset.z) * k;
}

void BtlChar_SetLookEnabled(BtlChar *chr, int enabled) { chr->look.enabled = enabled; }

// ---- placement ----

void BtlChar_Place(BtlChar *chr, const Vec4 *pos, const Vec4 *rot, int area) {
    BtlPose &p = chr->pose;
    p.pos = *pos;
    p.rot = *rot;
    // A placement is a jump, so the old motion is dropped rather than carried into the new spot.
    p.vel = p.move = Vec4{};
    p.yaw = rot->y;
    p.pitch = p.speed = p.fallSpeed = kZero;
    if (BtlObj *obj = BtlChar_GetObj(chr)) {
        obj->xf.pos = obj->xfm.rootPos = *pos;
        obj->xfm.rot = *rot;
        // The zone is taken as given, not derived from pos, so the caller has to pass one that
        // belongs to the position.
        obj->xf.zone = area;
        BtlObjBody_Reset(obj);
    }
    chr->cam.eye = Vec4{pos->x, pos->y - Height(chr), pos->z, chr->cam.eye.w};
    chr->cam.yaw = rot->y;
    // Unit heading on the ground plane; yaw 0 gives (0, 0, 1).
    p.dir = Vec4{Port_sinf(rot->y), kZero, Port_cosf(rot->y), kZero};
    // NoMoveAccount makes BtlChar_EndFrame report zero velocity and movement, so the jump is not
    // read as a very fast move.
    for (BtlFlag f : {BtlFlag::CamSnap, BtlFlag::NoMoveAccount, BtlFlag::F063}) BtlChar_SetFlag(chr, f);
}

void BtlChar_PlaceAtStart(BtlChar *chr) {
    Vec4 pos{kZero, kZero, kZero, kOne}, rot{};
    int area = BtlStage_GetStartPlace(Team(chr), &pos, &rot, 0);
    if (TagBattle_Local()) {
        Vec4 p0{kZero, kZero, kZero, kOne}, p1 = p0, r;
        BtlStage_GetStartPlace(0, &p0, &r, 0);
        BtlStage_GetStartPlace(1, &p1, &r, 0);
        Vec4 m{(p0.x + p1.x) * kHalf, kZero, (p0.z + p1.z) * kHalf, kZero};
        const f32 k = F32(0x3E99999A);  // 0.3
        // Draws the start towards the midpoint of both teams' places, keeping 30% of the distance.
        // With places at x = -100 and 100, the first becomes -30.
        pos.x = m.x + (pos.x - m.x) * k;
        pos.z = m.z + (pos.z - m.z) * k;
        int team = Team(chr), index = 0, size = 0;
        // Counts this fighter's rank within its team and the team's size, in player order.
        for (int i = 0; i < BtlChar_GetCount(); ++i) {
            if (TagBattle_Team(i) != team) continue;
            if (i < chr->player) ++index;
            ++size;
        }
        // Spreads a team 44 apart, centred on its place: two members stand at -22 and +22, three
        // at -44, 0 and +44.
        pos.x += (f32::fromInt(index) - f32::fromInt(size - 1) * kHalf) * F32(0x42300000);  // 44.0
    } else {
        // Players 0 and 1 get no shift, 2 and 3 get 90, so later pairs do not start inside the
        // first.
        pos.x += f32::fromInt(chr->player / 2) * F32(0x42B40000);  // 90.0
    }
    BtlChar_Place(chr, &pos, &rot, area);
}

void BtlChar_PlaceRestart(BtlChar *chr) {
    // The flag is tested but not cleared here, as in the other flag-driven placements apart from
    // BtlChar_PlaceWarp, which clears the flags it consumes.
    if (!BtlChar_TestFlag(chr, BtlFlag::PlaceRestart)) return;
    Vec4 pos{kZero, kZero, kZero, kOne}, rot{};
    int area = BtlStage_GetStartPlace(Team(chr), &pos, &rot, 1);
    BtlChar_Place(chr, &pos, &rot, area);
}

void BtlChar_PlaceCenter(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::PlaceCenter)) return;
    Vec4 pos{kZero, kZero, kZero, kOne}, rot{};
    int area = BtlStage_GetPlace(&pos, &rot);
    BtlChar_Place(chr, &pos, &rot, area);
}

void BtlChar_PlaceCenterHigh(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::PlaceCenterHigh)) return;
    Vec4 pos{kZero, kZero, kZero, kOne}, rot{};
    int area = BtlStage_GetPlace(&pos, &rot);
    // Keeps the horizontal place, rotation and zone from the stage and replaces only the height.
    pos.y = BtlStage_GetTop() + Height(chr) * kHalf;
    BtlChar_Place(chr, &pos, &rot, area);
}

void BtlChar_PlaceRelative(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::PlaceRelative)) return;
    Vec4 pos{kZero, kZero, kZero, kOne}, rot{};
    int area = BtlStage_GetPlace(&pos, &rot);
    // The offset prepared by BtlChar_RequestPlaceRelative is added along the world axes, without
    // being turned by the stage rotation.
    fv::Move(pos, chr->relPos);
    Vec4 sum = fv::Add(rot, chr->relRot);
    // The sum of two angles can leave the normal range, so it is wrapped before it becomes the
    // fighter's rotation.
    BtlUtil_WrapAngles(&rot, &sum);
    BtlChar_Place(chr, &pos, &rot, area);
}

void BtlChar_PlaceSaved(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::PlaceSaved)) return;
    BtlChar_Place(chr, &chr->savedPos, &chr->savedRot, chr->savedArea);
    // Ground and hover states are restored in both directions: a state that was off when saved is
    // cleared, not left as it is now.
    if (chr->savedFlagF) BtlChar_SetHeldFlag(chr, BtlFlag::OnGround);
    else BtlChar_ClearFlag(chr, BtlFlag::OnGround);
    if (chr->savedFlagE) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
    else BtlChar_ClearFlag(chr, BtlFlag::Hovering);
    if (chr->savedFlagF) BtlChar_SetFlag(chr, BtlFlag::F016);
}

void BtlChar_PlaceWarp(BtlChar *chr) {
    int a = BtlAct_GetCurrent(chr);
    // Outside these actions a warp request is not dropped: its flags stay set until one of them is
    // current.
    if (!(a == 4 || (a >= 7 && a <= 10))) return;
    // Position and rotation can be requested separately, and whichever was not requested keeps its
    // current value.
    Vec4 pos = chr->pose.pos, rot = chr->pose.rot;
    BtlObj *obj = BtlChar_GetObj(chr);
    int area = obj ? obj->xf.zone : -1;
    bool any = false;
    if (BtlChar_TestFlag(chr, BtlFlag::WarpPos)) {
        BtlChar_ClearFlag(chr, BtlFlag::WarpPos);
        pos = chr->warpPos;
        // A new position may lie in another zone, so the zone is looked up again; a rotation alone
        // keeps the old one.
        area = BtlStage_FindZoneNear(-1, &pos);
        any = true;
    }
    if (BtlChar_TestFlag(chr, BtlFlag::WarpRot)) {
        BtlChar_ClearFlag(chr, BtlFlag::WarpRot);
        rot = chr->warpRot;
        any = true;
    }
    if (any) BtlChar_Place(chr, &pos, &rot, area);
}

void BtlChar_PlaceOnPath(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::PlaceOnPath)) return;
    int path = 0, index = 0;
    if (!TagClash_GetExchange(chr, &path, &index)) return;
    const StgPath *sp = BtlStage_GetPath(path);
    // A damaged path (no points, a first point past the count, a negative index) places nothing.
    if (!sp || sp->count <= 0 || sp->first < 0 || sp->first >= sp->count || !sp->points || index < 0) return;
    const StgPathPoint *pts = Port_Ptr<StgPathPoint>(sp->points);
    // Indices beyond the end wrap within the part that starts at first. With count 10, first 4 and
    // index 8, the point used is 4 + 8 % 6 = 6.
    const Vec4 &P = pts[sp->first + index % (sp->count - sp->first)].pos;
    const Vec4 &p0 = pts[0].pos;
    // Horizontal vector at right angles to the line from the path's point 0 to P. It sets the
    // direction in which the two sides stand apart.
    Vec4 v{P.z - p0.z, kZero, -(P.x - p0.x), kZero};
    f32 l = fv::Len(v);
    // If P lies within 0.001 of point 0 horizontally, there is no direction to scale, and the
    // fighter stays where it is.
    if (l < F32(0x3A83126F)) return;
    v = fv::Scale(v, (BtlCharApi_GetRadius(chr->objId) + F32(0x41F00000)) / l);  // + 30.0
    Vec4 pos{P.x, P.y + BtlCharApi_GetCenterHeight(chr->objId), P.z, kOne};
    f32 yaw;
    // The two sides stand on opposite ends of v, each with its yaw turned back to the path point,
    // so they face one another.
    if (TagClash_ExchangeSide(chr)) {
        fv::Move(pos, v);
        yaw = Port_atan2f(-v.x, -v.z);
    } else {
        fv::Move(pos, fv::Scale(v, kMinusOne));
        yaw = Port_atan2f(v.x, v.z);
    }
    Vec4 rot{kZero, yaw, kZero, kZero};
    BtlChar_Place(chr, &pos, &rot, BtlStage_FindZoneNear(-1, &pos));
}

void BtlChar_RequestPlaceRelative(BtlChar *chr, int slot, int n, int self) {
    // The source decides whose placement is read, but the result is stored on chr, which is the
    // fighter that moves. Without a source no request is raised.
    BtlChar *src = self ? chr : BtlChar_Get(BtlOpp_GetPlayer(chr));
    if (!src) return;
    BtlSuper_GetStagePlacement(src, slot, n, &chr->relPos, &chr->relRot);
    BtlChar_SetFlag(chr, BtlFlag::PlaceRelative);
}
void BtlChar_RequestPlaceOnPath(BtlChar *chr) { BtlChar_SetFlag(chr, BtlFlag::PlaceOnPath); }

void BtlChar_SavePlacement(BtlChar *chr) {
    chr->savedPos = chr->pose.pos;
    chr->savedRot = chr->pose.rot;
    BtlChar_GetBodyPoint(chr, &chr->warpTarget);
    BtlObj *obj = BtlChar_GetObj(chr);
    // Without an object there is no zone to remember, and -1 is saved.
    chr->savedArea = obj ? obj->xf.zone : -1;
    chr->savedFlagF = BtlChar_TestFlag(chr, BtlFlag::OnGround);
    chr->savedFlagE = BtlChar_TestFlag(chr, BtlFlag::Hovering);
}

void BtlChar_SetSavedPlacement(BtlChar *chr, const Vec4 *pos, const Vec4 *rot, const Vec4 *warpTarget, int flagF,
                               int flagE) {
    chr->savedPos = *pos;
    chr->savedRot = *rot;
    chr->warpTarget = *warpTarget;
    chr->savedFlagF = flagF;
    chr->savedFlagE = flagE;
    // The zone is looked up from pos because the caller does not supply one.
    chr->savedArea = BtlStage_FindZoneNear(-1, pos);
}

void BtlChar_SetUnk1310(BtlChar *chr, const Vec4 *v) {
    chr->warpTarget = *v;
    // BtlChar_UpdateStage8 acts on this flag: it warps the body to the target and passes 0 for
    // collision in that frame.
    BtlChar_SetFlag(chr, BtlFlag::WarpBody);
}
// Moves the target back to the body but raises no flag, so by itself it causes no warp.
void BtlChar_ResetUnk1310(BtlChar *chr) { BtlChar_GetBodyPoint(chr, &chr->warpTarget); }

f32 BtlChar_GetSpacing(BtlChar *chr, int mode) {
    BtlChar *o = BtlOpp_Get(chr);
    f32 s = Height(chr) + (o ? Height(o) : kZero);
    // With both heights 15, mode 0 gives 70 when Close is set and 60 otherwise; modes 1 and 2 give
    // 60, and other modes 30. A missing opponent adds no height.
    if (mode == 0 && BtlChar_TestFlag(chr, BtlFlag::Close)) return s + F32(0x42200000);  // 40.0
    if (mode >= 0 && mode <= 2) return s + F32(0x41F00000);                  // 30.0
    return s;
}

// ---- hold ----

namespace {
// World position of a node of the fighter's object (the character API's answer without one).
void NodePos(BtlChar *chr, int node, Vec4 *out) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (BObjNode *n = obj ? BtlObj_GetNode(obj, node) : nullptr) return Mtx_GetTrans(out, &n->world);
    BtlCharApi_GetNodePos(chr->objId, node, out);
}

// Brings the holder's node 52 and the held fighter's hold node together by shifting one of the
// two. F155 on the holder makes the holder move instead of the held fighter, and d is then
// reversed to match.
void HoldPair(BtlChar *holder, BtlChar *held) {
    Vec4 h, k;
    NodePos(holder, 52, &h);
    BtlObj *heldObj = BtlChar_GetObj(held);
    NodePos(held, heldObj ? BtlObj_GetHoldNode(heldObj) : 0, &k);
    BtlChar *mover;
    Vec4 d;
    if (BtlChar_TestFlag(holder, BtlFlag::F155)) {
        mover = holder;
        d = fv::Sub(k, h);
    } else {
        mover = held;
        d = fv::Sub(h, k);
        BtlChar_SetFlag(held, BtlFlag::F035);
    }
    // The held body takes the correction only as far as its blend has gone.
    if (BtlChar_TestFlag(held, BtlFlag::HitStop)) d = fv::Scale(d, kOne - (heldObj ? heldObj->anim.blend : kZero));
    fv::Move(mover->pose.pos, d);
    // The shifted pose goes to the object, the matrices are rebuilt and the result is read back,
    // so the node positions and the pose agree before the next snapshot.
    BtlChar_PoseToObj(mover, 0);
    if (BtlObj *o = BtlChar_GetObj(mover)) BtlObjPose_CalcMatrices(o);
    BtlChar_ObjToPose(mover);
}
}  // namespace

void BtlChars_UpdateHold() {
    int n = BtlChar_GetCount();
    if (BtlChar_N().tagActive()) {
        for (int i = 0; i < n; ++i) {
            BtlChar *a = BtlChar_Get(i);
            // In tag battles the pairs come from the targets, so several holds can be served in
            // one call.
            BtlChar *b = BtlChar_Get(BtlChar_N().tagTarget(i));
            if (!b || a == b || BtlChar_IsFrozen(a) || BtlChar_IsFrozen(b)) continue;
            if (BtlChar_TestFlag(a, BtlFlag::CarriesDefender) && BtlChar_TestFlag(b, BtlFlag::CarriesOpponent))
                HoldPair(a, b);
        }
        return;
    }
    BtlChar *holder = nullptr, *held = nullptr;
    for (int i = 0; i < n; ++i) {
        BtlChar *c = BtlChar_Get(i);
        if (BtlChar_IsFrozen(c)) continue;
        // If more than one fighter carries a flag, the one with the highest index is kept.
        if (BtlChar_TestFlag(c, BtlFlag::CarriesDefender)) holder = c;
        if (BtlChar_TestFlag(c, BtlFlag::CarriesOpponent)) held = c;
    }
    // A fighter with both flags must not be attached to itself.
    if (holder && held && holder != held) HoldPair(holder, held);
}

// ---- head look ----

namespace {
constexpr f32 kDeg = F32(0x3C8EFA35);  // pi / 180

Vec4 Rotate(const Vec4 &v, const Vec4 &axis, f32 angle) {
    Quat q;
    Quat_FromAxisAngle(&q, axis.x, axis.y, axis.z, angle);
    Mtx44 m;
    Quat_ToMtx(&m, &q);
    Vec4 in{v.x, v.y, v.z, kZero}, out;
    Mtx_MulVec3(&out, &m, &in);
    return out;
}
Quat RotX(f32 a) {
    Quat q;
    Quat_FromAxisAngle(&q, kOne, kZero, kZero, a);
    return q;
}
Quat RotY(f32 a) {
    Quat q;
    Quat_FromAxisAngle(&q, kZero, kOne, kZero, a);
    return q;
}

// Both look rotations, or false when the head cannot be read.
bool LookRotations(BtlObj *obj, bool simple, const BtlObjLookLimits &lim, const Vec4 &dirIn, Quat *head, Quat *neck,
                   f32 *yawL, f32 *pitchL) {
    BObjNode *h = BtlObj_GetNode(obj, 46);
    if (!h) return false;
    Mtx44 inv;
    // The look direction is taken into the head node's own space, where straight ahead is -z; the
    // yaw and pitch below are measured there.
    Mtx_InverseRT(&inv, &h->world);
    Vec4 q;
    Vec4 d{dirIn.x, dirIn.y, dirIn.z, kZero};
    Mtx_MulVec3(&q, &inv, &d);
    if (!simple) q = Rotate(q, Vec4{kOne, kZero, kZero, kZero}, f32::fromInt(lim.neckPitch) * kDeg);
    q = fv::Norm(q, kZero);
    *yawL = Port_atan2f(-q.x, -q.z);
    *pitchL = fv::Abs(*yawL) * F32(0x3E4CCCCD) - Port_asinf(BtlUtil_ClampF(q.y, kMinusOne, kOne));
    // The limits are stored in degrees and the downward one as a positive number, hence the sign
    // change.
    f32 up = f32::fromInt(lim.upMax) * kDeg, down = -(f32::fromInt(lim.downMax) * kDeg);
    f32 side = f32::fromInt(lim.yawMax) * kDeg;
    // The simple form splits the work: yaw goes to the head and pitch to the neck, each clamped
    // separately.
    if (simple) {
        f32 p = BtlUtil_ClampF(*pitchL, down, up), y = BtlUtil_ClampF(*yawL, -side, side);
        *head = RotY(y);
        *neck = RotX(f32::fromInt(lim.headPitch) * kDeg - p);
        return true;
    }
    Vec4 yAxis{kZero, kOne, kZero, kZero};
    // Cross product of the look direction and Y. It is horizontal and perpendicular to the look,
    // so turning about it changes the pitch.
    Vec4 axis = fv::Norm(
        Vec4{q.y * yAxis.z - q.z * yAxis.y, q.z * yAxis.x - q.x * yAxis.z, q.x * yAxis.y - q.y * yAxis.x, kZero},
        kZero);
    f32 m = fv::Abs(Port_atan2f(-q.x, -q.z)) * q.y * F32(0xBE4CCCCD) - Port_asinf(BtlUtil_ClampF(q.y, kMinusOne, kOne));
    // Turns by the excess alone: a pitch of 0.9 against a limit of 0.7 is rotated by 0.2.
    if (m > up) q = Rotate(q, axis, m - up);
    if (m < down) q = Rotate(q, axis, m - down);
    Vec4 headUp{inv.row[1].x, inv.row[1].y, inv.row[1].z, kZero};
    // The yaw is limited twice, first about the axis taken from the inverse matrix and then about
    // local Y. The angle is measured anew each time, as the first turn changes it.
    for (const Vec4 &ax : {headUp, yAxis}) {
        f32 a = Port_atan2f(-q.x, -q.z);
        if (a < -side) q = Rotate(q, ax, -side - a);
        if (a > side) q = Rotate(q, ax, side - a);
    }
    Vec4 fwd{kZero, kZero, kMinusOne, kZero};
    Quat r;
    // The turn from straight ahead is built with a factor of one half, as are the pitch offsets,
    // because head and neck both receive the same rotation and share the whole.
    Quat_FromVectors(&r, &fwd, &q, kHalf);
    Quat hp = RotX(f32::fromInt(lim.headPitch) * kDeg * kHalf), np = RotX(f32::fromInt(lim.neckPitch) * kDeg * kHalf);
    Quat_Mul(&r, &r, &hp);
    Quat_Mul(&r, &np, &r);
    *head = *neck = r;
    return true;
}
}  // namespace

void BtlChar_UpdateHead(BtlChar *chr) {
    if (BtlParam_GetFlags(chr) & 0x20) return;
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj) return;
    BtlCtlLook &l = chr->look;
    const bool simple = BtlChar_ActiveMember(chr)->chara == 153;
    const bool locked = BtlChar_TestFlag(chr, BtlFlag::LockOn), blocked = BtlChar_TestFlag(chr, BtlFlag::OppInvisible);
    Vec4 d, oo;
    BtlOpp_GetDelta(chr, &d);
    BtlOpp_GetUnk15A0(chr, &oo);
    Vec4 t = fv::Norm(fv::Sub(fv::Add(d, l.offset), oo), kZero);
    const f32 kLookBlend = F32(0x3E99999A), kLookKeep = F32(0x3F333333);  // 0.3, 0.7
    // Normally 30% of the new direction is mixed with 70% of the old, which softens quick changes
    // of target; snap takes the new one outright.
    l.dir = l.snap ? t : fv::Add(fv::Scale(t, kLookBlend), fv::Scale(l.dir, kLookKeep));
    l.dir.w = kZero;

    f32 target = kZero;
    BtlObjLookLimits lim;
    Quat head, neck;
    f32 yawL, pitchL;
    BtlObj_GetLookLimits(obj, &lim);  // without limits the head stays straight
    // The order of the tests matters: LookRotations runs last, and the else branch relies on it
    // having filled head, neck, yawL and pitchL.
    if (blocked || (l.enabled && !locked) || !LookRotations(obj, simple, lim, l.dir, &head, &neck, &yawL, &pitchL)) {
        l.tracking = 0;
    } else {
        // The limits widen once tracking has begun, so a target near the edge does not switch it
        // on and off. The usual yaw limit goes from 1.5 to 1.8 radians and the pitch limit from
        // 0.6 to 1.0; the simple form uses 1.8 to 2.5 and 0.8 to 1.3.
        f32 wy = simple ? (l.tracking ? F32(0x40200000) : F32(0x3FE66666))
                        : (l.tracking ? F32(0x3FE66666) : F32(0x3FC00000));
        f32 wp = simple ? (l.tracking ? F32(0x3FA66666) : F32(0x3F4CCCCD)) : (l.tracking ? kOne : F32(0x3F19999A));
        bool inside = fv::Abs(yawL) < wy && fv::Abs(pitchL) < wp;
        if (!inside) {
            l.tracking = 0;
        } else {
            // Tracking starts only with the opponent within a quarter turn of the body's yaw. Once
            // started, this test no longer applies.
            if (!l.tracking && fv::Abs(BtlUtil_WrapAngle(Port_atan2f(d.x, d.z) - chr->pose.yaw)) < F32(0x3FC90FDB))
                l.tracking = 1;
            if (l.tracking) {
                obj->look.target[0] = head;
                obj->look.target[1] = neck;
                for (int n : {46, 47})
                    if (BObjNode *node = BtlObj_GetNode(obj, n)) node->flags &= ~1u;
                // Tracking can go on while the look is disabled; the rotations are kept up to
                // date, but their weight fades to zero.
                target = l.enabled && locked && !blocked ? kOne : kZero;
            }
        }
    }
    // Eases 30% of the way per call: from 0 towards 1 it goes 0.3, 0.51, 0.657. When tracking
    // stops, the last rotations stay in place, so the head fades out instead of jerking.
    for (f32 &w : obj->look.weight) w = l.snap ? target : w + (target - w) * kLookBlend;
}
