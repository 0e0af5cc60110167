// A ki blast from a replayed pad, end to end: the replay's tap of the blast button reaches the
// neutral handler as predicate 89, the plain blast pays its ki on entry and plays the first hand,
// the motion's fire event makes the fighter's effect step ask for a shot, the shot flies at
// fighter 1, the frame's effect hit passes meet it with fighter 1's body and the hit reaction
// deals the blast's damage and marks the shot's task. Two runs from the same replay match.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_tech.h"
#include "battle/effect/eft_hit.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/stage/eft_det.h"
#include "hit_fixture.h"
#include "port/core/memory.h"
#include "port/core/pending.h"

namespace {

// The first hand's motion: one fire event (event bit 2) on frame 6.
struct FireMotion {
    alignas(16) u8 bytes[kBtlMotionHeader + 16];
    static constexpr int kFires = 6;
    void Build() {
        std::memset(bytes, 0, sizeof bytes);
        bytes[1] = 1;
        u8 *fire = bytes + kBtlMotionHeader;
        fire[0] = 1u << 2, fire[8] = kFires;
    }
};

GAddr PoolAlloc(int, s32 size) { return Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31))); }
void PoolFree(int, GAddr p) {
    if (p) Port_LowFree(Port_Ptr<void>(p));
}
int PoolCurrent() { return 0; }
const BtlPoolHooks kPool{PoolAlloc, PoolFree, PoolCurrent};

// The ki blast shot effect is not in the tree: this stands in for it alone. Asked by the fighter's
// fire request, it flies from the firing fighter along its aim and each frame registers the hit
// record the effect would write (sphere now and last frame, the shot record, its task); a shot
// whose task was told it hit a fighter ends. Everything that reads the record is the game's.
struct StandInShot {
    static constexpr float kStep = 4.0f;  // units a frame
    static constexpr float kRadius = 2.0f;
    static inline BtlTask task;
    alignas(16) static inline u8 atk[16];  // the shot record: side, kind, split
    static inline Vec4 pos, prev, dir;
    static inline bool alive;
    static inline int fired;  // fire requests seen

    static void Reset() {
        task = BtlTask{};
        std::memset(atk, 0, sizeof atk);
        alive = false;
        fired = 0;
    }
    static void OnPending(const char *call) {
        int objId = -1;
        if (std::sscanf(call, "EftKiBlast_Fire %d", &objId) != 1) return;
        ++fired;
        BtlChar *c = BtlChar_FindByObjId(objId);
        if (!c) return;
        const s16 w[2] = {static_cast<s16>(c->player), static_cast<s16>(BtlKiBlast_GetCurrentKind(c))};
        std::memcpy(atk, w, sizeof w);
        atk[4] = 1;
        pos = prev = c->pose.pos;
        dir = c->aimDir;
        alive = true;
    }
    static void Update() {
        if (!alive) return;
        if (task.tag & kEftTagHitFighter) {
            alive = false;
            return;
        }
        prev = pos;
        pos = Vec4{pos.x + dir.x * Fl(kStep), pos.y + dir.y * Fl(kStep), pos.z + dir.z * Fl(kStep), kOne};
        EftHitRec *r = EftHit_GetNew();
        const GAddr a = EftHitArena_AllocSphere(), b = EftHitArena_AllocSphere();
        if (!r || !a || !b) return;
        *Port_Ptr<EftHitSphere>(a) = EftHitSphere{pos, Fl(kRadius), {}};
        *Port_Ptr<EftHitSphere>(b) = EftHitSphere{prev, Fl(kRadius), {}};
        EftHit_SetShapeSpheres(r, a, b);
        r->type = 0;
        r->atk = Port_Addr(atk);
        r->task = Port_Addr(&task);
        r->pos = pos;
        r->prevPos = prev;
        r->vel = Vec4{dir.x * Fl(kStep), dir.y * Fl(kStep), dir.z * Fl(kStep), kZero};
        EftHit_Add(r);
    }
};

struct FrameSeen {
    int act0, motion0, ki0, hp1, fired, reaction1;
    u32 tag;
    bool operator==(const FrameSeen &) const = default;
};

class BlastEndToEnd : public HitTest {
protected:
    static constexpr int kCost = 1000;
    static constexpr int kTapFrames = 2;  // the blast button is held two frames, then let go
    static inline FireMotion fire;
    static inline BtlBodyPart body;  // fighter 1's one body part, around its middle
    static inline EftDetHooks det;

    void SetUp() override {
        HitTest::SetUp();
        UseRealInput();
        std::memset(FF::animFlags, 0, sizeof FF::animFlags);
        fire.Build();
        for (int k = 0; k < 16; ++k) FF::SetAll(ActParam::KiBlastCost, k, kCost);
        FF::SetAll(ActParam::Count80, 0, 5);
        BtlKiBlastData &b = sec[0].KiBlast(0);
        b.damage = b.guardDamage = 900;  // 945 with the kind's scaling
        b.ki = kCost;
        b.react = 5;
        b.hits = 1;
        b.push = b.guardPush = kOne;
        for (int i = 0; i < 2; ++i) {
            Par(i).blastLimitA = 5;
            StandReady(i);
        }
        FakeWorld::seq = 3;
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        // The effect hit list as a battle sets it up; the passes find fighters' objects in the duel.
        BtlPool_SetHooksForTest(&kPool);
        EftHit_Init();
        ASSERT_NE(EftHit_GetList(), nullptr);
        EftDet_ResetForTest();
        det = EftDetHooks{};
        det.obj = [](int objId) { return objId >= 0 && objId < 2 ? &Obj(objId) : nullptr; };
        EftDet_SetHooksForTest(&det);
        StandInShot::Reset();
        Pending_SetRecorderForTest(StandInShot::OnPending);
        ReplayFighter0(40, kTapFrames, 1u << 2);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        EftDet_SetHooksForTest(nullptr);
        EftHit_Term();
        BtlPool_SetHooksForTest(nullptr);
        BattleReplay_SetActive(0);
        HitTest::TearDown();
    }

    // Fighter 1's body part sphere stands around its middle, wherever the hit pushes it.
    static void PlaceBody() {
        const Vec4 &p = F(1)->pose.pos;
        body = BtlBodyPart{};
        body.flags = 1;
        body.center = Vec4{p.x, p.y, p.z, kOne};
        body.radius = radius[1];
        BtlObjBody &b = Obj(1).body;
        b.parts = Port_Addr(&body);
        const f32 r = body.radius;
        const f32 lo[3] = {p.x - r, p.y - r, p.z - r}, hi[3] = {p.x + r, p.y + r, p.z + r};
        for (int i = 0; i < 3; ++i) b.centerBox[i] = lo[i], b.centerBox[3 + i] = hi[i];
    }

    // One frame: the hit list opens, then the fighters' input, action, motion events and effect
    // step (the fire event asks for the shot), the floor, the shot registers its record, and the
    // effect hit passes run.
    static void Frame() {
        EftHit_BeginFrame();
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        for (int i = 0; i < 2; ++i) {
            BtlMove_UpdateAction(F(i));
            const int m = F(i)->anim.cur;
            Obj(i).anim.layer[0].data = m == 113 || m == 114 ? Port_Addr(fire.bytes) : 0;
            BtlObjAnim_UpdateEvents(&Obj(i));
            BtlFx_FireKiBlast(F(i));
        }
        StandOnFloor();
        PlaceBody();
        StandInShot::Update();
        EftDet_Update();
        KeepPlaces();
    }
    static std::vector<FrameSeen> Run(int frames) {
        std::vector<FrameSeen> seen;
        for (int f = 0; f < frames; ++f) {
            Frame();
            seen.push_back({F(0)->act.current, F(0)->anim.cur, BtlChar_ActiveMember(F(0))->gauge.ki, BtlSide_GetHp(1),
                            StandInShot::fired, F(1)->react.reaction, StandInShot::task.tag});
        }
        return seen;
    }
};

TEST_F(BlastEndToEnd, ReplayedBlastPaysOnEntryAndDealsItsDamageWhenTheShotArrives) {
    const int hp = BtlSide_GetHp(1);
    const std::vector<FrameSeen> seen = Run(24);
    const int n = static_cast<int>(seen.size());
    int entry = -1, fired = -1, hit = -1;
    for (int f = 0; f < n; ++f) {
        if (entry < 0 && seen[f].act0 == ACT_KI_BLAST) entry = f;
        if (fired < 0 && seen[f].fired > 0) fired = f;
        if (hit < 0 && seen[f].hp1 != hp) hit = f;
    }
    ASSERT_EQ(entry, kTapFrames) << "the blast starts the frame the tap is let go";
    EXPECT_EQ(seen[entry].motion0, 113) << "the first hand";
    for (int f = 0; f < entry; ++f) EXPECT_EQ(seen[f].ki0, 100000) << f;
    EXPECT_EQ(seen[entry].ki0, 100000 - kCost) << "the ki goes on entry";
    ASSERT_GT(fired, entry) << "the motion's fire event asks for the shot";
    EXPECT_EQ(seen[n - 1].fired, 1) << "one shot";
    ASSERT_GT(hit, fired) << "the shot reaches fighter 1";
    for (int f = 0; f < hit; ++f) EXPECT_EQ(seen[f].tag & kEftTagHitFighter, 0u) << f;
    EXPECT_EQ(hp - seen[hit].hp1, 950) << "945 rounded up to the next ten";
    EXPECT_EQ(seen[hit].tag & kEftTagHitFighter, kEftTagHitFighter) << "its task holds the fighter hit";
    EXPECT_EQ(seen[hit].reaction1, 5) << "the blast's reaction";
    // Thirty units apart on the floor, the shot's sphere (2) meets the body's (5) past 23: at its
    // sixth place (24), five frames after the one it was fired on.
    EXPECT_EQ(hit - fired, 5);
    for (int f = hit; f < n; ++f) EXPECT_EQ(seen[f].hp1, seen[hit].hp1) << f << ": the shot connects once";
    EXPECT_EQ(seen[n - 1].ki0, 100000 - kCost) << "paid once";

    TearDown();
    SetUp();
    EXPECT_EQ(Run(24), seen) << "a second run from the same replay plays the same";
}
}  // namespace
