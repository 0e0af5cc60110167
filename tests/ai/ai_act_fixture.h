// The acting half's fixture: a shared AI record and state-class table in test memory, and a
// scripted arena (fighters, stage collision as blocking boxes, a navigation path) answered
// through the AI's neighbour table. Actor 0 acts, actor 1 is its target.
#pragma once
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "maths/rand.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

namespace ai_act {

// Lets the AI code run against a world made of plain test data. SetUp resets gArena and the AI
// memory, links the records together and installs a neighbour table whose lambdas read gArena at
// call time, so a test can change the scene between calls. Traced segments, path requests and
// injected inputs are recorded back into gArena for the test to inspect. Tests write ordinary
// floats, and F and H carry their bits to and from the game's f32.
inline f32 F(float v) {
    u32 b;
    std::memcpy(&b, &v, sizeof b);
    return F32(b);
}
inline float H(f32 v) {
    float f;
    std::memcpy(&f, &v.bits, sizeof f);
    return f;
}
inline Vec4 V(float x, float y, float z) {
    Vec4 v{};
    v.x = F(x);
    v.y = F(y);
    v.z = F(z);
    return v;
}

// Each field is the canned answer of a neighbour query in ArenaNeighbours. Nothing here moves by
// itself: a test that wants motion changes pos and vel.
struct Fighter {
    Vec4 pos{}, vel{};
    float radius = 10, height = 20, speed = 1, yaw = 0, ground = 0, charge = 0;
    int state = 0, action = 11, close = 0, flag0F = 0, ki = 0;
    u64 stateWord = 0;
    int byte84 = 0, byte8A = 0, byte8D = 0, shots = 0, room = 0, roomB = 0;
};

// An axis-aligned box of stage collision (a segment hits it when any of its samples lies inside).
struct Box {
    // Bounds are inclusive, and each low corner must not exceed its high corner, or no sample can
    // lie inside.
    float x0, y0, z0, x1, y1, z1;
    int obj = -1;
};

struct Arena {
    Fighter f[10];
    // Up is negative y: the stage top is at -1000, and getAltitude takes ground minus y.
    float top = -1000, radius = 1000, inner = 900;
    Vec4 start{};
    std::vector<Box> boxes;
    std::vector<Vec4> path;  // what the planner answers: element 0 the end, the last the next point
    int pathCalls = 0, traces = 0, lastHitObj = -1;
    std::vector<StgColSeg> segs;  // every segment traced, in order
    struct Injection {
        int obj;
        u32 buttons;
        float x, y;
    };
    std::vector<Injection> injected;
};
inline Arena gArena;

// Boxes are tried in list order and the first one hit wins, even if a later box is nearer to the
// start of the segment.
inline bool SegmentHits(const StgColSeg *s) {
    ++gArena.traces;
    gArena.segs.push_back(*s);
    for (const Box &b : gArena.boxes) {
        // Takes 65 samples, both end points included. On a 640-unit segment they are 10 units
        // apart, so a box thinner than that along the path can fall between two samples.
        for (int i = 0; i <= 64; ++i) {
            const float t = static_cast<float>(i) / 64.0f;
            const float x = H(s->a.x) + (H(s->b.x) - H(s->a.x)) * t;
            const float y = H(s->a.y) + (H(s->b.y) - H(s->a.y)) * t;
            const float z = H(s->a.z) + (H(s->b.z) - H(s->a.z)) * t;
            if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && z >= b.z0 && z <= b.z1) {
                // A box without an object stores -1, the same as a miss, so a hit must be judged
                // by the return value.
                gArena.lastHitObj = b.obj;
                return true;
            }
        }
    }
    gArena.lastHitObj = -1;
    return false;
}

inline Fighter &Fi(int o) {
    static Fighter none;
    // An index outside 0 to 9 gets the shared spare, reset to defaults on each such call, so
    // writes through it do not last.
    return o >= 0 && o < 10 ? gArena.f[o] : (none = Fighter{});
}

inline BtlAiNeighbours ArenaNeighbours() {
    // Starts from the real table, so an entry not replaced below still runs the game's own
    // function.
    BtlAiNeighbours n = BtlAi_RealNeighbours();
    // Flipping the lowest bit pairs the actors: 0 with 1, 2 with 3.
    n.target = [](int a) { return a ^ 1; };
    n.stage4Or27 = [] { return 0; };
    n.traceSegment = [](const StgColSeg *s) { return SegmentHits(s) ? 1 : 0; };
    n.hitObj = [] { return gArena.lastHitObj; };
    n.getPos = [](int o, Vec4 *out) { *out = Fi(o).pos; };
    n.getBasePos = [](int o, Vec4 *out) { *out = Fi(o).pos; };
    n.getVelocity = [](int o, Vec4 *out) { *out = Fi(o).vel; };
    n.getRadius = [](int o) { return F(Fi(o).radius); };
    n.getHeight = [](int o) { return F(Fi(o).height); };
    n.getSpeed = [](int o) { return F(Fi(o).speed); };
    n.getYaw = [](int o) { return F(Fi(o).yaw); };
    n.getGroundY = [](int o) { return F(Fi(o).ground); };
    // A fighter at y = -50 over ground 0 has an altitude of 50.
    n.getAltitude = [](int o) { return F(Fi(o).ground) - Fi(o).pos.y; };
    n.chargeRate = [](int o) { return F(Fi(o).charge); };
    n.stateNo = [](int o) { return Fi(o).state; };
    n.stateWord = [](int o) { return Fi(o).stateWord; };
    n.currentAction = [](int a) { return Fi(a).action; };
    n.isClose = [](int o) { return Fi(o).close; };
    n.testFlag0F = [](int o) { return Fi(o).flag0F; };
    n.getKi = [](int s) { return Fi(s).ki; };
    n.sideObjId = [](int s) { return s; };
    n.paramByte84 = [](int o, int) { return Fi(o).byte84; };
    n.paramByte8A = [](int o) { return Fi(o).byte8A; };
    n.paramByte8D = [](int o) { return Fi(o).byte8D; };
    n.blastShots = [](int o) { return Fi(o).shots; };
    n.blastRoom = [](int o) { return Fi(o).room; };
    n.blastRoomB = [](int o) { return Fi(o).roomB; };
    n.stageTop = [] { return F(gArena.top); };
    n.stageRadius = [] { return F(gArena.radius); };
    n.stageInnerRadius = [] { return F(gArena.inner); };
    n.startPlace = [](int, Vec4 *pos) {
        *pos = gArena.start;
        return 0;
    };
    n.findPath = [](const Vec4 *, const Vec4 *, StgNavPath *path) {
        ++gArena.pathCalls;
        // The count is cleared first, so an empty gArena.path reports no path. Points past
        // kStgNavPathPoints are dropped, which cuts off the end of the list, where the next point
        // is.
        path->count = 0;
        for (const Vec4 &p : gArena.path) {
            if (path->count >= kStgNavPathPoints) break;
            path->pts[path->count++] = {p.x, p.y, p.z, p.w};
        }
    };
    n.setInjectedInput = [](int o, u32 b, f32 x, f32 y) { gArena.injected.push_back({o, b, H(x), H(y)}); };
    n.oppSkillKind = [](int) { return -1; };
    n.isInClashA = [](int) { return 0; };
    n.anyHasFlag128 = [] { return 0; };
    return n;
}

// A seed whose first Rand_Range(n) draw is `roll` (standard MT19937 as reference).
inline u32 SeedFor(u32 n, u32 roll) {
    // Tries seeds from 1 upwards and has no limit: roll must be less than n, and n must not be
    // zero, or the search has no answer to find.
    for (u32 seed = 1;; ++seed) {
        std::mt19937 mt(seed);
        if (static_cast<u32>(mt()) % n == roll) return seed;
    }
}

alignas(32) inline BtlAi gActAi;
alignas(16) inline AiThData gActData;
alignas(16) inline AiThActTable gActTable;
alignas(16) inline s8 gActParam[kAiParamBytes];

class AiActTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the previous test's scene and logs; the globals outlive each fixture object.
        gArena = Arena{};
        nb_ = ArenaNeighbours();
        BtlAi_SetNeighboursForTest(&nb_);
        std::memset(&gActAi, 0, sizeof gActAi);
        std::memset(&gActData, 0, sizeof gActData);
        std::memset(&gActTable, 0, sizeof gActTable);
        std::memset(gActParam, 0, sizeof gActParam);
        // The links come after the clears, since the memset of gActData would wipe its act
        // address.
        gActData.act = Port_Addr(&gActTable);
        gActAi.data = Port_Addr(&gActData);
        gBtlAi.set(&gActAi);
        // Only actors 0 and 1 get a work record, and both point at the same parameter bytes, so a
        // Rate call affects both.
        for (int i = 0; i < 2; ++i) {
            BtlAiWork &w = gActAi.work[i];
            w.objId = i;
            w.level = 29;
            w.param = Port_Addr(gActParam);
        }
        Rand_ResetForTest();
    }
    void TearDown() override {
        // The AI pointer and the neighbour table are detached here, before nb_ is destroyed with
        // the fixture.
        gBtlAi.addr = 0;
        BtlAi_SetNeighboursForTest(nullptr);
        Rand_ResetForTest();
    }
    BtlAiWork *W0() { return &gActAi.work[0]; }
    // Fighter state s has class c.
    static void Class(int s, int c) { gActTable.stateClass[s] = static_cast<s8>(c); }
    // A parameter byte whose level-scaled rate is v at every level.
    static void Rate(int p, int v) {
        // Both ends of the level range get the same byte, so scaling has nothing to vary. v must
        // fit in a signed byte, and p plus the offset must stay inside gActParam.
        gActParam[p] = static_cast<s8>(v);
        gActParam[p + kAiParamHiOffset] = static_cast<s8>(v);
    }
    static void Push(BtlAiWork *w, u32 id, int arg = 0) {
        // depth is the index of the next free entry, so the newest one sits at depth - 1: two
        // pushes on an empty stack fill entries 0 and 1 and leave depth at 2. The caller must keep
        // depth within the array.
        w->seq.stack[w->seq.depth].id = id;
        w->seq.stack[w->seq.depth].arg = static_cast<s8>(arg);
        ++w->seq.depth;
    }
    BtlAiNeighbours nb_{};
};

}  // namespace ai_act
