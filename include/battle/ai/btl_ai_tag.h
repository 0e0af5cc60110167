// Tag-team steering of computer actors by the tag layer: into formation for a joint assist, and
// to a downed ally for a rescue, with detours around stage collision. Both write the fighter's
// injected input directly.
#pragma once
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct TagRescueRoute {
    BtlAiVec point;   // the detour or waypoint to head for
    BtlAiVec sample;  // position at the last progress sample
    s32 ticks;        // frames since that sample
    s32 sampled;
    s32 detour;       // 1 while heading for point
    s32 attempts;     // failed progress checks since the last clear line
    s32 noProgress;   // frames without getting 10 nearer than bestDistance
    f32 bestDistance;
};

// The route of actor 0..9; null for other actors.
TagRescueRoute *BtlAi_TagRescueRoute(int actor);
// Empties every route (battle start).
void BtlAi_TagRescueReset();

// goal null: an empty input. Actors outside 0..9 are refused.
void BtlAi_TagAssistInput(int actor, const BtlAiVec *goal);
// 1 when input was injected; 0 for an actor outside 0..9, no goal (the route is cleared) or a
// give-up.
s32 BtlAi_TagRescueInput(int actor, const BtlAiVec *goal, int arrived, int charge);
// 1 when the segment from..to, both lowered by 4, hits no stage collision.
s32 BtlAi_RescueClear(const BtlAiVec *from, const BtlAiVec *to);
// 1 when it set route->point to a usable waypoint or detour.
s32 BtlAi_RescueFind(TagRescueRoute *route, const BtlAiVec *pos, const BtlAiVec *goal);
