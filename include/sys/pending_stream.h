// What the file start-up needs of the stream players until stream control and the audio
// engine are built: the player table and the player calls.
#pragma once
#include "port/types.h"

struct PortAdxt;
typedef PortAdxt *ADXT;

// One of the six stream players. `label`, `workSize` and `reloadSct` are start-up data;
// `work` and `adxt` are filled once by the file start-up.
struct AdxPlayer {
    GAddr label;
    s32 workSize;
    s32 reloadSct;
    GAddr work;
    GamePtr<PortAdxt> adxt;
};
static_assert(sizeof(AdxPlayer) == 20);

constexpr int kAdxPlayerCount = 6;
extern AdxPlayer gAdxPlayerTbl[kAdxPlayerCount];

void ADXT_Init();
ADXT ADXT_Create(int maxChannels, void *work, int workSize);
void ADXT_SetReloadSct(ADXT adxt, int sectors);
void ADXT_SetSvrFreq(ADXT adxt, int frequency);
void ADXT_StartAfs(ADXT adxt, int partition, int entry);
