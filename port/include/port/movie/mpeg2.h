// The platform's own MPEG-2 video decoder for the game's movies: program streams (".PSS") of
// intra-coded frame pictures, read straight from the host file. Other pictures repeat the last
// intra picture, so a movie keeps its picture count. Bad data ends a slice or the stream; it is
// never read past its buffer.
#pragma once
#include <cstddef>

#include "port/core/types.h"

struct Mpeg2;

Mpeg2 *Mpeg2_Open(const char *path);  // null when the file cannot be opened
// Over bytes in memory, which the caller keeps alive until Mpeg2_Close (tests, fuzzing).
Mpeg2 *Mpeg2_OpenMemory(const u8 *data, size_t size);
// 1 with the next picture as RGBA (alpha 255) in rgba, rows of width * 4 bytes; 0 at the end of
// the stream, or when the picture needs more than rgbaSize bytes (rgba may then be null).
int Mpeg2_Next(Mpeg2 *m, u8 *rgba, size_t rgbaSize);
// The decoded picture's planes: 8-bit luma and blue and red chroma at half width and height.
struct Mpeg2Planes {
    const u8 *y, *cb, *cr;
    int width, height, lumaStride, chromaStride;
};
// 1 with the next picture's planes (kept by the decoder until the next call or Mpeg2_Close); 0 at
// the end of the stream. For callers that convert the colours themselves.
int Mpeg2_NextPlanes(Mpeg2 *m, Mpeg2Planes *out);
int Mpeg2_Width(const Mpeg2 *m);   // 0 before the sequence header
int Mpeg2_Height(const Mpeg2 *m);
void Mpeg2_Close(Mpeg2 *m);  // null is ignored
