// The aura in a headless duel: every frame fighter 0's effect step finds its full-power request (set
// as its action code sets it, just before the step runs) and keeps the aura on with commands 0 and
// the level; its parameter flags carry 0xC (the lightning's switch; the model-less fighter gets a
// blank parameter record for them). The common pack is the test's: entry 1 the synthetic aura
// record (one flame colour for every type), entries 2, 3, 5, 6, 8 and 9 white texture files. The
// fighters have no models, so fighter 0's body stands in front of the camera through the fighter
// API's test hooks. The software path draws the frames; the picture (written as PNGs) shows flame
// texels in the record's colour round the body's parts. The aura's memory and the random state,
// copied as the aura's 41st update starts and put back as its 47th starts, step frames 41..46 again
// with the same packets, the same draws and the same memory.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_aura.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/console/dma_channel.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_entry.h"
#include "support/eft_aura_file.h"
#include "support/eft_files.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/dev_hooks.h"
#include "sys/job.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 54;
constexpr int kPicAt = 24;                   // the picture's frame
constexpr int kCopyAt = 40, kRestoreAt = 46;  // memory copied after update 40, put back after 46
constexpr int kFxStepPhase = 250;             // fighter 0's heap check just before its effect step
constexpr int kFullPowerBit = 19;             // the fighter's full-power look: aura on at level 1
constexpr u16 kBoltParamFlags = 0xC;
constexpr int kBoltRow = 2;  // the effect layer's aura-lightning row
EftLayer3Row sBoltRow;
constexpr int kAhead = 150, kBelow = 10;
constexpr size_t kParamBytes = 256;  // a fighter object's parameter record, flags in its first word
constexpr int kPartWindow = 40;  // pixels round a part's node its flames show in

// ---- the common effect pack ----

constexpr int kPackEntries = 16;

std::vector<u8> WhiteTexFile(u32 n) {
    // A soft-edged flame: opaque white in the middle, clear at the rim.
    return EftTexFile(
        n, [](u32, u32 x, u32 y) { return x > 2 && x < 13 && y > 1 && y < 14 ? 1u : 0u; },
        [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
}

std::vector<u8> Pack() {
    std::vector<std::vector<u8>> entry(kPackEntries);
    entry[kEftAuraDataEntry] = EftAuraFile_Bytes(EftAuraFile_Record());
    entry[kEftAuraSparkTexEntry] = WhiteTexFile(1);
    entry[kEftAuraFlameTexEntry] = WhiteTexFile(14);
    for (int e : {5, 6, 8, 9}) entry[e] = WhiteTexFile(2);
    return effect_duel::CommonPack(entry);
}

// ---- what the run sees ----

struct RunSeen {
    bool auraEveryFrame = true;  // fighter 0's aura alive after every update from frame 1
    bool boltFlags = false;      // the aura's lightning switch sees the flags
    int maxFlames = 0;
    f32 alpha = kZero;           // at the picture's frame
    std::vector<std::vector<u64>> packets;  // the aura's register writes per frame, from frame 1
    std::vector<std::vector<u64>> looks;    // the same without what the camera moves: screen
                                            // points, texture coordinates and their Q
    std::vector<u64> randIn, randOut;       // gPortRandNext as fighter 0's aura starts its update
                                            // and as it draws, by frame (0 when it did not)
    int partsShown = 0;                     // parts with new flame-coloured pixels round them
    int flamePixels = 0;                    // flame-coloured pixels in the picture
    bool rerunMatches = false;
    std::vector<u32> picture, bare;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    bool placed = false;
    GAddr param = 0;  // a blank parameter record in the game heap
    Vec4 body{};
    std::vector<std::vector<u8>> mem, memAtRestore;
    std::vector<std::pair<GAddr, size_t>> regions;
    u64 rand = 0;
};
Live gLive;

// The full-power request as fighter 0's action code leaves it, right before its effect step. The
// first time, the body is put 150 ahead of the camera and the lightning's flags are set.
void HeapCheck(int phase) {
    if (phase != kFxStepPhase) return;
    BtlChar *c = BtlChar_Get(0);
    if (!c) return;
    BtlChar_SetFxBit(c, kFullPowerBit);
    if (gLive.placed) return;
    // A fighter without a model has no parameter record: it gets a blank one with the flags.
    if (BtlObj *o = BtlChar_GetObj(c)) {
        if (!o->param) o->param = gLive.param;
        *Port_Ptr<u16>(o->param) |= kBoltParamFlags;
    }
    if (effect_duel::AheadOfCamera(kAhead, &gLive.body)) {
        gLive.body.y = gLive.body.y + f32::fromInt(kBelow);
        gLive.placed = true;
    }
}

// Fighter 0's body; other fighters' bodies stand far behind it.
void BodyNode(int objId, int node, Vec4 *out) {
    Vec4 at = gLive.body;
    if (objId != 0) at.z = at.z + f32::fromInt(100000);
    effect_duel::BodyPart(at, node, out);
}
BtlCharApiHooks sBody;

// The aura's neighbours as the game's, marking where fighter 0's aura reads them: the time stop
// at the start of its update's step, the hidden test at the start of its draw.
EftAuraNeighbours sAuraN;
// (gLive.frame is the last update's number: update n runs while it is n - 1, its draw after.)
void Mark(std::vector<u64> RunSeen::*at, int frame) {
    if (!gLive.run || frame < 0) return;
    std::vector<u64> &v = gLive.run->*at;
    v.resize(static_cast<size_t>(kFrames) + 2, 0);
    v[static_cast<size_t>(frame)] = gPortRandNext;
}
void CopyAura();
void RestoreAura();
// At the start of update n's step: the copy (n = 41), the restore (n = 47) and the rerun's end.
int TimeStopped() {
    const int n = gLive.frame + 1;
    if (n == kCopyAt + 1) CopyAura();
    if (n == kRestoreAt + 1) {
        const std::vector<std::vector<u8>> copy = gLive.mem;
        const u64 rand = gLive.rand;
        CopyAura();
        gLive.memAtRestore = gLive.mem;
        gLive.mem = copy;
        gLive.rand = rand;
        RestoreAura();
    }
    if (n == 2 * kRestoreAt - kCopyAt + 1) {
        CopyAura();
        gLive.run->rerunMatches = gLive.mem == gLive.memAtRestore;
    }
    Mark(&RunSeen::randIn, n);
    return BtlScene_IsTimeStopped();
}
int Hidden(int objId) {
    if (objId == 0) Mark(&RunSeen::randOut, gLive.frame);
    return BtlCharApi_IsHidden(objId);
}

void Region(GAddr at, size_t n) { gLive.regions.push_back({at, n}); }

// The aura's memory: the manager record with its pools and task table, and its task list.
void CopyAura() {
    gLive.regions.clear();
    const EftAuraMgr *m = EftAura_GetMgr();
    Region(Port_Addr(m), sizeof(EftAuraMgr));
    Region(m->flames, sizeof(EftAuraFlame) * static_cast<size_t>(m->flameMax));
    Region(m->sparks, sizeof(EftAuraSpark) * static_cast<size_t>(m->sparkMax));
    Region(m->tasks, sizeof(GAddr) * static_cast<size_t>(m->count));
    const BtlTaskList *list = EftAura_GetList();
    Region(Port_Addr(list), sizeof(BtlTaskList));
    Region(list->tasks, sizeof(BtlTask) * static_cast<size_t>(m->count));
    Region(list->work, sizeof(EftAuraWork) * static_cast<size_t>(m->count));
    gLive.mem.clear();
    for (const auto &[at, n] : gLive.regions) gLive.mem.emplace_back(Port_Ptr<u8>(at), Port_Ptr<u8>(at) + n);
    gLive.rand = gPortRandNext;
}

void RestoreAura() {
    for (size_t i = 0; i < gLive.regions.size(); i++)
        std::memcpy(Port_Ptr<u8>(gLive.regions[i].first), gLive.mem[i].data(), gLive.mem[i].size());
    gPortRandNext = gLive.rand;
}

using effect_duel::kPicH;
using effect_duel::kPicW;
using effect_duel::Picture;
using effect_duel::Project;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n >= 1) {
        const EftAuraWork *a = EftAura_Get(0);
        run.auraEveryFrame = run.auraEveryFrame && a && (a->flags & kEftAuraAlive);
        if (a) run.maxFlames = std::max(run.maxFlames, a->flameCount);
        if (n == kPicAt && a) run.alpha = a->alpha;
        run.boltFlags = run.boltFlags || (BtlCharApi_ObjGetParamFlags0(0) & kBoltParamFlags) == kBoltParamFlags;
    }
}

// The aura's packets of a frame: register writes after a TEX0 of fighter 0's flames.
std::vector<u64> AuraPackets(const GsPktDecode &d) {
    std::vector<u64> out;
    const EftAuraWork *a = EftAura_Get(0);
    if (!a || !a->tex[0]) return out;
    bool on = false;
    for (const GsPktEvent &e : d.events) {
        if (e.kind != GsPktEvent::kReg) continue;
        if (e.a == kGsTex0_1 || e.a == kGsTex0_2) on = e.b == a->tex[0];
        if (on) out.insert(out.end(), {e.a, e.b});
    }
    return out;
}

// The record's flame colour modulated by white texels: green well above red and blue.
bool FlameColoured(u32 c) {
    const int r = static_cast<int>(c & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c >> 16 & 0xFF);
    return g > r + 40 && g > b + 40;
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("aura-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = AuraPackets(d);
    run.looks.resize(static_cast<size_t>(f));
    const std::vector<u64> &p = run.packets.back();
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        if (p[i] == kGsXyzf2 || p[i] == kGsXyz2 || p[i] == kGsSt) continue;
        run.looks.back().insert(run.looks.back().end(), {p[i], p[i] == kGsRgbaq ? p[i + 1] & 0xFFFFFFFF : p[i + 1]});
    }
    const u32 drawn = effect_duel::DrawnBuffer();
    if (f == 1) run.bare = Picture(drawn);
    if (f != kPicAt) return;
    run.picture = Picture(drawn);
    Png(run.bare, "before.png");
    Png(run.picture, "aura.png");
    for (size_t i = 0; i < run.picture.size(); i++) run.flamePixels += FlameColoured(run.picture[i]);
    const EftAuraMgr *m = EftAura_GetMgr();
    if (!m || !m->data) return;
    const EftAuraData *data = Port_Ptr<EftAuraData>(m->data);
    for (const EftAuraDataPart &part : data->part) {
        Vec4 p;
        BodyNode(0, part.node, &p);
        int x, y;
        if (!Project(p, &x, &y)) continue;
        bool shown = false;
        for (int yy = std::max(0, y - kPartWindow); yy < std::min(kPicH, y + kPartWindow) && !shown; yy++)
            for (int xx = std::max(0, x - kPartWindow); xx < std::min(kPicW, x + kPartWindow) && !shown; xx++) {
                const size_t at = static_cast<size_t>(yy) * kPicW + xx;
                shown = FlameColoured(run.picture[at]) && !FlameColoured(run.bare[at]);
            }
        run.partsShown += shown;
    }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class AuraBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        // The lightning the flags switch on draws its own random numbers between the aura's
        // updates; it has its own duel, so here its row stays empty and the rerun sees the aura alone.
        sBoltRow = gEftLayer3Classes[kBoltRow];
        gEftLayer3Classes[kBoltRow].flags = 0;
        gLive = Live{};
        gDevHooks.heapCheck = HeapCheck;
        sBody = BtlCharApiHooks{};
        sBody.getNodePos = BodyNode;
        sBody.getHeight = effect_duel::BodyHeight;
        BtlCharApi_SetHooksForTest(&sBody);
        sAuraN = *EftAura_Neighbours();
        sAuraN.timeStopped = TimeStopped;
        sAuraN.hidden = Hidden;
        EftAura_SetNeighboursForTest(&sAuraN);
    }
    void TearDown() override {
        gEftLayer3Classes[kBoltRow] = sBoltRow;
        EftAura_SetNeighboursForTest(nullptr);
        EffectDuel::TearDown();
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        StartDuel(&kSoftChip);
        common.data[1] = Place(Pack());
        gLive.param = Place(std::vector<u8>(kParamBytes, 0));
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(AuraBattleEndToEnd, TheFighterStepKeepsTheAuraOnItsFlamesShowAtThePartsAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(run.auraEveryFrame) << "command 0 every frame keeps one aura alive";
    EXPECT_TRUE(run.boltFlags) << BtlCharApi_ObjGetParamFlags0(0);
    EXPECT_GT(run.maxFlames, 20);
    EXPECT_EQ(run.alpha.bits, kOne.bits) << "faded in over the record's 10 frames";

    // The picture: flame-coloured texels round the parts where there were none.
    EXPECT_GT(run.flamePixels, 200);
    EXPECT_GE(run.partsShown, 6) << "of the 10 parts (the camera closes in: the head's are above the picture)";

    // Packets every frame once the aura shows.
    for (int f = 2; f < kFrames; f++) EXPECT_FALSE(run.packets[static_cast<size_t>(f)].empty()) << f;

    // The rerun: frames 47..52 stepped from the copy of frame 40 draw what frames 41..46 drew, make
    // the same random draws and end in the same memory.
    for (int i = 1; i <= kRestoreAt - kCopyAt; i++) {
        const size_t first = static_cast<size_t>(kCopyAt + i - 1), again = static_cast<size_t>(kRestoreAt + i - 1);
        // The battle camera keeps closing in on the fighters, so the flames land elsewhere on the
        // screen; the flames drawn, their textures, colours and alphas are the same.
        EXPECT_EQ(run.looks[again], run.looks[first]) << "frame " << kRestoreAt + i;
        EXPECT_EQ(run.packets[again].size(), run.packets[first].size()) << "frame " << kRestoreAt + i;
        EXPECT_EQ(run.randIn[again + 1], run.randIn[first + 1]) << "frame " << kRestoreAt + i;
        EXPECT_EQ(run.randOut[again + 1], run.randOut[first + 1]) << "frame " << kRestoreAt + i;
        EXPECT_NE(run.randOut[again + 1], run.randIn[again + 1]) << "the aura draws every frame";
    }
    EXPECT_TRUE(run.rerunMatches);
}

}  // namespace
