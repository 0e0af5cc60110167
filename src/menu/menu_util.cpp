// Voice lines with lip sync, the sound-option step and small menu utilities.
#include "menu/menu_util.h"

LipSync gLipSync;
s32 gLipSyncOpen;
s32 gLipSyncWaiting;
