// A rush super from a replayed pad in a headless duel, up to its technique shot: fighter 0's object
// is bound, after the load, to a test-built super table (slot 2: a straight rush dash whose shot is
// the technique kind, a rush technique) and slot 2's shot pack; both fighters' animation tables get
// the dash's motions (wind-up, fire, loop, recovery) and the rush steps. The replay holds the
// technique button and taps the blast button under it; the neutral handler takes the first super's
// command, the dash starts and its start cue makes fighter 0's effect step ask for the shot. The
// technique's timeline reads its start and fire marks (0x200, 0x400) from the motions' event bits,
// the shot fires and its point moves. The software path draws every frame; a picture after the
// fire (written as a PNG) shows the shot's particles a picture before it lacks, and a second run
// from the same replay sends the chip the same register writes frame by frame.
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_act_ids.h"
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

constexpr int kFrames = 30;
constexpr int kPictureAt = 20;         // in flight
constexpr int kBareAt = 3;             // before the dash
constexpr int kBase = 34 * 2 + 193;    // class 2's motions
constexpr int kAtkStep = kBase + 23;   // the attacker's step motions, then the victim's
constexpr int kVicStep = kBase + 28;
constexpr int kSteps = 3;
constexpr u64 kHitEvent = 0x200000000ull;  // a step's hit
constexpr u64 kStartMark = 0x200, kFireMark = 0x400;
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
    std::vector<int> act0, motion0;  // fighter 0's action and motion after each update
    int requests = 0, requestAt = -1;
    int startAt = -1, fireAt = -1;  // updates whose event word carried the marks
    int movingAt = -1;
    Vec4 start{}, later{};
    std::vector<Vec4> path;        // the shot's point after each update in flight
    int onPicture = 0, lit = 0;    // of the path on the picture, points a particle lights
    std::vector<u32> bare, picture;
    std::vector<effect_duel::RegWrites> packets;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlTask *shot = nullptr;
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
    const BtlChar *a = BtlChar_Get(0);
    run.act0.push_back(a ? a->act.current : -1);
    run.motion0.push_back(a ? a->anim.cur : -1);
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
    if (n == kPictureAt) run.later = w.pos;
    if (run.movingAt >= 0) run.path.push_back(w.pos);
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
    if (shot_duel::ReadPictures(f, kBareAt, kPictureAt, &run.bare, &run.picture))
        shot_duel::CountLit(run.picture, run.bare, run.path, 4, &run.onPicture, &run.lit);
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class RushShotBattleEndToEnd : public ShotDuel {
protected:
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
        sSuper.rushSpeed[0] = F(20);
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
        for (int k = 0; k < kSteps; ++k) {
            Motion(kAtkStep + k, 10, {{kHitEvent, 3, 0, 0}, {kHitEvent, 7, 0, 0}});
            Motion(kVicStep + k, 10);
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

    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.bare, "before-the-dash.png");
    Png(run.picture, "rush-shot-frame-20.png");
    size_t changed = 0;
    for (size_t i = 0; i < run.picture.size(); i++) changed += run.picture[i] != run.bare[i];
    EXPECT_GT(changed, 0u) << "the shot's particles on the picture";
    EXPECT_GT(run.onPicture, 0);
    EXPECT_GT(run.lit, 0) << "particles light the shot's path";

    const RunSeen again = Battle();
    ASSERT_EQ(again.packets.size(), run.packets.size());
    for (size_t f = 0; f < run.packets.size(); f++) EXPECT_EQ(again.packets[f], run.packets[f]) << "frame " << f + 1;
    EXPECT_EQ(again.picture, run.picture);
}

}  // namespace
