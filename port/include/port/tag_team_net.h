// The tag-team room's network layer as the vertical blank sees it.
#pragma once

// Non-zero while the tag-team layer catches up frames (no pacing then).
int Port_TagCatchup();
// Non-zero while a tag-team battle's render run is active (pacing then runs at 114 %).
int Port_TagBattleRenderActive();
// Non-zero while the tag-team room is networked (not a local room, with a coordinator or peer link).
int Port_TagNetwork();
// Non-zero when the tag-team room allows custom options (items kept online).
int Port_TagOfflineCustom();
// Render tests: asks for a capture of the tag-team menu picture (200 + a capture number).
void Port_TagUiCaptureRequest(int code);
// The capture asked for and not yet taken (0: none); taking it clears it.
int Port_TagUiCaptureTake();

// Tells the renderer side whether a tag battle runs.
void Port_TagBattleRenderSet(int on);
// Healing items per actor in an offline tag battle.
int Port_TagOfflineHerbs();
