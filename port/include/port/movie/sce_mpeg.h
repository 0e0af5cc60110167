// The console movie library's calls, answered by the platform's own decoder (port/movie/mpeg2.h) on
// the movie file the file layer last opened (gPortMoviePath). The decoder reads the file itself:
// nothing is demultiplexed from the game's buffers and no callback is ever called.
#pragma once
#include "port/core/types.h"

// The library's record (console layout).
struct sceMpeg {
    s32 width, height, frameCount;
    s32 pad0;
    s64 pts, dts;
    u64 flags;
    s64 pts2nd, dts2nd;
    u64 flags2nd;
    GAddr sys;
    s32 pad1;
};
static_assert(sizeof(sceMpeg) == 72);
static_assert(offsetof(sceMpeg, pts) == 16 && offsetof(sceMpeg, sys) == 64);

// The video callback's argument (console layout).
struct sceMpegCbDataStr {
    s32 type;
    GAddr header, data;
    u32 len;
    s64 pts, dts;
};
static_assert(sizeof(sceMpegCbDataStr) == 32);

typedef int (*sceMpegCallback)(sceMpeg *mp, void *cbdata, void *user);

// The picture the library hands out: 512 by 448 as 32 columns of 28 macroblocks of 1,024 bytes.
inline constexpr int kMpegWidth = 512;
inline constexpr int kMpegHeight = 448;
inline constexpr int kMpegMbCols = 32;
inline constexpr int kMpegMbRows = 28;
inline constexpr int kMpegMbBytes = 1024;

extern "C" {
int sceMpegInit();
// Each closes an open movie and clears the started and ended flags.
int sceMpegCreate(sceMpeg *mp, void *work, int workSize);
int sceMpegDelete(sceMpeg *mp);
int sceMpegReset(sceMpeg *mp);
int sceMpegAddCallback(sceMpeg *mp, int type, sceMpegCallback cb, void *user);
int sceMpegAddStrCallback(sceMpeg *mp, int streamType, int streamId, sceMpegCallback cb, void *user);
int sceMpegDemuxPss(sceMpeg *mp, void *data, int size);  // 0: the decoder reads the file itself
// The ended flag; the first query after a create or reset starts the movie.
int sceMpegIsEnd(sceMpeg *mp);
// 0 with the next picture in dst (at most mbCount macroblocks, alpha 128), or -1 at the end: no
// movie, the stream ended, or a picture that is not 512 by 448.
int sceMpegGetPicture(sceMpeg *mp, void *dst, int mbCount);
}

// Tests: drops the open movie and the flags.
void PortMpeg_ResetForTest();
