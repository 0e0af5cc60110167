// A landed hit's impact in a headless duel: at frame 6 fighter 0's effect step finds the landed
// blow's mark (fx bit 27, as the hit pass sets it, with the blow's node in the object's hit mask)
// while its weapon is out, so it spawns hit impact 9. The impact manager bound its sets from the
// common effect pack built here at the layer's start; hit[2] (entry 37) carries one part of each
// set-primitive family (a single-ray burst, light rays, particles, keyed quads, a particle group,
// a node strip and a billboard), all opening with phase 3 at node slot 3. The fighters have no
// models: fighter 0's nodes stand ahead of the camera through the fighter API's test hooks. The
// software path draws the frames; the picture (written as PNGs) shows the parts round the contact
// point, and a second battle from the same start draws every frame with the same packets.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle/object/btl_obj.h"
#include "battle_fakes/stage_file_builder.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/battle_duel.h"
#include "support/eft_files.h"
#include "support/eft_prim_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/gs_packets.h"
#include "support/quiet_stream.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/dev_hooks.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 16;
constexpr int kHitAt = 6;      // the effect step of this update finds the landed blow
constexpr int kPictureAt = 8;  // the picture shown: two updates after the hit
constexpr int kFxStepPhase = 250;          // fighter 0's heap check just before its effect step
constexpr int kLandedBit = 27;
constexpr int kAhead = 600;   // the contact point: this far ahead of the camera
constexpr int kImpactId = 9;  // a landed blow with the weapon out

// ---- the common effect pack: the single rays' textures (entry 10) and the hit sets ----

constexpr int kPackEntries = 616;
constexpr int kRayTex = 10, kHit2 = 37;

std::vector<u8> TexFile(u32 colour) {
    return EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [colour](u32, u32 i) { return i == 1 ? colour : 0u; });
}
template <class S>
std::vector<u8> Vec(const S &s) {
    return std::vector<u8>(s.begin(), s.end());
}

// One part a family: phase 3, node code 3 (the impact's node slot 3), a second long.
EftEmitDef PartDef(u8 maxCount = 0) {
    EftEmitDef d = EftSetFile::Part(3, 0, 3);
    d.maxCount = maxCount;
    d.offset2 = F32(0x41A00000);  // the strip's second end: 20 along the impact's direction
    return d;
}

EftSetFile Hit2Set() {
    EftSetFile f;
    f.hdr.endFrames = 2;
    auto group = [](u8 kind, u32 colour, std::vector<std::vector<u8>> recs, u8 maxCount = 0) {
        EftSetFileGroup g;
        g.kind = kind;
        g.parts = {PartDef(maxCount)};
        if (kind) g.tex = {TexFile(colour)};
        g.recs = std::move(recs);
        return g;
    };
    EftPtclDef ptcl = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(ptcl.interval, F32(0x3D088889));  // a burst a frame
    eft_ptcl_file::Keys(ptcl.count, 2);
    eft_ptcl_file::Keys(ptcl.life, kHalf);
    eft_ptcl_file::Points(ptcl.speed, F32(0x40000000));
    eft_ptcl_file::Points(ptcl.width, F32(0x40800000));
    eft_ptcl_file::Points(ptcl.height, F32(0x40800000));
    f.groups = {
        group(0, 0, {}, 8),  // single rays: a grey world burst of 8
        group(2, 0x80FFFF00, {Vec(EftPrimFile_Bytes(EftPrimFile_PlainRays(4)))}),
        group(5, 0x800000FF, {EftPtclFile_Bytes(ptcl), EftPtclFile_Bytes(EftPtclFile_WhiteColours())}),
        group(
            9, 0x8000FF00,
            {Vec(EftPrimFile_Bytes(EftPrimFile_PlainQuad())), Vec(EftPrimFile_Bytes(EftPrimFile_WhiteQuadColours()))}),
        group(
            10, 0x80FF0000,
            {Vec(EftPrimFile_Bytes(EftPrimFile_PlainGroup())), Vec(EftPrimFile_Bytes(EftPrimFile_WhiteLinkColours()))}),
        group(
            15, 0x8000FFFF,
            {Vec(EftPrimFile_Bytes(EftPrimFile_PlainLink())), Vec(EftPrimFile_Bytes(EftPrimFile_WhiteLinkColours()))}),
        group(
            16, 0x80FF00FF,
            {Vec(EftPrimFile_Bytes(EftPrimFile_PlainBill())), Vec(EftPrimFile_Bytes(EftPrimFile_WhiteLineColours()))}),
    };
    return f;
}
constexpr int kFamilies = 7;
constexpr const char *kFamilyNames[kFamilies] = {"single rays",    "light rays", "particles", "keyed quads",
                                                 "particle group", "node strip", "billboard"};
constexpr int kFamilyTypes[kFamilies] = {0, 2, 5, 9, 10, 15, 16};

std::vector<u8> Pack() {
    std::vector<std::vector<u8>> entry(kPackEntries);
    entry[kRayTex] = TexFile(0x80FFFFFF);
    const EftSetFile set = Hit2Set();
    int at = kHit2;
    entry[at++] = set.SetBytes();
    for (const EftSetFileGroup &g : set.groups) {
        if (g.kind == 0) continue;
        for (const auto &t : g.tex) entry[at++] = t;
        for (const auto &r : g.recs) entry[at++] = r;
    }
    return effect_duel::CommonPack(entry);
}

// ---- what the run sees ----

struct RunSeen {
    int impacts = 0;    // impacts listed after the hit's update
    int impactId = -1;  // the impact's id and its set
    bool playsHit2 = false;
    Vec4 contact{};              // the impact's position
    bool alive[kFamilies] = {};  // each family's part live after the hit's update
    int contactX = -1, contactY = -1;
    // Pixels the parts changed within 48 of the contact point; past 160 only the single rays' grey
    // fans reach (grey, and any other colour).
    int changedNear = 0, greyFar = 0, colouredFar = 0;
    u32 atContact = 0, bareContact = 0;
    int impactsAtEnd = -1;
    std::vector<effect_duel::RegWrites> packets;  // a frame's register writes, from frame 1
    std::vector<u32> picture;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    bool armed = false;
    Vec4 at{};              // fighter 0's nodes
    std::vector<u32> bare;  // the picture of the frame before the hit
};
Live gLive;

// The landed blow as the hit pass leaves it, right before fighter 0's effect step: its mark and
// the striking node (bit 0 of the hit mask). Its nodes stand ahead of the camera, below the centre.
void HeapCheck(int phase) {
    if (phase != kFxStepPhase || !gLive.armed) return;
    gLive.armed = false;
    BtlChar *c = BtlChar_Get(0);
    if (!c) return;
    if (effect_duel::AheadOfCamera(kAhead, &gLive.at)) {
        // The blow's point is kept at least 5 in front of the fighter: it stands 20 behind it.
        const Vec4 face{Port_sinf(c->pose.rot.y), kZero, Port_cosf(c->pose.rot.y), kZero};
        Vec3_ScaleAdd(&c->pose.pos, &face, &gLive.at, f32::fromInt(-20));
    }
    BtlChar_SetFxBit(c, kLandedBit);
    if (BtlObj *o = BtlChar_GetObj(c)) o->hit.nodeMask = 0x1;
}

void Node(int objId, int, Vec4 *out) {
    const BtlChar *c = BtlChar_Get(objId);
    *out = objId == 0 ? gLive.at : (c ? c->pose.pos : Vec4{});
    out->w = kOne;
}
f32 Height(int) { return F32(0x42C80000); }
int WeaponOut(int objId) { return objId == 0; }
BtlCharApiHooks sHooks;

using effect_duel::kPicH;
using effect_duel::kPicW;
using effect_duel::Picture;
using effect_duel::Project;

BtlTask *Handle(u32 h) { return h ? Port_Ptr<BtlTask>(h) : nullptr; }

int FamilyAlive(int type, BtlTask *t) {
    switch (type) {
    case 0: return EftRay_IsAlive(t);
    case 2: return EftRays_IsAlive(t);
    case 5: return EftPtcl_IsAlive(t);
    case 9: return EftQuad_IsAlive(t);
    case 10: return EftPart10_IsAlive(t);
    case 15: return EftLink_IsAlive(t);
    case 16: return EftBill_IsAlive(t);
    default: return 0;
    }
}

int Listed() {
    int n = 0;
    const BtlTaskList *list = EftImpact_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) n++;
    return n;
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == kHitAt - 1) gLive.armed = true;
    if (n == kHitAt) {
        run.impacts = Listed();
        const BtlTaskList *list = EftImpact_GetList();
        if (!list || !list->head) return;
        EftImpactWork *w = Port_Ptr<EftImpactWork>(Port_Ptr<BtlTask>(list->head)->work);
        run.impactId = w->id;
        run.playsHit2 = w->set == EftImpact_GetSet(0, kImpactId) && w->set == Port_Addr(&EftImpact_GetMgr()->hit[2]);
        run.contact = w->pos;
        for (int f = 0; f < kFamilies; f++) {
            const int idx = [&] {
                int i = 0;
                for (int t = 0; t < kFamilyTypes[f]; t++) i += EftEmit_PartCount(w->set, t);
                return i;
            }();
            run.alive[f] = FamilyAlive(kFamilyTypes[f], Handle(w->state.handle[0][idx])) != 0;
        }
    }
    if (n == kFrames - 1) run.impactsAtEnd = Listed();
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("impact-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = d.regs();
    const u32 drawn = effect_duel::DrawnBuffer();
    if (f == kHitAt - 1) gLive.bare = Picture(drawn);
    if (f != kPictureAt) return;
    run.picture = Picture(drawn);
    Png(gLive.bare, "before.png");
    Png(run.picture, "impact.png");
    int x, y;
    if (!Project(run.contact, &x, &y)) return;
    run.contactX = x, run.contactY = y;
    run.atContact = run.picture[static_cast<size_t>(y) * kPicW + x];
    run.bareContact = gLive.bare[static_cast<size_t>(y) * kPicW + x];
    for (int py = 0; py < kPicH; py++)
        for (int px = 0; px < kPicW; px++) {
            const size_t i = static_cast<size_t>(py) * kPicW + px;
            if (run.picture[i] == gLive.bare[i]) continue;
            const int d2 = (px - x) * (px - x) + (py - y) * (py - y);
            const u32 c = run.picture[i];
            const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
            const bool grey = std::abs(r - g) <= 2 && std::abs(g - b) <= 2;
            run.changedNear += d2 <= 48 * 48;
            run.greyFar += d2 > 160 * 160 && grey;
            run.colouredFar += d2 > 160 * 160 && !grey;
        }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class ImpactBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        gDevHooks.heapCheck = HeapCheck;
        sHooks = BtlCharApiHooks{};
        sHooks.getNodePos = Node;
        sHooks.getHeight = Height;
        sHooks.hasWeaponOut = WeaponOut;
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    static RunSeen Battle() {
        RunSeen run;
        // Fighter 0's nodes start at the origin in every run, as the first run's did.
        gLive.run = &run;
        gLive.frame = 0;
        gLive.armed = false;
        gLive.at = Vec4{};
        gLive.bare.clear();
        StartDuel(&kSoftChip);
        common.data[1] = Place(Pack());
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(ImpactBattleEndToEnd, ALandedHitPlaysAPartOfEachFamilyAtTheContactPointAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(run.impacts, 1) << "the landed blow spawned one impact";
    EXPECT_EQ(run.impactId, kImpactId);
    EXPECT_TRUE(run.playsHit2);
    EXPECT_EQ(run.contact.x, gLive.at.x) << "at the striking node";
    EXPECT_EQ(run.contact.z, gLive.at.z);
    for (int f = 0; f < kFamilies; f++) EXPECT_TRUE(run.alive[f]) << kFamilyNames[f];

    // The picture: the parts drawn round the contact point; far from it only the rays' grey.
    ASSERT_GE(run.contactX, 0) << "the contact point is on the picture";
    EXPECT_NE(run.atContact, run.bareContact) << std::hex << run.atContact;
    EXPECT_GT(run.changedNear, 2000);
    EXPECT_GT(run.greyFar, 1000) << "the rays reach out";
    EXPECT_EQ(run.colouredFar, 0);
    EXPECT_EQ(run.impactsAtEnd, 1) << "the impact plays on while its parts live";

    // A second battle from the same start draws every frame alike.
    const RunSeen again = Battle();
    ASSERT_EQ(again.packets.size(), run.packets.size());
    for (size_t f = 0; f < run.packets.size(); f++) EXPECT_EQ(again.packets[f], run.packets[f]) << "frame " << f + 1;
    EXPECT_EQ(again.picture, run.picture);
}

}  // namespace
