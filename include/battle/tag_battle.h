// The tag-team battle layer.
#pragma once

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();
// The pad to read for actor `side` whose own pad is `pad`; during a fusion the partner's.
int TagFusion_Pad(int side, int pad);
