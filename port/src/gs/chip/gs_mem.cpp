// GS local memory: swizzled addressing for every pixel format, host-to-local image uploads,
// page generations and hashes, colour expansion and the game's picture read-back.
#include "gs_mem.h"

#include <cstdio>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_layout.h"
#include "gs_private.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"

namespace {
using namespace gs_layout;

// Process lifetime: the memory, its generations and hash cache, the read-back caches.
u32 sVram[kGsVramWords];
// An entry counts only while `valid` is set and `gen` equals the page's current generation. The
// flag is needed because a page never written has generation 0, which a zeroed entry would match.
struct PageHashCache {
    u32 hash[kGsPages];
    u32 gen[kGsPages];
    u8 valid[kGsPages];
};
PageHashCache sHash;
// `kept` holds one 512 x 448 RGBA picture, described by the frame number and page in the kept
// pair. The snap pair only notes that the draw layer took a snapshot, so no pixels go with it. ~0u
// in a tag means nothing is held yet.
struct ReadBack {
    u8 kept[512 * 448 * 4];
    u32 keptFrame = ~0u, keptFbp = ~0u;
    u32 snapFrame = ~0u, snapFbp = ~0u;
};
ReadBack sRead;

// `mask` is given unshifted; bits of the word outside the shifted mask keep their value, so
// neighbouring pixels in the same word survive.
void Store(u32 word, u32 shift, u32 mask, u32 value) {
    sVram[word] = (sVram[word] & ~(mask << shift)) | ((value & mask) << shift);
}

u64 Rotl(u64 v, int n) { return (v << n) | (v >> (64 - n)); }

// Pages an upload of the current transfer may touch gain a generation.
void BumpGenerations(u32 dbp, u32 dbw, u32 bits) {
    // A zero width counts as one 64-pixel unit. A width of 8 at 32 bits gives 2048 bytes per row.
    u64 rowBytes = static_cast<u64>(dbw ? dbw * 64 : 64) * bits / 8;
    u64 first = dbp / 32 + gGs.ty * rowBytes / 8192;
    u64 last = dbp / 32 + ((gGs.ty + gGs.th) * rowBytes + 8191) / 8192;
    u64 count = last - first + 1;
    if (count > kGsPages) count = kGsPages;  // every page once is all a wider range can change
    // Page numbers wrap at 512, just as the pixel addresses wrap inside the memory.
    for (u64 i = 0; i < count; i++) gGsPageGen[(first + i) % kGsPages]++;
}

// Uploads of the common formats, in runs along a row of the rectangle.
void UploadRuns(const u8 *src, u64 pixels, u32 dbp, u32 dbw, u32 dpsm) {
    // Width 0 is taken as 1 for the 32-bit and 16-bit formats. The 8-bit and 4-bit cases use dbw /
    // 2 instead, because their pages are 128 pixels wide, two width units each.
    u32 dbw1 = dbw ? dbw : 1;
    u32 total = gGs.tw * gGs.th;
    u64 at = 0;  // pixels consumed from the chunk
    // gGs.tpos outlives the call, so the next IMAGE chunk resumes at the pixel where this one
    // ended. Pixels past the end of the rectangle are left unread.
    while (at < pixels && gGs.tpos < total) {
        u32 col = gGs.tpos % gGs.tw, row = gGs.tpos / gGs.tw;
        u32 x0 = gGs.tx + col, y = gGs.ty + row;
        // A run stops at the end of the rectangle's row or of the chunk, so `y` and its table row
        // stay fixed inside the loops below. With tw = 64 and tpos = 40, the run is at most 24
        // pixels.
        u64 run = gGs.tw - col;
        if (run > pixels - at) run = pixels - at;
        switch (dpsm) {
        case kPsmCt32: {
            // Word address of the row of pages: 32 blocks per page, 64 words per block. For y =
            // 40, dbw = 8 and dbp = 0 this is 1 * 8 * 32 * 64 = 16384 words, eight pages in. The
            // table then adds the place inside the page.
            u32 base = ((y / 32) * dbw1 * 32 + dbp) * 64;
            const u16 *in = kTables.in32[y % 32];
            for (u64 i = 0; i < run; i++) {
                u32 x = x0 + static_cast<u32>(i);
                u32 v;
                memcpy(&v, src + (at + i) * 4, 4);
                sVram[(base + (x / 64) * 2048 + in[x % 64]) & kWordMask] = v;
            }
            break;
        }
        case kPsmCt16:
        case kPsmCt16S: {
            u32 base = ((y / 64) * dbw1 * 32 + dbp) * 128;
            const u16 *in = kTables.in16[dpsm == kPsmCt16S][y % 64];
            for (u64 i = 0; i < run; i++) {
                u32 x = x0 + static_cast<u32>(i);
                // Counted in halfwords, of which 4 MiB holds 1 << 21. Halfword 5 is the upper half
                // of word 2, hence the shift of 16 below.
                u32 half = (base + (x / 64) * 4096 + in[x % 64]) & ((1u << 21) - 1);
                u16 v;
                memcpy(&v, src + (at + i) * 2, 2);
                Store(half / 2, (half & 1) * 16, 0xFFFF, v);
            }
            break;
        }
        case kPsmT8: {
            u32 base = ((y / 64) * (dbw / 2) * 32 + dbp) * 256;
            const u16 *in = kTables.in8[y % 64];
            for (u64 i = 0; i < run; i++) {
                u32 x = x0 + static_cast<u32>(i);
                // Counted in bytes: byte 6 is bits 16-23 of word 1.
                u32 byte = (base + (x / 128) * 8192 + in[x % 128]) & ((1u << 22) - 1);
                Store(byte / 4, (byte % 4) * 8, 0xFF, src[at + i]);
            }
            break;
        }
        case kPsmT4: {
            u32 base = ((y / 128) * (dbw / 2) * 32 + dbp) * 512;
            const u16 *in = kTables.in4[y % 128];
            for (u64 i = 0; i < run; i++) {
                u32 x = x0 + static_cast<u32>(i);
                // Counted in 4-bit units. The wrap is applied after halving to bytes, and nibble %
                // 8 is unaffected by it because the memory size is a multiple of 8 nibbles.
                u32 nibble = base + (x / 128) * 16384 + in[x % 128];
                u64 k = at + i;
                // The low half of a source byte is the first pixel: 0xBA gives A, then B.
                u32 v = (src[k / 2] >> ((k & 1) * 4)) & 0xF;
                Store(((nibble / 2) & ((1u << 22) - 1)) / 4, (nibble % 8) * 4, 0xF, v);
            }
            break;
        }
        }
        gGs.tpos += static_cast<u32>(run);
        at += run;
    }
}

// Every other format, pixel by pixel through the generic accessor. A 24-bit pixel cut by the
// end of a chunk is completed from the next chunk.
void UploadPixels(const u8 *src, u32 bytes, u32 dbp, u32 dbw, u32 dpsm, int bits) {
    u32 total = gGs.tw * gGs.th;
    u32 bp = dbp;
    if (bits == 4) {
        for (u32 k = 0; k < bytes * 2 && gGs.tpos < total; k++, gGs.tpos++) {
            u32 v = (src[k / 2] >> ((k & 1) * 4)) & 0xF;
            GsMem_VramRw(bp, dbw, dpsm, gGs.tx + gGs.tpos % gGs.tw, gGs.ty + gGs.tpos / gGs.tw, 1, v);
        }
        return;
    }
    u32 size = static_cast<u32>(bits / 8);
    u32 off = 0;
    while (gGs.tpos < total) {
        u32 have = gGs.tcarryBytes;
        // This is also the normal way out when a chunk is used up: no bytes remain and the copy
        // loop does nothing. A 16-byte chunk of 24-bit pixels writes five and carries one byte;
        // the next chunk then supplies the two missing ones.
        if (have + (bytes - off) < size) {  // keep the start of the cut pixel for the next chunk
            for (; off < bytes; off++) gGs.tcarry |= static_cast<u32>(src[off]) << (8 * gGs.tcarryBytes++);
            return;
        }
        u32 v = gGs.tcarry;
        // Carried bytes already sit in the low end of `v`, so new bytes start at position `have`.
        for (u32 i = have; i < size; i++) v |= static_cast<u32>(src[off++]) << (8 * i);
        gGs.tcarry = 0;
        gGs.tcarryBytes = 0;
        GsMem_VramRw(bp, dbw, dpsm, gGs.tx + gGs.tpos % gGs.tw, gGs.ty + gGs.tpos / gGs.tw, 1, v);
        gGs.tpos++;
    }
    gGs.tcarry = 0;  // data beyond the rectangle is dropped
    gGs.tcarryBytes = 0;
}
}  // namespace

// In this file only image uploads raise these. GsMem_VramRw and Gs_VramWrite store without doing
// so, and code that writes through them or through Gs_Vram must raise the page's count itself if
// Gs_PageHash is to see the change.
u32 gGsPageGen[kGsPages];

u32 *Gs_Vram() { return sVram; }

// Single-pixel path behind Gs_VramRead, Gs_VramWrite and UploadPixels: Locate turns the
// coordinates into a word, shift and mask. A write returns the part of `value` that was stored,
// not the old content.
u32 GsMem_VramRw(u32 bp, u32 bw, u32 psm, u32 x, u32 y, int write, u32 value) {
    Loc l = Locate(bp, bw, psm, x, y);
    if (write) {
        Store(l.word, l.shift, l.mask, value);
        return value & l.mask;
    }
    return (sVram[l.word] >> l.shift) & l.mask;
}

u32 Gs_VramRead(u32 bp, u32 bw, u32 psm, u32 x, u32 y) { return GsMem_VramRw(bp, bw, psm, x, y, 0, 0); }

void Gs_VramWrite(u32 bp, u32 bw, u32 psm, u32 x, u32 y, u32 value) { GsMem_VramRw(bp, bw, psm, x, y, 1, value); }

u8 *Gs_BlockPtr(u32 bp, u32 bw, u32 psm, u32 x, u32 y) {
    x &= 0xFFFF;
    y &= 0xFFFF;
    u32 block;
    if (psm == kPsmT8) {
        // An 8-bit page is 128 x 64 pixels in blocks of 16 x 16, so the table is indexed by 4
        // block rows and 8 columns. A 4-bit page is 128 x 128 in blocks of 32 x 16, giving 8 rows
        // and 4 columns.
        block = (x / 128) * 32 + bp + kBlock32[(y / 16) % 4][(x / 16) % 8] + (bw / 2) * (y / 64) * 32;
    } else if (psm == kPsmT4) {
        block = (x / 128) * 32 + bp + kBlock16[(y / 16) % 8][(x / 32) % 4] + (bw / 2) * (y / 128) * 32;
    } else {
        u32 bw1 = bw ? bw : 1;
        block = bp + (x / 64) * 32 + (y / 32) * 32 * bw1 + kBlock32[(y / 8) % 4][(x / 8) % 8];
    }
    // The multiplication is done in 64 bits, and the remainder keeps the block inside the 4 MiB.
    return reinterpret_cast<u8 *>(sVram) + (static_cast<u64>(block) * 256) % (kGsVramWords * 4);
}

// These are the bits a pixel takes in an upload stream, not in memory: PSMT8H and the PSMT4H
// formats occupy part of a 32-bit word but arrive packed as 8 or 4 bits.
int Gs_PsmBits(u32 psm) {
    if (IsZ(psm)) psm &= 0xF;
    switch (psm) {
    case kPsmCt24: return 24;
    case kPsmCt16:
    case kPsmCt16S: return 16;
    case kPsmT8:
    case kPsmT8H: return 8;
    case kPsmT4:
    case kPsmT4HL:
    case kPsmT4HH: return 4;
    default: return 32;
    }
}

// Formats other than the 32-bit and 24-bit ones are decoded as 5:5:5:1 colour, so a palette index
// has to be looked up before its colour comes here.
u32 Gs_Expand(u32 c, u32 psm) {
    if (IsZ(psm)) psm &= 0xF;
    const GsTexa &texa = gGs.texa;
    if (psm == kPsmCt32) return c;
    if (psm == kPsmCt24) {
        c &= 0xFFFFFF;
        if (texa.aem() && c == 0) return 0;
        return static_cast<u32>(texa.ta0()) << 24 | c;
    }
    // Each 5-bit channel moves to the top of its byte and the low three bits stay zero, so full
    // intensity 0x1F becomes 0xF8.
    u32 rgb = (c & 0x1F) << 3 | ((c >> 5) & 0x1F) << 11 | ((c >> 10) & 0x1F) << 19;
    u32 a;
    // Bit 15 chooses TA1 or TA0. AEM makes only a colour of exactly 0 transparent: 0x8000 is black
    // too but still takes TA1.
    if (c & 0x8000) a = static_cast<u32>(texa.ta1());
    else a = (texa.aem() && (c & 0x7FFF) == 0) ? 0 : static_cast<u32>(texa.ta0());
    return a << 24 | rgb;
}

u32 Gs_PageHash(u32 page) {
    page %= kGsPages;
    if (sHash.valid[page] && sHash.gen[page] == gGsPageGen[page]) return sHash.hash[page];
    u64 a[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    const u64 k[4] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull};
    const u8 *p = reinterpret_cast<const u8 *>(sVram + page * kGsPageWords);
    // 128 stripes of 64 bytes cover the 8 KiB page, with each of the four lanes taking 16 bytes of
    // a stripe.
    for (int stripe = 0; stripe < 128; stripe++, p += 64) {
        for (int l = 0; l < 4; l++) {
            u64 lo, hi;
            memcpy(&lo, p + 16 * l, 8);
            memcpy(&hi, p + 16 * l + 8, 8);
            unsigned __int128 prod = static_cast<unsigned __int128>(k[l] ^ hi) * (a[l] ^ lo);
            // Both halves of the 128-bit product are folded together. Mixing `lo` in again keeps
            // it in the result even when the product is zero.
            a[l] = lo ^ static_cast<u64>(prod) ^ static_cast<u64>(prod >> 64);
        }
    }
    // Different rotations make the result depend on which lane held a value, so two lanes with
    // equal state do not cancel out.
    u64 h = a[0] ^ Rotl(a[1], 13) ^ Rotl(a[2], 29) ^ Rotl(a[3], 64 - 17);
    h *= 0x9FB21C651E98DF25ull;
    u32 result = static_cast<u32>(h >> 32) ^ static_cast<u32>(h);
    sHash.hash[page] = result;
    sHash.gen[page] = gGsPageGen[page];
    sHash.valid[page] = 1;
    return result;
}

void GsMem_XferImage(const u8 *data, u32 qwc) {
    // A zero width has to stop here, since both upload routines divide by gGs.tw.
    if (!gGs.transfer || gGs.tw == 0 || qwc == 0) return;
    const GsBitbltbuf &b = gGs.bitbltbuf;
    u32 dbp = static_cast<u32>(b.dbp()), dbw = static_cast<u32>(b.dbw()), dpsm = static_cast<u32>(b.dpsm());
    int bits = Gs_PsmBits(dpsm);
    if (dbp == 0 && dbw == 8 && bits == 32) {  // a picture written straight into a frame buffer
        // Buffers of 512 x 448 lie one below the other, so row 448 starts the second. The bit in
        // fbUploads limits the hook to one call per buffer until that statistic is cleared.
        int second = gGs.ty >= 448;
        int bit = second ? 2 : 1;
        if (!(GsDraw_Stats().fbUploads & bit) && gGsGpu && gGsDraw->fbUpload) gGsDraw->fbUpload(second);
        GsDraw_Stats().fbUploads |= bit;
    }
    // Raised for every chunk, not once per transfer, so a hash taken between two chunks is not
    // reused after the second.
    BumpGenerations(dbp, dbw, static_cast<u32>(bits));
    switch (dpsm) {
    case kPsmCt32:
    case kPsmCt16:
    case kPsmCt16S:
    case kPsmT8:
    // One quadword holds 4 pixels at 32 bits, 8 at 16, 16 at 8 and 32 at 4.
    case kPsmT4: UploadRuns(data, static_cast<u64>(qwc) * 128 / bits, dbp, dbw, dpsm); break;
    default: UploadPixels(data, qwc * 16, dbp, dbw, dpsm, bits); break;
    }
}

void Gs_StoreImage(u32 sbp, u32 w, u32 h, void *dst) {
    if (w > 512) w = 512;
    u8 *out = static_cast<u8 *>(dst);
    // Clearing first means that each early return below leaves a black picture instead of old
    // bytes. Rows are packed at the cut width.
    memset(out, 0, static_cast<size_t>(h) * w * 3);
    // A buffer is 112 pages, or 3584 blocks, and 8 blocks make up one pixel row. Block 5376 gives
    // buffer 1, page 112 and row 224.
    u32 buffer = sbp / 3584, fbp = buffer * 112, firstRow = (sbp % 3584) / 8;
    if (Port_GetEnv(Sw::GsVerbose) || Port_GetEnv(Sw::StoreLog))
        fprintf(stderr, "gs: frame %u: the game reads %ux%u back from buffer %#x, row %u\n", gGsFrame, w, h, fbp,
                firstRow);
    GsMode mode = Gs_Mode();
    if (mode == kGsModeOff) return;
    // Rows past the buffer's end stay black. Testing firstRow first keeps the unsigned subtraction
    // from going below zero.
    u32 rows = firstRow >= 448 ? 0 : (h < 448 - firstRow ? h : 448 - firstRow);
    if (GsGpu_Enabled()) {
        if (Gs_RenderThreaded() && gGsDraw->backendIsGl && gGsDraw->backendIsGl()) return;
        // Queued drawing has to finish before the picture is captured or read.
        Gs_RenderIdle();
        if (!Port_GetEnv(Sw::XfadeRead)) {
            // With a snapshot the draw layer holds the picture and `dst` stays zeroed. Further
            // reads of the same buffer in this frame reuse it.
            if (sRead.snapFrame == gGsFrame && sRead.snapFbp == fbp) return;
            if (gGsDraw->snapshot && gGsDraw->snapshot(fbp)) {
                sRead.snapFrame = gGsFrame;
                sRead.snapFbp = fbp;
                return;
            }
        }
        // One read serves all requests for this buffer in a frame, so a picture fetched in strips
        // costs one transfer from the GPU. The tags are set only after the read succeeds.
        if (sRead.keptFrame != gGsFrame || sRead.keptFbp != fbp) {
            if (!gGsDraw->readFrame || !gGsDraw->readFrame(fbp, sRead.kept)) return;
            sRead.keptFrame = gGsFrame;
            sRead.keptFbp = fbp;
        }
        for (u32 r = 0; r < rows; r++)
            for (u32 x = 0; x < w; x++) {
                const u8 *px = sRead.kept + ((firstRow + r) * 512 + x) * 4;
                memcpy(out + (static_cast<size_t>(r) * w + x) * 3, px, 3);
            }
        return;
    }
    for (u32 r = 0; r < rows; r++)
        for (u32 x = 0; x < w; x++) {
            // The software path undoes the swizzle pixel by pixel, with width 8 for 512 pixels.
            u32 c = GsMem_VramRw(buffer * 3584, 8, kPsmCt32, x, firstRow + r, 0, 0);
            u8 *px = out + (static_cast<size_t>(r) * w + x) * 3;
            px[0] = static_cast<u8>(c);
            px[1] = static_cast<u8>(c >> 8);
            px[2] = static_cast<u8>(c >> 16);
        }
}

void GsMem_ResetForTest() {
    memset(sVram, 0, sizeof sVram);
    memset(gGsPageGen, 0, sizeof gGsPageGen);
    memset(&sHash, 0, sizeof sHash);
    // The kept pixels are not cleared; tags of ~0u are enough to stop them being used.
    sRead.keptFrame = sRead.keptFbp = sRead.snapFrame = sRead.snapFbp = ~0u;
}
