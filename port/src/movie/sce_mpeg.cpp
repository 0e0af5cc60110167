// The console movie calls over the platform's decoder. A movie starts at the first query after
// a create or reset; it is skipped at once (ended) without a renderer (unless recorded input
// plays), without a recorded movie path, with QOR_NOMOVIE, in a netplay session, or when the
// file cannot be opened, so the game goes on as after a movie.
#include <cstring>

#include "port/core/env.h"
#include "port/core/files.h"
#include "port/gs/gs_core.h"
#include "port/movie/mpeg2.h"
#include "port/movie/sce_mpeg.h"
#include "port/netplay/net_session.h"

namespace {
Mpeg2 *sMovie;
int sStarted;
int sEnd;
u8 sFrame[kMpegWidth * kMpegHeight * 4];

void CloseMovie() {
    Mpeg2_Close(sMovie);
    sMovie = nullptr;
    sStarted = 0;
    sEnd = 0;
}

void StartMovie() {
    if (sStarted) return;
    sStarted = 1;
    sEnd = 1;
    if (!GsGpu_Enabled() && !Port_GetEnv(Sw::PadPlay)) return;
    if (!gPortMoviePath[0] || Port_EnvOn(Sw::NoMovie) || Port_NetSession()) return;
    sMovie = Mpeg2_Open(gPortMoviePath);
    if (sMovie) sEnd = 0;
}
}  // namespace

extern "C" {
int sceMpegInit() { return 0; }

int sceMpegCreate(sceMpeg *, void *, int) {
    CloseMovie();
    return 0;
}
int sceMpegDelete(sceMpeg *) {
    CloseMovie();
    return 0;
}
int sceMpegReset(sceMpeg *) {
    CloseMovie();
    return 0;
}

int sceMpegAddCallback(sceMpeg *, int, sceMpegCallback, void *) { return 0; }
int sceMpegAddStrCallback(sceMpeg *, int, int, sceMpegCallback, void *) { return 0; }
int sceMpegDemuxPss(sceMpeg *, void *, int) { return 0; }

int sceMpegIsEnd(sceMpeg *) {
    StartMovie();
    return sEnd;
}

int sceMpegGetPicture(sceMpeg *, void *dst, int mbCount) {
    StartMovie();
    if (!sMovie || sEnd || !Mpeg2_Next(sMovie, sFrame, sizeof sFrame) || Mpeg2_Width(sMovie) != kMpegWidth ||
        Mpeg2_Height(sMovie) != kMpegHeight) {
        sEnd = 1;
        return -1;
    }
    u8 *out = static_cast<u8 *>(dst);
    int k = 0;
    for (int i = 0; i < kMpegMbCols; i++)
        for (int j = 0; j < kMpegMbRows; j++, k++) {
            if (k >= mbCount) return 0;
            u8 *mb = out + static_cast<size_t>(i * kMpegMbRows + j) * kMpegMbBytes;
            for (int r = 0; r < 16; r++) {
                const u8 *src = sFrame + (static_cast<size_t>(j * 16 + r) * kMpegWidth + i * 16) * 4;
                u8 *row = mb + r * 64;
                memcpy(row, src, 64);
                for (int p = 0; p < 16; p++) row[4 * p + 3] = 128;
            }
        }
    return 0;
}
}

void PortMpeg_ResetForTest() { CloseMovie(); }
