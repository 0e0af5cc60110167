// The quit dialog's message box: the game's own dialog, made from the dialog resource of the menu
// archive at base file + 25 only while the question is up. The game's current dialog is put
// aside around every call and back afterwards, so a question of the game's own (a card message)
// is neither drawn nor ended by this one.
#include "port/hub/quit_box.h"

#include "gfx/sprite.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "port/console/sce_gs.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/snd.h"

namespace {
constexpr int kArchiveOffset = 25;  // the archive with the dialog resource, from the base file
constexpr int kResourceEntry = 2;   // the archive's word naming the packed resource
constexpr int kLayoutEntry = 1;     // the resource's word naming the box layout
constexpr int kMenuPartition = 1;
constexpr int kSoundCursor = 0, kSoundAccept = 1;

GAddr RealLoad(int file) { return File_LoadSync(file, 0, 0); }
int RealSync() { return sceGsSyncPath(0, 0); }
const PortQuitBoxNeighbours kReal = {RealLoad, File_IsPartitionLoaded, RealSync, Snd_PlaySe};
PortQuitBoxNeighbours sN = kReal;

// While the question is up: the box, its unpacked resource and the archive (game heap).
GamePtr<Dialog> sBox;
GAddr sRes, sArchive;

// Runs `step` on the quit box as the current dialog.
template <class F>
auto OnBox(F step) {
    const GamePtr<Dialog> game = gDialog;
    gDialog = sBox;
    struct Restore {
        GamePtr<Dialog> game;
        ~Restore() { gDialog = game; }
    } restore{game};
    return step();
}

void FreeData() {
    Heap_Free(sRes);
    Heap_Free(sArchive);
    sRes = sArchive = 0;
}
}  // namespace

int PortQuitBox_MenuData() { return gProgress && gProgress->unk4 > 0 && sN.partitionLoaded(kMenuPartition) ? 1 : 0; }

int PortQuitBox_Open(GAddr message) {
    PortQuitBox_Release();
    if (!gProgress) return 0;
    sArchive = sN.loadFile(gProgress->unk4 + kArchiveOffset);
    const GAddr packed = sArchive ? MenuPack_Entry(sArchive, kResourceEntry) : 0;
    sRes = packed ? Sprite_Unpack(packed, 0, 0, nullptr) : 0;
    const GAddr layout = sRes ? MenuPack_Entry(sRes, kLayoutEntry) : 0;
    if (!layout) {
        FreeData();
        return 0;
    }
    OnBox([&] {
        gDialog = {};
        Dialog_Init(layout, message, 0);
        sBox = gDialog;
        if (!sBox) return;
        Dialog_SetLayout(0);
        Dialog_SetMsg(0);
        Dialog_SetChoices(1);
        Dialog_SetCursor(1);
        Dialog_Start(0);
    });
    if (!sBox) {
        FreeData();
        return 0;
    }
    return 1;
}

int PortQuitBox_Ready() {
    if (!sBox) return 0;
    return OnBox([] { return Dialog_IsOpen() && (gDialog->flags & kDialogOpen) && !(gDialog->flags & kDialogClosing); })
               ? 1
               : 0;
}

int PortQuitBox_Cursor() { return sBox ? sBox->cursor : 1; }

void PortQuitBox_Move() {
    if (!sBox) return;
    OnBox([] { Dialog_SetCursor(gDialog->cursor ^ 1); });
    sN.playSe(1, kSoundCursor);
}

void PortQuitBox_Ok() {
    if (!sBox) return;
    OnBox([] { Dialog_PlayCursorPlate(0, "fl_ok"); });
    sN.playSe(1, kSoundAccept);
}

void PortQuitBox_Close(int sound) {
    if (!sBox) return;
    if (sound >= 0) sN.playSe(1, sound);
    OnBox([] {
        Dialog_SetChoices(0);
        Dialog_Start(1);
    });
}

void PortQuitBox_Draw(int vsyncs) {
    if (!sBox) return;
    sBox->flash.speed = vsyncs;
    OnBox([] { Dialog_Draw(1); });
}

int PortQuitBox_Closed() { return !sBox || (sBox->flags & kDialogClosed) ? 1 : 0; }

void PortQuitBox_Release() {
    if (sBox || sRes || sArchive) sN.syncPath();
    if (sBox) OnBox([] { Dialog_Term(); });
    sBox = {};
    FreeData();
}

void PortQuitBox_SetNeighboursForTest(const PortQuitBoxNeighbours *n) { sN = n ? *n : kReal; }
void PortQuitBox_ResetForTest() {
    sBox = {};
    sRes = sArchive = 0;
}
