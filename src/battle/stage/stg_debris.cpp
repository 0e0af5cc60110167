// Debris rigid bodies: a fixed pool of bodies for the flying pieces of broken stage objects,
// launched with a random spin and kick, stepped ten times a battle frame under gravity and damping
// (stronger under water), optionally bounced off the stage and kept inside the arena. The pool
// lives on the game heap and every draw comes from the game's generators: replays and rollback
// repeat the flight exactly.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stage.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "stg_private.h"
#include "sys/heap.h"

namespace {
constexpr int kLastIndex = 126;                 // node 127 is never handed out
constexpr f32 kAirDamp = F32(0x3AC49BA5);       // 0.0015
constexpr f32 kWaterDamp = F32(0x3DE45A1C);     // 0.1115
// Slightly more than a tenth of kFrameTime, which fixes the sub-step count: after nine adds t is
// about 0.1501 and still passes the test, after ten it is about 0.16677 and ends the loop. A
// slightly smaller step could let an eleventh pass through.
constexpr f32 kSubStep = F32(0x3C889D80);       // 0.016676664
constexpr f32 kFrameTime = F32(0x3E2AAAAA);     // 0.16666666
constexpr f32 kSphereSlack = F32(0x3DCCCCCC);   // 0.099999994
constexpr f32 kMaxPushSq = F32(0x44960000);     // 1200

// Session state: the pool's game address, from StgRigid_Init to StgRigid_Term (0 outside).
GAddr sPool;

StgRigidPool *Pool() { return sPool ? Port_Ptr<StgRigidPool>(sPool) : nullptr; }
StgRigidNode *Node(GAddr a) { return a ? Port_Ptr<StgRigidNode>(a) : nullptr; }

// Each active node in list order; the list never holds more than the pool.
template <class F>
void EachActive(GAddr head, F f) {
    int n = 0;
    for (StgRigidNode *nd = Node(head); nd && n < kStgRigidNodes; n++) {
        // The link is read before the call, so f may relink or release the node it is given.
        StgRigidNode *next = Node(nd->next);
        f(nd);
        nd = next;
    }
}

bool Live(const StgRigidNode *n) { return !n->resting; }
// The body's user value carries the game address of its triangle list. Zero means the body has
// none: it then gets no stage contacts, no water damping and no rest check.
StgRigidHits *Hits(const RigidBody &b) { return b.user ? Port_Ptr<StgRigidHits>(static_cast<GAddr>(b.user)) : nullptr; }

// v = push in the ground plane, at most 1200 / |push|² of it (a push of 100 moves 12 a step).
Vec4 Planar(const Vec4 *push) {
    Vec4 v{push->x, kZero, push->z, push->w};
    const f32 sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // Past a length of about 34.6 the result gets shorter as the push grows, with length 1200 /
    // |push|: a push of 60 gives 20, one of 100 gives 12.
    if (sq > kMaxPushSq) {
        const f32 k = kMaxPushSq / sq;
        v.x = v.x * k;
        v.z = v.z * k;
    }
    return v;
}
}  // namespace

f32 StgRigid_Restitution() { return F32(0x3E99999A); }  // 0.3
f32 StgRigid_Friction() { return F32(0x3F000000); }     // 0.5
f32 StgRigid_Density() { return F32(0x3F800000); }      // 1.0

StgRigidPool *StgRigid_GetPool() { return Pool(); }

// Starts inverted, with min at 1e10 and max at -1e10, so the first point merged in by min and max
// sets both corners.
void StgAabb_SetEmpty(StgAabb *box) {
    for (int i = 0; i < 3; i++) {
        box->min[i] = F32(0x501502F9);
        box->max[i] = F32(0xD01502F9);
    }
}

// ---- pool ----

void StgRigid_Init() {
    sPool = Heap_Alloc(static_cast<int>(sizeof(StgRigidPool)), 16, 0, kHeapAny);
    StgRigidPool *p = Pool();
    if (!p) return;
    memset(p, 0, sizeof *p);
    // Ids are index + 1 and stay with their node through reuse, so 0 and the -1 of a failed create
    // never match a node.
    for (int i = 0; i < kStgRigidNodes; i++) p->nodes[i].id = i + 1;
}

// Empties both lists without touching the nodes: ids given out earlier are no longer found, and
// allocation starts again from the first node.
void StgRigid_Reset() {
    if (StgRigidPool *p = Pool()) {
        p->freeHead = p->activeHead = 0;
        p->nextIndex = 0;
        p->activeCount = 0;
    }
}

void StgRigid_ForgetForTest() { sPool = 0; }

void StgRigid_Term() {
    if (sPool) Heap_Free(sPool);
    sPool = 0;
}

StgRigidNode *StgRigid_AllocNode() {
    StgRigidPool *p = Pool();
    if (!p) return nullptr;
    StgRigidNode *n;
    // Released nodes are reused first, the latest one first; untouched nodes follow in index
    // order. The node returned is on neither list until the caller links it.
    if (p->freeHead) {
        n = Node(p->freeHead);
        p->freeHead = n->next;
    } else if (p->nextIndex <= kLastIndex) {
        n = &p->nodes[p->nextIndex++];
    } else {
        return nullptr;
    }
    n->resting = 0;
    return n;
}

int StgRigidList_Count(GAddr head) {
    int n = 0;
    EachActive(head, [&](StgRigidNode *) { n++; });
    return n;
}
StgRigidNode *StgRigidList_Last(GAddr head) {
    StgRigidNode *last = nullptr;
    EachActive(head, [&](StgRigidNode *n) { last = n; });
    return last;
}

// Searches the active list only, so a released id gives null, as does a missing pool. Callers rely
// on this instead of checking the pool themselves.
StgRigidNode *StgRigid_Find(int id) {
    StgRigidPool *p = Pool();
    if (!p) return nullptr;
    StgRigidNode *found = nullptr;
    EachActive(p->activeHead, [&](StgRigidNode *n) {
        if (!found && n->id == id) found = n;
    });
    return found;
}

int StgRigid_Create(const Vec4 *pos, f32 radius, GAddr user) {
    StgRigidPool *p = Pool();
    StgRigidNode *n = StgRigid_AllocNode();
    // Also covers a missing pool, since the allocation fails without one; p can be used from here
    // on.
    if (!n) return -1;
    // New bodies go to the tail, so every pass handles them in order of creation.
    StgRigidNode *last = StgRigidList_Last(p->activeHead);
    n->prev = last ? Port_Addr(last) : 0;
    n->next = 0;
    if (last)
        last->next = Port_Addr(n);
    else
        p->activeHead = Port_Addr(n);
    Rigid_Init(&n->body, static_cast<int>(user), radius, StgRigid_Density());
    Mat3 rot{};
    for (int i = 0; i < 4; i++) rot.m[i][i] = kOne;
    Rigid_SetTransform(&n->body, pos, &rot);
    Rigid_SyncSpheres(&n->body);
    n->damp = kAirDamp;
    return n->id;
}

void StgRigid_Release(int id) {
    StgRigidPool *p = Pool();
    StgRigidNode *n = StgRigid_Find(id);
    if (!n) return;
    if (StgRigidNode *prev = Node(n->prev))
        prev->next = n->next;
    else
        p->activeHead = n->next;
    if (StgRigidNode *next = Node(n->next)) next->prev = n->prev;
    // The next link now serves the free list, so the neighbours must be joined before this point.
    n->prev = 0;
    n->next = p->freeHead;
    p->freeHead = Port_Addr(n);
}

void StgRigid_Launch(int id, const Vec4 *push, int material) {
    // Drawn before the lookup: an unknown id still uses up these three draws, and moving them
    // would shift every later random result.
    const f32 r1 = Rand_FloatRange(kZero, kOne), r2 = Rand_FloatRange(kZero, kOne), r3 = Rand_FloatRange(kZero, kOne);
    Vec4 w{r1 * F32(0xBE999999), r2 * F32(0xBEB33333), r3 * F32(0xBE800000), kOne};
    StgRigidNode *n = StgRigid_Find(id);
    if (!n) return;
    Vec4 v = Planar(push);
    f32 up;
    switch (material) {
    case 1: up = F32(0xC1080000); break;  // -8.5
    case 2: up = F32(0xC1280000); break;  // -10.5
    case 3:
        // Same lift as the default but without spin. The sign draws below still run, which keeps
        // their number equal for all materials.
        up = F32(0xC0A00000);
        w.x = w.y = w.z = kZero;
        break;
    default: up = F32(0xC0A00000); break;  // -5
    }
    // Gives one to two times the base lift, for example -8.5 to -17 for material 1.
    v.y = up + up * Rand_FloatRange(kZero, kOne);  // y grows downward: this is up
    for (int k = 0; k < 3; k++)
        if (Port_Rand() & 1) w[k] = -w[k];
    // Each axis has an even chance of growing to as much as double, so a planar speed of 12 can
    // reach 24. The second draw happens only when the first one picks the axis.
    for (int k = 0; k < 3; k++)
        if (Port_Rand() & 1) v[k] = v[k] + v[k] * Rand_FloatRange(kZero, kOne);
    Rigid_SetVelocity(&n->body, &v, &w);
}

void StgRigid_LaunchSpin(int id, const Vec4 *push, const Vec4 *angVel) {
    StgRigidNode *n = StgRigid_Find(id);
    if (!n) return;
    Vec4 v = Planar(push);
    // Between -5 and -10, the same range as the default material in StgRigid_Launch.
    v.y = Rand_FloatRange(kZero, kOne) * F32(0xC0A00000) - F32(0x40A00000);
    for (int k = 0; k < 3; k++)
        if (Port_Rand() & 1) v[k] = v[k] + v[k] * Rand_FloatRange(kZero, kOne);
    Rigid_SetVelocity(&n->body, &v, angVel);
}

int StgRigid_GetMatrix(Mtx44 *out, int id) {
    const StgRigidNode *n = StgRigid_Find(id);
    if (!n) return 0;
    Rigid_GetMatrix(out, &n->body);
    return 1;
}

RigidSphere *StgRigid_GetSphere(int id) {
    StgRigidNode *n = StgRigid_Find(id);
    // Points into the pool node, so after a release and reuse it shows the next body's sphere.
    return n ? &n->body.prevSphere : nullptr;
}

// ---- the frame ----

void StgRigid_ClampToStage(RigidBody *b) {
    const f32 d = Port_sqrtf(b->pos.x * b->pos.x + b->pos.z * b->pos.z) + b->prevSphere.radius;
    const f32 r = BtlStage_GetInnerRadius();
    if (!(r < d)) return;
    // Only the centre is scaled, towards the stage axis. With r = 1000, a radius of 20 and a
    // centre 990 out, d is 1010 and the centre moves in to about 980.2.
    const f32 k = r / d;
    b->pos.x = b->pos.x * k;
    b->pos.z = b->pos.z * k;
    for (int i = 0; i < 3; i++) {
        b->angVel[i] = b->angVel[i] * kHalf;
        b->angVelBody[i] = b->angVelBody[i] * kHalf;
    }
    Rigid_SyncSpheres(b);
}

void StgRigidList_BeginFrame(GAddr head) {
    f32 waterY = kZero;
    const int water = BtlStage_GetWaterLevel(&waterY);
    const bool ready = BtlStage_IsReady() != 0;
    EachActive(head, [&](StgRigidNode *n) {
        RigidBody &b = n->body;
        Rigid_BeginFrame(&b);
        Rigid_SyncSpheres(&b);
        if (n->resting) return;
        StgRigidHits *hits = Hits(b);
        if (hits && ready) {
            CpSphere s{};
            // Widened by the moved distance and a small slack because the triangles are gathered
            // once here and then tested in all ten sub-steps.
            ColSphere_Set(&s, &b.prevSphere.center, b.prevSphere.radius + b.moved + kSphereSlack);
            StgCol_CollectSphere(&s, hits);
        }
        n->damp = kAirDamp;
        // As y grows downward, a centre below the surface has the larger y. The choice holds for
        // the whole frame.
        if (ready && water && hits && waterY < b.prevSphere.center.y) n->damp = kWaterDamp;
    });
}

void StgRigidList_Collide(GAddr head) {
    EachActive(head, [&](StgRigidNode *n) {
        RigidBody &b = n->body;
        const StgRigidHits *hits = Hits(b);
        if (!BtlStage_IsReady() || n->resting || !hits || !hits->count) return;
        const u32 count = hits->count < 64 ? hits->count : 64;
        for (u32 i = 0; i < count; i++) {
            const CpTri &t = hits->tris[i];
            Vec4 closest;
            if (!ColSphere_TestTri(&closest, &b.prevSphere, &t)) continue;
            const Vec4 &c = b.prevSphere.center;
            const Vec4 d{c.x - closest.x, c.y - closest.y, c.z - closest.z, kZero};
            // Overlap along the line to the closest point: a radius of 10 with that point 7 away
            // gives a depth of 3.
            const f32 depth = b.prevSphere.radius - Port_sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
            const f32 rad = b.prevSphere.radius;
            // The contact sits on the sphere's surface, opposite the triangle's normal, not at the
            // closest point found above.
            const Vec4 point{c.x - t.nrm.x * rad, c.y - t.nrm.y * rad, c.z - t.nrm.z * rad, kOne};
            Rigid_AddContact(&b, &point, &t.nrm, StgRigid_Restitution(), StgRigid_Friction(), depth);
        }
    });
}

void StgRigidList_UpdateCenters(GAddr head) {
    EachActive(head, [](StgRigidNode *n) {
        if (!Live(n)) return;
        Rigid_UpdateCenter(&n->body);
        Rigid_SyncSpheres(&n->body);
    });
}

void StgRigidList_AddForces(GAddr head) {
    EachActive(head, [](StgRigidNode *n) {
        if (!Live(n)) return;
        Rigid_AddGravity(&n->body);
        Rigid_Damp(&n->body, n->damp);
    });
}

void StgRigidList_Step(GAddr head, f32 dt) {
    EachActive(head, [&](StgRigidNode *n) {
        if (Live(n)) Rigid_Step(&n->body, dt);
    });
}

void StgRigidList_EndFrame(GAddr head) {
    EachActive(head, [](StgRigidNode *n) {
        if (!Live(n)) return;
        StgRigid_ClampToStage(&n->body);
        // Checked after the clamp, on the final position. Once set, the collision, force, step and
        // clamp passes skip the body; the flag is cleared when StgRigid_AllocNode hands the node
        // out.
        n->resting = n->body.user ? Rigid_CheckRest(&n->body) : 0;
    });
}

void StgRigid_Update() {
    StgRigidPool *p = Pool();
    if (!p || (Battle_WorkFlags() & kBwPaused)) return;
    StgRigidList_BeginFrame(p->activeHead);
    // Ten sub-steps: the time check comes before each add.
    for (f32 t = kZero; t <= kFrameTime; t = t + kSubStep) {
        // Collide tests the spheres synced here, and Step comes last so that this sub-step's
        // contacts and forces are already in place.
        StgRigidList_UpdateCenters(p->activeHead);
        StgRigidList_Collide(p->activeHead);
        StgRigidList_AddForces(p->activeHead);
        StgRigidList_Step(p->activeHead, kSubStep);
    }
    StgRigidList_EndFrame(p->activeHead);
    // Refreshed only here, so bodies created or released since the last unpaused update are not
    // yet counted.
    p->activeCount = StgRigidList_Count(p->activeHead);
}
