// Boot resources: the boot file, the common data files and the common sound bank, loaded once.
#pragma once
#include "port/types.h"

// Start-up list steps: make the record, load the boot file, load the common files.
void Common_Init();
void Common_LoadBoot();
void Common_Reload();

// The address of the boot resources record (`CommonRes`, 32-bit words; word 3 addresses the item
// table); 0 while none is loaded.
GAddr &Common_Res();
