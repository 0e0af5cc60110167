// Shared between the fighter manager's files only.
#pragma once
#include "battle/btl_char.h"

// The battle sequence state as the fighters read it (a test may supply it).
int BtlChar_SeqState();
