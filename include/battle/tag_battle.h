// The tag-team battle layer.
#pragma once

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();
// Number of actors of the tag-team battle (0..10), the actor the view shows, and the actor whose
// camera is on screen for a view actor.
int TagBattle_Count();
int TagBattle_ViewActor();
int TagBattle_CameraActor(int viewActor);
