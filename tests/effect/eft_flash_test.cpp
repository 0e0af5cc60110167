// Flashes: the fade-in steps, the hold and its waits (rush state, the owner's member word, the
// 180-update cap), pause, the manager's own flash, one flash at a time and the screen packet.
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

// What the flash code gets to see of the battle. With the defaults nothing asks for a flash, no
// fighter is in a rush and unk60 at 1 lets a hold count down.
struct FakeScene {
    int chars = 2;
    int stopped = 0;
    int action104[2]{};
    int rush[2]{};
    int phase[2] = {-1, -1};
    int flag2B[2]{};
    int unk60[2] = {1, 1};
};
FakeScene gS;
// The lambdas capture nothing, so they reach the scene through the global gS. They are matched to
// the members by position, and the & 1 folds an object id onto the two slots.
const EftFlashNeighbours kFakes = {
    [] { return gS.chars; },
    [] { return gS.stopped; },
    [](int o) { return gS.action104[o & 1]; },
    [](int o) { return gS.rush[o & 1]; },
    [](int o) { return gS.phase[o & 1]; },
    [](int o) { return gS.flag2B[o & 1]; },
    [](int o) { return gS.unk60[o & 1]; },
};

class EftFlashTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    // The fakes go in before the manager is added, so no flash code runs against the real
    // neighbours. gEftFlash turning nonzero shows that the manager has registered itself.
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        gS = FakeScene{};
        EftFlash_SetNeighboursForTest(&kFakes);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftFlashMgrClass, 0));
        ASSERT_NE(gEftFlash, 0u);
    }
    // The root goes first, while the fakes are still installed, and the manager must have cleared
    // gEftFlash by then.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_EQ(gEftFlash, 0u);
        EftFlash_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // Arg(5, 10, 5) means 0.5 s in, 1 s of hold and 0.5 s out, which the tests below see as 15, 30
    // and 15 updates. The objId of 3 is a marker: the flash's own copy must read -1 while this
    // record keeps the 3.
    static EftFlashArg Arg(int in10, int hold10, int out10, int wait = 0) {  // tenths of a second
        const f32 tenth = F32(0x3DCCCCCD);
        EftFlashArg a{};
        a.color = Rgba(255, 0, 0, 128);
        a.in = F(in10) * tenth;
        a.hold = F(hold10) * tenth;
        a.out = F(out10) * tenth;
        a.objId = 3;
        a.wait = wait;
        return a;
    }
    // The table is emptied first, so Colours sees this frame's packets alone, and drawing after
    // the update makes them show the fade just computed.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    static const EftFlashMgr &Mgr() { return *Port_Ptr<EftFlashMgr>(gEftFlash); }
    // The RGBA word of every flash packet linked at the end of the table this frame.
    static std::vector<u32> Colours() {
        std::vector<u32> out;
        // The entry read is the one just past gOtLast. Its head is a placeholder, so head equal to
        // tail means nothing was linked, and the walk starts at the head's next packet and stops
        // after the tail.
        const OtEntry *e = Port_Ptr<OtEntry>(gOtLast + sizeof(OtEntry));
        if (e->head == e->tail) return out;
        for (GAddr a = Port_Ptr<OtPrim>(e->head)->next; a; a = Port_Ptr<OtPrim>(a)->next) {
            const u8 *p = Port_Ptr<u8>(a);
            // The checks pin the packet's 64 bytes except for bytes 4 to 7, which are skipped, and
            // the colour word at 40, which is returned for the caller to judge.
            EXPECT_EQ(Rd32(p, 0), 0x20000003u);
            EXPECT_EQ(Rd32(p, 8), 0x10000000u);
            EXPECT_EQ(Rd32(p, 12), 0x50000003u);
            EXPECT_EQ(Rd64(p, 16), 0x4400000000008001ull);
            EXPECT_EQ(Rd64(p, 24), 0x4410u);
            EXPECT_EQ(Rd64(p, 32), 0x46u);
            EXPECT_EQ(Rd32(p, 44), 0x3F800000u);
            EXPECT_EQ(Rd64(p, 48), 0xFFFFFFFF72007000ull);
            EXPECT_EQ(Rd64(p, 56), 0xFFFFFFFF8E009000ull);
            out.push_back(Rd32(p, 40));
            if (a == e->tail) break;
        }
        return out;
    }
    // Updates until the flash dies; the phase seen at each.
    std::vector<int> RunOut(BtlTask *t, int limit = 1000) {
        // The phase is stored after each frame, so a flash that ends leaves a final 0 in the list.
        // The limit keeps one that never ends from hanging the test.
        std::vector<int> phases;
        while (!(t->bits & kBtlTaskDead) && EftFlash_GetPhase(t) && int(phases.size()) < limit) {
            Frame();
            phases.push_back(EftFlash_GetPhase(t));
        }
        return phases;
    }
    static int Count(const std::vector<int> &v, int x) {
        int n = 0;
        for (int e : v) n += e == x;
        return n;
    }
};

TEST_F(EftFlashTest, FadesInOverTheInFramesThenHoldsThenFadesOut) {
    EftFlashArg a = Arg(5, 10, 5);
    BtlTask *t = EftFlash_Start(&a);
    ASSERT_TRUE(t);
    EXPECT_EQ(EftFlash_GetPhase(t), kFlashPhaseIn);
    EXPECT_EQ(a.objId, 3) << "the caller's record is not written";
    const EftFlash *w = Port_Ptr<EftFlash>(t->work);
    EXPECT_EQ(w->arg.objId, -1);
    // 0.5 s in: 15 updates, fade 14/15 .. 0; the colour goes from white to red.
    for (int i = 14; i >= 0; i--) {
        // The first update already takes a step, so the fade reads 14/15 after it and 0 after the
        // 15th. Comparing bits demands the exact float.
        Frame();
        EXPECT_EQ(w->fade.bits, (F(i) / F(15)).bits) << i;
    }
    EXPECT_EQ(Colours(), std::vector<u32>{0x800000FFu});
    std::vector<int> rest = RunOut(t);
    // The list holds 30 hold entries, then 14 fading ones and a 0. The 31st update already does
    // the first fading step, and the 15th such step ends the flash instead of leaving a phase.
    EXPECT_EQ(Count(rest, kFlashPhaseHold), 30);
    EXPECT_EQ(Count(rest, kFlashPhaseOut), 14);
    EXPECT_EQ(rest.back(), 0) << "the 15th fading update ends it";
    EXPECT_EQ(Mgr().flags, 0) << "the term returns the manager to idle";
}

TEST_F(EftFlashTest, APausedFlashKeepsItsColourAndDoesNotAdvance) {
    EftFlashArg a = Arg(5, 10, 5);
    BtlTask *t = EftFlash_Start(&a);
    for (int i = 0; i < 5; i++) Frame();
    const std::vector<u32> before = Colours();
    ASSERT_EQ(before.size(), 1u);
    EftFlash_SetPause(t, 1);
    // After 5 of 15 updates the fade-in has 10 left, so 40 running frames would have carried the
    // flash well out of it.
    for (int i = 0; i < 40; i++) Frame();
    EXPECT_EQ(Colours(), before);
    EXPECT_EQ(EftFlash_GetPhase(t), kFlashPhaseIn);
    EftFlash_SetPause(t, 0);
    Frame();
    EXPECT_NE(Colours(), before);
    // Stopped battle time freezes it the same way.
    gS.stopped = 1;
    const std::vector<u32> frozen = Colours();
    Frame();
    EXPECT_EQ(Colours(), frozen);
}

TEST_F(EftFlashTest, AHoldLastsAtMost180Updates) {
    struct Case {
        const char *name;
        int wait, phase0, flag2B0;
        int holdUpdates;  // updates from the first hold update to the first fading out
        bool counted;     // the hold counted down on every update
    };
    // 100 s of hold: only the cap or the rush state ends it. Object 1 sits in its finish's phase
    // 0, so object 0's phase decides the state (1, or 2 with flag 2B).
    const Case cases[] = {
        {"no wait, rush state 1 waits until the cap", 0, 1, 0, 181, false},
        {"no wait, nothing pending: counts until the cap", 0, 0, 0, 181, true},
        {"no wait, rush state 2 counts", 0, 1, 1, 181, true},
        {"wait, rush state 1 counts until the cap", 1, 1, 0, 181, true},
        {"wait, rush state 2 ends the hold at once", 1, 1, 1, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both fighters must be in a rush, since object 1 out of its finish would force the state
        // to 0 whatever object 0 does.
        gS.rush[0] = gS.rush[1] = 1;
        gS.phase[0] = c.phase0;
        gS.phase[1] = 0;
        gS.flag2B[0] = c.flag2B0;
        EftFlashArg a = Arg(1, 1000, 1, c.wait);
        BtlTask *t = EftFlash_Start(&a);
        ASSERT_TRUE(t);
        const EftFlash *w = Port_Ptr<EftFlash>(t->work);
        for (int i = 0; i < 3; i++) Frame();  // 0.1 s in: 3 updates
        ASSERT_EQ(w->step, 1);
        int n = 0;
        // The count includes the update that starts the fade-out, so 180 capped hold updates give
        // 181. When rush state 2 ends the hold, the first update still answers hold and the second
        // fades, giving 2. The bound of 400 stops a hold that ignores the cap.
        while (EftFlash_GetPhase(t) != kFlashPhaseOut && n < 400) {
            Frame();
            n++;
        }
        EXPECT_EQ(n, c.holdUpdates);
        // The hold of 100 s is 3000 updates. A counted case has 2820 left when the cap ends it,
        // and an uncounted one still has all 3000, so the cap runs apart from the hold's own
        // counter.
        EXPECT_EQ(w->arg.hold.bits, (c.counted ? F(3000 - 180) : F(3000)).bits);
        RunOut(t);
        // The next case needs this flash gone from the manager, as a second Start is refused while
        // one is running.
        Frame();  // reaped
    }
}

TEST_F(EftFlashTest, TheOwnFlashForObject0HoldsWhileItsMemberWordIs0) {
    gS.action104[0] = 1;
    gS.unk60[0] = 0;
    Frame();
    ASSERT_EQ(Mgr().flags, kFlashRuns | kFlashForObj0);
    // Left at 1, the request would start another flash once this one was gone.
    gS.action104[0] = 0;
    // The manager started this flash itself, so no handle was returned and the task is taken from
    // the head of its list.
    BtlTask *t = Port_Ptr<BtlTask>(Port_Ptr<BtlTaskList>(Mgr().list)->head);
    const EftFlash *w = Port_Ptr<EftFlash>(t->work);
    ASSERT_EQ(Colours().size(), 1u);
    for (int sh : {0, 8, 16}) EXPECT_GE((Colours()[0] >> sh) & 0xFF, 0xFEu) << "a white wash";
    // The extra 60 updates are twice the 30-update hold, enough to use it up if it counted, yet
    // far below the 180-update cap, which would otherwise end it.
    for (int i = 0; i < 14 + 60; i++) Frame();
    EXPECT_EQ(w->step, 1);
    EXPECT_EQ(w->arg.hold.bits, F(30).bits) << "the hold does not count";
    // The hold starts counting only now, so its full 30 updates are still to come.
    gS.unk60[0] = 1;
    std::vector<int> rest = RunOut(t);
    EXPECT_EQ(Count(rest, kFlashPhaseHold), 30);
    EXPECT_EQ(Count(rest, kFlashPhaseOut), 14);
    EXPECT_EQ(rest.back(), 0) << "the 15th fading update ends it";
}

TEST_F(EftFlashTest, OneFlashAtATimeAndBadHandles) {
    EftFlashArg a = Arg(5, 10, 5);
    BtlTask *t = EftFlash_Start(&a);
    ASSERT_TRUE(t);
    EXPECT_EQ(EftFlash_Start(&a), nullptr);
    EXPECT_EQ(EftFlash_StartOwned(&a), nullptr);
    // The request stays set to the end of the test, which is why object 1's flash can start once
    // the running one is gone.
    gS.action104[1] = 1;
    Frame();
    EXPECT_EQ(Mgr().flags, kFlashRuns) << "the fighter's flash waits for the running one";
    EXPECT_EQ(EftFlash_Start(nullptr), nullptr);
    EXPECT_EQ(EftFlash_GetPhase(nullptr), 0);
    EftFlash_SetPause(nullptr, 1);
    BtlTask *mgr = Port_Ptr<BtlTask>(root->head);
    EXPECT_EQ(EftFlash_GetPhase(mgr), 0) << "another class";
    RunOut(t);
    // Two frames are needed: in the first the manager still finds the ended flash in its list, and
    // in the second the place is free.
    Frame();  // reaped after the manager's update
    Frame();
    EXPECT_EQ(Mgr().flags, kFlashRuns | kFlashForOther) << "then object 1's own flash starts";
}

TEST_F(EftFlashTest, StartWithoutAManagerAnswersNull) {
    BtlTaskList_DestroyRoot();
    ASSERT_EQ(gEftFlash, 0u);
    EftFlashArg a = Arg(5, 10, 5);
    EXPECT_EQ(EftFlash_Start(&a), nullptr);
    EXPECT_EQ(EftFlash_StartOwned(&a), nullptr);
    EXPECT_EQ(EftFlash_GetRushState(), 0);
    // TearDown destroys a root and expects the manager's exit to clear gEftFlash, so both are put
    // back.
    root = BtlTaskList_CreateRoot(2, 0);
    ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftFlashMgrClass, 0));
}

TEST_F(EftFlashTest, RushStateFromTheFightersFinishPhases) {
    // A fighter alone in phase 1 needs just its own flag for state 2, but with both in phase 1 one
    // flag gives 1 and it takes two to give 2. Phase 2 still sets bits, 0xC for both fighters,
    // though the state stays 0.
    struct Case {
        const char *name;
        int rush0, phase0, rush1, phase1, f2b0, f2b1;
        int state, bits;
    };
    const Case cases[] = {
        {"nobody in a rush", 0, 1, 0, 1, 1, 1, 0, 0},
        {"object 0 phase 1", 1, 1, 1, 0, 0, 0, 1, 0x1},
        {"object 0 phase 1 with flag 2B", 1, 1, 1, 0, 1, 0, 2, 0x1},
        {"object 1 phase 1 with its flag 2B", 1, 0, 1, 1, 0, 1, 2, 0x2},
        {"object 1 out of its finish clears object 0's bits", 1, 1, 0, 1, 1, 1, 0, 0},
        {"both phase 1, one flag", 1, 1, 1, 1, 1, 0, 1, 0x7},
        {"both phase 1, both flags", 1, 1, 1, 1, 1, 1, 2, 0xF},
        {"phase 2 alone gives 0", 1, 2, 1, 2, 1, 1, 0, 0xC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bits live in the manager between calls, so each row starts from 0 and its expected
        // mask shows what this one call sets.
        Port_Ptr<EftFlashMgr>(gEftFlash)->rushBits = 0;
        gS.rush[0] = c.rush0;
        gS.phase[0] = c.phase0;
        gS.rush[1] = c.rush1;
        gS.phase[1] = c.phase1;
        gS.flag2B[0] = c.f2b0;
        gS.flag2B[1] = c.f2b1;
        EXPECT_EQ(EftFlash_GetRushState(), c.state);
        EXPECT_EQ(Mgr().rushBits, c.bits);
    }
}
}  // namespace
