// Placeholder of the character and energy effects until they are built: ki bombs ignore contacts.
#include "battle/eft_char.h"
#include "port/pending.h"

PENDING void EftKiBomb_SetContact(BtlTask *, const EftMtx *) {}
