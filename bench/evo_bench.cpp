// One frame's drawing of the item shop with its buy list shown, and of the fighter customisation
// with its item list open, over the generated customisation archive of the tests and a table of
// 350 listed items. Sound and voice are quiet stand-ins. Budget: 1 ms a frame each.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/support/chr_tbl_file.h"
#include "../tests/support/evo_files.h"
#include "bench_budget.h"
#include "bench_menu_world.h"
#include "menu/collection/evo.h"
#include "menu/collection/ftr_cust.h"
#include "menu/collection/shop.h"
#include "menu/core/menu_win.h"
#include "sys/common.h"
#include "sys/save.h"

namespace {
SaveData sSave;

void Se(int, int) {}
void Voice(GAddr, int, int) {}
int Stat(int) { return 3; }

void Setup() {
    BenchMenu_Reset();
    MenuWin_ResetForTest();
    ChrTblFileBuilder b;
    for (int id = 1; id <= kShopItems; id++) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(id % 3);
        e.group = static_cast<u8>(id % 7);
        e.slots = static_cast<u8>(1 + id % 3);
        e.flags = 0x40 | 0x20 | (id % 2 ? 0x10 : 0x08);
    }
    b.Chara(4).baseLevel = 5;
    Test_InstallChrTable(b);
    std::memset(&sSave, 0, sizeof sSave);
    for (int i = 0; i < kSaveItemCount; i++) sSave.item[i] = static_cast<u8>(i % 3 ? 1 : 3);
    sSave.money = 123456;
    gSaveData.set(&sSave);
    EvoCalls calls = Evo_RealCalls();
    calls.se = Se;
    calls.voice = Voice;
    calls.voiceStat = Stat;
    Evo_SetCallsForTest(&calls);
    const std::string arc = evofile::EvoArchive();
    gMenuArc7 = BenchMenu_Copy(std::vector<uint8_t>(arc.begin(), arc.end()), 64);
}

void Teardown() {
    Evo_SetCallsForTest(nullptr);
    gSaveData = GamePtr<SaveData>();
    gCommonRes = GamePtr<CommonRes>();
    gMenuArc7 = 0;
}

void BM_ShopDraw(benchmark::State &state) {
    Setup();
    Shop_Init(kEvoSecShop);
    gShop->flags |= kShopBuyShown;
    gShop->list[0].cur[0] = 2;
    for (auto _ : state) {
        Dma_ResetBuffers();
        Shop_Draw();
    }
    Shop_Term();
    Teardown();
    Bench_Budget(state, 1000.0);
}
BENCHMARK(BM_ShopDraw)->Unit(benchmark::kMicrosecond);

void BM_FtrCustDrawItemList(benchmark::State &state) {
    Setup();
    const GAddr a = Heap_Alloc(sizeof(FtrCust), 16, 0, kHeapAny);
    std::memset(Port_Ptr<FtrCust>(a), 0, sizeof(FtrCust));
    gFtrCust.addr = a;
    FtrCust *c = gFtrCust.get();
    c->items = Port_Addr(ItemTbl_Rows());
    c->chara = 4;
    c->cell = 0;
    u16 *set = sSave.custom[0].item[0];
    for (int k = 0; k < 4; k++) set[k] = static_cast<u16>(3 * k + 1);
    // The list clip of the shop's archive stands for the customisation's: the same plates.
    const evofile::Bytes clip = evofile::ListClip(8);
    const GAddr clipAt = BenchMenu_Copy(std::vector<uint8_t>(clip.begin(), clip.end()), 16);
    Flash_Create(&c->flash[2], clipAt, Port_Addr(c->tex2));
    FtrCust_RefreshStatus(c);
    FtrCust_BuildLists(c);
    c->listSide = 1;
    c->list.cur[0] = c->list.top[0] = 10;
    c->list.bottom[0] = 15;
    c->side.flags = kFtrFaceReady;
    for (auto _ : state) {
        Dma_ResetBuffers();
        FtrCust_Draw();
    }
    Flash_Destroy(&c->flash[2]);
    gFtrCust = {};
    Teardown();
    Bench_Budget(state, 1000.0);
}
BENCHMARK(BM_FtrCustDrawItemList)->Unit(benchmark::kMicrosecond);
}  // namespace
