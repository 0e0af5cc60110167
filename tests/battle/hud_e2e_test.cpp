// From a blow to the picture: two blows dealt to fighter 1 through the member damage rule (in
// place of the rush handlers, which will deal them the same way), then whole HUD frames, feed and
// draw. Side 1's lagging bar drains, side 0's combo counter slides in at the second hit and counts
// to the sum, and the decoded frame cuts side 1's top bar at the health's width.
#include <cstdlib>

#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "hud_fixture.h"

namespace {

class HudEndToEnd : public HudTest {
protected:
    // Flat status scales: a blow deals its amount.
    void SetUp() override {
        HudTest::SetUp();
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
    }
    void TearDown() override {
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        HudTest::TearDown();
    }
    void Frame() {
        Hud_PreUpdate();
        frameStart = gDmaCur;
        Hud_Draw();
        // The fighters' next frame takes the new-hit marks down.
        for (int i = 0; i < 2; i++) BtlChar_Get(i)->combo.newHit = BtlChar_Get(i)->combo.changed = 0;
    }
    // First vertex x of the last textured sprite drawn with `prim` in side 1's health bar.
    int LastSpriteX(const GsPktDecode &d, u64 prim) {
        bool inGauge2 = false, inBar = false;
        int x = -1;
        u64 lastPrim = 0;
        bool wantXyz = false;
        for (const GsPktEvent &e : d.events) {
            if (e.kind != GsPktEvent::kReg) continue;
            if (e.a == kGsMarker) {
                if (e.b == 386) inGauge2 = true;
                else if (e.b == 384) inGauge2 = inBar = false;
                else if (inGauge2 && e.b == 22) inBar = true;
                else if (inGauge2 && e.b == 17) inBar = false;
                continue;
            }
            if (!inBar) continue;
            if (e.a == kGsPrim) {
                lastPrim = e.b;
                wantXyz = true;
            } else if (e.a == kGsXyz2 && wantXyz) {
                wantXyz = false;
                if (lastPrim == prim) x = (static_cast<int>(e.b & 0xFFFF) - 0x7000) / 16;
            }
        }
        return x;
    }
    GAddr frameStart = 0;
};

TEST_F(HudEndToEnd, TwoBlowsReachTheGaugeAndTheCounter) {
    SetUpDuel();
    BtlChar_AllocAll(2);
    InitHud();
    ASSERT_NE(gHud, 0u);
    Hud_Reset();
    Hud_ShowAll(1);
    Frame();
    ASSERT_EQ(Gauge()->hpShown[1], 100000);

    BtlChar *hurt = BtlChar_Get(1);
    BtlChar_SetHeldFlag(hurt, BtlFlag::FightOn);  // in the fight
    ASSERT_EQ(BtlMember_Damage(hurt, 1500, 0), 1500);
    Frame();
    EXPECT_EQ(Combo()->hitState[0], 10) << "one hit: no counter";
    ASSERT_EQ(BtlMember_Damage(hurt, 2200, 0), 2200);
    const int hp = BtlSide_GetHp(1);
    ASSERT_EQ(hp, 100000 - 3700);

    std::vector<int> shown, hitStates;
    for (int f = 0; f < 40; f++) {
        Frame();
        shown.push_back(Gauge()->hpShown[1]);
        if (f < 4) hitStates.push_back(Combo()->hitState[0]);
    }
    EXPECT_EQ(hitStates, (std::vector<int>{1, 1, 3, 3})) << "the counter slides in at 2 hits over 3 frames";
    // The bar lagged from 98,500 after the first blow; it drains 100 a frame until it meets health.
    for (size_t i = 1; i < shown.size(); i++)
        if (shown[i - 1] > hp) { EXPECT_EQ(shown[i - 1] - shown[i], std::min(100, shown[i - 1] - hp)) << i; }
    EXPECT_EQ(shown.back(), hp);
    EXPECT_EQ(Combo()->hits[0], 2u);
    EXPECT_EQ(Combo()->damage[0], 3700) << "counted to the sum";
    EXPECT_EQ(CNode(5)->ofsX, 5);

    // The last frame's picture: side 1's top bar is cut at f(H) x 160 / 10,000 pixels.
    const GsPktDecode d = Decode(frameStart);
    ASSERT_EQ(d.error, "");
    const int mask = LastSpriteX(d, 0x354), fill = LastSpriteX(d, 0x154);
    ASSERT_GE(mask, 0);
    ASSERT_GE(fill, 0);
    EXPECT_EQ(std::abs(fill - mask), HudGauge_BarFill(hp) * 160 / 10000);
    BtlChar_FreeAll();
}

}  // namespace
