// What the game services need of the tag-team battle layer until that layer is built.
#pragma once

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();
