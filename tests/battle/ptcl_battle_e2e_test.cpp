// Particle emitters in a headless duel: the common effect pack's orb tail entries bind at the
// layer's start, an orb tail at fighter 0 bursts into three live emitters, and a white sprite
// emitter built here at fighter 0's node 3 goes through the scene's draw pass, the ordering table
// and the software GS: the picture (written as PNGs) shows the texel over the frame at the key's
// alpha. The emitters' memory and the random state copied at frame 30 and put back at frame 40
// draw frames 30..39 again with the same packets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_orbtail.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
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
#include "support/gs_packets.h"
#include "support/quiet_stream.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 50;
constexpr int kOrbAt = 2;              // the orb tail starts and bursts
constexpr int kSpriteAt[2] = {8, 16};  // the white sprites, alpha 128 then 32
constexpr int kSpriteAlpha[2] = {128, 32};
constexpr int kRerunEmitterAt = 20;           // an emitter that bursts every 6 frames
constexpr int kCopyAt = 30, kRestoreAt = 40;  // memory copied after update 30, put back after 40
using effect_duel::kOffX;
using effect_duel::kOffY;
using effect_duel::kPicH;
using effect_duel::kPicW;

f32 F(int v) { return f32::fromInt(v); }

// ---- the common effect pack: the orb tail's entries ----

constexpr int kPackEntries = 616;
enum : int {
    kOrbTex = 601,
    kOrbColour = 602,
    kOrbParam = 603,
    kBurstTexA = 604,
    kBurstDefA = 605,
    kBurstTexB = 606,
    kBurstDefB = 607,
    kBurstDefC = 608,
    kBurstColours = 609
};

// A 16 x 16 texture file of `n` images, every texel index 1 and palette entry 1 white, opaque.
std::vector<u8> WhiteTexFile(u32 n) {
    return EftTexFile(
        n, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
}

template <class Rec>
std::vector<u8> Bytes(const Rec &r) {
    std::vector<u8> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// The bursts: two particles a frame living half a second, thrown out in a cone.
EftPtclDef BurstDef() {
    EftPtclDef d = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(d.interval, F32(0x3D088889));  // a frame
    eft_ptcl_file::Keys(d.count, 2);
    eft_ptcl_file::Keys(d.life, kHalf);
    eft_ptcl_file::Keys(d.coneA, kHalf);
    eft_ptcl_file::Points(d.speed, kOne);
    eft_ptcl_file::Points(d.width, F(4));
    eft_ptcl_file::Points(d.height, F(4));
    return d;
}

// The pack as the game reads it: a word, then one offset a entry; entries this test does not
// fill are one empty block.
std::vector<u8> OrbPack() {
    std::vector<std::vector<u8>> entry(kPackEntries);
    entry[kOrbTex] = WhiteTexFile(7);
    EftOrbTailColor col{};
    for (Vec4 &c : col.color) c = Vec4{F(255), F(200), F(100), F(128)};
    col.alphaA = col.alphaC = kOne;
    col.alphaTurn = kHalf;
    entry[kOrbColour] = Bytes(col);
    EftOrbTailParam p{};
    for (int k = 0; k < 3; k++) {
        p.speedBase[k] = F(3);
        p.sizeBase[k] = F(4);
        p.burstSize[k] = kOne;
        p.burstRate[k] = F32(0x3E4CCCCD);  // the bursts run a fifth of a second
    }
    p.turn = kHalf;
    p.lifeBase = kOne;
    p.tailFade = kOne;
    p.nodeLen = F(5);
    p.stiffness = kHalf;
    p.nodesBase = 6;
    p.streakPeriod = 1;
    p.streakCount = 1;
    p.texCols = p.texRows = 2;
    entry[kOrbParam] = Bytes(p);
    entry[kBurstTexA] = entry[kBurstTexB] = WhiteTexFile(1);
    entry[kBurstDefA] = entry[kBurstDefB] = entry[kBurstDefC] = Bytes(BurstDef());
    for (int i = 0; i < 7; i++) entry[kBurstColours + i] = Bytes(EftPtclFile_WhiteColours());
    return effect_duel::CommonPack(entry);
}

// ---- what the run sees ----

struct SpriteSeen {
    int frame = -1;  // the first frame that drew it
    int x = 0, y = 0;
    u32 lit = 0, bare = 0;  // the pixel with the sprite, and the same pixel once it has gone
};

struct BattleSeen {
    int burstsLive = 0, burstsWithParticles = 0;
    SpriteSeen sprite[2];
    std::vector<std::vector<u64>> packets;  // a frame's particle register writes, from frame 1
    std::vector<Mtx44> views;               // a frame's world2screen, from frame 1
};

// The records the test builds, in the program image (below 4 GB) so that game addresses hold them.
EftPtclDef sSpriteDef, sRerunDef;
EftUPtclDef2 sSpriteCol[2], sRerunCol;
EftAeTexSet16 sSpriteSet;
EftPtclArg sArg;

struct Live {
    BattleSeen *run = nullptr;
    int frame = 0;
    BtlTask *orb = nullptr, *sprite = nullptr, *rerun = nullptr;
    int spriteIdx = -1;
    // The copy of frame 30.
    std::vector<std::vector<u8>> mem;
    std::vector<std::pair<GAddr, size_t>> regions;
    u64 rand = 0;
};
Live gLive;

Vec4 Node3() {
    Vec4 p;
    BtlCharApi_GetNodePos(0, 3, &p);
    p.w = kOne;
    return p;
}

BtlTask *SpriteAt(const EftPtclDef *def, const EftUPtclDef2 *col) {
    sArg = EftPtclArg{};
    sArg.pos = Node3();
    sArg.dir = Vec4{kZero, kZero, kOne, kZero};
    sArg.size = kOne;
    sArg.res = Port_Addr(&sSpriteSet);
    sArg.def = Port_Addr(def);
    sArg.def2 = Port_Addr(col);
    return EftPtcl_Create(&sArg);
}

// The family's memory: the manager, the pool, the emitters' list, tasks and work.
void CopyFamily() {
    const EftPtclMgr *m = EftPtcl_GetMgr();
    const BtlTaskList *list = EftPtcl_GetList();
    gLive.regions = {{Port_Addr(m), sizeof(EftPtclMgr)},
                     {m->pool, sizeof(EftPtcl) * kEftPtclPool},
                     {Port_Addr(list), sizeof(BtlTaskList)},
                     {list->tasks, sizeof(BtlTask) * kEftPtclEmitters},
                     {list->work, sizeof(EftPtclWork) * kEftPtclEmitters},
                     {Port_Addr(&sSpriteSet), sizeof sSpriteSet}};
    gLive.mem.clear();
    for (const auto &[at, n] : gLive.regions) gLive.mem.emplace_back(Port_Ptr<u8>(at), Port_Ptr<u8>(at) + n);
    gLive.rand = gPortRandNext;
}

void RestoreFamily() {
    for (size_t i = 0; i < gLive.regions.size(); i++)
        std::memcpy(Port_Ptr<u8>(gLive.regions[i].first), gLive.mem[i].data(), gLive.mem[i].size());
    gPortRandNext = gLive.rand;
}

// Each update: fighters held in place, the test's effects started and stopped, the copy taken and
// put back. Runs after the frame's scene update and before its draw.
void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    sSpriteSet.kept = 0;
    BattleSeen &run = *gLive.run;
    if (n == kOrbAt) {
        gLive.orb = EftOrbTail_Create(0, 2);
        ASSERT_NE(gLive.orb, nullptr) << "the orb tail's records bound from the common pack";
        const Vec4 at = Node3();
        Vec4 ahead = at;
        ahead.x = ahead.x + kOne;
        EftOrbTail_SetPos(gLive.orb, &at);
        EftOrbTail_SetPos(gLive.orb, &ahead);
        EXPECT_EQ(EftOrbTail_Burst(gLive.orb), 1);
    }
    if (n == kOrbAt + 2 && gLive.orb) {
        // Two updates on: the bursts run and have spawned.
        for (GAddr t : Port_Ptr<EftOrbTail>(gLive.orb->work)->burst) {
            BtlTask *task = t ? Port_Ptr<BtlTask>(t) : nullptr;
            if (!task || !EftPtcl_IsAlive(task)) continue;
            run.burstsLive++;
            run.burstsWithParticles += Port_Ptr<EftPtclWork>(task->work)->count > 0;
        }
        EftOrbTail_End(gLive.orb);
    }
    for (int i = 0; i < 2; i++) {
        if (n == kSpriteAt[i]) {
            gLive.sprite = SpriteAt(&sSpriteDef, &sSpriteCol[i]);
            gLive.spriteIdx = i;
            ASSERT_NE(gLive.sprite, nullptr);
        }
        if (n == kSpriteAt[i] + 2) EftPtcl_Kill(gLive.sprite);
    }
    if (n == kRerunEmitterAt) {
        gLive.rerun = SpriteAt(&sRerunDef, &sRerunCol);
        ASSERT_NE(gLive.rerun, nullptr);
    }
    if (n == kCopyAt) CopyFamily();
    if (n == kRestoreAt) RestoreFamily();
}

// The particle register writes of a frame: those after a TEX0 that one of the live emitters drew
// with, up to the next TEX0.
std::vector<u64> ParticlePackets(const GsPktDecode &d) {
    std::vector<u64> tex;
    const BtlTaskList *list = EftPtcl_GetList();
    for (int i = 0; list && i < kEftPtclEmitters; i++) {
        const EftPtclWork *w = Port_Ptr<EftPtclWork>(list->work) + i;
        if (w->flags & kPtclAlive) tex.push_back(w->tex0);
    }
    std::vector<u64> out;
    bool on = false;
    for (const GsPktEvent &e : d.events) {
        if (e.kind != GsPktEvent::kReg) continue;
        if (e.a == kGsTex0_1 || e.a == kGsTex0_2) on = std::find(tex.begin(), tex.end(), e.b) != tex.end();
        if (on) out.insert(out.end(), {e.a, e.b});
    }
    return out;
}

using effect_duel::Px;

void Png(u32 bp, const std::string &name) {
    static const std::string dir = Test_TempDir("particle-battle");
    effect_duel::WritePng(effect_duel::Picture(bp), dir, name);
}

// Where the sprite's particle lands on the picture, or false while it has none to draw.
bool SpritePixel(int *x, int *y) {
    if (!gLive.sprite || !EftPtcl_IsAlive(gLive.sprite)) return false;
    const EftPtclWork *w = Port_Ptr<EftPtclWork>(gLive.sprite->work);
    if (!w->head || !(Port_Ptr<EftPtcl>(w->head)->flags & kPtclVisible)) return false;
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return false;
    Vec4 p = Port_Ptr<EftPtcl>(w->head)->pos;
    p.w = kOne;
    IVec4 s;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    Vu0Cur_ProjectPoint(&s, &p);
    Vu0Cur_Pop();
    *x = (s.x >> 4) - kOffX;
    *y = (s.y >> 4) - kOffY;
    return true;
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    BattleSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = ParticlePackets(d);
    run.views.resize(static_cast<size_t>(f));
    if (const View *v = EftGfx_Neighbours()->view()) run.views.back() = v->world2screen;
    const u32 drawn = effect_duel::DrawnBuffer();
    for (int i = 0; i < 2; i++) {
        SpriteSeen &s = run.sprite[i];
        if (gLive.spriteIdx == i && s.frame < 0 && SpritePixel(&s.x, &s.y)) {
            s.frame = f;
            if (s.x >= 0 && s.x < kPicW && s.y >= 0 && s.y < kPicH) s.lit = Px(drawn, s.x, s.y);
            Png(drawn, "sprite-alpha-" + std::to_string(kSpriteAlpha[i]) + ".png");
        }
        // Two frames after it was killed the sprite has gone: the same pixel without it.
        if (f == kSpriteAt[i] + 3 && s.frame >= 0 && s.x >= 0 && s.x < kPicW && s.y >= 0 && s.y < kPicH)
            s.bare = Px(drawn, s.x, s.y);
    }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class ParticleBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        BuildRecords();
    }

    static void BuildRecords() {
        using namespace eft_ptcl_file;
        // The sprite: one particle of size 8 that stays where it was born.
        sSpriteDef = EftPtclFile_PlainDef();
        Keys(sSpriteDef.interval, F(100));
        Keys(sSpriteDef.life, F(100));
        Points(sSpriteDef.width, F(8));
        Points(sSpriteDef.height, F(8));
        Points(sSpriteDef.speed, kZero);
        // Fighter 0's node stands beside the battle camera: the particle is born a hundred units
        // along the emitter's direction, towards fighter 1, in the middle of the picture.
        Keys(sSpriteDef.startDist, F(100));
        for (int i = 0; i < 2; i++) {
            sSpriteCol[i] = EftPtclFile_WhiteColours();
            for (int k = 0; k < 3; k++) sSpriteCol[i].color[k][3] = sSpriteCol[i].colorEnd[k][3] = F(kSpriteAlpha[i]);
        }
        // The rerun's emitter: a burst every 6 frames of particles with random spin, cone and offset.
        sRerunDef = EftPtclFile_PlainDef();
        sRerunDef.flags = kPtclDefRandomSpin;
        sRerunDef.originKind = 0;
        sRerunDef.accelKind = 0;
        Keys(sRerunDef.interval, F32(0x3E4CCCCD));
        Keys(sRerunDef.count, 3);
        Keys(sRerunDef.radius, F(4));
        Keys(sRerunDef.coneA, kHalf);
        Keys(sRerunDef.spin, F32(0x3C23D70A));
        Points(sRerunDef.speed, kOne);
        Points(sRerunDef.width, F(4));
        Points(sRerunDef.height, F(4));
        sRerunCol = EftPtclFile_WhiteColours();
    }

    // The fighters' files the load asks the game's file layer for (no models: empty packages).
    static BattleSeen Battle() {
        BattleSeen run;
        gLive.run = &run;
        StartDuel(&kSoftChip);
        // The common effect pack the layer's managers bind from, and the sprite's texture set.
        common.data[1] = Place(OrbPack());
        const std::vector<u8> tex = WhiteTexFile(1);
        const GAddr texAt = Heap_Alloc(static_cast<int>(tex.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr(texAt), tex.data(), tex.size());
        sSpriteSet = EftAeTexSet16{};
        EftTexSet_Load16(&sSpriteSet, texAt);
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(ParticleBattleEndToEnd, OrbBurstsLiveSpritesAtTheKeysAlphaAndARerunDrawsAlike) {
    const BattleSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(run.burstsLive, 3) << "the orb tail's three bursts are live emitters";
    EXPECT_EQ(run.burstsWithParticles, 3) << "each has spawned";

    // The sprite: the white texel laid over the frame at the key's alpha (the GS blend
    // (Cs - Cd) x As / 128 + Cd per channel), and the frame back once it is killed.
    for (int i = 0; i < 2; i++) {
        const SpriteSeen &s = run.sprite[i];
        ASSERT_EQ(s.frame, kSpriteAt[i] + 1) << "drawn the frame after its Create, by its first update";
        ASSERT_TRUE(s.x >= 0 && s.x < kPicW && s.y >= 0 && s.y < kPicH) << s.x << ", " << s.y;
        for (int c = 0; c < 24; c += 8) {
            const int bare = static_cast<int>(s.bare >> c & 0xFF);
            EXPECT_EQ(static_cast<int>(s.lit >> c & 0xFF), bare + ((0xFF - bare) * kSpriteAlpha[i] >> 7))
                << "alpha " << kSpriteAlpha[i] << std::hex << ": " << s.lit << " over " << s.bare;
        }
    }
    EXPECT_NE(run.sprite[1].lit, run.sprite[1].bare);

    // The rerun: frames 40..49 drew from the copy of frame 30 and so draw as frames 30..39 did.
    for (int f = kCopyAt; f < kRestoreAt; f++) {
        const size_t first = static_cast<size_t>(f - 1), again = static_cast<size_t>(f - 1 + kRestoreAt - kCopyAt);
        ASSERT_FALSE(run.packets[first].empty()) << "frame " << f << " draws particles";
        EXPECT_EQ(run.packets[again], run.packets[first]) << "frame " << f;
    }
}

}  // namespace
