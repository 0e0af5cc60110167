// Memory-card save files.
#pragma once

// Sets up the memory-card library and its state (start-up list).
void McCard_Init();
