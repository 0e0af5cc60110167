// Movie playback.
#pragma once

// Sets up the movie player (start-up list).
void Movie_Init();
