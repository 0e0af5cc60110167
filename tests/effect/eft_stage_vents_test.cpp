// Steam vents and geysers under the stage layer: puff lives and the dead-born puff, time stop,
// the steam list's room, the geysers' cycle (fade, hold, sink, pause), the scroll, the steam's
// pause through the cycle, the column's packets; and the storm: bolt fades, cancelled bolts, the
// rain box, the draw switch, pause and the texture fault.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/effect_stage/eft_geyser.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/effect_stage/eft_storm.h"
#include "maths/rand.h"
#include "stage_layer_fixture.h"

namespace {

// The numbers of records the stage reports. With a count of 0 the matching lambda also gives
// address 0 instead of the array.
struct VentFake {
    int geysers = 0, vents = 0, smokes = 0;
};
VentFake sV;
// The record arrays are globals because their addresses go to the effects as GAddr values and are
// read after SetUp has returned.
alignas(16) EftGeyserRec sGeysers[4];
alignas(16) EftStageMarker sVents[4];
alignas(16) EftSmokeSrc sSmokes[1];

// Adds geyser, vent and smoke records to the stage layer's fakes. A test fills the arrays and the
// counts in sV first and calls Layer afterwards, since the managers read the records when they
// start.
class Vents : public StageLayerTest {
protected:
    void SetUp() override {
        StageLayerTest::SetUp();
        sV = VentFake{};
        memset(sGeysers, 0, sizeof sGeysers);
        memset(sVents, 0, sizeof sVents);
        memset(sSmokes, 0, sizeof sSmokes);
        // Starts from the shared fakes and replaces six answers, so pause and the rest still
        // follow the base fixture.
        EftStageNeighbours n = kFakes;
        n.fxResA = [] { return sV.geysers; };
        n.fxResA2 = []() -> GAddr { return sV.geysers ? Port_Addr(sGeysers) : 0; };
        n.fxResB = [] { return sV.smokes; };
        n.fxResB2 = []() -> GAddr { return sV.smokes ? Port_Addr(sSmokes) : 0; };
        n.fxResC = [] { return sV.vents; };
        n.fxResC2 = []() -> GAddr { return sV.vents ? Port_Addr(sVents) : 0; };
        // The table is installed by address, so it moves from the local into a static member that
        // outlives SetUp.
        mine = n;
        EftStage_SetNeighboursForTest(&mine);
        MoveCamera(0, -100, -400);
    }
    static EftStageMarker Vent(float x, float life) {
        EftStageMarker m{};
        m.pos[0] = F(x), m.pos[1] = F(0), m.pos[2] = F(300);
        m.speed = F(2), m.accel = F(-0.1f), m.size = F(1);
        // The conversion drops any fraction and needs a value from 0 to 65535.
        m.life = static_cast<u16>(life);
        m.color[0] = 200, m.color[1] = 210, m.color[2] = 220, m.color[3] = 100;
        return m;
    }
    // hold, fade and wait count updates. The full alpha is 128, so a fade of 10 means steps of
    // 12.8.
    static EftGeyserRec Geyser(u16 hold, u16 fade, u16 wait, float scroll = 0) {
        EftGeyserRec r{};
        r.x = F(0), r.y = F(0), r.z = F(300);
        r.width = F(20), r.height = F(120), r.scroll = F(scroll);
        r.hold = hold, r.fade = fade, r.wait = wait;
        r.r = 100, r.g = 150, r.b = 200, r.a = 128;
        return r;
    }
    // A snapshot of the list in order; a list address of 0 gives an empty vector. The pointers are
    // good until a frame reaps a task, so tests fetch them again after one has ended.
    static std::vector<BtlTask *> Tasks(GAddr list) {
        std::vector<BtlTask *> out;
        if (!list) return out;
        for (GAddr t = Port_Ptr<BtlTaskList>(list)->head; t; t = Port_Ptr<BtlTask>(t)->next)
            out.push_back(Port_Ptr<BtlTask>(t));
        return out;
    }
    static std::vector<BtlTask *> Steams() {
        return EftSteamMgr_Get() ? Tasks(EftSteamMgr_Get()->list) : std::vector<BtlTask *>{};
    }
    static std::vector<BtlTask *> GeyserTasks() {
        return EftGeyser_GetMgr() ? Tasks(EftGeyser_GetMgr()->list) : std::vector<BtlTask *>{};
    }
    // Counts the slots that hold a live puff. Tests set it against w->count, the number the steam
    // keeps itself.
    static int Puffs(const EftSteamWork *w) {
        int n = 0;
        for (const EftSteamPart &p : w->part) n += p.life ? 1 : 0;
        return n;
    }
    static float Alpha(const EftGeyser *g) { return H(g->cur.curColor.w); }
    static inline EftStageNeighbours mine;
};

EftSteamArg SteamArg(s32 life, s32 lifeRange) {
    EftSteamArg a{};
    a.pos = Vec4{kZero, kZero, F32(0x43960000), kOne};  // (0, 0, 300)
    a.color = Rgba(200, 200, 200, 100);
    a.speed = kOne;
    a.size = kOne;
    a.life = life;
    a.posRange = kOne;
    // These bits are one step below the float nearest to 0.3.
    a.dirRange = F32(0x3E999999);
    a.speedRange = kOne;
    a.sizeRange = kHalf;
    a.lifeRange = lifeRange;
    return a;
}

// ---- steam ----

TEST_F(Vents, PuffLifeAddsTheRangeDrawTruncatedTowardZero) {
    sV.vents = 1;
    sVents[0] = Vent(0, 30);
    Layer({{kEftEntryFxTex, Tex(4)}});
    ASSERT_EQ(Steams().size(), 1u);
    EftSteamWork *w = EftSteam_GetWork(Steams()[0]);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->arg.lifeRange, 5);
    bool high = false, low = false;
    // Tries seeds until one draw above 4 and one below -4 have turned up, since only near the ends
    // does the rounding of the range show clearly.
    for (u32 seed = 1; seed < 400 && !(high && low); seed++) {
        // The seventh draw of a puff is its life's.
        Rand_SeedFloat(F(static_cast<float>(seed)));
        // Replays the six draws that come before the life, so the next one equals what the update
        // will draw from the same seed.
        for (int i = 0; i < 6; i++) Rand_FloatRange(-kOne, kOne);
        const float d = H(Rand_FloatRange(F32(0xC0A00000), F32(0x40A00000)));
        // Empties the steam and leaves it running, so the coming update puts exactly one puff into
        // slot 0.
        memset(w->part, 0, sizeof w->part);
        w->count = 0;
        w->flags = kEftSteamRunning;
        // Seeded again because the replay above used up the sequence.
        Rand_SeedFloat(F(static_cast<float>(seed)));
        EftSteam_Update(Steams()[0]);
        ASSERT_EQ(w->count, 1);
        // A new puff ages once in the update that makes it, hence the -1: a draw of 4.6 gives 30 +
        // 4 - 1 = 33.
        EXPECT_EQ(w->part[0].life, 30 + static_cast<int>(std::trunc(d)) - 1) << "life after one step, draw " << d;
        if (d > 4.0f && d < 5.0f) {
            high = true;
            EXPECT_EQ(w->part[0].life + 1, 34) << d;
        }
        // This side tells truncation from rounding down: -4.5 truncates to -4 and gives 26, while
        // rounding down would give 25.
        if (d < -4.0f && d > -5.0f) {
            low = true;
            EXPECT_EQ(w->part[0].life + 1, 26) << d;
        }
    }
    // Without this the search could run out of seeds and pass with the two ends unchecked.
    EXPECT_TRUE(high && low) << "draws near both ends were found";
}

TEST_F(Vents, WhileTimeStandsStillPuffsStayAndTheRingFillsThenWaits) {
    sV.vents = 1;
    sVents[0] = Vent(0, 100);
    Layer({{kEftEntryFxTex, Tex(4)}});
    BtlTask *t = Steams().at(0);
    EftSteamWork *w = EftSteam_GetWork(t);
    EftSteam_Update(t);  // the first update only arms it
    EXPECT_EQ(w->count, 0);
    fake.paused = 1;
    // Stopped time holds back movement and ageing but not emission, so the ring fills within these
    // forty updates and then takes no more.
    for (int f = 0; f < 40; f++) EftSteam_Update(t);
    EXPECT_EQ(w->count, kEftSteamPuffs);
    EXPECT_EQ(Puffs(w), kEftSteamPuffs);
    // A copy of the whole puff, so one memcmp covers its place, its speed and its life.
    const EftSteamPart first = w->part[0];
    EftSteam_Update(t);
    EXPECT_EQ(memcmp(&first, &w->part[0], sizeof first), 0) << "no puff moves or ages";
    fake.paused = 0;
    EftSteam_Update(t);
    // Ageing goes on from the held life, with nothing made up for the stopped updates.
    EXPECT_EQ(w->part[0].life, first.life - 1);
    EXPECT_NE(memcmp(&first.pos, &w->part[0].pos, 16), 0);
}

TEST_F(Vents, APuffBornDeadIsNeverCountedSoAStoppedSteamEnds) {
    sV.geysers = 1;  // room for one created steam
    Layer({{kEftEntryFxTex, Tex(4)}});
    ASSERT_TRUE(EftSteamMgr_Get() == nullptr) << "no vents: no manager from the layer";
    ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftSteamMgrClass, 0));
    // The range draw lies between -1 and 1 and truncates to 0, so nothing is added to the base
    // life of 0.
    const EftSteamArg a = SteamArg(0, 1);  // every life comes out 0
    BtlTask *t = EftSteam_Create(&a);
    ASSERT_TRUE(t);
    EftSteamWork *w = EftSteam_GetWork(t);
    // The first update arms the steam; the other four each produce a dead puff.
    for (int f = 0; f < 5; f++) EftSteam_Update(t);
    // A dead puff that was counted would never age and so never be taken off again, and the
    // stopped steam below could not end.
    EXPECT_EQ(w->count, 0);
    EXPECT_EQ(Puffs(w), 0);
    EftSteam_Stop(t);
    EftSteam_Update(t);
    EXPECT_TRUE(t->bits & kBtlTaskDead);
    EXPECT_EQ(EftSteam_GetWork(t), nullptr) << "a dead steam is no handle";
}

TEST_F(Vents, StoppedSteamEndsWithItsLastPuffAndPausingOnlyStopsEmission) {
    sV.geysers = 1;
    Layer({{kEftEntryFxTex, Tex(4)}});
    ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftSteamMgrClass, 0));
    // With a life range of 1 the draws add nothing, so each puff lives exactly 10 updates and the
    // frame bound below can be exact.
    const EftSteamArg a = SteamArg(10, 1);
    BtlTask *t = EftSteam_Create(&a);
    EftSteamWork *w = EftSteam_GetWork(t);
    for (int f = 0; f < 4; f++) EftSteam_Update(t);
    // One update to arm the steam, then a puff in each of the other three.
    EXPECT_EQ(w->count, 3);
    EftSteam_SetPaused(t, 1);
    const f32 y = w->part[0].pos.y;
    EftSteam_Update(t);
    EXPECT_EQ(w->count, 3) << "paused: no new puff";
    EXPECT_NE(w->part[0].pos.y.bits, y.bits) << "paused: puffs still move";
    EftSteam_SetPaused(t, 0);
    EftSteam_Stop(t);
    int frames = 0;
    while (!(t->bits & kBtlTaskDead) && frames < 40) EftSteam_Update(t), frames++;
    EXPECT_TRUE(t->bits & kBtlTaskDead);
    // The youngest puff has fewer than 10 updates left, and the bound allows one more for the task
    // to be marked dead.
    EXPECT_LE(frames, 11);
    // The calls refuse what is not a live steam.
    EftSteam_Stop(layer);
    EftSteam_SetPaused(nullptr, 1);
    EXPECT_EQ(EftSteam_GetWork(layer), nullptr);
}

TEST_F(Vents, ThreeVentsAndTwoGeysersMakeFiveSteamsAndTheGeysersComeAndGo) {
    sV.vents = 3;
    sV.geysers = 2;
    for (int i = 0; i < 3; i++) sVents[i] = Vent(static_cast<float>(i * 40), 30);
    sGeysers[0] = Geyser(5, 2, 3);
    sGeysers[1] = Geyser(5, 2, 3);
    Layer({{kEftEntryFxTex, Tex(4)}});
    ASSERT_TRUE(EftGeyser_GetMgr());
    // Three steams for the vents and one for each of the two geysers.
    EXPECT_EQ(Steams().size(), 5u);
    EXPECT_EQ(GeyserTasks().size(), 2u);
    for (BtlTask *g : GeyserTasks()) {
        const EftSteamWork *s = EftGeyser_GetSteamWork(g);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->flags & kEftSteamPaused) << "a geyser's steam waits for the first eruption";
    }
    // The kill takes effect in the next frame's reap, so the lists are read again after Frame.
    EftGeyser_Kill(GeyserTasks()[0]);
    Frame();  // the reap ends the geyser, which stops its steam
    EXPECT_EQ(GeyserTasks().size(), 1u);
    // The steam task outlives its geyser until its last puff has gone, so the count falls from 5
    // to 4 some frames later; the cap keeps the loop finite.
    int frames = 0;
    while (Steams().size() > 4 && frames < 80) Frame(), frames++;
    EXPECT_EQ(Steams().size(), 4u) << "the stopped steam ends with its puffs";
}

// ---- geysers ----

TEST_F(Vents, AGeyserRecordOutOfRangeIsLeftOutWithOneLine) {
    // Each bad row breaks one field and leaves the others in range. The NaN row matters because
    // NaN compares false with both limits, so a check that looks for too small or too large would
    // let it pass.
    struct Case {
        const char *name;
        float width, height, scroll, x;
        bool kept;
    } cases[] = {
        {"plain", 20, 120, 0.1f, 0, true},
        {"width past 1,000", 1e9f, 120, 0, 0, false},
        {"negative height", 20, -5, 0, 0, false},
        {"scroll not a number", 20, 120, std::nanf(""), 0, false},
        {"far away", 20, 120, 0, 2e5f, false},
    };
    for (const Case &c : cases) {
        // Every case needs a new start, or the geyser manager of the case before would still be
        // there.
        Fresh();
        sV.geysers = 1;
        sGeysers[0] = Geyser(5, 5, 5, c.scroll);
        sGeysers[0].width = F(c.width), sGeysers[0].height = F(c.height), sGeysers[0].x = F(c.x);
        testing::internal::CaptureStderr();
        Layer({{kEftEntryFxTex, Tex(4)}});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GeyserTasks().size(), c.kept ? 1u : 0u) << c.name;
        // A kept record prints no such line; for a rejected one the line must open the output.
        EXPECT_EQ(err.find("qor: stage effects: a geyser is left out"), c.kept ? std::string::npos : 0u)
            << c.name << ": " << err;
    }
}


// The geyser's cycle one update at a time from a fixed start.
class GeyserCycle : public Vents {
protected:
    // Makes one geyser, keeps its task and work for the checks, and leaves it just before the end
    // of its first delay.
    void Start(EftGeyserRec rec) {
        sV.geysers = 1;
        sV.vents = 1;
        sVents[0] = Vent(500, 30);
        sGeysers[0] = rec;
        Layer({{kEftEntryFxTex, Tex(4)}});
        ASSERT_EQ(GeyserTasks().size(), 1u);
        task = GeyserTasks()[0];
        g = EftGeyser_GetWork(task);
        ASSERT_TRUE(g);
        // With the delay at 0 the first Step leads to Restart and the second to Erupt, so the
        // tests can count updates from a known point.
        g->delay = 0;
    }
    // Updates the geyser alone. Its steam and the rest of the tree stand still, so a test sees one
    // change of state at a time.
    void Step() { EftGeyser_Update(task); }
    BtlTask *task = nullptr;
    EftGeyser *g = nullptr;
};

TEST_F(GeyserCycle, FadeTenRisesToFullAlphaInTenFramesAndSinksTwentyGoingOut) {
    Start(Geyser(12, 10, 3));
    Step();  // delay over
    EXPECT_EQ(g->state, kEftGeyserRestart);
    Step();  // restart and rise
    EXPECT_EQ(g->state, kEftGeyserErupt);
    EXPECT_FLOAT_EQ(H(g->cur.base.y), 0.0f) << "the foot comes up to the source";
    EXPECT_FALSE(EftGeyser_GetSteamWork(task)->flags & kEftSteamPaused) << "steam blows while it stands";
    // The alpha gains 128 / 10 = 12.8 per update and reaches 128 at the tenth.
    for (int f = 1; f <= 10; f++) {
        Step();
        EXPECT_NEAR(Alpha(g), 12.8f * static_cast<float>(f), 1e-3f) << f;
    }
    Step();
    EXPECT_EQ(Alpha(g), 128.0f) << "capped at the full alpha";
    // Ten updates of rising, one at full alpha and this one make up the hold of 12: the rise is
    // part of the hold and not added to it.
    Step();  // hold 12 ends
    EXPECT_EQ(g->state, kEftGeyserFade);
    EXPECT_TRUE(EftGeyser_GetSteamWork(task)->flags & kEftSteamPaused);
    int frames = 0;
    while (g->state == kEftGeyserFade && frames < 30) Step(), frames++;
    // Going out also takes 10 updates. The alpha returns to 0 while the foot sinks 2 units at a
    // time to y 20, y growing downwards.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(Alpha(g), 0.0f);
    EXPECT_NEAR(H(g->cur.base.y), 20.0f, 1e-4f);
    for (int f = 0; f < 3; f++) Step();
    EXPECT_EQ(g->state, kEftGeyserRestart) << "wait 3 then again";
}

TEST_F(GeyserCycle, HoldOneEndsAfterOneFrameAndFadeZeroReadsOne) {
    Start(Geyser(1, 0, 1));
    EXPECT_EQ(H(g->alphaStep), 128.0f) << "fade 0 divides by 1";
    Step(), Step();
    ASSERT_EQ(g->state, kEftGeyserErupt);
    // The alpha is raised before the hold runs out in the same update, so even a hold of 1 shows
    // the column once at full 128.
    Step();
    EXPECT_EQ(g->state, kEftGeyserFade);
    EXPECT_EQ(Alpha(g), 128.0f);
    // A single step of 128 takes the alpha back to 0, and the geyser goes straight on to its
    // pause.
    Step();
    EXPECT_EQ(g->state, kEftGeyserPause);
}

TEST_F(GeyserCycle, ScrollPointThreeStepsTexVAndTimeStopFreezesTheCycle) {
    Start(Geyser(50, 10, 3, 0.3f));
    // Each update takes 0.3 off and wraps into 0..1: 0.7, 0.4, 0.1, then -0.2 becomes 0.8. The
    // scroll already runs during the delay and the restart.
    const float want[] = {0.7f, 0.4f, 0.1f, 0.8f};
    for (float v : want) {
        Step();
        EXPECT_NEAR(H(g->texV), v, 1e-6f);
    }
    // Comparing the whole work shows that state, counters, alpha and scroll all stand still
    // together.
    const EftGeyser before = *g;
    fake.paused = 1;
    for (int f = 0; f < 5; f++) Step();
    EXPECT_EQ(memcmp(&before, g, sizeof before), 0);
}

TEST_F(GeyserCycle, AStandingColumnWritesStateAndStripPacketsAndAHiddenOneNone) {
    Start(Geyser(40, 2, 3));
    Frame();
    EXPECT_TRUE(AllLinked().empty() || std::none_of(AllLinked().begin(), AllLinked().end(), [](const At &a) {
                    return Rd64(a.p, 32) == 92;
                })) << "alpha 0 while waiting: no strip";
    // The frame above ended the delay. The first of these four starts the eruption and the rest
    // bring it to full alpha with its fade of 2, while the hold of 40 keeps it standing.
    for (int f = 0; f < 4; f++) Frame();
    ASSERT_EQ(g->state, kEftGeyserErupt);
    int strips = 0;
    for (const At &a : AllLinked()) {
        // Picks out the state packets by their tag; whatever else the frame linked, such as steam,
        // is passed over.
        if (Rd64(a.p, 16) != 0x1000000000008002ull) continue;
        EXPECT_EQ(a.entry, 0);
        EXPECT_EQ(Rd64(a.p, 32), 0u) << "CLAMP_1 repeat";
        // The strip lies 64 bytes behind its state packet, so the two are read as a pair and the
        // state is known to come first.
        const u8 *q = a.p + 64;
        EXPECT_EQ(Rd64(q, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(q, 32), 92u);
        EXPECT_EQ(Rd64(q, 40), EftGeyser_GetMgr()->tex.tex[kEftGeyserTexEntry].tex0);
        strips++;
    }
    EXPECT_EQ(strips, 3) << "three segments";
    EftStage_SetDrawOn(0);
    Frame();
    for (const At &a : AllLinked()) EXPECT_NE(Rd64(a.p, 16), 0x1000000000008002ull) << "the switch hides it";
}

// ---- storm ----

class Storm : public StageLayerTest {
protected:
    // Six images are the fewest a storm starts with; the test on missing images passes other
    // numbers. The camera goes to the origin, so the bolt positions below are relative to it.
    void Start(u32 textures = 6) {
        MoveCamera(0, 0, 0);
        Layer({{kEftEntryStorm, Tex(textures)}});
    }
    // Puts every bolt out of play, bolt 0 showing at (0, -700, 5000) with the given life.
    static void OneBolt(s32 life, s32 kind) {
        EftStorm *s = EftStorm_Get();
        // The wait of 1000 is longer than any test here runs, so no other bolt appears and adds
        // sprites.
        for (EftStormBolt &b : s->bolt) b.life = 0, b.wait = 1000;
        EftStormBolt &b = s->bolt[0];
        b.pos = Vec4{kZero, F32(0xC42F0000), F32(0x459C4000), kOne};
        // Life and full life are set alike, so the fade begins at its brightest.
        b.life = b.lifeMax = life;
        b.wait = 1;
        b.kind = kind;
        // Two different images, so that a test can tell the bolt's sprite from the flash's by the
        // texture word.
        b.texA = 1;
        b.texB = 4;
    }
    // Picks packets by the word at byte 32, 0x54 for sprites; Lines does the same with 0x41 for
    // the rain.
    static std::vector<const u8 *> Sprites() {
        std::vector<const u8 *> out;
        for (const At &a : AllLinked())
            if (Rd64(a.p, 32) == 0x54) out.push_back(a.p);
        return out;
    }
    static int Lines() {
        int n = 0;
        for (const At &a : AllLinked()) n += Rd64(a.p, 32) == 0x41 ? 1 : 0;
        return n;
    }
};

TEST_F(Storm, ABoltOfLifeSixteenFadesFrom128By8ThenRespawns) {
    Start();
    ASSERT_TRUE(EftStorm_Get());
    OneBolt(16, 0);
    std::vector<int> alphas;
    for (int f = 0; f < 18; f++) {
        Frame();
        const std::vector<const u8 *> s = Sprites();
        // Frames in which the bolt is out of play add nothing, so alphas holds just the frames
        // that showed it.
        if (s.empty()) continue;
        ASSERT_EQ(s.size(), 2u) << "bolt and flash";
        EXPECT_EQ(Rd64(s[0], 40), EftStorm_Get()->tex.tex[1].tex0);
        EXPECT_EQ(Rd64(s[1], 40), EftStorm_Get()->tex.tex[4].tex0);
        alphas.push_back(static_cast<int>(Rd64(s[0], 48) >> 24 & 0xFF));
    }
    std::vector<int> want;
    // 128 / 16 = 8 per frame gives sixteen values from 128 down to 8. The loop runs 18 frames, so
    // a seventeenth value would be noticed.
    for (int a = 128; a >= 8; a -= 8) want.push_back(a);
    EXPECT_EQ(alphas, want);
    EXPECT_NE(EftStorm_Get()->bolt[0].life, 0) << "spawned anew";
}

TEST_F(Storm, ABoltWithin700UnitsOfAShowingOneNeverShowsAndComesBackTwoUpdatesLater) {
    Start();
    EftStorm *s = EftStorm_Get();
    Port_Srand(77);
    // Learns where seed 77 places a bolt when it is not cancelled. Seeding with 77 again later
    // repeats the same draws, so the outcome can differ through bolt 0 alone.
    EftStorm_SpawnBolt(&s->bolt[1]);
    const EftStormBolt alone = s->bolt[1];
    ASSERT_NE(alone.life, 0);
    OneBolt(20, 1);
    s->bolt[0].pos = alone.pos;
    // Bolt 0 goes to the same place, moved along x alone, so the distance is exactly 699 and after
    // the later step 701, one unit to either side of the limit of 700.
    s->bolt[0].pos.x = s->bolt[0].pos.x + F(699);
    s->bolt[0].wait = 0;
    Port_Srand(77);
    EftStorm_SpawnBolt(&s->bolt[1]);
    // A cancelled bolt keeps the place it drew but gets life 0 and a wait of 1, so it is not seen
    // and soon tries again.
    EXPECT_EQ(s->bolt[1].life, 0);
    EXPECT_EQ(s->bolt[1].wait, 1);
    EXPECT_EQ(memcmp(&s->bolt[1].pos, &alone.pos, 16), 0) << "same draws, same place";
    s->bolt[0].pos.x = s->bolt[0].pos.x + F(2);  // 701 away: shows
    Port_Srand(77);
    EftStorm_SpawnBolt(&s->bolt[1]);
    EXPECT_EQ(s->bolt[1].life, alone.life);
    // The cancelled bolt: one update to end its wait, the next places it again.
    s->bolt[0].pos.x = alone.pos.x;
    Port_Srand(77);
    EftStorm_SpawnBolt(&s->bolt[1]);
    ASSERT_EQ(s->bolt[1].life, 0);
    s->bolt[0].wait = 1000;  // bolt 0 stays out of the way
    // The first update takes the wait from 1 to 0 and leaves the life at 0; the new placement
    // comes with the second.
    EftStorm_Update(layer);
    EXPECT_EQ(s->bolt[1].wait, 0);
    EXPECT_EQ(s->bolt[1].life, 0);
    EftStorm_Update(layer);
    EXPECT_EQ(s->bolt[1].wait, 1) << "placed again";
}

TEST_F(Storm, RainWrapsAroundTheBoxAheadOfTheCamera) {
    Start();
    EftStorm *s = EftStorm_Get();
    // The centre of the box, 150 ahead of a camera at the origin. The box reaches 100 to each
    // side, so a wrap moves a drop by 200.
    const Vec4 c{F(0), F(0), F(150), kOne};
    EftStormDrop d[3] = {};
    d[0].pos = Vec4{F(101), F(0), F(150), kOne};   // right of the box
    d[1].pos = Vec4{F(10), F(101), F(150), kOne};  // fallen below
    d[2].pos = Vec4{F(5), F(-20), F(30), kOne};    // in front of the box
    EftStorm_WrapRain(&c, d, 3);
    // 101 is one past the right side and comes back at 101 - 200 = -99.
    EXPECT_EQ(H(d[0].pos.x), -99.0f);
    EXPECT_EQ(H(d[1].pos.y), -99.0f);
    // A drop that falls out below returns at the top with x and z drawn anew, within 128 of the
    // centre, so that the same column of rain does not repeat.
    EXPECT_LE(std::fabs(H(d[1].pos.x)), 128.0f);
    EXPECT_LE(std::fabs(H(d[1].pos.z) - 150.0f), 128.0f);
    // 30 is 120 short of the centre, past the near side, so the drop moves to 30 + 200 = 230 and
    // keeps its x.
    EXPECT_EQ(H(d[2].pos.z), 230.0f);
    EXPECT_EQ(H(d[2].pos.x), 5.0f);
    (void)s;
}

TEST_F(Storm, DrawsWithTheSwitchOffAndStandsStillWhileFrozen) {
    Start();
    OneBolt(16, 0);
    // Five frames of a life of 16 leave the bolt showing through the two further frames below.
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(Sprites().size(), 2u);
    EXPECT_GT(Lines(), 0) << "rain ahead of the camera";
    EftStage_SetDrawOn(0);
    Frame();
    EXPECT_EQ(Sprites().size(), 2u) << "the storm ignores the stage layer's draw switch";
    // The bolt and one drop are copied before time stops and compared after the frame: the freeze
    // holds the update back, not the drawing.
    EftStorm *s = EftStorm_Get();
    const EftStormBolt b = s->bolt[0];
    const EftStormDrop d = s->drop[5];
    fake.paused = 1;
    Frame();
    EXPECT_EQ(memcmp(&b, &s->bolt[0], sizeof b), 0);
    EXPECT_EQ(memcmp(&d, &s->drop[5], sizeof d), 0);
    EXPECT_EQ(Sprites().size(), 2u) << "still drawn";
}

TEST_F(Storm, FewerThanSixImagesStartNoStormWithOneLine) {
    for (u32 n : {0u, 5u, 6u}) {
        Fresh();
        testing::internal::CaptureStderr();
        Start(n);
        // The frame runs inside the capture, so a message repeated per frame would break the
        // one-line check.
        Frame();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(EftStorm_Get() != nullptr, n == 6) << n;
        // The line is checked for five images; for none, the test asks just that no storm starts.
        if (n == 5) {
            EXPECT_EQ(err.find("qor: stage effects: no storm"), 0u) << err;
            EXPECT_EQ(err.find("qor:", 1), std::string::npos) << err;
        }
    }
}

TEST_F(Storm, SplitScreenViewsWrapAndDrawTheirOwnHalves) {
    Start();
    OneBolt(16, 0);
    EftStorm *s = EftStorm_Get();
    for (EftStormDrop &d : s->drop) d.vel = Vec4{};  // keep them where they are
    fake.split = 1;
    // Every drop of the second half far to the right: view 0 wraps only those.
    for (int i = 0; i < kEftStormDrops; i++) s->drop[i].pos = Vec4{F(500), F(0), F(150), kOne};
    fake.second = 0;
    EftStorm_DrawRain();
    // One draw wraps a drop by one box width, 500 - 200 = 300, even though 300 is still outside.
    // Drop 40 belongs to the half of view 0, and drop 10 stays at 500.
    EXPECT_EQ(H(s->drop[40].pos.x), 300.0f);
    EXPECT_EQ(H(s->drop[10].pos.x), 500.0f);
    fake.second = 1;
    MoveCamera(0, 0, 0);
    EftStorm_DrawRain();
    // The second view wraps the other half, so drop 10 now makes the same single step to 300.
    EXPECT_EQ(H(s->drop[10].pos.x), 300.0f);
}

}  // namespace
