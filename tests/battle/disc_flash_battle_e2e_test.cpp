// A cutting disc and a flash in a headless duel: after update 3 fighter 0 throws a disc (no disc
// held, so one is made at the hand and throws itself) whose attack data gives it 20 frames, and a
// shot-style white flash starts (0.5 s in, no hold, 1 s out). The disc flies through the effect
// layer's row, publishes its hit records and ends after exactly its 20 frames; on the update
// where the flash's fade reaches 0 the software path's picture (written as a PNG) is white over
// the whole 512 x 448 screen. A second battle from the same start draws every frame alike.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/gs/gs_entry.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "sys/job.h"

namespace {
constexpr int kFrames = 50;
constexpr int kThrowAt = 3;
constexpr int kDiscLife = 20;
using effect_duel::kPicH;
using effect_duel::kPicW;

struct RunSeen {
    int discFrames = 0;    // updates the disc lived through
    int discRecords = 0;   // of them, with its hit record published
    int whiteAt = -1;      // the update where the flash's fade reached 0
    int flashGoneAt = -1;  // the first update without the flash
    std::vector<u32> picture;
    std::vector<effect_duel::RegWrites> packets;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    GAddr disc = 0, flash = 0;
} gLive;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    BtlTask *disc = gLive.disc ? Port_Ptr<BtlTask>(gLive.disc) : nullptr;
    if (disc && EftDisc_IsAlive(disc)) {
        run.discFrames++;
        const EftHitList *hits = EftHit_GetList();
        for (int i = 0; hits && i < hits->count; i++) run.discRecords += hits->rec[i].task == gLive.disc;
    }
    BtlTask *flash = gLive.flash ? Port_Ptr<BtlTask>(gLive.flash) : nullptr;
    if (flash && EftFlash_GetPhase(flash)) {
        const EftFlash *w = Port_Ptr<EftFlash>(flash->work);
        if (run.whiteAt < 0 && w->fade.bits == 0) run.whiteAt = n;
    } else if (flash && run.flashGoneAt < 0) {
        run.flashGoneAt = n;
    }
    if (n != kThrowAt) return;
    FxHitArg2 a{};
    a.dir = Vec4{kZero, kZero, kOne, kZero};
    a.node = 20;
    a.frames = kDiscLife;
    a.speed = f32::fromInt(4);
    a.turnRate = F32(0x3DCCCCCD);
    a.kindF0 = kOne;
    if (EftDisc_TryThrow(&a)) {
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(EftDisc_GetMgr()->list);
        gLive.disc = l->tail;
    }
    EftFlashArg f{};
    f.color = Vec4{F32(0x437F0000), F32(0x437F0000), F32(0x437F0000), F32(0x437F0000)};
    f.in = kHalf;
    f.out = kOne;
    BtlTask *t = EftFlash_Start(&f);
    gLive.flash = t ? Port_Addr(t) : 0;
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("disc-flash-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = d.regs();
    if (f != run.whiteAt || !run.picture.empty()) return;
    run.picture = effect_duel::Picture(effect_duel::DrawnBuffer());
    Png(run.picture, "white.png");
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class DiscFlashBattleEndToEnd : public EffectDuel {
protected:
    static RunSeen Battle() {
        RunSeen run;
        gLive = Live{};
        gLive.run = &run;
        StartDuel(&kSoftChip);
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(DiscFlashBattleEndToEnd, AThrownDiscLivesItsFramesAndTheFlashTurnsThePictureWhite) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(run.discFrames, kDiscLife - 1) << "alive after each of its updates but the last";
    EXPECT_EQ(run.discRecords, kDiscLife - 1);
    // 15 updates in: the first runs on the update after the start.
    EXPECT_EQ(run.whiteAt, kThrowAt + 15);
    EXPECT_EQ(run.flashGoneAt, kThrowAt + 15 + 1 + 30);
    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    size_t white = 0;
    for (u32 p : run.picture) white += p == 0xFFFFFFu;
    EXPECT_EQ(white, run.picture.size());

    const RunSeen again = Battle();
    ASSERT_EQ(again.packets.size(), run.packets.size());
    for (size_t f = 0; f < run.packets.size(); f++) EXPECT_EQ(again.packets[f], run.packets[f]) << "frame " << f + 1;
    EXPECT_EQ(again.picture, run.picture);
}
}  // namespace
