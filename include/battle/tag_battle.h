// The tag-team battle layer.
#pragma once

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();

// Ally focus of the actor (-1 none), and whether the actor is preparing a cinematic.
int TagBattle_Focus(int actor);
int TagBattle_Preparing(int actor);
// 1 while a change request holds the actor's time (the change ring's time stop): every fighter of a
// duel, only the requester in a tag-team battle.
int TagBattle_IsActorLoading(int actor);
// The two cut owners of this frame (-1 when none).
int TagBattle_DefaultCutOwner();
int TagBattle_SharedCutOwner();
// The actor's target, its pair partner and the pair attacker index of an actor (-1 none).
int TagBattle_Target(int actor);
int TagBattle_Pair(int actor);
int TagBattle_PairAttacker(int actor);
// The actor the view shows, and the actor whose camera is on screen for a view actor.
int TagBattle_ViewActor();
int TagBattle_CameraActor(int viewActor);
// The pad to read for actor `side` whose own pad is `pad`; during a fusion the partner's.
int TagFusion_Pad(int side, int pad);
