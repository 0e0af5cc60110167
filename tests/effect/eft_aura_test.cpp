// Auras: the tuning record's reader, the manager's pools, the commands and states, the type and
// height scale, the flames' births, steps and draw, the sparks, and the draw gates. Two fighters
// stand 300 in front of the test camera; their bodies are the one the synthetic record names.
#include "battle/effect_chara/eft_aura.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_chara/eft_aura_state.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_aura_file.h"
#include "sys/heap.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

// The state behind the table kN: its functions read these fields at the moment they are called, so
// a test can change a field between frames and the next update or draw sees it. SetUp assigns a
// fresh World, so nothing carries over from one test to the next. The defaults describe two
// fighters 100 high, of type 0, with no stop and no draw gate set.
struct World {
    int count = 2;
    f32 height[2] = {F(100), F(100)};
    int type[2] = {0, 0};
    int stopped = 0, stageFlag = 0;
    int hidden = 0, camShown = 0, bit21 = 0, technique = 0, rush = 0, glow = 0;
    Vec4 at[2] = {};  // where each body stands
    f32 speed = kZero;
    // Address of the tuning record as the table hands it out; 0 stands for a pack without the
    // entry.
    GAddr record = 0;
};
World sW;

// Node 3 the centre, 5 the head, 6..17 arms and legs; up is -y.
void Node(int objId, int node, Vec4 *out) {
    // Offsets from the body's own position. kUp is subtracted because up is -y: node 5 of a body
    // at (-30, 40, 300) lies at (-30, 40 - 90, 300) = (-30, -50, 300).
    static const int kDx[18] = {0, 0, 0, 0, 0, 0, -20, -30, -40, 20, 30, 40, -10, -10, -10, 10, 10, 10};
    static const int kUp[18] = {50, 50, 50, 50, 0, 90, 75, 60, 45, 75, 60, 45, 45, 25, 5, 45, 25, 5};
    // Indices outside 0..17 fall back to node 3, so a stray node number gives the centre instead
    // of reading past the tables.
    const int n = node >= 0 && node < 18 ? node : 3;
    const Vec4 &b = sW.at[objId & 1];
    Vec4_Set(out, b.x + F(kDx[n]), b.y - F(kUp[n]), b.z, kOne);
}

// Initialised by position, so the functions must stay in the order in which EftAuraNeighbours
// declares its members; two neighbours of the same signature could be swapped without a compile
// error. The `& 1` keeps the index inside the two-element arrays whatever object number arrives.
// Any entry other than kEftAuraDataEntry yields 0.
const EftAuraNeighbours kN = {
    [] { return sW.count; },
    [](int i) -> GAddr { return i == kEftAuraDataEntry ? sW.record : 0; },
    [] { return sW.stopped; },
    [] { return 1; },
    [] { return sW.stageFlag; },
    [](int o) { return sW.type[o & 1]; },
    [](int) { return 0; },
    [](int) { return 0; },
    [](int o) { return sW.height[o & 1]; },
    [](int) { return sW.speed; },
    [](int) { return kZero; },
    [](int) { return 0; },
    Node,
    [](int, Vec4 *v) { *v = Vec4{}; },
    [](int, Vec4 *v) { Vec4_Set(v, kZero, kZero, kOne, kZero); },
    [](int) { return sW.hidden; },
    [](int) { return sW.camShown; },
    [](int) { return sW.bit21; },
    [](int) { return sW.technique; },
    [](int) { return sW.rush; },
    [](int) { return sW.glow; },
};

// Fixture that runs the real manager and aura tasks against the bodies in sW. A test edits `data`
// or sW first, then calls Start or Running, which turns `data` into bytes; a change to `data`
// after that does not reach the bytes already handed over.
class Aura : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BtlTask_ResetForTest();
        EftFamily_ResetForTest();
        EftAura_ResetForTest();
        // A fixed seed makes the random births repeat from run to run, so a count that holds once
        // holds again.
        Port_Srand(7);
        sW = World{};
        Vec4_Set(&sW.at[0], F(-30), F(40), F(300), kOne);
        Vec4_Set(&sW.at[1], F(40), F(40), F(300), kOne);
        EftAura_SetNeighboursForTest(&kN);
        data = EftAuraFile_Record();
    }
    // The task root goes first, and the manager pointer must be null afterwards. The neighbour
    // table is taken away after that, so it is still in place while the tasks are being destroyed.
    // Some tests have already destroyed the root, or never made one, when this runs.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftAura_GetMgr());
        EftAura_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // The manager over `bytes` as the pack's entry 1.
    void Start(const std::vector<u8> &bytes) {
        // The address is in place before the manager's task is added, so the manager can find the
        // record from its first moment. An empty vector becomes 0, the missing record.
        sW.record = bytes.empty() ? 0 : EftHeapBytes(bytes);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftAuraMgrClass, 0));
        ASSERT_TRUE(EftAura_GetMgr());
    }
    void Start() { Start(EftAuraFile_Bytes(data)); }
    // A running aura for each fighter after `frames` frames.
    void Running(int frames) {
        // Both auras are requested before the first frame. With `frames` 0 they therefore exist
        // but have not been updated yet, which the digest test uses to record the very first
        // frame.
        Start();
        EftAura_Command(0, 0);
        EftAura_Command(1, 0);
        for (int i = 0; i < frames; i++) Frame();
    }
    // One game frame. The ordering table is cleared first, so AllLinked afterwards holds the
    // packets of this frame alone; update comes before draw, so the packets show the state that
    // the update left.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    // Takes a snapshot of pointers in list order, newest flame first. They point at the live pool
    // entries, so after a step an address may belong to a freed or reused flame.
    static std::vector<EftAuraFlame *> Flames(int objId) {
        std::vector<EftAuraFlame *> out;
        EftAura_EachFlame(objId, [&](EftAuraFlame *f) { out.push_back(f); });
        return out;
    }
    // The used list is shared by both fighters, so the sparks are told apart by objId. Links are
    // GAddr values that end at 0 and go through Port_Ptr before use.
    static int Sparks(int objId) {
        int n = 0;
        for (GAddr a = EftAura_GetMgr()->sparkUsed; a; a = Port_Ptr<EftAuraSpark>(a)->next)
            n += Port_Ptr<EftAuraSpark>(a)->objId == objId;
        return n;
    }
    static int Packets() { return static_cast<int>(AllLinked().size()); }
    EftAuraData data;
    BtlTaskList *root = nullptr;
};

// ---- the tuning record ----

TEST_F(Aura, TheReaderRefusesShortOrBadRecords) {
    // `spoil` changes one thing in a good record and `cut` shortens the length that is passed on,
    // so each case has a single reason to be refused.
    struct Case {
        const char *name;
        void (*spoil)(EftAuraData &);
        u32 cut;
        EftAuraDataFault fault;
    };
    const Case cases[] = {
        {"whole", [](EftAuraData &) {}, 0, EftAuraDataFault::None},
        {"one_byte_short", [](EftAuraData &) {}, 1, EftAuraDataFault::Short},
        {"life_not_a_number", [](EftAuraData &d) { d.prm.life[0] = F32(0x7FC00000); }, 0,
         EftAuraDataFault::NotANumber},
        {"colour_infinite", [](EftAuraData &d) { d.colorB[4].sparkAlt[3].w = F32(0x7F800000); }, 0,
         EftAuraDataFault::NotANumber},
        {"part_without_node", [](EftAuraData &d) { d.part[4].node = -1; }, 0, EftAuraDataFault::PartNode},
        {"fade_node_negative", [](EftAuraData &d) { d.fadeNode[6] = -2; }, 0, EftAuraDataFault::FadeNode},
        {"emitter_without_base", [](EftAuraData &d) { d.sparkEmitter[11][0] = -1; }, 0,
         EftAuraDataFault::EmitterNode},
        // Nodes "none" and the unread words may hold anything.
        {"unread_words_and_no_far_nodes",
         [](EftAuraData &d) {
             // NaN is refused in life[0] but accepted in these words, which shows that the check
             // for finite numbers passes over the padding.
             d.prm.pad0 = d.prm.pad1 = F32(0x7FC00000);
             d.pad0[0] = d.pad1[2] = 0xFFFFFFFF;
             // A negative far node means "none" here, whereas part[4].node = -1 above is a fault:
             // a part has to have its own node but not a second one.
             d.part[0].nodeEnd = d.part[0].nodeRef = -5;
         },
         0, EftAuraDataFault::None},
    };
    for (const Case &c : cases) {
        EftAuraData d = EftAuraFile_Record();
        c.spoil(d);
        const std::vector<u8> b = EftAuraFile_Bytes(d);
        // `cut` reduces the length argument, not the vector. For "one_byte_short" the bytes are
        // all there and the refusal comes from the stated length.
        EXPECT_EQ(EftAuraData_Check(b.data(), static_cast<u32>(b.size()) - c.cut), c.fault) << c.name;
    }
    // A null pointer is reported as Short even with a length given, so a missing record and a
    // truncated one share one fault.
    EXPECT_EQ(EftAuraData_Check(nullptr, 4208), EftAuraDataFault::Short);
}

TEST_F(Aura, ABadRecordStartsNoAuraWithOneLine) {
    // The bits of minus infinity. It has to be set before Start, which serialises `data`.
    data.prm.fadeIn = F32(0xFF800000);
    // Capture begins before Start, so the line is caught whether it is written when the manager
    // starts or at the first request.
    testing::internal::CaptureStderr();
    Start();
    EftAura_Command(0, 0);
    EftAura_Command(1, 0);
    EXPECT_EQ(EftAura_Request(0, 1), 0);
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(EftAura_Get(0));
    EXPECT_FALSE(EftAura_Get(1));
    EXPECT_EQ(Packets(), 0);
    // Compared in full: two commands, a request and a frame together must leave exactly one line,
    // not one for each attempt.
    EXPECT_EQ(err, "qor: effect: aura: the aura data is refused (a value that is not a finite number): no aura "
                   "starts\n");
    EXPECT_EQ(EftAura_GetColors(0, 0), nullptr);
}

TEST_F(Aura, AMissingRecordStartsNoAura) {
    testing::internal::CaptureStderr();
    // Start itself asserts that the manager exists, so a missing record stops the auras but not
    // the manager.
    Start({});
    EftAura_Command(0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(EftAura_Get(0));
    EXPECT_NE(err.find("qor: effect: aura: the aura data is refused (missing or shorter"), std::string::npos);
}

// ---- commands and states ----

TEST_F(Aura, CommandsSetTheStatesOfTheTable) {
    struct Case {
        const char *name;
        int cmd;
        s32 fade, burst, flags;
        f32 lifeScale, burstLevel;
    };
    // The bits just below 1.2, whose nearest float is 0x3F99999A. Since the test compares bits,
    // writing 1.2 here would fail by one unit in the last place.
    const f32 peakLife = F32(0x3F999999);
    const s32 live = kEftAuraAlive | kEftAuraFlameStart;
    const Case cases[] = {
        {"stop", 1, kEftAuraStopping, 0, live, kOne, kZero},
        {"start_burst", 2, kEftAuraSteady, kEftAuraBurstRise, live, kOne, kZero},
        {"end_burst", 3, kEftAuraSteady, kEftAuraBurstFall, live, kOne, kZero},
        {"peak_burst", 4, kEftAuraSteady, kEftAuraBurstPeak, live, peakLife, kOne},
        {"fade_in", 5, kEftAuraFadingIn, 0, live, kOne, kZero},
        {"fade_out", 6, kEftAuraFadingOut, 0, live, kOne, kZero},
        {"kill", 7, kEftAuraSteady, 0, kEftAuraEnd, kOne, kZero},
        {"unknown", 8, kEftAuraSteady, 0, live, kOne, kZero},
    };
    Running(12);  // faded in: steady
    EftAuraWork *a = EftAura_Get(0);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->fade, kEftAuraSteady);
    // A copy of the whole steady aura. Each case starts from it, so no command sees what the one
    // before it did.
    const EftAuraWork before = *a;
    for (const Case &c : cases) {
        *a = before;
        // Given a nonzero value beforehand, so that finding zero below proves the command cleared
        // it.
        a->burstTime = kOne;
        EftAura_Command(0, c.cmd);
        EXPECT_EQ(a->fade, c.fade) << c.name;
        EXPECT_EQ(a->burst, c.burst) << c.name;
        EXPECT_EQ(a->flags, c.flags) << c.name;
        EXPECT_EQ(a->lifeScale.bits, c.lifeScale.bits) << c.name;
        EXPECT_EQ(a->burstLevel.bits, c.burstLevel.bits) << c.name;
        // Commands 1 to 4 restart the burst clock. For the others the table makes no claim about
        // it.
        if (c.cmd >= 1 && c.cmd <= 4) {
            EXPECT_EQ(a->burstTime.bits, kZero.bits) << c.name;
        }
    }
    *a = before;
}

TEST_F(Aura, AStoppingAuraKeepsStoppingAndASparkAuraIgnoresStop) {
    Running(2);
    EftAuraWork *a = EftAura_Get(0);
    EftAura_Command(0, 1);
    EftAura_Command(0, 5);
    EftAura_Command(0, 6);
    EftAura_Command(0, 0);  // a request while stopping does not cancel the stop
    EXPECT_EQ(a->fade, kEftAuraStopping);
    // Zero is the answer of an operation that changed nothing: the aura is already stopping, so
    // neither a fade-in nor a second stop takes hold.
    EXPECT_EQ(EftAura_FadeIn(0), 0);
    EXPECT_EQ(EftAura_Stop(0, 0), 0);
    // Fighter 1's spark aura: stop does nothing until it is a flame aura again.
    EftAuraWork *b = EftAura_Get(1);
    EXPECT_EQ(EftAura_CommandAlt(1, 0), 1);
    // CommandAlt with 0 sets the spark-aura flag and with 1 clears it. The same stop command is
    // sent in both states, so the flag alone accounts for the difference.
    ASSERT_TRUE(b->flags & kEftAuraSparkAura);
    EftAura_Command(1, 1);
    EXPECT_NE(b->fade, kEftAuraStopping);
    EftAura_CommandAlt(1, 1);
    EXPECT_FALSE(b->flags & kEftAuraSparkAura);
    EftAura_Command(1, 1);
    EXPECT_EQ(b->fade, kEftAuraStopping);
    // The stop fades the alpha out over fadeOutFrames and then ends the aura.
    for (int i = 0; i < 12 && EftAura_Get(0); i++) Frame();
    // The end of the aura must also hand back its flames and sparks, because the pools are shared
    // with the other fighter.
    EXPECT_FALSE(EftAura_Get(0));
    EXPECT_TRUE(Flames(0).empty());
    EXPECT_EQ(Sparks(0), 0);
}

TEST_F(Aura, KillThenStopEndsTheAuraAtTheNextUpdateUnfaded) {
    Running(5);
    EftAuraWork *a = EftAura_Get(0);
    ASSERT_TRUE(a);
    const f32 alpha = a->alpha;
    ASSERT_GT(alpha, kZero);
    ASSERT_FALSE(Flames(0).empty());
    const size_t others = Flames(1).size();
    // Kill replaces the flags with kEftAuraEnd alone, which drops the alive flag, so the stop that
    // follows has nothing to act on. The work itself lasts until the next update; that is why `a`
    // may still be read below, but not after Frame.
    EftAura_Command(0, 7);
    EftAura_Command(0, 1);
    EXPECT_EQ(a->flags, kEftAuraEnd) << "the stop finds no live aura";
    EXPECT_EQ(a->alpha.bits, alpha.bits);
    EXPECT_EQ(EftAura_IsVisible(0), 0);
    Frame();
    EXPECT_FALSE(EftAura_Get(0));
    EXPECT_TRUE(Flames(0).empty());
    EXPECT_EQ(Sparks(0), 0);
    // A loose bound on purpose: fighter 1's flames are born and die during the same frame, so the
    // exact number may differ a little from `others`.
    EXPECT_GT(Flames(1).size(), others / 2) << "the other fighter's aura runs on";
    // A later request makes a new aura, fading in from nothing.
    EftAura_Command(0, 0);
    ASSERT_TRUE(EftAura_Get(0));
    EXPECT_EQ(EftAura_Get(0)->alpha.bits, kZero.bits);
    EXPECT_EQ(EftAura_Get(0)->fade, kEftAuraFadingIn);
}

TEST_F(Aura, ObjectsAtOrPastTheCountAreRefused) {
    Running(1);
    // 2 is the first number past the count of two fighters. The neighbour functions mask with 1
    // and would answer for 2 as if it were fighter 0, so the refusal has to come from the count.
    for (int obj : {2, 3, -1, 255}) {
        EftAura_Command(obj, 0);
        EftAura_SetLevel(obj, kHalf);
        EXPECT_EQ(EftAura_Request(obj, 0), 0) << obj;
        EXPECT_EQ(EftAura_IsVisible(obj), 0) << obj;
        // Kill answers 1 when there is no aura left to end, so the 1 does not mean that the object
        // number was accepted.
        EXPECT_EQ(EftAura_Kill(obj), 1) << obj << ": no aura";
        EXPECT_FALSE(EftAura_Get(obj)) << obj;
    }
    int tasks = 0;
    // Counts the tasks by walking the list. The two belong to the auras that Running started; the
    // refused requests must not have added a third.
    for (GAddr t = EftAura_GetList()->head; t; t = Port_Ptr<BtlTask>(t)->next) tasks++;
    EXPECT_EQ(tasks, 2);
}

// Start is never called here, so each call meets a null manager and has to return its empty
// answer.
TEST_F(Aura, OperationsWithoutAManagerDoNothing) {
    EftAura_Command(0, 0);
    EftAura_SetLevel(0, kOne);
    EXPECT_EQ(EftAura_IsVisible(0), 0);
    EXPECT_EQ(EftAura_IsBurstRising(0), 0);
    EXPECT_EQ(EftAura_GetColors(0, 0), nullptr);
    EftAura_ChangeType(0, 9, 0);
    EXPECT_FALSE(EftAura_Get(0));
}

TEST_F(Aura, BurstsRiseDecayAndScaleTheFlames) {
    Running(12);
    EftAuraWork *a = EftAura_Get(0);
    EftAura_Command(0, 2);
    Frame();
    // The level after a single frame of rising, just under 0.15, compared by bits.
    EXPECT_EQ(a->burstLevel.bits, F32(0x3E199999).bits);
    EXPECT_EQ(EftAura_IsBurstRising(0), 1);
    EftAura_Command(0, 4);
    for (int i = 0; i < 10; i++) Frame();
    // After burstPeakFrames (10) the peak ends and both scales fall.
    EXPECT_EQ(a->burst, kEftAuraBurstAfter);
    EXPECT_EQ(a->fadeA, 1);
    EXPECT_EQ(a->fadeB, 1);
    // Runs until the fall is over, with a limit of 30 frames so that a fall that never ends fails
    // the check below instead of hanging the test.
    for (int i = 0; i < 30 && a->fadeA; i++) Frame();
    EXPECT_EQ(a->alphaScale.bits, kZero.bits) << "fell over alphaFallFrames";
    Frame();
    EXPECT_GT(a->alphaScale, kZero) << "and regrows";
    for (int i = 0; i < 30 && a->burst != kEftAuraNoBurst; i++) Frame();
    EXPECT_EQ(a->burst, kEftAuraNoBurst);
    // When the burst is over, lifeScale is back at one, undoing the raise that the peak command
    // gave it.
    EXPECT_EQ(a->lifeScale.bits, kOne.bits);
    // The scales regrow on their own clock and may still be short of one when the burst ends, so
    // ten more frames pass before they are compared.
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_EQ(a->alphaScale.bits, kOne.bits);
    EXPECT_EQ(a->sizeScale.bits, kOne.bits);
}

// ---- type and scale ----

TEST_F(Aura, ShortFightersGetTheSmallestScale) {
    struct Case {
        const char *name;
        f32 height, scale;
    };
    // The scale is the height divided by `unit` (about 19.35) and held at `least` (about 0.7) from
    // below. A height of 100 gives about 5.17; "just_below_least" is 19.35 × 0.7 - 1 = 12.5, which
    // would give 0.65 and is raised to 0.7.
    const f32 unit = F32(0x419ACCCC), least = F32(0x3F333333);
    const Case cases[] = {
        {"tall", F(100), F(100) / unit},
        {"unit", unit, kOne},
        {"just_below_least", unit * least - kOne, least},
        {"no_height", kZero, least},
    };
    Start();
    for (const Case &c : cases) {
        sW.height[0] = c.height;
        EftAura_Command(0, 0);
        ASSERT_TRUE(EftAura_Get(0)) << c.name;
        EXPECT_EQ(EftAura_Get(0)->scale.bits, c.scale.bits) << c.name;
        // Kill followed by one frame removes the aura, so the next round makes a new one that
        // takes its scale from the new height.
        EftAura_Command(0, 7);
        Frame();
    }
}

TEST_F(Aura, TypesPickTheirColourSetsAndTexturesAndTypesPastTenAreRefused) {
    // Tags each set with its own index, in x for `color` and in y for `colorB`. The start colour
    // read back later then tells which table and which set were used.
    for (int t = 0; t < 9; t++) data.color[t].color = EftAuraFile_V(t, 0, 0, 255);
    for (int t = 0; t < 5; t++) data.colorB[t].color = EftAuraFile_V(0, t, 0, 255);
    Start();
    EftAura_Command(0, 0);
    EftAuraWork *a = EftAura_Get(0);
    // Takes 0..255 to 0..1. It is the float just below the nearest one to 1/255, and the products
    // are compared by bits, so it cannot be replaced by a division.
    const f32 k = F32(0x3B808080);
    struct Case {
        int type;
        s32 special, texFirst, colors;
        Vec4 colour;  // 0..255
        Vec4 alt3;    // the fourth second-flame colour, 0..255
    };
    // The order matters, since each case starts from what the last one left. Types 11 and -1 are
    // refused and must still show the values of type 10. Type 0 changes the colours and the
    // special flag but leaves texFirst at 12. A special type takes its fourth second-flame colour
    // from alt[3], an ordinary one from alt[0].
    const Case cases[] = {
        {3, 0, 0, 1, data.color[3].color, data.color[3].alt[0]},
        {8, kEftAuraSpecial, 8, 2, data.colorB[0].color, data.colorB[0].alt[3]},
        {9, kEftAuraSpecial, 10, 2, data.colorB[2].color, data.colorB[2].alt[3]},
        {10, kEftAuraSpecial, 12, 2, data.colorB[3].color, data.colorB[3].alt[3]},
        {11, kEftAuraSpecial, 12, 2, data.colorB[3].color, data.colorB[3].alt[3]},  // refused: as before
        {-1, kEftAuraSpecial, 12, 2, data.colorB[3].color, data.colorB[3].alt[3]},
        {0, 0, 12, 1, data.color[0].color, data.color[0].alt[0]},
    };
    for (const Case &c : cases) {
        EftAura_ChangeType(0, c.type, 0);
        EftAura_SetType(a, 0, c.type, 0);
        EXPECT_EQ(a->flags & kEftAuraSpecial, c.special) << c.type;
        EXPECT_EQ(a->texFirst, c.texFirst) << c.type;
        EXPECT_EQ(a->colorCount, c.colors) << c.type;
        EXPECT_EQ(a->colorStart.x.bits, (c.colour.x * k).bits) << c.type;
        EXPECT_EQ(a->colorStart.y.bits, (c.colour.y * k).bits) << c.type;
        EXPECT_EQ(a->colorEnd.w.bits, kZero.bits) << c.type;
        EXPECT_EQ(a->colorAlt[3].x.bits, (c.alt3.x * k).bits) << c.type;
    }
    const EftAuraMgr *m = EftAura_GetMgr();
    // The second argument selects the table. Index 5 with 0x2 is null although `color` has a set
    // 5, so that word leads to the five sets of colorB; index 8 with 0x1 is found among the nine
    // of `color`. An index past the end of its table, or a negative one, gives null.
    EXPECT_EQ(EftAura_GetColors(4, 0x40), &Port_Ptr<EftAuraData>(m->data)->colorB[4]);
    EXPECT_EQ(EftAura_GetColors(5, 0x2), nullptr);
    EXPECT_EQ(EftAura_GetColors(8, 0x1), &Port_Ptr<EftAuraData>(m->data)->color[8]);
    EXPECT_EQ(EftAura_GetColors(9, 0), nullptr);
    EXPECT_EQ(EftAura_GetColors(-1, 0), nullptr);
}

// ---- flames ----

TEST_F(Aura, TheFirstStepFillsEveryPartAndTheCountStaysEven) {
    Running(1);
    const std::vector<EftAuraFlame *> f = Flames(0);
    bool part[10] = {};
    for (const EftAuraFlame *x : f) part[x->part] = true;
    for (int p = 0; p < 10; p++) EXPECT_TRUE(part[p]) << p;
    // flameCount is a field of the aura, kept apart from the pool's list. The two must agree after
    // each step, because births are limited by the field.
    EXPECT_EQ(EftAura_Get(0)->flameCount, static_cast<int>(f.size()));
    EXPECT_EQ(EftAura_Get(0)->partsStarted, 10);
    EXPECT_GE(Sparks(0), 12);
    for (int i = 0; i < 60; i++) Frame();
    EXPECT_EQ(EftAura_Get(0)->flameCount, static_cast<int>(Flames(0).size()));
    EXPECT_GT(Flames(0).size(), f.size() / 2) << "flames replace themselves";
    // Both fighters draw from one pool, so it is the sum of their flames that has to stay within
    // flameMax.
    EXPECT_LE(static_cast<int>(Flames(0).size() + Flames(1).size()), EftAura_GetMgr()->flameMax);
    EXPECT_GE(Sparks(0), 12) << "sparks replace themselves";
}

TEST_F(Aura, DuringBurstsOuterPartsGiveAlternateFlamesElsePartsAlternate) {
    for (int burst : {kEftAuraNoBurst, kEftAuraBurstRise, kEftAuraBurstPeak, kEftAuraBurstFall}) {
        Running(1);
        EftAuraWork *a = EftAura_Get(0);
        // Written straight into the work, so the births below see this burst state without the
        // other effects of a command.
        a->burst = burst;
        for (int part = 0; part < 10; part++) {
            for (int birth = 0; birth < 4; birth++) {
                const u32 maskBefore = a->altMask;
                // New flames go to the head of the list, so the first f.size() - had entries are
                // new and the oldest of them is the primary. With had = 0 and two flames after the
                // birth, f[1] is the primary and f[0] its second flame.
                const size_t had = Flames(0).size();
                ASSERT_EQ(EftAura_SpawnFlames(a, 0, part, 1), 1);
                const std::vector<EftAuraFlame *> f = Flames(0);
                // The newest are at the head: the primary is the last new one.
                const EftAuraFlame *primary = f[f.size() - had - 1];
                const bool bursting = burst == kEftAuraBurstRise || burst == kEftAuraBurstPeak;
                // While a burst rises or peaks, the part alone decides: 6 to 9 give alternates and
                // 0 to 5 do not. Otherwise the part's bit in altMask, as it stood before this
                // birth, decides; a falling burst belongs to this second group.
                const bool alternate = bursting ? part >= 6 : (maskBefore >> part & 1) != 0;
                EXPECT_EQ(primary->kind, alternate ? 1 : 0) << burst << " part " << part << " birth " << birth;
                EXPECT_EQ((primary->flags & kEftFlameAlternate) != 0, alternate);
                EXPECT_EQ(a->altMask ^ maskBefore, 1u << part) << "the part's bit toggles at every birth";
                for (size_t i = 0; i < f.size() - had; i++)
                    if (f[i] != primary) {
                        EXPECT_EQ(f[i]->kind, 2) << "a second flame";
                    }
                // The flames are freed directly, so the aura's count is set to match by hand. Left
                // to grow, it would pass 43 and second flames would stop coming.
                EftAura_FreeFlames(0);
                a->flameCount = 0;
            }
        }
        // The next round calls Running again, which makes a new root and manager, so the old ones
        // must be gone first.
        BtlTaskList_DestroyRoot();
        EftFamily_ResetForTest();
    }
}

TEST_F(Aura, SecondFlamesComeWithSomeBirthsAndStepButAreNeverDrawn) {
    Running(1);
    EftAuraWork *a = EftAura_Get(0);
    // Parts 0 and 1 always try one; none once the aura had more than 43 flames.
    EftAura_FreeFlames(0);
    // The count is forced while the pool is nearly empty, which separates the limit from the real
    // number of flames. At 43 the birth gives a primary and a second flame, two in all; at 44 it
    // gives the primary alone, three in all.
    a->flameCount = 43;
    EftAura_SpawnFlames(a, 0, 0, 1);
    EXPECT_EQ(Flames(0).size(), 2u);
    a->flameCount = 44;
    EftAura_SpawnFlames(a, 0, 1, 1);
    EXPECT_EQ(Flames(0).size(), 3u);
    // In a running aura: second flames step with the others, and the packets are the primaries'.
    BtlTaskList_DestroyRoot();
    EftFamily_ResetForTest();
    Running(3);
    sW.at[1].z = F(-300);  // fighter 1 behind the camera: only fighter 0's flames can draw
    std::map<const EftAuraFlame *, f32> time;
    int seconds = 0, primaries = 0;
    for (EftAuraFlame *f : Flames(0)) {
        time[f] = f->time;
        seconds += f->kind == 2;
    }
    ASSERT_GT(seconds, 0);
    Frame();
    for (EftAuraFlame *f : Flames(0)) {
        // Flames born in this frame have no earlier time in the map and are passed over. For a
        // second flame that was already there, one frame takes exactly one off its time.
        if (time.count(f) && f->kind == 2) {
            EXPECT_EQ(f->time.bits, (time[f] - kOne).bits);
        }
        primaries += f->kind != 2;
    }
    EXPECT_EQ(Packets(), primaries);
    // Every packet carries the flame colour (G 230, brightened up to 1.2 times), none a second
    // flame's (G 60).
    for (const At &p : AllLinked()) EXPECT_GE(Rd64(p.p, 48) >> 8 & 0xFF, 229u) << std::hex << Rd64(p.p, 48);
}

TEST_F(Aura, APartWithoutAFarNodeGetsOneFlamePerBirthCall) {
    Running(1);
    EftAuraWork *a = EftAura_Get(0);
    // Counts the primaries of one birth call. The pool and the count are cleared first, so neither
    // older flames nor the limit on second flames affects the result, and kind 2 is left out
    // because it accompanies a primary.
    const auto primaries = [&](int part) {
        EftAura_FreeFlames(0);
        a->flameCount = 0;
        EftAura_SpawnFlames(a, 0, part, 0);
        int n = 0;
        for (const EftAuraFlame *f : Flames(0)) n += f->kind != 2;
        return n;
    };
    // Part 2 runs 36 along an arm at a spacing of 3 × 100 / 19.35: three births.
    EXPECT_EQ(primaries(2), 3);
    for (int part = 6; part < 10; part++) EXPECT_EQ(primaries(part), 1) << part;
    // Without a span its flames are anchored at the part's node plus their offset.
    EftAura_FreeFlames(0);
    EftAura_SpawnFlames(a, 0, 6, 1);
    // The last in the list is the oldest, so this is the primary even when a second flame was born
    // with it.
    const EftAuraFlame *f = Flames(0).back();
    Vec4 at;
    // The sum is built as (node + offset) + move. Float addition depends on its grouping and the
    // result is compared by bits, so the order of these two calls is part of the expectation.
    Vec3_Add(&at, &a->part[6], &f->offset);
    Vec3_Add(&at, &at, &f->move);
    EXPECT_EQ(f->pos.x.bits, at.x.bits);
    EXPECT_EQ(f->pos.y.bits, at.y.bits);
}

TEST_F(Aura, SpacingsOfZeroOrLessGiveOneBirth) {
    for (f32 step : {kZero, F(-3)}) {
        // Set before Running, because that is where the record is serialised. A step of zero or
        // below cannot advance along a span, so the expected answer is a single birth at each
        // place.
        data.prm.flameStep = step;
        data.sparkStep = step;
        Running(1);
        EftAuraWork *a = EftAura_Get(0);
        EXPECT_EQ(Sparks(0), 12) << "one spark for each emitter";
        EftAura_FreeFlames(0);
        a->flameCount = 0;
        EftAura_SpawnFlames(a, 0, 2, 0);
        int n = 0;
        for (const EftAuraFlame *f : Flames(0)) n += f->kind != 2;
        EXPECT_EQ(n, 1);
        BtlTaskList_DestroyRoot();
        EftFamily_ResetForTest();
    }
}

TEST_F(Aura, AFullPoolDrawsTheColourNumberThenFails) {
    Running(1);
    EftAuraWork *a = EftAura_Get(0);
    // The rest of the pools held by an owner no aura steps.
    std::vector<EftAuraFlame *> held;
    while (EftAuraFlame *f = EftAura_AllocFlame()) held.push_back(f), f->objId = 7;
    while (EftAuraSpark *sp = EftAura_AllocSpark()) sp->objId = 7;
    const Vec4 zero{};
    // Finds out where exactly one draw leaves the generator, then rewinds it. A birth that fails
    // on a full pool must end at that same state; one draw more or less would shift all the random
    // values that follow.
    const u64 seed = gPortRandNext;
    Port_Rand();
    const u64 oneDraw = gPortRandNext;
    gPortRandNext = seed;
    EXPECT_EQ(EftAura_SpawnFlame(a, 0, 3, &a->part[3], &zero, kHalf, 0, 0), 0);
    EXPECT_EQ(gPortRandNext, oneDraw) << "the colour number only";
    gPortRandNext = seed;
    EXPECT_EQ(EftAura_SpawnSpark(a, 0, 0, 6, &zero, kHalf), 0);
    EXPECT_EQ(gPortRandNext, oneDraw);
    // A flame out of time without its replacement stays until a slot frees.
    EftAuraFlame *old = Flames(0).front();
    // Out of time and not yet replaced: the flame needs its replacement born before it may go.
    // With the pool full that birth fails, so the step must keep it.
    old->time = kZero;
    old->flags &= ~kEftFlameReplaced;
    const auto has = [&](const EftAuraFlame *x) {
        const std::vector<EftAuraFlame *> f = Flames(0);
        return std::find(f.begin(), f.end(), x) != f.end();
    };
    const int count = a->flameCount;
    EftAura_StepFlames(a, 0);
    EXPECT_TRUE(has(old));
    // Opens exactly one slot. The flame is also taken out of `held`, so that the loop at the end
    // does not free it a second time.
    EftAura_FreeFlame(held.back());
    held.pop_back();
    old->time = kZero;
    old->flags &= ~kEftFlameReplaced;
    EftAura_StepFlames(a, 0);
    EXPECT_FALSE(has(old)) << "replaced, then freed";
    EXPECT_EQ(a->flameCount, count) << "one born, one gone (others of the step aside)";
    // The aura keeps running and drawing.
    for (int i = 0; i < 40; i++) {
        Frame();
        ASSERT_TRUE(EftAura_Get(0));
        ASSERT_EQ(EftAura_Get(0)->flameCount, static_cast<int>(Flames(0).size()));
    }
    // These flames carry objId 7, which no aura steps, so nothing but the test itself returns them
    // to the pool.
    for (EftAuraFlame *f : held) EftAura_FreeFlame(f);
    Frame();
    EXPECT_EQ(EftAura_Get(0)->flameCount, static_cast<int>(Flames(0).size()));
}

TEST_F(Aura, UnderATimeStopTheAuraDrawsButDoesNotMove) {
    Running(3);
    std::vector<Vec4> pos;
    for (const EftAuraFlame *f : Flames(0)) pos.push_back(f->pos);
    const int frame = EftAura_Get(0)->frame;
    const f32 alpha = EftAura_Get(0)->alpha;
    // An unchanged generator state shows that nothing random happened during the stop, which
    // covers births that leave no other trace.
    const u64 seed = gPortRandNext;
    sW.stopped = 1;
    // The body moves while time is stopped. The flames' x must stay as it was, so they do not
    // follow the nodes until time runs again.
    sW.at[0].x = sW.at[0].x + F(10);
    Frame();
    EXPECT_GT(Packets(), 0);
    EXPECT_EQ(gPortRandNext, seed) << "no births, no draws";
    EXPECT_EQ(EftAura_Get(0)->frame, frame);
    EXPECT_EQ(EftAura_Get(0)->alpha.bits, alpha.bits);
    // Positions are matched by list order, which holds because a stopped frame neither adds nor
    // removes flames.
    size_t i = 0;
    for (const EftAuraFlame *f : Flames(0)) EXPECT_EQ(f->pos.x.bits, pos[i++].x.bits);
    sW.stopped = 0;
    Frame();
    EXPECT_EQ(EftAura_Get(0)->frame, frame + 1);
}

TEST_F(Aura, TheDrawGatesHideTheFlames) {
    struct Case {
        const char *name;
        void (*set)();
        bool drawn;
    };
    const Case cases[] = {
        {"plain", [] {}, true},
        {"in_a_technique", [] { sW.technique = 1; }, false},
        {"in_a_rush", [] { sW.rush = 1; }, false},
        {"glow_active", [] { sW.glow = 1; }, false},
        {"fighter_hidden", [] { sW.hidden = 1; }, false},
        {"aura_hidden", [] { EftAura_Hide(0); }, false},
        {"spark_aura", [] { EftAura_CommandAlt(0, 0); }, false},
        {"shown_again", [] { EftAura_Hide(0), EftAura_Show(0); }, true},
    };
    Running(12);
    // Fighter 1 is put behind the camera, so a packet can come only from fighter 0, whose gates
    // are being tested.
    sW.at[1].z = F(-300);
    for (const Case &c : cases) {
        const World keep = sW;
        // Two things need restoring after a case: sW for the gates that the table reports, and the
        // aura's flags for hide, show and the spark aura, which sW does not hold.
        const s32 flags = EftAura_Get(0)->flags;
        c.set();
        Frame();
        EXPECT_EQ(Packets() > 0, c.drawn) << c.name;
        sW = keep;
        EftAura_Get(0)->flags = flags;
    }
    // Shown by the camera while passing: the flames' alpha is 0.3 of its own.
    BtlTask *task = Port_Ptr<BtlTask>(Port_Ptr<GAddr>(EftAura_GetMgr()->tasks)[0]);
    // Draws without an update, so both calls see the same flames in the same order and their
    // alphas can be compared one by one. The value is the top byte of the low 32 bits in the
    // fourth corner's colour word.
    const auto alphas = [&] {
        Ot_Reset();
        EftAuraTask_Draw(task);
        std::vector<int> out;
        for (const At &p : AllLinked()) out.push_back(static_cast<int>(Rd64(p.p, 48 + 24 * 3) >> 24 & 0xFF));
        return out;
    };
    const std::vector<int> plain = alphas();
    sW.camShown = sW.bit21 = 1;
    const std::vector<int> dim = alphas();
    ASSERT_EQ(dim.size(), plain.size());
    ASSERT_FALSE(plain.empty());
    for (size_t i = 0; i < plain.size(); i++) {
        // Together the two bounds allow one unit of rounding around 0.3: a plain alpha of 100
        // accepts 29 to 31.
        EXPECT_LE(dim[i] * 10, plain[i] * 3 + 10) << i;
        EXPECT_GE(dim[i] * 10, plain[i] * 3 - 10) << i;
    }
}

TEST_F(Aura, WithTheStageFlagFlamesGoToSlotOne) {
    Running(3);
    sW.at[1].z = F(-300);
    // The flag changes while the auras keep running, so the slot is chosen anew at each draw and
    // not fixed when the aura starts.
    for (int flag : {0, 1}) {
        sW.stageFlag = flag;
        Frame();
        const std::vector<At> all = AllLinked();
        ASSERT_FALSE(all.empty());
        for (const At &p : all) EXPECT_EQ(p.entry, flag ? 1 : 0) << flag;
    }
}

TEST_F(Aura, TheFlamePacket) {
    Running(3);
    sW.at[1].z = F(-300);
    Frame();
    const std::vector<At> all = AllLinked();
    ASSERT_FALSE(all.empty());
    for (const At &a : all) {
        const u8 *p = a.p;
        EXPECT_EQ(Rd32(p, 0), 0x20000008u);
        EXPECT_EQ(Rd32(p, 8), 0x10000000u);
        EXPECT_EQ(Rd32(p, 12), 0x50000008u);
        EXPECT_EQ(Rd64(p, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(p, 24), 0x0042142142142160ull);
        EXPECT_EQ(Rd64(p, 32), 0x5Cull);
        u64 zsum = 0;
        // Each corner takes 24 bytes. Its colour word starts at 48 with q in the upper half, and
        // its position word at 64 holds z in bits 32 to 55 under a top byte of 0xFF.
        for (int i = 0; i < 4; i++) {
            const u64 xyz = Rd64(p, 64 + 24 * i);
            EXPECT_EQ(xyz >> 56, 0xFFu);
            zsum += xyz >> 32 & 0xFFFFFF;
            // Q over the ST: the corner's q (1) over its w.
            EXPECT_GT(f32::fromBits(static_cast<u32>(Rd64(p, 48 + 24 * i) >> 32)), kZero);
        }
        // The sum of the four z values shifted by 10 is their average shifted by 8, so a flame is
        // sorted by its mean depth. Four corners at z 4096 sum to 16384 and go to bucket 16.
        EXPECT_EQ(a.bucket, static_cast<int>(zsum >> 10));
    }
}

TEST_F(Aura, TheNodeFade) {
    Running(1);
    Vec4 nodes[7];
    // The nodes lie on the x axis at 100, 200 and so on to 700, so the distance to the nearest one
    // can be read from x alone.
    for (int i = 0; i < 7; i++) Vec4_Set(&nodes[i], F(100 * (i + 1)), kZero, kZero, kOne);
    struct Case {
        const char *name;
        int x;
        f32 fade;
    };
    // Scale 2: the limit is 9. At a node the fade is 0.5; from 9 on it is 1.
    const f32 h = F(3) / F(9), c = h * (h * h);
    // "far" is 50 away from two nodes. x = 97 is 3 from the node at 100, a third of the limit of
    // 9: h = 1/3, c = 1/27, and the fade is c² / 2 + 0.5, about 0.5007. The curve stays close to
    // 0.5 near a node. h * (h * h) keeps its grouping because the comparison is by bits.
    const Case cases[] = {
        {"at_a_node", 100, kHalf},
        {"far", 150, kOne},
        {"at_the_limit", 109, kOne},
        {"a_third_of_the_way", 97, c * c * kHalf + kHalf},
    };
    for (const Case &k : cases) {
        Vec4 p;
        Vec4_Set(&p, F(k.x), kZero, kZero, kOne);
        EXPECT_EQ(EftAura_GetNodeFade(0, &p, nodes, F(2)).bits, k.fade.bits) << k.name;
    }
}

TEST_F(Aura, TheLeaningMatrixKeepsItsAxesSquare) {
    const Vec4 v = {kZero, kZero, kOne, kZero};
    // The second direction is exactly opposite to v, the case where the two vectors span no plane
    // and a sideways axis cannot be found from them alone.
    for (const Vec4 &dir : {Vec4{kZero, kMinusOne, kZero, kZero}, Vec4{kZero, kZero, kMinusOne, kZero}}) {
        Mtx44 m;
        const Vec4 pos = {F(1), F(2), F(3), kOne};
        EftAura_BuildFlameMtx(&m, &dir, &pos, &v, kHalf);
        // Rows 0 and 2 are taken as the two axes, and their dot product must lie within 0.001 of
        // zero. Row 3 carries the position, with one in its last place.
        Vec4 x = {m.m[0][0], m.m[0][1], m.m[0][2], kZero}, y = {m.m[2][0], m.m[2][1], m.m[2][2], kZero};
        EXPECT_LT(Vec3_Dot(&x, &y), F32(0x3A83126F));
        EXPECT_GT(Vec3_Dot(&x, &y), F32(0xBA83126F));
        EXPECT_EQ(m.m[3][0].bits, F(1).bits);
        EXPECT_EQ(m.m[3][3].bits, kOne.bits);
    }
}

// Packets and the register file over many frames of two moving auras (flames near and past the
// screen's edges, behind the camera, bursts) against digests taken from the corner-by-corner draw,
// which faded every projected corner of every flame, second flames and flames cut off screen too.
TEST_F(Aura, FramesMatchTheRecordedDigests) {
    struct Case {
        u32 seed;
        u64 digest;
    };
    const Case cases[] = {{1, 4222312302572264886ull}, {2, 12186033247571716931ull}, {3, 15236403358430920636ull}};
    // The bodies' places in sW are not reset between cases: the second seed starts from where the
    // first left the fighters. The digests therefore hold for these cases in this order, and
    // adding, removing or moving one changes those after it.
    for (const Case &c : cases) {
        BtlTaskList_DestroyRoot();
        EftFamily_ResetForTest();
        EftAura_ResetForTest();
        Port_Srand(c.seed);
        // The register file is part of the digest, so each case brings it to the same start. The
        // view matrix is loaded last, after the reset and the initialisation.
        Vu0_ResetState();
        Vu0_Init();
        Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
        u32 r = c.seed * 2654435761u + 1;
        // The script of moves has its own generator, apart from Port_Rand, so it stays the same
        // however many numbers the auras draw. The unsigned product wraps by definition, and the
        // low eight bits are dropped before the remainder is taken.
        auto next = [&r](int n) {
            r = r * 1664525u + 1013904223u;
            return static_cast<int>((r >> 8) % static_cast<u32>(n));
        };
        Running(0);
        u64 h = kDigestStart;
        int packets = 0;
        for (int f = 0; f < 60; f++) {
            for (int k = 0; k < 2; k++) {
                // Each call to `next` advances the script, so an added, removed or reordered call
                // changes every later move and with it the digest. The steps are -20 to 20 in x
                // and -10 to 10 in y.
                sW.at[k].x = sW.at[k].x + F(next(41) - 20);
                sW.at[k].y = sW.at[k].y + F(next(21) - 10);
                // About one frame in twelve a body jumps in depth: one jump in four goes behind
                // the camera, the rest to 150 up to 449 in front.
                if (next(12) == 0) sW.at[k].z = next(4) == 0 ? F(-300) : F(150 + next(300));
            }
            if (next(20) == 0) EftAura_Command(next(2), 2 + next(3));  // burst, its end, peak
            Frame();
            h = FoldFrame(h, &packets);
        }
        // Guards the digest itself: a run in which almost nothing is drawn could repeat perfectly
        // and still prove little about the draw.
        EXPECT_GT(packets, 600) << "the flames draw";
        EXPECT_EQ(h, c.digest) << "seed " << c.seed;
    }
}

}  // namespace
