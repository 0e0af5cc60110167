// Artwork of the added menu screens: textures the GS does not hold, named by an artwork id in the
// CBP field of a TEX0 whose PSM is 5 (GsArt_Texture, declared with the draw layer in gs_draw.h).
// Artwork files, disc lettering, rendered text lines, the tag menu movie, replay previews,
// language art and the ranked badges; made on first request and cached.
#pragma once
#include <cstddef>
#include <string>

#include "gs/backend/gs_backend.h"

// Largest artwork side and file read.
constexpr u32 kArtMaxSide = 8192;
constexpr size_t kArtMaxFile = 64u << 20;

// A mipmapped RGBA8 texture from a w x h malloc'd buffer (taken: freed on every path); 0 on failure.
GsTex GsArt_Upload(u32 *pixels, u32 w, u32 h);
// Clears the light fringe around a logo on transparency (alpha 0..255), in place.
void GsArt_RemoveOuterHalo(u32 *pixels, u32 w, u32 h);
// The emblem cut out of the tag-team logo: a new malloc'd picture of *outW x *outH, or null when
// the source is smaller than 16 x 16 or no memory.
u32 *GsArt_EmblemCut(const u32 *pixels, u32 w, u32 h, u32 *outW, u32 *outH);
// A ranked badge with `stars` (0..7) stars: 128 x 128 pixels in the console's alpha scale into `out`.
void GsArt_Badge(int stars, u32 *out);
// A PNG in memory as a malloc'd RGBA8 picture (alpha 0..255); null when it is not a PNG, a side is
// 0 or above kArtMaxSide, or no memory.
u32 *GsArt_DecodePng(const u8 *bytes, size_t size, u32 *w, u32 *h);
// A picture of the menu screens' art folder ("mko/ui/" + file, beside the program, here, or in the
// source tree), RGBA8 with alpha 0..255, malloc'd; null when none reads. *path: the last path tried.
u32 *GsArt_LoadUiFile(const char *file, u32 *w, u32 *h, std::string *path);
// Alpha 0..255 to the console's scale (255 -> 0x80), in place.
void GsArt_ToConsoleAlpha(u32 *pixels, size_t count);

// Frame end: the movie texture goes when id 64 was not drawn for 0.6 s.
void GsArt_FrameEnd();

// Tests: the clock in nanoseconds (null: the monotonic clock); forget every texture and flag
// (the textures are not destroyed: the back end's test double forgets them).
void GsArt_SetClockForTest(u64 (*now)());
void GsArt_ResetForTest();
