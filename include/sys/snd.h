// Sound-effect banks and the sound command queue.
#pragma once

// Sets up the bank table, the staging buffer and the sound driver (start-up list).
void Snd_Init();
