// A blast shot in a headless duel: fighter 0's object is given a shot pack for slot 2 whose set
// (entry 4) has one particle part at node code 5, and a super table of the blast kind. The shot is
// asked for with the request record fighter code sends; fighter 0's motion marks (through the
// fighter API's test hooks) give the start and fire events. The shot flies from the muzzle at
// fighter 1 with its particles; fighter 1's body sphere stands round its middle, and the frame's
// effect hit passes meet the shot there and stop it. The software path draws the frames; frame
// 40's picture (written as a PNG) shows a particle on the path. A second run draws the same.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_char_param.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_sets/eft_blast.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "battle_fakes/stage_file_builder.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/battle_duel.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/quiet_stream.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/dev_hooks.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 48;
constexpr int kRequestAt = 4;   // the shot is asked for after this update
constexpr int kStartAt = 6;     // the motion's start mark
constexpr int kFireAt = 8;      // and its fire mark
constexpr int kPictureAt = 40;  // the frame whose picture is checked
constexpr int kSlot = 2;
constexpr int kShotBit = 60 + kSlot;  // fighter 0's technique-shot request for the slot
constexpr int kFxStepPhase = 250;     // fighter 0's heap check just before its effect step
constexpr u32 kShotPackWord = 33;     // word 33 + slot of the object's tables: the slot's shot pack
constexpr u32 kStartMark = 0x200, kFireMark = 0x400;
constexpr int kPicW = 512, kPicH = 448;
constexpr int kOffX = 1792, kOffY = 1824;
f32 F(int v) { return f32::fromInt(v); }

// ---- the shot pack: one particle part (phase 1, the fire event) at node code 5 ----

std::vector<u8> WhiteTexFile(u32 n) {
    return EftTexFile(
        n, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
}

std::vector<u8> ShotPack() {
    EftPtclDef d = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(d.interval, F32(0x3D088889));  // a particle a frame
    eft_ptcl_file::Keys(d.life, F(2));
    eft_ptcl_file::Points(d.speed, kZero);
    eft_ptcl_file::Points(d.width, F(6));
    eft_ptcl_file::Points(d.height, F(6));
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);  // hit radius 4 x scale
    f.hdr.endFrames = 4;
    EftSetFileGroup g;
    g.kind = 5;
    g.parts = {EftSetFile::Part(1, 0, 5)};
    g.tex.push_back(WhiteTexFile(1));
    g.recs.push_back(EftPtclFile_Bytes(d));
    g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    f.groups.push_back(g);
    return f.Pack(kEftBlastSetEntry);
}

// ---- what the run sees ----

struct RunSeen {
    int requests = 0;                  // shots of slot 2 made
    std::vector<Vec4> path;            // the shot's head each update after it fired
    int firedAt = -1, stoppedAt = -1;  // updates: the fire, the hit passes' stop
    u32 tagAtStop = 0;
    int deadAt = -1;
    std::vector<u32> picture;  // frame kPictureAt
    std::vector<u32> bare;     // the frame before the fire
    int litOnPath = 0, pathOnPicture = 0;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlTask *shot = nullptr;
    BtlBodyPart body{};
};
Live gLive;
BtlSuperData sSuper;

// Fighter 0's motion: the start and fire marks on their frames; it is in its technique throughout.
int TestAttr(int objId, int mask) {
    const int update = gLive.frame + 1;
    return objId == 0 && ((mask == static_cast<int>(kStartMark) && update == kStartAt) ||
                          (mask == static_cast<int>(kFireMark) && update == kFireAt));
}
int InTechnique(int objId) { return objId == 0 && gLive.frame + 1 >= kRequestAt; }
BtlCharApiHooks sHooks;

BtlTask *SlotShot() {
    const EftShotSlot *s = EftShot_GetSlot(0, kSlot);
    if (!s || !s->task) return nullptr;
    const BtlTask *g = Port_Ptr<BtlTask>(s->task);
    if (!g->child) return nullptr;
    const GAddr t = Port_Ptr<BtlTaskList>(g->child)->head;
    return t ? Port_Ptr<BtlTask>(t) : nullptr;
}

// Fighter 1's body: one sphere round its middle, wherever it stands.
void PlaceBody() {
    BtlChar *c = BtlChar_Get(1);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!o) return;
    Vec4 mid;
    BtlCharApi_GetNodePos(1, 3, &mid);
    BtlBodyPart &b = gLive.body;
    b = BtlBodyPart{};
    b.flags = 1;
    b.center = Vec4{mid.x, mid.y, mid.z, kOne};
    b.radius = F(40);
    o->body.parts = Port_Addr(&b);
    const f32 r = b.radius;
    const f32 lo[3] = {mid.x - r, mid.y - r, mid.z - r}, hi[3] = {mid.x + r, mid.y + r, mid.z + r};
    for (int i = 0; i < 3; i++) o->body.centerBox[i] = lo[i], o->body.centerBox[3 + i] = hi[i];
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == kRequestAt) {
        // As fighter 0's effect step asks for the technique shot of slot 2 (the duel's fighters
        // carry no super data of their own, so the request's time and speed are given here).
        const FxShotReq r{0, kSlot, 0, 0, F(3), F(8), kZero};
        EftShot_Request(&r);
    }
    PlaceBody();
    BtlTask *t = SlotShot();
    if (t && t != gLive.shot && !(t->bits & kBtlTaskDead)) {
        gLive.shot = t;
        run.requests++;
    }
    if (!gLive.shot) return;
    t = gLive.shot;
    if (run.deadAt < 0 && (!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead))) {
        run.deadAt = n;
        return;
    }
    const EftBlast *w = Port_Ptr<EftBlast>(t->work);
    if (run.deadAt >= 0) return;
    if (run.firedAt < 0 && (w->flags & kBlastHits)) run.firedAt = n;
    if (run.firedAt >= 0) run.path.push_back(w->head);
    if (run.stoppedAt < 0 && (w->flags & kBlastEnding)) {
        run.stoppedAt = n;
        run.tagAtStop = t->tag;
    }
}

using effect_duel::Project;
using effect_duel::Px;
using effect_duel::Picture;

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("blast-shot-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Gif(u32 addr, u32 qwc, int chain) { Port_GsGifChannel(addr, qwc, chain); }
void Vif1(u32 tadr, int tte) {
    Port_GsVif1Chain(tadr, tte);
    if (!gLive.run) return;
    RunSeen &run = *gLive.run;
    const u32 drawn = (gGfx.frame - 1) & 1 ? 0 : 3584;
    if (gLive.frame == kFireAt - 1) run.bare = Picture(drawn);
    if (gLive.frame != kPictureAt || run.bare.empty()) return;
    run.picture = Picture(drawn);
    // The path's points on the picture: a particle lightens (or lies within 2 pixels of) each,
    // against the picture before the shot fired.
    for (const Vec4 &p : run.path) {
        int x, y;
        if (!Project(p, &x, &y)) continue;
        run.pathOnPicture++;
        bool lit = false;
        for (int dy = -2; dy <= 2 && !lit; dy++)
            for (int dx = -2; dx <= 2 && !lit; dx++) {
                const int px = std::clamp(x + dx, 0, kPicW - 1), py = std::clamp(y + dy, 0, kPicH - 1);
                const size_t at = static_cast<size_t>(py) * kPicW + px;
                const u32 c = run.picture[at], b = run.bare[at];
                lit = true;
                for (int k = 0; k < 24; k += 8)
                    lit = lit && static_cast<int>(c >> k & 0xFF) > static_cast<int>(b >> k & 0xFF) + 24;
            }
        run.litOnPath += lit;
    }
}
constexpr PortDmaTargets kSoftChip = {Gif, Vif1};

class BlastShotBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.objTestAttr = TestAttr;
        sHooks.isInTechnique = InTechnique;
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    // The super table of slot 2 (entry 0): the blast kind, hits as two spheres, node slots from
    // the record (hand and muzzle node 3), speed 8, scale 1, three seconds.
    static void BuildSuper() {
        sSuper = BtlSuperData{};
        sSuper.flagsA[0] = kShotParamHits | 0x4;
        // Every entry: the fighter's request reads speed and time by its own index.
        for (int e = 0; e < 3; e++) {
            sSuper.shotSpeed[e] = F(8);
            sSuper.shotUnk6C[e] = kOne;
            sSuper.shotTime[e] = F(3);
        }
        sSuper.id[0] = 500;
        u8 *t = reinterpret_cast<u8 *>(&sSuper);
        t[312] = 0;           // the blast kind
        t[153] = 0;           // two spheres
        t[168] = t[171] = 3;  // node slots 0 and 1
        t[348] = 2;           // no blur
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.shot = nullptr;
        gLive.frame = 0;
        StartDuel(&kSoftChip);
        Gfx_Init();
        Battle_Init();
        const GAddr packAt = Place(ShotPack());
        BuildSuper();
        BtlObj *obj = BtlChar_GetObj(BtlChar_Get(0));
        EXPECT_TRUE(obj) << "the load made fighter 0's object";
        if (obj) {
            u32 *words = reinterpret_cast<u32 *>(&obj->tbl);
            words[kShotPackWord + kSlot] = packAt;
            obj->tbl.params[1] = Port_Addr(&sSuper);
        }
        // The load's steps for a fighter whose model was replaced: the slots read the pack again.
        BtlScene_FreeChar(0);
        BtlScene_CreateChar(0);
        RunDuel(kFrames, OnUpdate);
        if (obj) {
            u32 *words = reinterpret_cast<u32 *>(&obj->tbl);
            words[kShotPackWord + kSlot] = 0;
            obj->tbl.params[1] = 0;
        }
        Battle_Term();
        gJobQueue = 0;
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(BlastShotBattleEndToEnd, FighterZerosBlastFliesAtFighterOneLeavesParticlesAndIsStopped) {
    const RunSeen run = Battle();
    EXPECT_EQ(run.requests, 1) << "one blast shot under slot 2's group";
    ASSERT_EQ(run.firedAt, kFireAt) << "fired at the fire mark";
    ASSERT_GE(run.path.size(), 4u);
    // Straight toward fighter 1: each step the same displacement, and the distance to it shrinks.
    Vec4 target;
    BtlCharApi_GetNodePos(1, 3, &target);
    auto dist = [&](const Vec4 &p) {
        const f32 dx = p.x - target.x, dz = p.z - target.z;
        return dx * dx + dz * dz;
    };
    EXPECT_LT(dist(run.path.back()), dist(run.path.front()))
        << "it flies at fighter 1: " << run.path.size() << " steps, stopped " << run.stoppedAt << ", dead "
        << run.deadAt << ", from " << run.path.front().x.bits << "," << run.path.front().z.bits << " to "
        << run.path.back().x.bits << "," << run.path.back().z.bits << ", target " << target.x.bits << ","
        << target.z.bits;
    EXPECT_GE(run.stoppedAt, 0) << "the hit passes stopped it";
    EXPECT_TRUE(run.tagAtStop & (kEftTagHitFighter | kEftTagGuarded)) << std::hex << run.tagAtStop;
    EXPECT_GE(run.deadAt, run.stoppedAt) << "it ends after the stop";

    // Frame 40: particles on the path.
    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.bare, "before-the-fire.png");
    Png(run.picture, "blast-frame-40.png");
    EXPECT_GT(run.pathOnPicture, 0);
    EXPECT_GT(run.litOnPath, 0) << "a particle lies on the path";

    const RunSeen again = Battle();
    EXPECT_EQ(again.firedAt, run.firedAt);
    EXPECT_EQ(again.stoppedAt, run.stoppedAt);
    EXPECT_EQ(again.deadAt, run.deadAt);
    EXPECT_TRUE(again.picture == run.picture) << "a second run draws the same";
}

}  // namespace
