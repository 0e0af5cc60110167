// Boot resources: the boot file, the common data files and the common sound bank, loaded once.
#pragma once
#include "port/core/types.h"

// The boot resources record (other modules read its buffers).
struct CommonRes {
    GAddr boot;     // file 5, whole
    GAddr data[3];  // files 2, 3, 4 (data[2] holds the fighter and item tables)
    s32 unk10;
    s32 size[3];   // their byte sizes (whole sectors)
    u8 unk20[80];  // filled by later loaders (byte 36: the stage file)
};
static_assert(sizeof(CommonRes) == 112);

// Process lifetime: made by Common_Init, never freed.
extern GamePtr<CommonRes> gCommonRes;

// Start-up list steps: make the record, load the boot file and size the common buffers, load the
// common files and the common sound bank (slot 0).
void Common_Init();
void Common_LoadBoot();
void Common_Reload();

// The address of the boot resources record (32-bit words; word 3 addresses the item table);
// 0 while none is made.
GAddr &Common_Res();
