// Placeholder of the effect texture memory, sprite animation pool and clip planes until they are
// built: nothing to upload or clip.
#include "battle/eft_core.h"
#include "port/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftVram_Init() { PENDING_NOTE(); }
PENDING void EftVram_Term() { PENDING_NOTE(); }
PENDING void EftVram_UploadAll() { PENDING_NOTE(); }
PENDING void EftVram_Reset() { PENDING_NOTE(); }
PENDING void EftSprAnim_InitPool() { PENDING_NOTE(); }
PENDING void EftSprAnim_TermPool() { PENDING_NOTE(); }
PENDING void EftGfx_UpdateClipPlanes() { PENDING_NOTE(); }
