// Movie playback, written against the console's movie library. On the host the library decodes
// the file itself (port/movie/sce_mpeg.h): the read buffers fill once and its callbacks are never
// called; the loop, pacing, skipping, upload and clean-up run as on the console.
#include <cstring>

#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "port/console/disc.h"
#include "port/console/dma_channel.h"
#include "port/console/sce_gs.h"
#include "port/core/log.h"
#include "sys/heap.h"
#include "sys/movie.h"
#include "sys/pad.h"
#include "sys/stream.h"
#include "sys/timer.h"

namespace {
// Plays one movie at a time, with its sound on the BGM channel. Movie_Open must come first, then
// Movie_Run, then Movie_Close; they share the record at sMovie. File sectors go into read buffers,
// Movie_Demux feeds those to the decoder in file order, each decoded picture lands in the record's
// rgb area, and a prebuilt DMA chain uploads it to the GS. Reading ahead uses the time left over
// in each frame.
constexpr u32 kRegGifQwc = 0x1000A020;
constexpr u32 kRegGifTadr = 0x1000A030;
constexpr u32 kChcrChainStart = 0x105;
constexpr int kMacroblocks = kMpegMbCols * kMpegMbRows;
// Kept just under the 2 passed to Gfx_EndFrame, so reading ahead gives way before the frame is
// due.
constexpr f32 kFrameWait = F32(0x3FF33333);   // 1.9 frames
constexpr f32 kPauseAfter = F32(0x40800000);  // 4.0 frames

// Zero while no movie is open. Movie_Close clears it, so a second close, as from Movie_Term, does
// nothing.
GAddr sMovie;
s32 sRuns;
// The video stream ring (console callbacks only).
GAddr sRing;
s32 sRingSize;
// The next byte to write, then the start and end of the span last handed to the decoder. All three
// equal means an empty ring.
GAddr sRingWrite, sRingSent0, sRingSent1;

volatile u32 &Reg(u32 addr) { return *Port_Ptr<volatile u32>(addr); }
ADXF FileOf(const Movie *m) { return Port_Ptr<PortFile>(m->adxf); }
ADXT StreamOf(const Movie *m) { return Port_Ptr<PortAdxt>(m->adxt); }

GAddr Alloc(int size) { return Heap_Alloc(size, 64, 0, 2); }

// The start word goes last because it sets the channel going with whatever the other registers
// hold. The zero count makes the channel begin by fetching the tag at chain.
void StartGif(GAddr chain) {
    Reg(kRegGifTadr) = chain;
    Reg(kRegGifQwc) = 0;
    *Port_DmaChcr(2) = kChcrChainStart;
}
}  // namespace

Movie *Movie_Get() { return Port_Ptr<Movie>(sMovie); }

void Movie_Init() { sceMpegInit(); }
void Movie_Term() { Movie_Close(); }

void Movie_PlayOpening() {
    Movie_Open("hnvusop.pss", "hnvusop.adx");
    Movie_Run();
    Movie_Close();
}

void Movie_PlayEnding() {
    Movie_Open("hnvused.pss", "hnvused.adx");
    Movie_Run();
    Movie_Close();
}

void Movie_Open(const char *movieName, const char *soundName) {
    // The console retries the open for ever; a file missing from the installed data would hang
    // the game, so the movie counts as ended at once instead.
    ADXF f = ADXF_Open(movieName);
    if (!f) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err, "qor: movie: %s cannot be opened; skipped\n",
                 movieName);
        return;
    }
    // The sound is only prepared here; Movie_Run resumes it once the picture data is buffered, so
    // both start together.
    Adx_PlayFilePaused(kAdxChBgm, soundName, 64, 0);
    GAddr rec = Heap_Alloc(sizeof(Movie), 32, 0, 2);
    if (!rec) {
        ADXF_Close(f);
        return;
    }
    Movie *m = Port_Ptr<Movie>(rec);
    memset(m, 0, sizeof *m);
    m->adxf = Port_Addr(f);
    m->adxt = Stream_Players()[kAdxChBgm].adxt.addr;
    sMovie = rec;
    m->rgbSize = kMovieRgbBytes;
    m->rgb = Alloc(kMovieRgbBytes);
    m->tagSize = kMovieTagBytes;
    m->tags[0] = Alloc(kMovieTagBytes);
    m->tags[1] = Alloc(kMovieTagBytes);
    m->workSize = kMovieWorkBytes;
    m->work = Alloc(kMovieWorkBytes);
    m->esSize = kMovieEsBytes;
    m->es = Alloc(kMovieEsBytes);
    for (MovieBuf &b : m->buf) b.data = Alloc(kMovieBufBytes);
    sceMpegCreate(&m->mpeg, Port_Ptr(m->work), m->workSize);
    sceMpegAddStrCallback(&m->mpeg, 0, 0, Movie_CbVideoData, nullptr);
    sceMpegAddCallback(&m->mpeg, 1, Movie_CbNoData, nullptr);
    sceMpegAddCallback(&m->mpeg, 4, Movie_CbBackground, nullptr);
    sceMpegAddCallback(&m->mpeg, 0, Movie_CbError, nullptr);
    // Both chains read the same rgb area but write to different heights, 0 and kMpegHeight, one
    // for each field. The addresses stay fixed while the movie is open, so the chains are built
    // once and sent again for every picture.
    for (int c = 0; c < 2; c++)
        if (m->tags[c] && m->rgb)
            MovieTag_BuildImage(Port_Ptr<GsQword>(m->tags[c]), m->rgb, 0, c * kMpegHeight, kMpegWidth, kMpegHeight);
}

void Movie_Run() {
    Movie *m = Movie_Get();
    if (!m) return;
    sRuns++;
    sRing = m->es;
    sRingSize = m->esSize;
    sRingWrite = sRingSent0 = sRingSent1 = m->es + 16;

    Timer_Init(0);
    // Demuxing empties buffers into the decoder and the second fill tops them up again, so
    // playback starts with data on both sides.
    Movie_FillBufs();
    Movie_Demux();
    Movie_FillBufs();
    sceGsSyncV(0);
    Timer_Start(0);
    // Set only after the first fills: Movie_WaitRead ends by unpausing the sound when this is on,
    // which would start it before the picture.
    m->audioOn = 1;
    Adx_Resume(kAdxChBgm);

    int skipping = 0, skipFrames = 0;
    while (!sceMpegIsEnd(&m->mpeg)) {
        Timer_Reset(0);
        Gfx_BeginFrame();
        Pad_Update();
        if (skipping) {
            // Decoding goes on under the fade. Frames count only once the fade is done, and the
            // fourth of them leaves the loop.
            if (Fade_IsDone(0) && ++skipFrames >= 4) break;
        } else if (Pad_GamePressed(0) & kGameStart) {
            Fade_Start(0, 0, kHalf);
            skipping = 1;
        }
        sceMpegGetPicture(&m->mpeg, Port_Ptr(m->rgb), kMacroblocks);
        // Earlier GS work must finish before the upload starts, and the upload must finish before
        // Dma_Flush sends this frame's list.
        sceGsSyncPath(0, 0);
        StartGif(gGfx.field ? m->tags[0] : m->tags[1]);
        sceGsSyncPath(0, 0);
        Dma_Flush();
        // Read ahead while the frame lasts. The host's timers do not run and its reads end at
        // once, so the wait also ends when a read brings nothing (the file has ended).
        while (Timer_GetFrames(0) < kFrameWait) {
            // ReadBuf would block on a read in progress, so the loop spins here instead, where the
            // frame limit still applies.
            if (ADXF_GetStat(FileOf(m)) == kAdxfReading) continue;
            if (!Movie_FindBuf(0) || !Movie_ReadAhead()) break;
        }
        Gfx_EndFrame(2);
    }
    Adx_Stop(kAdxChBgm);
    Fade_Start(0, 0, kZero);
    for (int i = 0; i < 2; i++) {
        Gfx_BeginFrame();
        Dma_Flush();
        Gfx_EndFrame(1);
    }
    Fade_Reset(0);
}

void Movie_Close() {
    Movie *m = Movie_Get();
    if (!m) return;
    Adx_Stop(kAdxChBgm);
    // The decoder works inside m->work, so it is shut down before that memory is freed. The record
    // goes last, since the other addresses are read from it.
    sceMpegReset(&m->mpeg);
    sceMpegDelete(&m->mpeg);
    ADXF_Close(FileOf(m));
    Heap_Free(m->rgb);
    Heap_Free(m->tags[0]);
    Heap_Free(m->tags[1]);
    Heap_Free(m->work);
    Heap_Free(m->es);
    for (MovieBuf &b : m->buf) Heap_Free(b.data);
    Heap_Free(sMovie);
    sMovie = 0;
}

// Read buffers ---------------------------------------------------------------------------------

MovieBuf *Movie_FindBuf(int full) {
    Movie *m = Movie_Get();
    if (!m) return nullptr;
    // With full zero this gives a free buffer at once. Otherwise it gives the filled buffer with
    // the lowest seq, because the stream must be demuxed in the order it was read.
    if (!full) {
        for (MovieBuf &b : m->buf)
            if (!b.used) return &b;
        return nullptr;
    }
    MovieBuf *oldest = nullptr;
    for (MovieBuf &b : m->buf)
        if (b.used && (!oldest || b.seq < oldest->seq)) oldest = &b;
    // A buffer is marked used when its read starts, so its data may still be arriving. A read of
    // 64 sectors from sector 128 is complete once the file position reaches 192.
    if (oldest) Movie_WaitRead(oldest->startSct + oldest->sectors);
    return oldest;
}

int Movie_ReadBuf(MovieBuf *b) {
    Movie *m = Movie_Get();
    if (!m || !b || !b->data) return 0;
    // The previous read must end first, or the position taken next would not be this read's first
    // sector.
    Movie_WaitRead(-1);
    s32 at = ADXF_Tell(FileOf(m));
    int n = ADXF_ReadNw(FileOf(m), kMovieBufSectors, Port_Ptr(b->data));
    // The end of the file or a failed read leaves the buffer free, and callers take the 0 as the
    // sign to stop.
    if (n <= 0) return 0;
    ADXM_ExecMain();
    b->used = 1;
    b->startSct = at;
    b->sectors = n;
    b->bytes = n * 2048;
    b->pos = 0;
    b->seq = m->seq++;
    return b->bytes;
}

// With no free buffer this passes null on, and Movie_ReadBuf returns 0.
int Movie_ReadAhead() { return Movie_ReadBuf(Movie_FindBuf(0)); }

int Movie_FillBufs() {
    int total = 0;
    for (;;) {
        MovieBuf *b = Movie_FindBuf(0);
        if (!b) break;
        int n = Movie_ReadBuf(b);
        if (!n) break;
        total += n;
    }
    return total;
}

// Spins until the file is idle. A negative sector asks for no more than that; otherwise the
// position should also have reached sector, though an idle file ends the wait in either case.
void Movie_WaitRead(int sector) {
    Movie *m = Movie_Get();
    if (!m) return;
    for (;;) {
        int busy = ADXF_GetStat(FileOf(m)) == kAdxfReading;
        if (!busy && (sector < 0 || ADXF_Tell(FileOf(m)) >= sector)) break;
        if (!busy) break;  // nothing more will come for this sector
        if (m->audioOn) {
            int st = ADXT_GetStat(StreamOf(m));
            // A read still running more than 4 frames after the timer reset holds the sound, so it
            // does not run on ahead of a stalled picture. The unpause below the loop releases it.
            if ((st == 3 || st == 4) && Timer_GetFrames(0) > kPauseAfter) ADXT_Pause(StreamOf(m), 1);
        }
    }
    if (m->audioOn) ADXT_Pause(StreamOf(m), 0);
}

int Movie_Demux() {
    Movie *m = Movie_Get();
    if (!m) return 0;
    int total = 0;
    for (MovieBuf *b; (b = Movie_FindBuf(1));) {
        int left = b->bytes - b->pos;
        int n = sceMpegDemuxPss(&m->mpeg, Port_Ptr<u8>(b->data) + b->pos, left);
        b->pos += n;
        total += n;
        // The decoder may take less than it is offered. If it takes 100000 of 131072 bytes, pos
        // keeps the place, the buffer stays used, and the next call offers the remaining 31072.
        if (n < left) break;
        b->used = 0;
    }
    return total;
}

// Console callbacks ----------------------------------------------------------------------------

int Movie_CbVideoData(sceMpeg *, void *cbdata, void *) {
    const sceMpegCbDataStr *cb = static_cast<const sceMpegCbDataStr *>(cbdata);
    if (!cb || !sRing) return 0;
    u32 len = cb->len;
    if (len >= static_cast<u32>(sRingSize)) return 0;
    u32 off = sRingWrite - sRing;
    u32 sent = sRingSent0 - sRing;
    // Free space runs up to sRingSent0, not sRingSent1, so the span last handed over is not
    // overwritten. With size 1000, write offset 900 and sent offset 200, room is 300.
    u32 room = sent > off ? sent - off : static_cast<u32>(sRingSize) - off + sent;
    // Filling the room exactly would make the write and sent positions equal, which reads as
    // empty, so such a piece is refused.
    if (len >= room) return 0;
    const u8 *src = Port_Ptr<const u8>(cb->data);
    // Splits a piece that crosses the end: 250 bytes at offset 900 of 1000 go as 100 at the end
    // and 150 at the start, leaving the write offset at 150.
    u32 first = len < static_cast<u32>(sRingSize) - off ? len : static_cast<u32>(sRingSize) - off;
    memcpy(Port_Ptr<u8>(sRingWrite), src, first);
    memcpy(Port_Ptr<u8>(sRing), src + first, len - first);
    sRingWrite = sRing + (off + len) % static_cast<u32>(sRingSize);
    return 1;
}

int Movie_CbNoData(sceMpeg *, void *, void *) {
    Movie_Demux();
    // The span handed to the decoder's input channel: at most 4,096 bytes, 16-byte aligned.
    u32 from = sRingSent1 - sRing, to = sRingWrite - sRing;
    // Data that has wrapped is handed over in two calls, first up to the ring's end and then from
    // its start.
    if (to < from) to = static_cast<u32>(sRingSize);
    u32 n = (to - from) & ~15u;
    if (n > 4096) n = 4096;
    sRingSent0 = sRingSent1;
    sRingSent1 = sRing + (from + n) % static_cast<u32>(sRingSize ? sRingSize : 1);
    return 1;
}

int Movie_CbBackground(sceMpeg *, void *, void *) {
    Movie *m = Movie_Get();
    // Demuxing first can free a buffer for the read that follows. That read starts only when the
    // file is idle, so this callback does not wait for an earlier one.
    Movie_Demux();
    if (m && ADXF_GetStat(FileOf(m)) != kAdxfReading) Movie_ReadAhead();
    return 1;
}

int Movie_CbError(sceMpeg *, void *, void *) { return 1; }

// Upload chains --------------------------------------------------------------------------------

void MovieTag_SetDmaTag(GsQword *qw, int spr, GAddr addr, int irq, int id, int pce, int qwc) {
    // Each field is masked so that an oversized value cannot spill into its neighbour, and widened
    // before the shift so that high bits survive. Id 3 with qwc 64 gives 0x30000040 in the low
    // half.
    qw->d[0] = static_cast<u64>(qwc & 0xFFFF) | static_cast<u64>(pce & 3) << 26 | static_cast<u64>(id & 7) << 28 |
               static_cast<u64>(irq & 1) << 31 | static_cast<u64>(addr & 0x7FFFFFFF) << 32 |
               static_cast<u64>(spr & 1) << 63;
    qw->d[1] = 0;
}

void MovieTag_SetGifTag(GsQword *qw, u64 regs, int nreg, int flg, int prim, int pre, int eop, int nloop) {
    // A register count of 16 is stored as 0, which the GIF reads as 16.
    qw->d[0] = static_cast<u64>(nloop & 0x7FFF) | static_cast<u64>(eop & 1) << 15 | static_cast<u64>(pre & 1) << 46 |
               static_cast<u64>(prim & 0x7FF) << 47 | static_cast<u64>(flg & 3) << 58 |
               static_cast<u64>(nreg & 15) << 60;
    qw->d[1] = regs;
}

void MovieTag_SetReg(GsQword *qw, int reg, u64 value) {
    qw->d[0] = value;
    qw->d[1] = static_cast<u64>(reg);
}

void MovieTag_SetBitBltBuf(GsQword *qw, int dbp, int dbw, int dpsm) {
    // Only the destination fields are filled; the source fields stay zero because these transfers
    // come from main memory.
    MovieTag_SetReg(qw, kGsBitbltbuf,
                    static_cast<u64>(dbp & 0x3FFF) << 32 | static_cast<u64>(dbw & 0x3F) << 48 |
                        static_cast<u64>(dpsm & 0x3F) << 56);
}

void MovieTag_SetTrxReg(GsQword *qw, int width, int height) {
    MovieTag_SetReg(qw, kGsTrxreg, static_cast<u64>(width & 0xFFF) | static_cast<u64>(height & 0xFFF) << 32);
}

void MovieTag_SetTrxPos(GsQword *qw, int direction, int x, int y) {
    MovieTag_SetReg(qw, kGsTrxpos,
                    static_cast<u64>(x & 0x7FF) << 32 | static_cast<u64>(y & 0x7FF) << 48 |
                        static_cast<u64>(direction & 3) << 59);
}

void MovieTag_SetTrxDir(GsQword *qw, int direction) { MovieTag_SetReg(qw, kGsTrxdir, static_cast<u64>(direction & 3)); }

// Writes 4 setup quadwords, 6 for each 16x16 block and 1 end tag, so a 512x448 area needs 5381,
// and tags must have room for them. Returns the position just past the end tag. A remainder of
// width or height below 16 is not covered.
GsQword *MovieTag_BuildBlocks(GsQword *q, GAddr image, int step, int x, int y, int width, int height) {
    constexpr int kCnt = 1, kRef = 3, kEnd = 7;
    MovieTag_SetDmaTag(q++, 0, 0, 0, kCnt, 0, 3);
    MovieTag_SetGifTag(q++, kGifAd, 1, 0, 0, 0, 0, 2);
    MovieTag_SetBitBltBuf(q++, 0, 8, 0);
    MovieTag_SetTrxReg(q++, 16, 16);
    int cols = width / 16, rows = height / 16, k = 0;
    // Blocks are taken down each column before the next column starts. With 28 rows, the top block
    // of the second column is block 28.
    for (int i = 0; i < cols; i++)
        for (int j = 0; j < rows; j++, k++) {
            MovieTag_SetDmaTag(q++, 0, 0, 0, kCnt, 0, 4);
            MovieTag_SetGifTag(q++, kGifAd, 1, 0, 0, 0, 0, 2);
            MovieTag_SetTrxPos(q++, 0, x + i * 16, y + j * 16);
            MovieTag_SetTrxDir(q++, 0);
            // Only the last block carries the end-of-packet flag, so the whole upload stays one
            // GIF packet.
            int last = i == cols - 1 && j == rows - 1;
            MovieTag_SetGifTag(q++, 0, 0, 2, 0, 0, last, 64);
            // The chain refers to the pixels in place instead of copying them: 64 quadwords are
            // 1024 bytes, one 16x16 block at 4 bytes a pixel.
            MovieTag_SetDmaTag(q++, 0, image + static_cast<GAddr>(k * step), 0, kRef, 0, 64);
        }
    MovieTag_SetDmaTag(q++, 0, 0, 0, kEnd, 0, 0);
    return q;
}

GsQword *MovieTag_BuildImage(GsQword *tags, GAddr image, int x, int y, int width, int height) {
    return MovieTag_BuildBlocks(tags, image, kMpegMbBytes, x, y, width, height);
}

GsQword *MovieTag_BuildFill(GsQword *tags, GAddr block, int x, int y, int width, int height) {
    // A step of 0 makes every block read the same source, tiling it over the area.
    return MovieTag_BuildBlocks(tags, block, 0, x, y, width, height);
}

// Starts the channel without waiting, so the caller must know it is idle.
void MovieTag_Send(GAddr chain) { StartGif(chain); }

void Movie_ResetForTest() {
    sMovie = 0;
    sRuns = 0;
    sRing = 0;
    sRingSize = 0;
    sRingWrite = sRingSent0 = sRingSent1 = 0;
}
