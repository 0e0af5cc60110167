// The computer opponent's movement (sequence entry 7): a distance to keep from the target, reached
// straight across the arena or along a navigation path, steered relative to the fighter's facing.
#include "battle/ai/btl_ai_move.h"

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_atk.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_pad.h"
#include "maths/rand.h"
#include "port/fpu/mathf.h"

namespace {

constexpr f32 kTopMargin = F32(0x41A00000), kAirborneMargin = F32(0x41A00000);  // 20
constexpr f32 kPathStartDrop = F32(0x41A00000), kArriveDist = F32(0x41A00000);  // 20
constexpr f32 kArriveSpeedSteps = F32(0x40A00000);                              // 5
// 30, 50 and 100: height difference that calls for climbing or sinking, drift of the opponent from
// the path's end that outdates it, and the band inside the stage edge.
constexpr f32 kClimbDy = F32(0x41F00000), kPathLostDist = F32(0x42480000), kEdgeMargin = F32(0x42C80000);
constexpr f32 kReachSpeedSteps = F32(0x40400000);
constexpr f32 kSin60 = F32(0x3F5DB3D7);
constexpr int kTypes = 5;
// Frames to wait after building a path before the opponent's drift may cause another search.
constexpr s32 kPathWait = 60;
constexpr s32 kMaxFramesPerPoint = 60;

const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }
int Target(const BtlAiWork *w) { return Nb().target(w->objId); }
int OwnClass(const BtlAiWork *w) { return AiThink_StateClass(Nb().stateNo(w->objId)); }
// States 31 to 34 count as an attack move. They change how a path point is passed and what the end
// of the move holds.
bool InAttackMove(const BtlAiWork *w) {
    const int s = Nb().stateNo(w->objId);
    return s >= 31 && s <= 34;
}
f32 Distance() { return gBtlAi ? gBtlAi->distance : kZero; }

f32 Len3(const Vec4 &v) { return Port_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec4 Sub(const Vec4 &a, const Vec4 &b) {
    Vec4 r{};
    r.x = a.x - b.x;
    r.y = a.y - b.y;
    r.z = a.z - b.z;
    return r;
}
Vec4 AddScaled(const Vec4 &a, const Vec4 &d, f32 k) {
    Vec4 r = a;
    r.x = a.x + d.x * k;
    r.y = a.y + d.y * k;
    r.z = a.z + d.z * k;
    return r;
}
// Unit vector of v; a zero vector stays zero.
Vec4 Unit(const Vec4 &v) {
    const f32 len = Len3(v);
    if (!(len > kZero)) return Vec4{};
    Vec4 r{};
    r.x = v.x / len;
    r.y = v.y / len;
    r.z = v.z / len;
    return r;
}
Vec4 FromPoint(const BtlAiMovePoint &p) {
    Vec4 v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.w = p.w;
    return v;
}
// Non-zero when something lies between a and b. Nb().hitObj() is read after it for the object that
// was hit.
int Hits(const Vec4 &a, const Vec4 &b) {
    StgColSeg seg{};
    seg.a = a;
    seg.b = b;
    return Nb().traceSegment(&seg);
}
f32 Clamp1(f32 v) { return v < kMinusOne ? kMinusOne : (v > kOne ? kOne : v); }

// The fighter's body centre.
Vec4 Centre(const BtlAiWork *w) {
    Vec4 p{};
    Nb().getPos(w->objId, &p);
    p.y = p.y - Nb().getHeight(w->objId) * kHalf;
    return p;
}

}  // namespace

void BtlAiMove_Init(BtlAiWork *w) {
    w->seq.phase = 1;
    BtlAiMove_Start(w);
}

void BtlAiMove_Start(BtlAiWork *w) {
    BtlAiMoveWork *mv = &w->move;
    BtlAiPad_Clear(&w->pad, 0);
    // The entry's argument carries two digits: 23 means mode 2 and type 3. An empty stack counts
    // as 0.
    const int arg = w->seq.depth > 0 ? w->seq.stack[w->seq.depth - 1].arg : 0;
    const int mode = arg / 10;
    // Any other mode digit keeps the mode of the previous move.
    if (mode == 1 || mode == 2) mv->mode = mode;
    const int type = arg % 10;
    // Types past the five reference distances come from data: they move as type 0.
    mv->type = type >= 0 && type < kTypes ? type : 0;
    mv->dir = BtlAiMove_PickDir(w, mv->mode);
    mv->remain = Distance();
    w->seq.flags &= ~kAiMovePath;
    mv->stuckTimer = 0;
    BtlAiMove_CalcTarget(w);
    // Set before BtlAiMove_Run, which may change the phase again on this same frame if the move is
    // lost or already done.
    w->seq.phase = 2;
    BtlAiMove_Run(w);
}

// Collects the directions that make sense from here and picks one at random. 0 is in the list from
// the start, so the range is at least 1, and five entries are the most that can be added.
s32 BtlAiMove_PickDir(BtlAiWork *w, int mode) {
    const BtlAiNeighbours &nb = Nb();
    s32 list[5];
    int n = 0;
    list[n++] = 0;
    const int opp = Target(w);
    Vec4 p{}, o{};
    nb.getPos(w->objId, &p);
    nb.getPos(opp, &o);
    if (mode == 2) {
        // With y growing downwards, direction 1 needs one of the two fighters to be more than 20
        // below the top. Direction 2 needs one to be more than 20 above its ground.
        const f32 top = nb.stageTop() + kTopMargin;
        if (p.y > top || o.y > top) list[n++] = 1;
        if (p.y < nb.getGroundY(w->objId) - kAirborneMargin || o.y < nb.getGroundY(opp) - kAirborneMargin)
            list[n++] = 2;
    }
    // Within 100 of the inner radius, or beyond it, both side directions are offered without
    // looking at the opponent.
    if (Len3(p) > nb.stageInnerRadius() - kEdgeMargin) {
        list[n++] = 3;
        list[n++] = 4;
    } else {
        Vec4 flat = Sub(o, p);
        flat.y = kZero;
        const Vec4 d = Unit(flat), u = Unit(p);
        // No side direction is offered when the opponent is straight above or below, or when the
        // fighter stands at the origin, as one of the vectors is then zero.
        if (Len3(d) > kZero && Len3(u) > kZero) {
            if (u.x * d.x + u.z * d.z > kZero) {
                list[n++] = 3;
                list[n++] = 4;
            } else {
                // d turned by -60 and +60 degrees about y.
                const f32 mx = d.x * kHalf - d.z * kSin60, mz = d.x * kSin60 + d.z * kHalf;
                const f32 px = d.x * kHalf + d.z * kSin60, pz = d.z * kHalf - d.x * kSin60;
                // A side is offered when the turned heading points away from the origin. With u =
                // (0, 0, 1) and d = (1, 0, 0), the -60 turn gives z = 0.866 and adds 3, while the
                // +60 turn gives -0.866 and adds nothing.
                if (u.x * mx + u.z * mz > kZero) list[n++] = 3;
                if (u.x * px + u.z * pz > kZero) list[n++] = 4;
            }
        }
    }
    return list[Rand_Range(static_cast<u32>(n))];
}

void BtlAiMove_CalcTarget(BtlAiWork *w) {
    const BtlAiNeighbours &nb = Nb();
    BtlAiMoveWork *mv = &w->move;
    const f32 r = nb.stageRadius();
    Vec4 p{}, o{};
    nb.getPos(w->objId, &p);
    nb.getPos(Target(w), &o);
    // Points from the opponent to the fighter, so the distances below are kept on the fighter's
    // own side of the opponent.
    const Vec4 u = Unit(Sub(p, o));
    if (nb.stage4Or27()) {
        if (mv->type == 0 || mv->type == 1) {
            mv->target = AddScaled(o, u, mv->dist[mv->type]);
        } else {
            // On these stages the longer types head for the middle of the arena at the fighter's
            // own height.
            mv->target = Vec4{};
            mv->target.y = p.y;
        }
    } else if (mv->type == 4) {
        Vec4 start{};
        nb.startPlace(w->objId, &start);
        start.y = start.y - kPathStartDrop;
        // x and z are replaced by random values within 200 of the origin, so just the height of
        // the start place is used, raised by 20.
        start.x = f32::fromInt(static_cast<int>(Rand_Range(400)) - 200);
        start.z = f32::fromInt(static_cast<int>(Rand_Range(400)) - 200);
        mv->target = start;
    } else {
        mv->target = AddScaled(o, u, mv->dist[mv->type]);
    }
    // From here on p is the body centre, so traces do not run along the floor. The target above
    // was computed from the unshifted position.
    p.y = p.y - nb.getHeight(w->objId) * kHalf;
    w->seq.flags &= ~(kAiMoveBlocked | kAiMoveBlockedObj);
    // A target outside the stage is replaced by a point along u, using just the room left: with
    // radius 1000 and the fighter 900 out, it lies 100 away.
    if (Len3(mv->target) > r) mv->target = AddScaled(p, u, r - Len3(p));
    if (Hits(p, mv->target)) {
        w->seq.flags |= kAiMoveBlocked;
        if (nb.hitObj() != -1) w->seq.flags |= kAiMoveBlockedObj;
    }
    // Looks ahead by the body radius and three steps at current speed, so a fast fighter notices a
    // wall earlier.
    const f32 reach = nb.getRadius(w->objId) + kReachSpeedSteps * nb.getSpeed(w->objId);
    Vec4 vel{};
    nb.getVelocity(w->objId, &vel);
    const Vec4 v = Unit(vel);
    Vec4 ahead = AddScaled(p, v, reach);
    if (Len3(ahead) > r) ahead = AddScaled(p, v, r - Len3(p));
    // Levelled to the fighter's height, so rising or falling does not count as being blocked
    // ahead.
    ahead.y = p.y;
    w->seq.flags &= ~kAiMoveAheadBlocked;
    if (Hits(p, ahead)) w->seq.flags |= kAiMoveAheadBlocked;
}

s32 BtlAiMove_IsNear(BtlAiWork *w, const BtlAiVec *point, int flat) {
    Vec4 p{};
    Nb().getPos(w->objId, &p);
    Vec4 d = Sub(p, *point);
    // Height matters just for type 1, and not when the caller asks for a flat test, as path points
    // do.
    if (flat || w->move.type != 1) d.y = kZero;
    const f32 len = Len3(d);
    // Near means within 20 or within five steps of movement, whichever is larger: at speed 6 the
    // limit is 30. This keeps a fast fighter from passing the point between frames.
    return len < kArriveDist || len < kArriveSpeedSteps * Nb().getSpeed(w->objId) ? 1 : 0;
}

// Returns 1 when no path was found and 0 when there is one to follow. The points are used from the
// end of the array: pts[count - 1] is next and pts[0] is the last.
s32 BtlAiMove_BuildPath(BtlAiWork *w) {
    BtlAiMoveWork *mv = &w->move;
    Vec4 p{};
    Nb().getPos(w->objId, &p);
    // Cleared first, so a search that writes nothing reads as no path.
    mv->path.count = 0;
    Nb().findPath(&p, &mv->target, &mv->path);
    if (mv->path.count > kStgNavPathPoints) mv->path.count = kStgNavPathPoints;
    mv->pathTimer = kPathWait;
    if (mv->path.count <= 0) {
        mv->path.count = 0;
        mv->remain = kZero;
        return 1;
    }
    mv->remain = Len3(Sub(p, FromPoint(mv->path.pts[mv->path.count - 1])));
    return 0;
}

// Decides what this frame's move is, and BtlAiMove_Run acts on the answer. It also counts the path
// timer down, so it should run once per frame.
s32 BtlAiMove_Check(BtlAiWork *w) {
    BtlAiMoveWork *mv = &w->move;
    if (mv->pathTimer > 0) --mv->pathTimer;
    const s32 flags = w->seq.flags;
    if (!(flags & kAiMovePath)) {
        const int sight = gBtlAi ? gBtlAi->sight : 0;
        // Being close is not enough: the view to the opponent must be clear too, or the move goes
        // on.
        if (BtlAiMove_IsNear(w, &mv->target, 0) && !(sight & 1)) return kAiMoveArrived;
        // An object in the way does not stop a straight move in mode 2. Other obstacles lead to a
        // path search.
        if (!(flags & kAiMoveBlocked) || ((flags & kAiMoveBlockedObj) && mv->mode == 2)) return kAiMoveStraight;
        return BtlAiMove_BuildPath(w) ? kAiMoveLost : kAiMoveFollow;
    }
    // Once the target is no longer marked as blocked, or the points are used up, the path is given
    // up and the target computed afresh.
    if (!(flags & kAiMoveBlocked) || mv->path.count <= 0) return kAiMoveLost;
    BtlAiMovePath &path = mv->path;
    const Vec4 next = FromPoint(path.pts[path.count - 1]);
    bool pass;
    if (path.count >= 2) {
        // Cuts corners: the next point is dropped as soon as the one after it can be reached in a
        // straight line from the body centre.
        pass = !Hits(Centre(w), FromPoint(path.pts[path.count - 2])) || BtlAiMove_IsNear(w, &next, 1);
    } else {
        pass = BtlAiMove_IsNear(w, &next, 1) != 0;
    }
    if (pass) {
        --path.count;
        // The timer measures time per point, so a long path is not cut off while points are still
        // being passed.
        mv->stuckTimer = 0;
        if (path.count == 0) return kAiMoveArrived;
        if (InAttackMove(w)) return kAiMoveAtPoint;
        Vec4 p{};
        Nb().getPos(w->objId, &p);
        mv->remain = Len3(Sub(p, FromPoint(path.pts[path.count - 1])));
    }
    if (mv->pathTimer > 0) return kAiMoveFollow;
    Vec4 o{};
    Nb().getPos(Target(w), &o);
    // pts[0] is where the path ends. If the opponent is more than 50 from it, the path is searched
    // again.
    if (Len3(Sub(o, FromPoint(path.pts[0]))) > kPathLostDist)
        return BtlAiMove_BuildPath(w) ? kAiMoveLost : kAiMoveFollow;
    return kAiMoveFollow;
}

void BtlAiMove_Run(BtlAiWork *w) {
    BtlAiMoveWork *mv = &w->move;
    switch (BtlAiMove_Check(w)) {
    case kAiMoveLost:
        // No steering on this frame: the target and its blocked flags are refreshed, and phase 1
        // is set in place of the running phase 2.
        BtlAiMove_CalcTarget(w);
        w->seq.phase = 1;
        break;
    case kAiMoveArrived: w->seq.phase = 3; break;
    case kAiMoveStraight:
        w->seq.flags &= ~kAiMovePath;
        BtlAiPad_Clear(&w->pad, 1);
        if (mv->type == 0) BtlAiMove_Hold(w);
        else BtlAiMove_Steer(w, &mv->target, 1);
        break;
    case kAiMoveFollow: {
        w->seq.flags |= kAiMovePath;
        const Vec4 next = FromPoint(mv->path.pts[mv->path.count - 1]);
        BtlAiMove_Steer(w, &next, 0);
        break;
    }
    case kAiMoveAtPoint: BtlAiPad_Set(w, 0, 0, 0x800, 0, kZero, kZero); break;
    default: break;
    }
    // A one-shot request to stop: it ends the move and is cleared, so it does not end the next
    // one.
    if (mv->flags & 1) {
        w->seq.phase = 3;
        mv->flags &= ~1;
    }
    // The old value is compared, so from 0 the limit is met on the 61st run. It also ends straight
    // moves, which pass no points to reset it.
    if (mv->stuckTimer++ >= kMaxFramesPerPoint) w->seq.phase = 3;
    // Type 4 moves away from the fight, so it stops when the opponent gets inside dist[1].
    if (mv->type == 4 && Distance() < mv->dist[1]) w->seq.phase = 3;
}

// Turns a world direction into stick values relative to the facing, then adds the buttons for
// height, obstacles and range. kind 1 is a straight move, kind 0 a path point.
void BtlAiMove_Steer(BtlAiWork *w, const BtlAiVec *to, int kind) {
    const BtlAiNeighbours &nb = Nb();
    BtlAiMoveWork *mv = &w->move;
    const int self = w->objId, opp = Target(w);
    Vec4 p{}, o{};
    nb.getPos(self, &p);
    nb.getPos(opp, &o);
    const f32 dy = to->y - p.y;
    f32 dx = to->x - p.x, dz = to->z - p.z;
    f32 len = Port_sqrtf(dx * dx + dz * dz);
    const f32 radius = nb.getRadius(self);
    // Inside the body radius the divisor stays at the radius, so the stick eases off: with radius
    // 20 and 5 left, it is pushed to 0.25.
    if (len < radius) len = radius;
    // At radius 0 on the point itself there is no direction: no stick rather than 0 / 0.
    if (len > kZero) {
        dx = dx / len;
        dz = dz / len;
    } else {
        dx = dz = kZero;
    }
    const f32 yaw = nb.getYaw(self);
    const f32 c = Port_cosf(yaw), s = Port_sinf(yaw);
    // Rotates the direction by the yaw. At yaw 0 a point towards negative z gives a stick y of +1,
    // because z is negated below.
    const f32 x = c * dx - s * dz, z = s * dx + c * dz;
    f32 sx = Clamp1(x), sy = Clamp1(-z);
    const int close = nb.isClose(self), ownF = nb.testFlag0F(self);
    const bool far = !close && !ownF;
    s32 hold = far ? 0x2 : 0;
    if (kind == 0) {
        // Path points more than 30 higher hold 0x800, and those more than 30 lower hold 0x1000.
        // The first is skipped when the fighter has flag 0F and is already above the opponent.
        if (dy < -kClimbDy && !(ownF && p.y < o.y)) hold |= 0x800;
        if (dy > kClimbDy) hold |= 0x1000;
    }
    // Rising over an obstacle gives way to a wanted descent, so the two buttons are not held
    // together by this line.
    if ((w->seq.flags & kAiMoveAheadBlocked) && !(hold & 0x1000)) hold |= 0x800;
    if (ownF && !nb.testFlag0F(opp) && p.y > o.y) hold |= 0x800;
    // Near the end of a type 0 or 1 straight move, 0x10 takes over and the stick is centred.
    if (kind == 1 && len < mv->dist[2] && (mv->type == 0 || mv->type == 1)) {
        hold |= 0x10;
        sx = sy = kZero;
    }
    if (close && !(hold & 0x800)) {
        if (mv->type >= 2) hold |= 0x200;
        // At close range just the stronger axis is kept, so the stick has no diagonal. Equal
        // values keep y.
        if (Port_fabsf(sx) > Port_fabsf(sy)) sy = kZero;
        else sx = kZero;
    }
    const s32 press = !far && OwnClass(w) != 11 ? 0x2 : 0;
    BtlAiPad_Set(w, hold, press, 0, 0, sx, sy);
}

void BtlAiMove_Hold(BtlAiWork *w) {
    s32 hold = 0x2;
    if (w->move.mode == 2) hold |= 0x200;
    if (w->seq.flags & kAiMoveAheadBlocked) hold |= 0x800;
    // Stays in place with the stick centred, except in class 10, where it is pulled fully back.
    BtlAiPad_Set(w, hold, 0, 0, 0, kZero, OwnClass(w) == 10 ? kMinusOne : kZero);
}

// Meant to be called each frame until the fighter is back in class 0. Until then the entry stays
// on the stack, and the buttons needed to leave class 10 or an attack move are sent.
void BtlAiMove_End(BtlAiWork *w) {
    BtlAiPad_Clear(&w->pad, 1);
    const int cls = OwnClass(w);
    const s32 press = cls == 10 ? 0x2 : 0;
    const s32 hold = InAttackMove(w) ? 0x800 : 0;
    if (press || hold) BtlAiPad_Set(w, hold, press, 0, 0, kZero, kZero);
    if (cls == 0) {
        // The finished entry is removed, and phase 0 lets the one below it start from its
        // beginning.
        if (w->seq.depth > 0) --w->seq.depth;
        w->seq.phase = 0;
    }
}
