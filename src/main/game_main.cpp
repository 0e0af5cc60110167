// The game's entry: console-side start-up, every game service in one fixed order, then the
// endless loop over the menu phase and the battle phase.
#include <cstddef>

#include "port/console/sce_cd.h"
#include "port/console/sce_file.h"
#include "port/console/sce_kernel.h"
#include "port/console/sce_sif.h"
#include "sys/startup.h"

namespace {
struct StartupStep {
    const char *name;
    void (*run)();
};

void FontInitMenus() { Font_Init(1); }
void RaisePriority() { ChangeThreadPriority(GetThreadId(), 2); }

// The order matters: the heap before graphics, sound and files; the movie layer before the
// boot resources; the vector unit and DMA buffers before pads, card and fonts; fades and the
// missing-controller watch last.
const StartupStep kStartup[] = {
    {"Sys_RebootIop", Sys_RebootIop},
    {"Sys_LoadIopModules", Sys_LoadIopModules},
    {"ChangeThreadPriority", RaisePriority},
    {"Heap_Init", Heap_Init},
    {"Gfx_Init", Gfx_Init},
    {"Snd_Init", Snd_Init},
    {"File_Init", File_Init},
    {"Movie_Init", Movie_Init},
    {"Common_Init", Common_Init},
    {"Common_LoadBoot", Common_LoadBoot},
    {"Common_Reload", Common_Reload},
    {"Progress_Init", Progress_Init},
    {"Save_Init", Save_Init},
    {"Job_Init", Job_Init},
    {"Vu0_Init", Vu0_Init},
    {"Dma_InitBuffers", Dma_InitBuffers},
    {"Dbg_Init", Dbg_Init},
    {"Pad_Init", Pad_Init},
    {"McCard_Init", McCard_Init},
    {"Font_Init", FontInitMenus},
    {"FontIcon_Init", FontIcon_Init},
    {"Fade_Init", Fade_Init},
    {"PadWatch_Init", PadWatch_Init},
};

const char *const kIopModules[] = {
    "cdrom0:\\IRX\\SIO2MAN.IRX;1", "cdrom0:\\IRX\\MCMAN.IRX;1",  "cdrom0:\\IRX\\MCSERV.IRX;1",
    "cdrom0:\\IRX\\DBCMAN.IRX;1",  "cdrom0:\\IRX\\SIO2D.IRX;1",  "cdrom0:\\IRX\\DS2U_D.IRX;1",
    "cdrom0:\\IRX\\LIBSD.IRX;1",   "cdrom0:\\IRX\\SDRDRV.IRX;1", "cdrom0:\\IRX\\MODHSYN.IRX;1",
    "cdrom0:\\IRX\\MODSESQ2.IRX;1", "cdrom0:\\IRX\\CDVDSTM.IRX;1", "cdrom0:\\IRX\\SOUNDS.IRX;1",
    "cdrom0:\\IRX\\CRI_ADXI.IRX;1",
};
}  // namespace

void Sys_RebootIop() {
    sceSifInitRpc(0);
    sceCdInit(0);
    sceCdMmode(2);
    while (sceSifRebootIop("cdrom0:\\IRX\\IOPRP300.IMG;1") == 0) {
    }
    while (sceSifSyncIop() == 0) {
    }
    sceSifInitRpc(0);
    sceCdInit(0);
    sceCdMmode(2);
    sceFsReset();
}

void Sys_LoadIopModules() {
    for (const char *path : kIopModules)
        while (sceSifLoadModule(path, 0, nullptr) < 0) {
        }
    Sys_InitIopHeap();
}

// Every program overlay is part of this program: the console file calls here open nothing and
// report the whole size as read, so loading changes no memory.
int Overlay_Load(int index) {
    int fd;
    while ((fd = sceOpen("overlay", 1)) < 0) {
    }
    int size = sceLseek(fd, 0, 2);
    sceLseek(fd, 0, 0);
    FlushCache(0);
    static unsigned char sink[1];
    while (size > 0 && sceRead(fd, sink, size) != size) {
    }
    FlushCache(2);
    sceClose(fd);
    return 0;
}

void Game_RunStartup(bool (*before)(const char *name)) {
    for (const StartupStep &step : kStartup)
        if (!before || before(step.name)) step.run();
}

void Game_LoopOnce() {
    Overlay_Load(0);
    __wrap_Progress_Main(0);
    Battle_Main(0);
}

void Game_Main() {
    Game_RunStartup(nullptr);
    for (;;) Game_LoopOnce();
}
