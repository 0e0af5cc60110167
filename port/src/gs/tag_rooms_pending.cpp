// Placeholders of the tag-team rooms' network layer until it is built: never catching up,
// no tag-team render run.
#include "port/pending.h"
#include "port/tag_team_net.h"

PENDING int Port_TagCatchup() { return 0; }
PENDING int Port_TagBattleRenderActive() { return 0; }
PENDING int Port_TagNetwork() { return 0; }
PENDING int Port_TagOfflineCustom() { return 0; }
PENDING void Port_TagUiCaptureRequest(int) {}
PENDING int Port_TagUiCaptureTake() { return 0; }

// Battle lifecycle and frame steps: each notes its call.
PENDING void Port_TagBattleRenderSet(int on) { PENDING_NOTE(1, on); }
PENDING int Port_TagOfflineHerbs() { return 0; }
