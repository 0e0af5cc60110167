// The menu screens' disc data as each screen binds it when it opens: byte 0 picks the screen,
// byte 1 a section, cursor or answer; the rest is the data, in a game-heap block of its own size.
//   0: the title screen over menu archive 1 (its section unpacked, textures, clip and dialog bound),
//      a few frames of it, then closed; a section without its clip stops the game with one line
//      (here it throws back to the target);
//   1: the wish confirmation over the wish screen's unpacked block (its entry 6), opened on a wish,
//      a few frames, closed;
//   2: the options screen's binding over menu archive 10: the section, its unpacking and binding;
//   3: the card flow's pack (file 29 of the menu files, read by id from the data folder) unpacked
//      and its replay list built;
//   4: the first-run card check over menu archive 0 (its section unpacked within its bound, the
//      message box bound), run until it fades out, and a logo picture of the archive shown.
// Properties: every screen gives back the game heap it took, and the heap stays whole.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/options/option.h"
#include "menu/options/option_res.h"
#include "menu/title/first_run.h"
#include "menu/title/title.h"
#include "menu/wish/orm_menu.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {
constexpr int kCardFlowFile = 29;  // after the menu files' base
std::string sRoot;
GAddr sOption;

struct DataStop {};
[[noreturn]] void ThrowDataStop(const char *, int) { throw DataStop{}; }

void NoClip(Flash *, const char *, const char *) {}
void NoLabel(Flash *, const char *) {}
void NoSe(int, int) {}
void NoLine(int) {}
u32 Roll(u32 n) { return n ? 1 % n : 0; }
void NoResult(s32 *) {}
int No() { return 0; }
void Nothing() {}
void NoOn(int) {}
s32 NoStep() { return 0; }
const TitleNeighbours kTitleQuiet = {NoClip, NoLabel, NoSe, NoLine, Roll, NoResult, No, No, Nothing, NoOn, NoStep};

GAddr Block(const u8 *data, size_t size) {
    const GAddr b = Heap_Alloc(static_cast<int>(size), 64, 0, kHeapAny);
    FUZZ_CHECK(b != 0, "no heap block for %zu bytes", size);
    memcpy(Port_Ptr(b), data, size);
    return b;
}

void TitleScreen(const u8 *data, size_t size) {
    MenuArc_Handle(1) = Block(data, size);
    Title_ResetForTest();
    Title_SetNeighboursForTest(&kTitleQuiet);
    try {
        Title_Init(1);
        for (int frame = 0; frame < 3; frame++) {
            Title_Update();
            Title_Draw();
            Dma_ResetBuffers();
        }
    } catch (const DataStop &) {
        // A title section without its clip stops the game with one line: nothing more runs.
    }
    Title_Term();
    Title_SetNeighboursForTest(nullptr);
    MenuArc_Free(1);
}

void WishConfirmation(u8 param, const u8 *data, size_t size) {
    const GAddr res = Block(data, size);
    OrmCfm_Init(MenuPack_Entry(res, 6));
    OrmCfm_Open(param & 3, param >> 2);
    for (int frame = 0; frame < 3; frame++) {
        s32 answer = 0;
        OrmCfm_Update(&answer);
        OrmCfm_Draw();
        Dma_ResetBuffers();
    }
    OrmCfm_Close();
    OrmCfm_Term();
    Heap_Free(res);
}

void OptionsBinding(u8 section, const u8 *data, size_t size) {
    gMenuArc10 = Block(data, size);
    Option *o = Port_Ptr<Option>(sOption);
    memset(o, 0, sizeof *o);
    gOption = GamePtr<Option>{sOption};
    o->pack = OptionRes_Section(gMenuArc10, section);
    o->res = OptionRes_Unpack(o->pack);
    OptionRes_Bind(o);
    Heap_Free(o->res);
    gOption = GamePtr<Option>();
    Heap_Free(gMenuArc10);
    gMenuArc10 = 0;
}

void CardFlow(const u8 *data, size_t size) {
    int partition = 0, entry = 0;
    File_IdToEntry(Progress_BaseFile() + kCardFlowFile, &partition, &entry);
    char rel[32];
    snprintf(rel, sizeof rel, "/phnvus%d/%05d.bin", partition, entry);
    Fuzz_WriteFile(sRoot + rel, data, size);
    Port_FileResetForTest();  // the file layer keeps what it looked up: a new input is a new game
    McFlow_ResetForTest();
    McFlow_Init();
    McFlow_Term();
}

void FirstRunCard(u8 section, const u8 *data, size_t size) {
    FirstRunNeighbours n = FirstRun_Neighbours();
    n.beginFrame = n.endFrame = n.vblank = n.drain = n.resetBuffers = n.padUpdate = n.sndUpdate = Nothing;
    n.fadeDraw = n.mcInit = n.mcTerm = Nothing;
    n.mcSetDone = NoOn;
    n.mcStart = NoOn;
    n.mcUpdate = No;
    n.partitionWait = NoOn;
    n.gamePressed = [] { return 0u; };
    FirstRun_SetNeighboursForTest(&n);
    MenuArc_Handle(0) = Block(data, size);
    BootCard_Init(section);
    BootCard_OnFlowDone(0);
    BootCard_Run(section);
    Logo_Show(MenuArc_Handle(0), section, 2, 4, kLogoSkipAtOnce, 1, 0, 0);
    Heap_Free(MenuArc_Handle(0));
    MenuArc_Handle(0) = 0;
    FirstRun_SetNeighboursForTest(nullptr);
    Dma_ResetBuffers();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    const std::string dir = Fuzz_TempDir("menu_screens");
    sRoot = dir + "/root";
    for (int p = 0; p < 4; p++) std::filesystem::create_directories(sRoot + "/phnvus" + std::to_string(p));
    setenv("QOR_DATA", sRoot.c_str(), 1);
    setenv("KRV_CONTENT_ROOT", (dir + "/content").c_str(), 1);
    Port_EnvResetForTest();
    Port_FileResetForTest();
    File_InitRequests();
    Progress_ResetForTest();
    Progress_Init();
    Menu_SetDataStopForTest(ThrowDataStop);
    Flash_ResetForTest();
    Dialog_ResetForTest();
    Dma_InitBuffers();
    memset(gPad, 0, sizeof gPad);
    FuzzMenu_ZeroRecord(gSaveData);
    sOption = Heap_Alloc(sizeof(Option), 16, 0, kHeapAny);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 3 || size > (1u << 20)) return 0;
    const u8 param = data[1];
    const u8 *body = data + 2;
    const size_t n = size - 2;
    const u32 freeBefore = Heap_GetFreeSize();
    switch (data[0] % 5) {
    case 0: TitleScreen(body, n); break;
    case 1: WishConfirmation(param, body, n); break;
    case 2: OptionsBinding(param, body, n); break;
    case 3: CardFlow(body, n); break;
    default: FirstRunCard(param, body, n); break;
    }
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the screen kept %d bytes of game heap",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
