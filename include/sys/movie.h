// Movie playback: the opening and ending movies full-screen with their music stream, skipped
// with a button. The movie file is read in 256-sector blocks into four read buffers; each
// decoded picture (512 by 448, as macroblocks) goes to graphics memory through a prebuilt chain
// of image transfers, one picture every two vertical blanks.
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"
#include "port/movie/sce_mpeg.h"

struct MovieBuf {
    GAddr data;  // 0x80000 bytes
    s32 used;    // 1 while holding unread data
    s32 startSct, sectors, bytes;
    s32 pos;     // bytes consumed
    s32 seq;
};
static_assert(sizeof(MovieBuf) == 28);

struct Movie {
    GAddr adxf;   // the movie file
    GAddr adxt;   // music channel 0's stream
    s32 audioOn;
    s32 unkC;
    sceMpeg mpeg;
    MovieBuf buf[4];
    s32 unkC8;
    s32 seq;  // given to the next filled buffer
    GAddr rgb;
    s32 rgbSize;
    GAddr tags[2];
    s32 tagSize;
    GAddr work;
    s32 workSize;
    GAddr es;
    s32 esSize;
    s32 unkF4;
};
static_assert(sizeof(Movie) == 0xF8);
static_assert(offsetof(Movie, mpeg) == 16 && offsetof(Movie, unkC8) == 0xC8 && offsetof(Movie, unkF4) == 0xF4);

inline constexpr int kMovieBufBytes = 0x80000;
inline constexpr int kMovieBufSectors = 256;
inline constexpr int kMovieRgbBytes = 0xE0000;
inline constexpr int kMovieTagBytes = 86272;
inline constexpr int kMovieWorkBytes = 0xFE800;
inline constexpr int kMovieEsBytes = 0x30000;

void Movie_Init();  // start-up list
void Movie_Term();
void Movie_PlayOpening();
void Movie_PlayEnding();
// A movie file that cannot be opened leaves no movie open: Run and Close then do nothing.
void Movie_Open(const char *movieName, const char *soundName);
void Movie_Run();
void Movie_Close();
Movie *Movie_Get();  // the open movie or null

MovieBuf *Movie_FindBuf(int full);
int Movie_ReadBuf(MovieBuf *buf);
int Movie_ReadAhead();
int Movie_FillBufs();
void Movie_WaitRead(int sector);
int Movie_Demux();

// The console library's callbacks (the host library never calls them).
int Movie_CbVideoData(sceMpeg *mp, void *cbdata, void *user);
int Movie_CbNoData(sceMpeg *mp, void *cbdata, void *user);
int Movie_CbBackground(sceMpeg *mp, void *cbdata, void *user);
int Movie_CbError(sceMpeg *mp, void *cbdata, void *user);

// Image-transfer chains in the console's DMA tag, GIF tag and GS register formats.
GsQword *MovieTag_BuildBlocks(GsQword *tags, GAddr image, int step, int x, int y, int width, int height);
GsQword *MovieTag_BuildImage(GsQword *tags, GAddr image, int x, int y, int width, int height);
GsQword *MovieTag_BuildFill(GsQword *tags, GAddr block, int x, int y, int width, int height);
void MovieTag_SetDmaTag(GsQword *qw, int spr, GAddr addr, int irq, int id, int pce, int qwc);
void MovieTag_SetGifTag(GsQword *qw, u64 regs, int nreg, int flg, int prim, int pre, int eop, int nloop);
void MovieTag_SetBitBltBuf(GsQword *qw, int dbp, int dbw, int dpsm);
void MovieTag_SetTrxReg(GsQword *qw, int width, int height);
void MovieTag_SetTrxPos(GsQword *qw, int direction, int x, int y);
void MovieTag_SetTrxDir(GsQword *qw, int direction);
void MovieTag_SetReg(GsQword *qw, int reg, u64 value);
void MovieTag_Send(GAddr chain);

void Movie_ResetForTest();
