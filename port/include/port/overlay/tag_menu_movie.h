// The tag-team menu's background movie as the renderer sees it.
#pragma once
#include "port/core/types.h"

// The movie's next frame when one is newer than *serial (which is updated): a new RGBA8 buffer
// (malloc'd; the caller frees it) of *width x *height; null when there is none. Starts the movie
// on demand.
u8 *TagMenuMovie_Pixels(u32 *width, u32 *height, u32 *serial);
