// The console's disc calls as this platform serves them: the stream library's file layer
// (ADXF_*: named disc files and numbered partition files, read in whole 2,048-byte sectors,
// every read complete at once) and its vertical-blank and set-up calls. The drive's status
// calls are in port/console/sce_cd.h.
#pragma once
#include "port/core/files.h"

// A disc file handle (from the low arena). Closing it leaves the host file in the cache.
struct PortFile {
    char rel[kPortRelMax + 1];  // the relative path
    s32 sizeSct;                // size in sectors, rounded up
    s32 posSct;                 // next sector to read
    s32 stat;                   // kAdxfStop or kAdxfReadEnd (reads never stay pending)
};
typedef PortFile *ADXF;

enum {
    kAdxfStop = 1,
    kAdxfReading = 2,
    kAdxfReadEnd = 3,
    kAdxfPartitionReady = 3,
    kAdxfPartitionNone = 1,
};

// Takes the base name of `name` (after the last slash or backslash, lower case, up to the
// first dot, 63 characters) as the folder of partition id & 7. The load is complete at once.
void *ADXF_LoadPartitionNw(int partition, const char *name, void *dir, void *info);
int ADXF_GetPtStat(int partition);
ADXF ADXF_OpenAfs(int partition, int file);
ADXF ADXF_Open(const char *name);
void ADXF_Close(ADXF adxf);
int ADXF_GetFsizeSct(ADXF adxf);
int ADXF_Tell(ADXF adxf);
int ADXF_GetStat(ADXF adxf);
int ADXF_Stop(ADXF adxf);
// Reads up to `count` sectors at the handle's position; the last sector of a file is padded
// with zeros. Returns the sectors read.
int ADXF_ReadNw(ADXF adxf, int count, void *buf);

// One vertical blank of the platform (which ends in the game's blank handler).
void ADXM_WaitVsync();
void ADXM_ExecMain();  // stream mixing runs in the audio engine: nothing to do

typedef void (*AdxErrFunc)(void *obj, char *message);
// Set-up calls that have nothing to do here (the parameter records are ignored).
void ADXPS2_ExecVint(int mode);
void ADXPS2_SetupDvdFs(void *param);
void ADXPS2_LoadFcacheDvd(void *param);
void ADXPS2_SetupThrd(void *param);
void ADXERR_EntryErrFunc(AdxErrFunc func, void *obj);
