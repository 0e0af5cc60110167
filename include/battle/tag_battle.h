// The tag-team battle layer.
#pragma once

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();
