// The customisation family over a fuzzed menu archive and the save fields it indexes. Input: u8
// screen (0 top menu, 1 item shop, 2 fighter customisation's grid and sets), u8 grid cell, u8
// fighter, u8 item, s32 money, s32 stock level, s32 shop flags, a 56-byte saved fighter record,
// eight u32 pad masks (one a frame), then the archive (the grid list for screen 2) in its own
// game-heap block. Properties: the lists hold rows 0..349 only and no more than there are; the
// percentage is 0..100; a stock level of 0..5 stays in 0..5; the grid stays inside its cells; a
// payment never moves more money than there was; every block is given back.
#include <cstring>

#include "../tests/support/chr_tbl_file.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "menu/collection/evo.h"
#include "menu/collection/ftr_cust.h"
#include "menu/collection/shop.h"
#include "menu/core/progress.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {
ViewProgress sProgress;
SaveData sSave;

constexpr size_t kHead = 4 + 12 + sizeof(SaveCustom) + 8 * 4;
constexpr int kFrames = 8;

// No sound, voice or card while fuzzing (the card flow loads its own disc file).
void Se(int, int) {}
void Voice(GAddr, int, int) {}
int Stat(int) { return 5; }
void Nop() {}
int Run(int) { return 0; }
int Done() { return 1; }
int State() { return 0; }

void CheckList(const s32 (&count)[4], const s32 (&ids)[4][350], int rows) {
    for (int t = 0; t < 4; t++) {
        FUZZ_CHECK(count[t] >= 0 && count[t] <= rows, "tab %d holds %d of %d rows", t, count[t], rows);
        for (int k = 0; k < count[t]; k++) FUZZ_CHECK(ids[t][k] >= 0 && ids[t][k] < rows, "row %d", ids[t][k]);
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    ChrTblFileBuilder b;
    for (int id = 1; id <= 350; id++) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(id % 4);
        e.group = static_cast<u8>(id % 5);
        e.slots = static_cast<u8>(id % 4);
        const s32 price = id * 37;
        std::memcpy(e.unk4, &price, 4);
        e.flags = (id * 13) & 0x17D;
    }
    for (int c = 0; c < kChrTblRows; c++) {
        b.Chara(c).baseLevel = static_cast<u16>(c % 9);
        b.Chara(c).flags = static_cast<u16>(c & 1);
        for (int l = 0; l < kChrTblExpLevels - (c % 3); l++) b.Chara(c).exp[l] = static_cast<u32>((l + 1) * 100 + c);
    }
    Test_InstallChrTable(b);
    gProgress.set(&sProgress);
    gSaveData.set(&sSave);
    EvoCalls calls = Evo_RealCalls();
    calls.se = Se;
    calls.voice = Voice;
    calls.voiceStat = Stat;
    calls.music = [](int) {};
    calls.stopStreams = Nop;
    calls.gsSync = Nop;
    calls.runTop = calls.runShop = calls.runCustom = Run;
    calls.saveInit = [](GAddr) {};
    calls.saveTerm = Nop;
    calls.saveStart = Nop;
    calls.saveDone = Done;
    calls.saveState = State;
    Evo_SetCallsForTest(&calls);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead || size - kHead > 0x40000) return 0;
    const int screen = data[0] % 3, cell = data[1] % 110, chara = data[2], item = data[3];
    std::memset(&sSave, 0, sizeof sSave);
    std::memset(&sProgress, 0, sizeof sProgress);
    std::memcpy(&sSave.money, data + 4, 4);
    std::memcpy(&sSave.unk100C, data + 8, 4);
    std::memcpy(&sSave.unk1008, data + 12, 4);
    SaveCustom rec;
    std::memcpy(&rec, data + 16, sizeof rec);
    if (cell < kSaveCustomCount) sSave.custom[cell] = rec;
    for (int i = 0; i < kSaveItemCount; i++) sSave.item[i] = static_cast<u8>((i * 7 + data[3]) & 3);
    u32 pads[kFrames];
    std::memcpy(pads, data + 16 + sizeof rec, sizeof pads);
    data += kHead;
    size -= kHead;

    const u32 before = Heap_GetUsedSize();
    const GAddr block = size ? Heap_Alloc(static_cast<int>(size), 16, 0, kHeapAny) : 0;
    if (block) std::memcpy(Port_Ptr<u8>(block), data, size);
    gMenuArc7 = block;
    std::memset(&gPad[0], 0, sizeof gPad[0]);
    const s32 stock = sSave.unk100C;

    if (screen == 0) {
        // The game keeps the record on its own stack, in game memory: here a heap block.
        const GAddr a = Heap_Alloc(sizeof(EvoTop), 16, 0, kHeapAny);
        FUZZ_CHECK(a, "a record");
        EvoTop &t = *Port_Ptr<EvoTop>(a);
        std::memset(&t, 0, sizeof t);
        EvoTop_Init(&t, kEvoSecTop);
        t.flash.flags |= kFlashInput;
        for (u32 p : pads) {
            gPad[0].gamePressed = gPad[0].gameRepeat = p;
            EvoTop_Advance(&t);
            EvoTop_Draw(&t);
            Dma_ResetBuffers();
            if (EvoTop_Leave(&t)) break;
            EvoTop_Input(&t);
            FUZZ_CHECK(t.cursor >= -1 && t.cursor <= 2, "plate %d", t.cursor);
        }
        EvoTop_Term(&t);
        Heap_Free(a);
    } else if (screen == 1) {
        if (Shop_Init(kEvoSecShop)) {
            Shop *s = gShop.get();
            s->flash[0].flags |= kFlashInput;
            int result = 1;
            for (u32 p : pads) {
                gPad[0].gamePressed = gPad[0].gameRepeat = p;
                Shop_Update();
                Shop_UpdateSeq();
                Shop_Draw();
                Dma_ResetBuffers();
                if (!s->seq) Shop_Input(&result);
            }
            for (const ShopList &l : s->list) CheckList(l.count, l.ids, Shop_ItemRows(ItemTbl_Rows()));
            FUZZ_CHECK(s->percent >= 0 && s->percent <= 100, "percent %d", s->percent);
            if (stock >= 0 && stock <= kShopStockMax)
                FUZZ_CHECK(sSave.unk100C >= 0 && sSave.unk100C <= kShopStockMax, "stock %d", sSave.unk100C);
            Shop_Term();
        }
    } else {
        const GAddr a = Heap_Alloc(sizeof(FtrCust), 16, 0, kHeapAny);
        FUZZ_CHECK(a, "a record");
        FtrCust *c = Port_Ptr<FtrCust>(a);
        std::memset(c, 0, sizeof *c);
        c->items = Port_Addr(ItemTbl_Rows());
        FtrCust_ReadGrid(c, block);
        FUZZ_CHECK(c->gridCount >= 0 && c->gridCount <= kFtrCells, "grid of %d cells", c->gridCount);
        FUZZ_CHECK(c->rows * kChrGridCols >= c->gridCount, "rows cover the cells");
        c->cell = cell;
        c->chara = chara;
        c->set = item % 3;
        c->cur[3] = item % kFtrSetRows;
        FtrCust_RefreshStatus(c);
        FtrCust_BuildLists(c);
        CheckList(c->list.count, c->list.ids, kFtrItems);
        for (int k = 0; k < 4; k++) FtrCust_CanEquip(c, (item * 31 + k * 97) % 400 - 20);
        c->listSide = item & 1;
        FtrCust_Refresh(c);
        const s32 money = sSave.money;
        c->cur[5] = item % kFtrDigits;
        for (int k = 0; k < 4; k++) FtrCust_AmountUp(c);
        const s32 zp = c->zp;
        if (zp > 0 && money >= 0) {
            FUZZ_CHECK(zp <= money, "pays %d of %d", zp, money);
            c->flags |= kFtrPaying;
            for (int k = 0; k <= zp / kFtrPayChunk + 1 && (c->flags & kFtrPaying); k++) FtrCust_PayStep(c);
            FUZZ_CHECK(sSave.money == money - zp, "moved %d, asked %d", money - sSave.money, zp);
        }
        FtrCust_RemoveItem(c);
        FtrCust_SlotUp(c);
        FtrCust_SlotDown(c);
        FUZZ_CHECK(c->cur[3] >= 0 && c->cur[3] < kFtrSetRows, "slot row %d", c->cur[3]);
        Heap_Free(a);
    }
    gMenuArc7 = 0;
    if (block) Heap_Free(block);
    FUZZ_CHECK(Heap_GetUsedSize() == before, "every block is freed");
    return 0;
}
