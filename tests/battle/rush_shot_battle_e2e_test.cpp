// A rush super from a replayed pad in a headless duel, with its technique shot: fighter 0's object
// is bound, after the load, to a test-built super table (slot 2: a straight rush dash whose shot is
// the technique kind, a rush technique) and slot 2's shot pack; both fighters' animation tables get
// the dash's motions (wind-up, fire, loop, recovery) and the rush steps. The replay holds the
// technique button and taps the blast button under it; the neutral handler takes the first super's
// command, the dash starts and its start cue makes fighter 0's effect step ask for the shot. The
// technique's timeline reads its marks from the motions' event bits: the wind-up's start (0x200)
// and the fire motion's fire (0x400) fire the shot, whose point moves on; the dash reaches fighter
// 1's body, the rush connects and both fighters step through the sequence. On the victim's first
// step's 0x4000 (the opponent's 0x40) the shot runs its white flash; on the update where the
// flash's fade reaches 0 the picture is white over all of its 512 x 448 pixels (a PNG), and the
// attacker's last step's end mark (0x800) ends the timeline. The software path draws every frame,
// and a second run from the same replay sends the chip the same register writes frame by frame.
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_act_ids.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/effect_sets/eft_tech_shot.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "fake_sequence.h"
#include "port/gs/gs_entry.h"
#include "shot_duel.h"
#include "support/btl_obj_files.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {

constexpr int kFrames = 72;
constexpr int kInFlightAt = 14;        // the shot's point is checked in flight here
constexpr int kBase = 34 * 2 + 193;    // class 2's motions
constexpr int kAtkStep = kBase + 23;   // the attacker's step motions, then the victim's
constexpr int kVicStep = kBase + 28;
constexpr int kSteps = 3;
constexpr u64 kHitEvent = 0x200000000ull;  // a step's hit
constexpr u64 kStartMark = 0x200, kFireMark = 0x400, kEndMark = 0x800, kMark40 = 0x4000;
// Updates from the one whose shot step starts the flash to the flash's full white: the flash
// takes its first step in that same update.
constexpr int kFlashIn = 14;
constexpr size_t kShotSpeedAt = 532;  // in the super table, entry 0's
constexpr u32 kTechButton = 1u << 9, kBlastButton = 1u << 2;
using effect_duel::kPicH;
using effect_duel::kPicW;
f32 F(int v) { return f32::fromInt(v); }

// The set: the movement switch on, straight mode, aimed at the opponent; a particle a frame.
std::vector<u8> ShotPack() {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);
    f.hdr.endFrames = 4;
    f.hdr.flags = 0x1;  // the point moves
    f.hdr.head22 = kTechMoveStraight;
    f.hdr.head25 = 0;  // toward the opponent's node 3
    f.groups.push_back(shot_duel::ParticleGroup(F(4), F(8)));
    return f.Pack(kEftShotSetEntry);
}

struct RunSeen {
    std::vector<int> act0, motion0, act1;  // the fighters' actions (and 0's motion) after each update
    int connectedAt = -1;           // the shot saw the rush connect
    int flashAt = -1, flashes = 0;  // the flash started
    int whiteAt = -1;               // the update where its fade reached 0
    int endAt = -1;                 // the timeline's end mark
    std::vector<u32> white;
    int requests = 0, requestAt = -1;
    int startAt = -1, fireAt = -1;  // updates whose event word carried the marks
    int movingAt = -1;
    Vec4 start{}, later{};
    std::vector<effect_duel::RegWrites> packets;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlTask *shot = nullptr;
    GAddr flash = 0;
};
Live gLive;
BtlSuperData sSuper;

void OnUpdate(int n) {
    gLive.frame = n;
    RunSeen &run = *gLive.run;
    // After the battle's own reset of its fighters: both hover (the duel's fighters carry no fall
    // speeds to land by) with a full ki gauge.
    if (n == 1)
        for (int i = 0; i < 2; ++i) {
            BtlChar *c = BtlChar_Get(i);
            BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
            BtlMemberGauge &g = BtlChar_ActiveMember(c)->gauge;
            g.ki = g.kiMax = 100000;
        }
    const BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    run.act0.push_back(a ? a->act.current : -1);
    run.motion0.push_back(a ? a->anim.cur : -1);
    run.act1.push_back(b ? b->act.current : -1);
    if (run.endAt < 0 && EftShot_TestBits(0, kTechEvtEnd)) run.endAt = n;
    // The flash: a new task at the head of the manager's list; white once its fade is 0.
    if (gEftFlash) {
        const GAddr list = Port_Ptr<EftFlashMgr>(gEftFlash)->list;
        const GAddr head = list ? Port_Ptr<BtlTaskList>(list)->head : 0;
        if (head && head != gLive.flash) {
            run.flashes++;
            if (run.flashAt < 0) run.flashAt = n;
        }
        gLive.flash = head;
        BtlTask *f = head ? Port_Ptr<BtlTask>(head) : nullptr;
        if (f && run.whiteAt < 0 && EftFlash_GetPhase(f) && Port_Ptr<EftFlash>(f->work)->fade.bits == 0)
            run.whiteAt = n;
    }
    if (run.startAt < 0 && EftShot_TestBits(0, kTechEvtStart)) run.startAt = n;
    if (run.fireAt < 0 && EftShot_TestBits(0, kTechEvtFire)) run.fireAt = n;
    BtlTask *t = shot_duel::SlotShot();
    if (t && t != gLive.shot && !(t->bits & kBtlTaskDead)) {
        gLive.shot = t;
        run.requests++;
        if (run.requestAt < 0) run.requestAt = n;
    }
    t = gLive.shot;
    if (!t || !BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead)) return;
    const EftShotTech &w = *Port_Ptr<EftShotTech>(t->work);
    if (run.movingAt < 0 && t->chr >= kTechMoving) {
        run.movingAt = n;
        run.start = w.pos;
    }
    if (n == kInFlightAt) run.later = w.pos;
    if (run.connectedAt < 0 && (w.flags & kTechConnected)) run.connectedAt = n;
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("rush-shot-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = d.regs();
    if (f == run.whiteAt && run.white.empty()) run.white = effect_duel::Picture(effect_duel::DrawnBuffer());
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

BtlCharApiHooks sHooks;

class RushShotBattleEndToEnd : public ShotDuel {
protected:
    // The character queries are the game's own (the fixture's stand-ins taken out), but for the
    // model-less fighters' bodies: 10 tall, radius 5, every node at the fighter's place.
    void SetUp() override {
        ShotDuel::SetUp();
        BtlCharApi_SetHooksForTest(nullptr);
        sHooks = BtlCharApiHooks{};
        sHooks.getNodePos = [](int objId, int, Vec4 *out) {
            const BtlChar *c = BtlChar_FindByObjId(objId);
            *out = c ? c->pose.pos : Vec4{};
        };
        sHooks.getHeight = [](int) { return F(10); };
        sHooks.getRadius = [](int) { return F(5); };
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    // Motion n of both fighters: `length` frames with the given events.
    static void Motion(int n, u16 length, std::vector<ObjEvent> events = {}) {
        ObjMotion m;
        m.length = length;
        m.events = std::move(events);
        const ObjBytes packed = ObjPacked(m.Bytes());
        const GAddr at = Heap_Alloc(static_cast<int>(packed.size() + 16), 64, 0, kHeapAny);
        ASSERT_NE(at, 0u);
        std::memcpy(Port_Ptr(at), packed.data(), packed.size());
        for (int i = 0; i < 2; ++i)
            if (BtlObj *o = BtlChar_GetObj(BtlChar_Get(i))) o->tbl.anims[n] = at;
    }

    // Slot 2 (entry 0): a straight rush dash (type 6, action 0x11E, never walking up first) whose
    // shot is the technique kind as a rush technique (sub 5); no ki cost, three steps.
    static void BuildSuper() {
        sSuper = shot_duel::ShotSuper(2, 600, F(16));
        sSuper.shots[0] = 1;
        sSuper.type[0] = 6;
        sSuper.flags[0] = 0x200;
        sSuper.hitDirKind[0] = 5;
        sSuper.damage[0] = 1234;
        sSuper.steps[0] = kSteps;
        sSuper.lastStep[0] = -1;
        sSuper.unk220[0] = -1;  // no partner
        sSuper.rushSpeed[0] = F(200);
        sSuper.shotTime[0] = F(2);
        for (auto &row : sSuper.throwChara) row[0] = -1;
        const f32 flight = F(8);  // the technique point's own speed, after the throw costumes
        std::memcpy(shot_duel::SuperBytes(&sSuper) + kShotSpeedAt, &flight, sizeof flight);
    }

    // The technique button held, the blast button tapped under it: the first super's command.
    static void Replay() {
        BtlReplay *rec = BattleReplay_Record();
        BtlReplayTrack &t = rec->track[0];
        t.count = kFrames;
        for (int f = 0; f < kFrames; ++f) {
            t.buttons[f] = f < 4 ? kTechButton | (f >= 2 ? kBlastButton : 0u) : 0u;
            t.stick[f][0] = t.stick[f][1] = 0x7F;
        }
        rec->track[1].count = 0;
        BattleReplay_SetActive(1);
        for (int p = 0; p < 2; ++p) {
            const BtlReplayChr rc{p};
            BtlReplay_Rewind(&rc);
        }
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive = Live{};
        gLive.run = &run;
        BuildSuper();
        BtlObj *obj = StartArmed(&kSoftChip, ShotPack, &sSuper);
        if (obj) obj->tbl.params[kSlotSuper] = Port_Addr(&sSuper);  // the fighter's own reads
        // The dash: wind-up (its start mark), fire (its fire mark) and loop, recovery; the steps.
        Motion(kBase, 3, {{kStartMark, 1, 0, 0}});
        Motion(kBase + 1, 3);
        Motion(kBase + 2, 4, {{kFireMark, 1, 0, 0}});
        Motion(kBase + 3, 30);
        Motion(kBase + 6, 6);
        // The steps, the attacker's with two hits and the last its end mark, the victim's first
        // with its 0x4000.
        for (int k = 0; k < kSteps; ++k) {
            std::vector<ObjEvent> hits = {{kHitEvent, 3, 0, 0}, {kHitEvent, 7, 0, 0}};
            if (k == kSteps - 1) hits.push_back({kEndMark, 8, 0, 0});
            Motion(kAtkStep + k, 10, hits);
            Motion(kVicStep + k, 10, k == 0 ? std::vector<ObjEvent>{{kMark40, 3, 0, 0}} : std::vector<ObjEvent>{});
        }
        Replay();
        // The battle is fighting from its first frame: the fighters take their pads.
        Fake_Sequence() = FakeSequence{};
        Fake_Sequence().state = 3;
        Fake_Sequence().fighting = 1;
        Fake_Sequence().endAt = kFrames;
        Fake_Sequence().onUpdate = OnUpdate;
        Battle_Loop();
        BattleReplay_SetActive(0);
        if (obj) obj->tbl.params[kSlotSuper] = 0;
        EndArmed(obj);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(RushShotBattleEndToEnd, AReplayedPadStartsTheRushDashWhoseMarksFireItsTechniqueShotAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.act0.size(), static_cast<size_t>(kFrames));
    // The replay's command reaches neutral and the straight rush dash plays its motions in order.
    int dashAt = -1;
    for (int f = 0; f < kFrames && dashAt < 0; ++f)
        if (run.act0[f] == ACT_SUPER_RUSH_DASH_3) dashAt = f + 1;
    ASSERT_GT(dashAt, 0) << "the straight rush dash started";
    EXPECT_EQ(run.motion0[dashAt - 1], kBase) << "wind-up first";
    int fireMotionAt = -1;
    for (int f = dashAt - 1; f < kFrames && fireMotionAt < 0; ++f)
        if (run.motion0[f] == kBase + 2) fireMotionAt = f + 1;
    ASSERT_GT(fireMotionAt, dashAt) << "then the fire motion";
    // Its start cue asks for one technique shot under slot 2; the motions' marks time it.
    EXPECT_EQ(run.requests, 1);
    EXPECT_EQ(run.requestAt, dashAt);
    EXPECT_EQ(run.startAt, dashAt) << "the wind-up's start mark";
    EXPECT_EQ(run.fireAt, fireMotionAt) << "the fire motion's fire mark";
    EXPECT_EQ(run.movingAt, run.fireAt + 1) << "fired, then moving";
    EXPECT_NE(run.later.z.bits, run.start.z.bits) << "the point moves toward fighter 1";
    // The dash reaches fighter 1: the rush connects and both fighters enter their sequences.
    int caughtAt = -1;
    for (int f = 0; f < kFrames && caughtAt < 0; ++f)
        if (run.act0[f] == ACT_SUPER_RUSH_SEQUENCE_0) caughtAt = f + 1;
    ASSERT_GT(caughtAt, fireMotionAt) << "the rush connected";
    EXPECT_EQ(run.act1[caughtAt - 1], ACT_SUPER_RUSH_SEQUENCE_3) << "thrown as it is caught";
    EXPECT_EQ(run.connectedAt, caughtAt) << "the shot saw the connection";
    // The victim's first step's 0x4000, the update after the catch, starts one flash, white
    // kFlashIn updates on; the attacker's last step's mark ends the timeline.
    EXPECT_EQ(run.flashAt, caughtAt + 1);
    EXPECT_EQ(run.flashes, 1);
    EXPECT_EQ(run.whiteAt, run.flashAt + kFlashIn);
    EXPECT_GT(run.endAt, run.flashAt) << "the attacker's end mark";
    ASSERT_EQ(run.white.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.white, "white.png");
    size_t white = 0;
    for (u32 p : run.white) white += p == 0xFFFFFFu;
    EXPECT_EQ(white, run.white.size()) << "white over the whole picture";

    const RunSeen again = Battle();
    ASSERT_EQ(again.packets.size(), run.packets.size());
    for (size_t f = 0; f < run.packets.size(); f++) EXPECT_EQ(again.packets[f], run.packets[f]) << "frame " << f + 1;
    EXPECT_EQ(again.whiteAt, run.whiteAt);
    EXPECT_EQ(again.white, run.white);
}

}  // namespace
