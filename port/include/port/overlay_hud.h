// The overlay's HUD layout services that the renderer reads.
#pragma once

// 1 when the whole HUD is to be hidden (test runs only), else 0.
int PortHud_Hidden();
