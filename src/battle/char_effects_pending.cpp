// Placeholder of the character and energy effects until they are built: ki bombs ignore contacts.
#include "battle/eft_char.h"
#include "port/pending.h"

PENDING void EftKiBomb_SetContact(BtlTask *, const EftMtx *) {}

// Battle scene steps: each notes its call.
PENDING void EftCharRoot_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftCharRoot_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftCharRoot_Term(BtlTask *) { PENDING_NOTE(); }
PENDING void EftChar_Create(int chr) { PENDING_NOTE(1, chr); }
PENDING void EftChar_Kill(int chr) { PENDING_NOTE(1, chr); }

// No effect root yet: fighters have no per-kind lists.
PENDING BtlTaskList *EftChar_GetList(int, int) { return nullptr; }
PENDING void EftChar_SetList(int, int, BtlTaskList *) {}
