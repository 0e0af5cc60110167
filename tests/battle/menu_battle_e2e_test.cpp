// A headless free-training battle (mode 6) with the real sequence, HUD, pause menu and training,
// driven by a scripted pad 0: Start opens the pause, the cursor goes to "Training Settings", the
// opponent's health is stepped to 50 % and every menu is closed again. While the menu is open the
// battle work has bits 8 and 14 and the menu is drawn after marker 113; at the next tick the
// opponent's health is max x 50 / 100; two runs write the same packets.
#include <algorithm>

#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "fake_sequence.h"
#include "maths/rand.h"
#include "menu_fixture.h"
#include "port/core/platform_random.h"

namespace {

struct MenuRun {
    std::vector<u64> packetHash;
    bool fought = false, flagsWhileOpen = true, drawnAfter113 = false, resumed = false;
    int openFrames = 0;
    s32 health = -1, healthMax = 0;
};

class MenuBattleEndToEnd : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
        BtlSeq_SetHooksForTest(nullptr);  // the real sequence
        savedTables = gPauseMenus;
    }
    void TearDown() override {
        PauseMenu_Term();
        BtlSeq_Term();
        BtlSeq_SetHooksForTest(Fake_SequenceHooks());
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        gPauseMenus = savedTables;
        PauseMenu_ResetForTest();
        MenuTest::TearDown();
    }
    // The start-up tables of a mode-6 pause menu: seven items, the skill list at 2, the CPU levels
    // at 3, the confirmation box at 4..6.
    static void Tables() {
        gPauseMenus = PauseMenuTables{};
        BtlMenu &m = gPauseMenus.menu[kPauseMode6];
        m.count = 7;
        m.scale = kOne;
        m.padX = 14;
        m.padY = 12;
        m.open = -1;
        for (int i = 0; i < 7; i++) {
            gPauseMenus.mode6[i].id = 30 + i;
            gPauseMenus.mode6[i].text[0] = gPauseMenus.mode6[i].text[1] = static_cast<s16>(i % 3);
        }
        gPauseMenus.skills.count = 1;
        gPauseMenus.skills.scale = kOne;
        gPauseMenus.skillItems[0].type = BTL_MENU_ITEM_SKILLS;
        gPauseMenus.confirm.count = 3;
        gPauseMenus.confirm.scale = kOne;
        gPauseMenus.cpuLevel.count = 7;
        gPauseMenus.cpuLevel.scale = kOne;
        PauseMenu_ResetForTest();
    }
    static u64 Hash(GAddr from) {
        u64 h = 1469598103934665603ull;
        for (const u8 *p = Port_Ptr<u8>(from), *e = Port_Ptr<u8>(gDmaCur); p < e; ++p) h = (h ^ *p) * 1099511628211ull;
        return h;
    }
    // One battle frame with pad 0's game buttons `press` (edge) and `raw` console presses.
    GAddr Frame(MenuRun &run, u32 press, u32 raw = 0) {
        Dma_ResetBuffers();
        BtlEvent_Update();
        gPad[0].gamePressed = press;
        gPad[0].pressed = raw;
        Training_Tick();
        BtlSeq_PreUpdate();
        BtlSeq_Update();
        Hud_PreUpdate();
        const GAddr from = gDmaCur;
        BtlGame_Draw();
        run.packetHash.push_back(Hash(from));
        gPad[0].gamePressed = gPad[0].pressed = 0;
        if (gBattleWork.flags & kBwPauseMenu) {
            run.openFrames++;
            run.flagsWhileOpen &= (gBattleWork.flags & (kBwPaused | kBwPauseMenu)) == (kBwPaused | kBwPauseMenu);
            const Writes w = RegsFrom(from);
            const auto m113 = std::find(w.begin(), w.end(), std::pair<u32, u64>{kGsMarker, 113});
            run.drawnAfter113 |= m113 != w.end() && std::any_of(m113, w.end(), [](const std::pair<u32, u64> &r) {
                return r.first == kGsPrim && r.second == 0x156;
            });
        }
        return from;
    }
    // A press, then `wait` frames without one.
    void Step(MenuRun &run, u32 press, int wait = 1) {
        Frame(run, press);
        for (int i = 0; i < wait; i++) Frame(run, 0);
    }

    MenuRun Battle() {
        MenuRun run;
        BattleWork_ResetForTest();
        BattleReplay_SetActive(0);
        FakeWorld::Reset();
        Gfx_ResetForTest();
        Vu0Cur_ResetStack();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        Rand_ResetForTest();
        Port_Srand(1);
        Dma_ResetForTest();
        Dma_InitBuffers();
        SetUpDuel();
        Battle_GetSetup()->rule.mode = 6;
        BtlChar_AllocAll(2);
        BtlChar_Header()->started = 1;
        Tables();
        built = menufile::Build({u"Resume", u"Command List", u"Quit"});
        PlaceFile(built.bytes);
        Hud_Init();
        PauseMenu_Init();
        BtlPause_Init(1);
        Hud_Reset();
        PauseMenu_Reset();
        BtlSeq_Init();
        for (int f = 0; f < 600 && !BtlSeq_IsFighting(); f++)
            Frame(run, 0, BtlSeq_GetState() == 1 ? static_cast<u32>(kPadStart) : 0);
        run.fought = BtlSeq_IsFighting();
        if (!run.fought) return run;
        for (int f = 0; f < 3; f++) Frame(run, 0);

        Step(run, 0x1000, 5);                        // Start: the pause opens
        for (int i = 0; i < 4; i++) Step(run, 0x4);  // down to "Training Settings"
        Step(run, 0x200, 5);                         // its root page
        Step(run, 0x200, 5);                         // "Resources"
        Step(run, 0x200);                            // the opponent
        Step(run, 0x4);                              // "Health"
        for (int i = 0; i < 11; i++) Step(run, 0x200);  // Normal, 0 %, 5 % ... 50 %
        Step(run, 0x400, 7);                         // back to the root page
        Step(run, 0x400, 7);                         // back to the pause menu
        Step(run, 0x1000, 7);                        // and out of it
        run.resumed = (gBattleWork.flags & (kBwPaused | kBwPauseMenu)) == 0;
        Frame(run, 0);  // the next tick
        const BtlMemberGauge *g = BtlMember_GetActiveGauge(BtlChar_Get(1));
        run.health = g->health;
        run.healthMax = g->healthMax;
        Hud_Term();
        PauseMenu_Term();
        BtlSeq_Term();
        BtlChar_FreeAll();
        return run;
    }
    PauseMenuTables savedTables;
};

TEST_F(MenuBattleEndToEnd, TrainingStepsTheOpponentsHealthThroughThePauseMenu) {
    const MenuRun a = Battle();
    ASSERT_TRUE(a.fought) << "the sequence reached the fight";
    EXPECT_GT(a.openFrames, 40);
    EXPECT_TRUE(a.flagsWhileOpen) << "frozen and paused while the menu is open";
    EXPECT_TRUE(a.drawnAfter113) << "the menu's sprites follow marker 113";
    EXPECT_TRUE(a.resumed);
    ASSERT_GT(a.healthMax, 0);
    EXPECT_EQ(a.health, static_cast<s32>(static_cast<s64>(a.healthMax) * 50 / 100));

    const MenuRun b = Battle();
    EXPECT_EQ(a.packetHash, b.packetHash) << "two runs agree";
    EXPECT_EQ(b.health, a.health);

    // A replay turns training off.
    BattleReplay_SetActive(1);
    EXPECT_EQ(Training_Active(), 0);
    BattleReplay_SetActive(0);
}

}  // namespace
