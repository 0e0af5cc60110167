// Placeholders of the game system services not built yet: start-up steps that set up nothing,
// no boot resources loaded, an empty stream player table.
#include "port/pending.h"
#include "sys/common.h"
#include "sys/mccard.h"
#include "sys/movie.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {
GAddr sCommonRes;                         // no boot resources: new saves get no start items
AdxPlayer sAdxPlayers[kAdxPlayerCount];  // an empty table
}  // namespace

PENDING void Snd_Init() {}
PENDING void Movie_Init() {}

PENDING void Common_Init() {}
PENDING void Common_LoadBoot() {}
PENDING void Common_Reload() {}
PENDING GAddr &Common_Res() { return sCommonRes; }

PENDING void Pad_Init() {}
PENDING void PadWatch_Init() {}
PENDING void PadWatch_Update() {}
PENDING void PadWatch_Draw() {}

PENDING void McCard_Init() {}

PENDING AdxPlayer *Stream_Players() { return sAdxPlayers; }
