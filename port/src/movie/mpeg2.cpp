// The movie decoder: program stream packets -> video elementary stream -> intra pictures ->
// RGBA. Every read is bounded by the data actually held: bits past a payload read as 0, packet
// lengths are at most the packet buffer, positions and table indices are checked.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "mpeg2_internal.h"
#include "mpeg2_tables.h"
#include "port/movie/mpeg2.h"

// Pixel arithmetic whose clamps say nothing about the stream: the fuzz build leaves it out of
// its coverage feedback, which otherwise costs most of each run.
#if defined(__clang__)
#define MPEG2_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define MPEG2_NO_COVERAGE
#endif

namespace {
// Delivers one picture per call from a file or a memory block. Advance pulls packets through
// ReadPacket into the es buffer until the start code of the following picture shows where the
// current one ends, then ParseChunk hands each start-coded unit to the header readers or to Slice.
// Header values stay in the Mpeg2 object and hold until a later header replaces them, so units
// must be parsed in stream order. The code tables are shared by all decoders and are built once,
// in the open functions, before anything is decoded. The planes also persist, so macroblocks that
// are not decoded keep their earlier pixels.
constexpr size_t kPackMax = 65536;
// A picture's chunk larger than this is no movie of ours: the stream ends.
constexpr size_t kEsMax = 64u << 20;
constexpr int kTableSize = 65536;
// The largest picture of the standard's main level; a larger (or empty) one is not a stream the
// decoder supports, and ends it.
constexpr int kMaxWidth = 1920, kMaxHeight = 1152;

// One lookup result. A len of 0 marks bits that match no code; run also carries the kMpeg2Eob and
// kMpeg2Escape markers, which must be tested before it is used as a run.
struct CoefEntry {
    u8 run, level, len;
};

// Indexed by intraVlc, then by the next 16 bits of the stream.
CoefEntry sCoef[2][kTableSize];
struct SmallEntry {
    u8 value, len;
};
SmallEntry sInc[2048];       // 11 bits
SmallEntry sDcLuma[512];     // 9 bits
SmallEntry sDcChroma[1024];  // 10 bits
std::once_flag sTablesOnce;

// Gives every index whose top len bits equal the code the same entry, so one peek of a fixed width
// finds a code of any length. With bits 9, code 4 and len 3, free is 6 and entries 256 to 319 are
// filled. len must not exceed bits.
template <typename Entry, size_t N>
void Fill(Entry (&table)[N], int bits, u32 code, int len, Entry e) {
    int free = bits - len;
    u32 first = code << free;
    for (u32 i = 0; i < (1u << free); i++) table[first + i] = e;
}

void BuildTables() {
    for (const Mpeg2Vlc &v : kMpeg2CoefB14) {
        Fill(sCoef[0], 16, v.code, v.len, CoefEntry{v.run, v.level, v.len});
        Fill(sCoef[1], 16, v.code, v.len, CoefEntry{v.run, v.level, v.len});
    }
    // Table one: its own codes replace the pairs it lists (their table-zero codes are unused).
    for (const Mpeg2Vlc &w : kMpeg2CoefB15)
        for (const Mpeg2Vlc &v : kMpeg2CoefB14)
            if (v.run == w.run && v.level == w.level) Fill(sCoef[1], 16, v.code, v.len, CoefEntry{0, 0, 0});
    // Written only after all the erasing above: a code cleared later could overlap one of these
    // and wipe it.
    for (const Mpeg2Vlc &w : kMpeg2CoefB15) Fill(sCoef[1], 16, w.code, w.len, CoefEntry{w.run, w.level, w.len});
    for (const Mpeg2Inc &v : kMpeg2AddrInc) Fill(sInc, 11, v.code, v.len, SmallEntry{v.value, v.len});
    for (int s = 0; s < 12; s++) {
        Fill(sDcLuma, 9, kMpeg2DcLuma[s].code, kMpeg2DcLuma[s].len, SmallEntry{static_cast<u8>(s), kMpeg2DcLuma[s].len});
        Fill(sDcChroma, 10, kMpeg2DcChroma[s].code, kMpeg2DcChroma[s].len,
             SmallEntry{static_cast<u8>(s), kMpeg2DcChroma[s].len});
    }
}

// Reads most significant bit first. The unread bits sit at the top of the 64-bit word and nbits
// counts them.
struct Bits {
    const u8 *p = nullptr, *end = nullptr;
    u64 bits = 0;
    int nbits = 0;

    void Start(const u8 *from, const u8 *to) {
        p = from;
        end = to;
        bits = 0;
        nbits = 0;
    }
    // Leaves at least 57 bits held, enough for any read of up to 32. Zero bytes stand in after the
    // end, so callers need no end check here and must stop on an invalid code or a run of zeros
    // instead.
    void Refill() {
        while (nbits <= 56) {
            u64 b = p < end ? *p++ : 0;
            bits |= b << (56 - nbits);
            nbits += 8;
        }
    }
    // n must be at least 1, since a shift by 64 is undefined.
    u32 Peek(int n) {
        Refill();
        return static_cast<u32>(bits >> (64 - n));
    }
    void Skip(int n) {  // n <= 32
        Refill();
        bits <<= n;
        nbits -= n;
    }
    u32 Get(int n) {
        u32 v = Peek(n);
        Skip(n);
        return v;
    }
};
}  // namespace

struct Mpeg2 {
    // When set, the file is the source; otherwise mem is.
    FILE *fp = nullptr;
    // Borrowed: the caller must keep it alive until Mpeg2_Close, which does not free it.
    const u8 *mem = nullptr;
    size_t memSize = 0, memPos = 0;
    int eof = 0;
    // Elementary stream not yet decoded. The vector's size is only the room available; esSize
    // counts the valid bytes.
    std::vector<u8> es;
    size_t esSize = 0;
    // A packet length has 16 bits, so at most 65,535 bytes are ever read into this.
    u8 pack[kPackMax];
    Bits b;
    int width = 0, height = 0, mbw = 0, mbh = 0;
    // In natural (row by row) order, not in the order sent.
    u8 intraMatrix[64];
    int pictureType = 0, dcPrecision = 0, qScaleType = 0, intraVlc = 0, altScan = 0;
    int pictureStructure = 3, framePredFrameDct = 1;
    // Luma, then both chroma planes, in one block; empty until MakePlanes runs.
    std::vector<u8> planes;
    int havePicture = 0;
    int haveSequence = 0;
    // Once set it stays set, and every later request for a picture fails.
    int unsupported = 0;
};

namespace {
// A count below n means the source has ended or failed.
size_t ReadBytes(Mpeg2 *m, u8 *dst, size_t n) {
    if (m->fp) return fread(dst, 1, n, m->fp);
    size_t left = m->memSize - m->memPos;
    if (n > left) n = left;
    if (n) memcpy(dst, m->mem + m->memPos, n);
    m->memPos += n;
    return n;
}

// Past the limit nothing is stored and eof is set, which ReadPacket reports as the end.
void Append(Mpeg2 *m, const u8 *src, size_t n) {
    if (m->esSize + n > kEsMax) {
        m->eof = 1;
        return;
    }
    // Doubling keeps the copying low over many small packets: the first 2,000 bytes make room for
    // 69,536.
    if (m->esSize + n > m->es.size()) m->es.resize(2 * (m->esSize + n) + 65536);
    memcpy(m->es.data() + m->esSize, src, n);
    m->esSize += n;
}

// Reads until one video packet was appended: 1, or 0 when the stream has ended.
int ReadPacket(Mpeg2 *m) {
    while (!m->eof) {
        u8 h[4];
        if (ReadBytes(m, h, 4) != 4) break;
        // Slides along one byte at a time until a 00 00 01 prefix appears, so stray bytes between
        // packets are skipped.
        while (!(h[0] == 0 && h[1] == 0 && h[2] == 1)) {
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            if (ReadBytes(m, h + 3, 1) != 1) {
                m->eof = 1;
                return 0;
            }
        }
        u8 id = h[3];
        if (id == 0xBA) {
            u8 pk[10];
            if (ReadBytes(m, pk, 10) != 10) break;
            u8 stuff[8];
            // The low three bits of the pack header's last byte count the stuffing bytes, 0 to 7,
            // so they fit in stuff.
            size_t n = pk[9] & 7;
            if (ReadBytes(m, stuff, n) != n) break;
            continue;
        }
        if (id == 0xB9) break;
        u8 l[2];
        if (ReadBytes(m, l, 2) != 2) break;
        size_t len = static_cast<size_t>(l[0]) << 8 | l[1];
        if (ReadBytes(m, m->pack, len) != len) break;
        if (id >= 0xE0 && id <= 0xEF && len > 2) {
            // Byte 2 gives the length of the optional header fields, which follow three fixed
            // bytes. With a value of 5 the video data starts at offset 8. Packets of other streams
            // have been read whole by now and are dropped.
            size_t head = 3 + static_cast<size_t>(m->pack[2]);
            if (head < len) {
                Append(m, m->pack + head, len - head);
                return !m->eof;
            }
        }
    }
    // Each break above lands here, so a truncated packet ends the stream for good.
    m->eof = 1;
    return 0;
}

// Offset of the first picture start code at or after from, or -1.
long FindPicture(const Mpeg2 *m, size_t from) {
    const u8 *e = m->es.data();
    // Testing the third byte first rejects most positions with one comparison. All four bytes must
    // be present, so a code split between packets is found only after the next append.
    for (size_t i = from; i + 4 <= m->esSize; i++)
        if (e[i + 2] <= 1 && e[i] == 0 && e[i + 1] == 0 && e[i + 2] == 1 && e[i + 3] == 0)
            return static_cast<long>(i);
    return -1;
}

// The values in force until a picture coding extension sets others: 3 is a whole-frame picture.
void ResetCoding(Mpeg2 *m) {
    m->dcPrecision = 0;
    m->qScaleType = 0;
    m->intraVlc = 0;
    m->altScan = 0;
    m->pictureStructure = 3;
    m->framePredFrameDct = 1;
}

void ReadMatrix(Mpeg2 *m) {
    // The matrix is sent in zigzag order, whichever scan the coefficients use; storing it in
    // natural order lets DecodeBlock index it by position.
    for (int i = 0; i < 64; i++) m->intraMatrix[kMpeg2ZigZag[i]] = static_cast<u8>(m->b.Get(8));
}

void SequenceHeader(Mpeg2 *m) {
    Bits &b = m->b;
    int w = static_cast<int>(b.Get(12)), h = static_cast<int>(b.Get(12));
    b.Skip(4 + 4);  // aspect, frame rate
    b.Get(18);      // bit rate
    b.Skip(1 + 10 + 1);
    // Checked before anything is stored, so a refused size never reaches the plane arithmetic.
    if (w == 0 || h == 0 || w > kMaxWidth || h > kMaxHeight) {
        m->unsupported = 1;
        return;
    }
    if (b.Get(1))
        ReadMatrix(m);
    else
        memcpy(m->intraMatrix, kMpeg2DefaultIntra, 64);
    // A repeated header of the same size keeps the planes and the picture in them.
    if (w != m->width || h != m->height) {
        m->width = w;
        m->height = h;
        // Rounded up to whole macroblocks: a height of 1080 gives 68 rows, 1088 lines.
        m->mbw = (w + 15) / 16;
        m->mbh = (h + 15) / 16;
        m->planes.clear();  // made at the first slice: until then the picture is black
    }
    m->haveSequence = 1;
    ResetCoding(m);
}

// Luma 0, chroma 128.
void MakePlanes(Mpeg2 *m) {
    if (!m->planes.empty()) return;
    // 256 luma samples for each macroblock and 64 in each chroma plane, hence half as much again.
    // 20 by 15 macroblocks take 76,800 + 38,400 bytes.
    size_t luma = static_cast<size_t>(m->mbw) * m->mbh * 256;
    m->planes.assign(luma + luma / 2, 0);
    memset(m->planes.data() + luma, 128, luma / 2);
}

// Handles the quantiser matrix (3) and picture coding (8) extensions. Other ids, and bits left
// unread, need no skipping because ParseChunk finds the next unit by its start code.
void Extension(Mpeg2 *m) {
    Bits &b = m->b;
    u32 id = b.Get(4);
    if (id == 3) {
        if (b.Get(1)) ReadMatrix(m);
    } else if (id == 8) {
        b.Get(16);  // f-codes
        m->dcPrecision = static_cast<int>(b.Get(2));
        m->pictureStructure = static_cast<int>(b.Get(2));
        b.Skip(1);
        m->framePredFrameDct = static_cast<int>(b.Get(1));
        b.Skip(1);
        m->qScaleType = static_cast<int>(b.Get(1));
        m->intraVlc = static_cast<int>(b.Get(1));
        m->altScan = static_cast<int>(b.Get(1));
    }
}

int Scale(const Mpeg2 *m, u32 code) {
    // The linear scale is twice the code, so 5 gives 10.
    return m->qScaleType ? kMpeg2NonLinearScale[code & 31] : static_cast<int>(code & 31) * 2;
}

// One intra block into dst; 0 when its data is bad.
int DecodeBlock(Mpeg2 *m, int cc, int *pred, int scale, u8 *dst, int stride) {
    Bits &b = m->b;
    int blk[64] = {};
    const SmallEntry &dc = cc == 0 ? sDcLuma[b.Peek(9)] : sDcChroma[b.Peek(10)];
    if (dc.len == 0) return 0;
    b.Skip(dc.len);
    int size = dc.value, diff = 0;
    // Size 0 means no difference bits follow, and Get must not be called with 0.
    if (size) {
        int v = static_cast<int>(b.Get(size));
        // A leading 0 bit marks a negative difference. With size 3, 101 is 5, while 010 is 2 - 8 +
        // 1 = -5.
        diff = v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
    }
    // The caller's predictor carries from block to block of the same component, so blocks must be
    // decoded in stream order.
    pred[cc] += diff;
    int dc0 = pred[cc] * (8 >> m->dcPrecision);
    if (dc0 > 2047) dc0 = 2047;
    blk[0] = dc0;
    int sum = dc0;
    const CoefEntry *table = sCoef[m->intraVlc ? 1 : 0];
    const u8 *scan = m->altScan ? kMpeg2AltScan : kMpeg2ZigZag;
    int i = 0;
    for (;;) {
        const CoefEntry &e = table[b.Peek(16)];
        if (e.len == 0) return 0;
        b.Skip(e.len);
        if (e.run == kMpeg2Eob) break;
        int run, mag, neg;
        if (e.run == kMpeg2Escape) {
            run = static_cast<int>(b.Get(6));
            int lev = static_cast<int>(b.Get(12));
            // The escaped level is 12-bit two's complement and has no separate sign bit: 4091
            // becomes -5.
            if (lev >= 2048) lev -= 4096;
            if (lev == 0) return 0;
            neg = lev < 0;
            mag = neg ? -lev : lev;
        } else {
            run = e.run;
            mag = e.level;
            neg = static_cast<int>(b.Get(1));
        }
        // i is the last scan position filled, starting at the DC term. From 0, a run of 2 zeros
        // puts the next coefficient at 3.
        i += run + 1;
        if (i > 63) return 0;
        int pos = scan[i];
        int v = Mpeg2_Dequant(mag, neg, scale, m->intraMatrix[pos]);
        blk[pos] = v;
        sum += v;
    }
    // Mismatch control: an even coefficient sum flips the lowest bit of the last coefficient. A
    // block with only a DC of 1024 therefore gets blk[63] = 1.
    if ((sum & 1) == 0) blk[63] ^= 1;
    // Pixels are written only once the whole block has parsed, so a bad block leaves dst as it
    // was.
    Mpeg2_Idct(blk, dst, stride);
    return 1;
}

// Decodes one macroblock row, counted from 0. Bad data ends the slice early and the remaining
// macroblocks keep their old pixels. The planes must exist and row must be below mbh; ParseChunk
// ensures both.
void Slice(Mpeg2 *m, int row) {
    Bits &b = m->b;
    int scale = Scale(m, b.Get(5));
    while (b.Get(1)) b.Skip(8);
    int pred[3];
    // Mid grey at any precision: 128 * 8 and 256 * 4 both give a DC of 1024.
    pred[0] = pred[1] = pred[2] = 1 << (7 + m->dcPrecision);
    int lumaStride = m->mbw * 16, chromaStride = m->mbw * 8;
    u8 *y = m->planes.data();
    u8 *cb = y + static_cast<size_t>(lumaStride) * m->mbh * 16;
    u8 *cr = cb + static_cast<size_t>(chromaStride) * m->mbh * 8;
    // An increment of 1 then lands on column 0.
    int col = -1;
    for (;;) {
        int inc = 0;
        for (;;) {
            const SmallEntry &e = sInc[b.Peek(11)];
            if (e.len == 0) return;
            b.Skip(e.len);
            if (e.value == 34) continue;  // stuffing
            if (e.value == 0) {
                // An escape adds 33 and another code follows: one escape and then 5 moves 38
                // columns. The check below ends long chains of escapes.
                inc += 33;
                if (inc > m->mbw) return;
                continue;
            }
            inc += e.value;
            break;
        }
        col += inc;
        if (col >= m->mbw) return;
        // Macroblock type: 1 is plain intra, 01 is intra with a new quantiser scale, and anything
        // else ends the slice.
        if (!b.Get(1)) {
            if (!b.Get(1)) return;
            scale = Scale(m, b.Get(5));
        }
        if (!m->framePredFrameDct) b.Skip(1);
        size_t ly = static_cast<size_t>(row) * 16, lx = static_cast<size_t>(col) * 16;
        for (int k = 0; k < 4; k++) {
            // k >> 1 picks the upper or lower pair of blocks, k & 1 the left or right one.
            u8 *dst = y + (ly + (k >> 1) * 8) * lumaStride + lx + (k & 1) * 8;
            if (!DecodeBlock(m, 0, pred, scale, dst, lumaStride)) return;
        }
        size_t cOff = static_cast<size_t>(row) * 8 * chromaStride + static_cast<size_t>(col) * 8;
        if (!DecodeBlock(m, 1, pred, scale, cb + cOff, chromaStride)) return;
        if (!DecodeBlock(m, 2, pred, scale, cr + cOff, chromaStride)) return;
        m->havePicture = 1;
        // 23 zero bits mean no more macroblocks. The zeros supplied past the payload also trigger
        // this, so a slice ends at its last byte.
        if (b.Peek(23) == 0) return;
    }
}

// Every start code of es[0, n) in order; each payload ends at the next prefix.
void ParseChunk(Mpeg2 *m, size_t n) {
    const u8 *e = m->es.data();
    size_t i = 0;
    auto nextPrefix = [&](size_t from) {
        for (size_t k = from; k + 3 <= n; k++)
            if (e[k + 2] <= 1 && e[k] == 0 && e[k + 1] == 0 && e[k + 2] == 1) return k;
        return n;
    };
    i = nextPrefix(0);
    while (i + 4 <= n) {
        u8 code = e[i + 3];
        // With no further prefix this is n, so the last unit takes the rest of the chunk.
        size_t end = nextPrefix(i + 4);
        m->b.Start(e + i + 4, e + end);
        // Set by a sequence header earlier in this same chunk.
        if (m->unsupported) return;
        if (code == 0xB3) {
            SequenceHeader(m);
        } else if (code == 0xB5) {
            Extension(m);
        } else if (code == 0x00) {
            m->b.Skip(10);
            m->pictureType = static_cast<int>(m->b.Get(3));
            m->havePicture = 0;
        } else if (code >= 0x01 && code <= 0xAF) {
            // Other picture types leave the planes unchanged, so the previous picture shows again.
            // The bound on code keeps the row inside the planes.
            if (m->haveSequence && m->pictureType == 1 && m->pictureStructure == 3 && code <= m->mbh) {
                MakePlanes(m);
                Slice(m, code - 1);
            }
        }
        i = end;
    }
}
}  // namespace

int Mpeg2_Dequant(int magnitude, int negative, int scale, int weight) {
    int p = magnitude * 2 * scale * weight;
    // Dividing before the sign is applied rounds toward zero. Magnitude 5, scale 10 and weight 16
    // give 1600 / 32 = 50.
    int v = p < 65536 ? p / 32 : (negative ? 2048 : 2047);
    return negative ? -v : v;
}

// Works in place, rows first and then columns, so blk is destroyed. The 64-bit intermediates leave
// room for the products.
MPEG2_NO_COVERAGE void Mpeg2_Idct(int blk[64], u8 *dst, int stride) {
    constexpr s64 W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;
    // Rows, kept as the reference keeps them: 16 bits.
    for (int r = 0; r < 8; r++) {
        int *p = blk + 8 * r;
        s64 x1 = static_cast<s64>(p[4]) * 2048, x2 = p[6], x3 = p[2], x4 = p[1], x5 = p[7], x6 = p[5], x7 = p[3];
        if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
            // With only the first term set, the full row formula reduces to this shift.
            int v = static_cast<s16>(static_cast<u32>(p[0]) << 3);
            for (int k = 0; k < 8; k++) p[k] = v;
            continue;
        }
        s64 x0 = static_cast<s64>(p[0]) * 2048 + 128;
        s64 x8 = W7 * (x4 + x5);
        x4 = x8 + (W1 - W7) * x4;
        x5 = x8 - (W1 + W7) * x5;
        x8 = W3 * (x6 + x7);
        x6 = x8 - (W3 - W5) * x6;
        x7 = x8 - (W3 + W5) * x7;
        x8 = x0 + x1;
        x0 -= x1;
        x1 = W6 * (x3 + x2);
        x2 = x1 - (W2 + W6) * x2;
        x3 = x1 + (W2 - W6) * x3;
        x1 = x4 + x6;
        x4 -= x6;
        x6 = x5 + x7;
        x5 -= x7;
        x7 = x8 + x3;
        x8 -= x3;
        x3 = x0 + x2;
        x0 -= x2;
        x2 = (181 * (x4 + x5) + 128) >> 8;
        x4 = (181 * (x4 - x5) + 128) >> 8;
        s64 out[8] = {(x7 + x1) >> 8, (x3 + x2) >> 8, (x0 + x4) >> 8, (x8 + x6) >> 8,
                      (x8 - x6) >> 8, (x0 - x4) >> 8, (x3 - x2) >> 8, (x7 - x1) >> 8};
        for (int k = 0; k < 8; k++) p[k] = static_cast<s16>(static_cast<u32>(out[k]));
    }
    auto clip = [](s64 v) -> int { return v < -256 ? -256 : v > 255 ? 255 : static_cast<int>(v); };
    auto pixel = [](int v) -> u8 { return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int c = 0; c < 8; c++) {
        int *p = blk + c;
        s64 x1 = static_cast<s64>(p[32]) * 256, x2 = p[48], x3 = p[16], x4 = p[8], x5 = p[56], x6 = p[40],
            x7 = p[24];
        int out[8];
        if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
            // The same shortcut for columns: a DC of 1024 leaves 8192 after the rows, and (8192 +
            // 32) >> 6 is 128.
            int v = clip((static_cast<s64>(p[0]) + 32) >> 6);
            for (int k = 0; k < 8; k++) out[k] = v;
        } else {
            // 8192 is half of the final divisor, 1 << 14, so the result is rounded.
            s64 x0 = static_cast<s64>(p[0]) * 256 + 8192;
            s64 x8 = W7 * (x4 + x5) + 4;
            x4 = (x8 + (W1 - W7) * x4) >> 3;
            x5 = (x8 - (W1 + W7) * x5) >> 3;
            x8 = W3 * (x6 + x7) + 4;
            x6 = (x8 - (W3 - W5) * x6) >> 3;
            x7 = (x8 - (W3 + W5) * x7) >> 3;
            x8 = x0 + x1;
            x0 -= x1;
            x1 = W6 * (x3 + x2) + 4;
            x2 = (x1 - (W2 + W6) * x2) >> 3;
            x3 = (x1 + (W2 - W6) * x3) >> 3;
            x1 = x4 + x6;
            x4 -= x6;
            x6 = x5 + x7;
            x5 -= x7;
            x7 = x8 + x3;
            x8 -= x3;
            x3 = x0 + x2;
            x0 -= x2;
            x2 = (181 * (x4 + x5) + 128) >> 8;
            x4 = (181 * (x4 - x5) + 128) >> 8;
            out[0] = clip((x7 + x1) >> 14);
            out[1] = clip((x3 + x2) >> 14);
            out[2] = clip((x0 + x4) >> 14);
            out[3] = clip((x8 + x6) >> 14);
            out[4] = clip((x8 - x6) >> 14);
            out[5] = clip((x0 - x4) >> 14);
            out[6] = clip((x3 - x2) >> 14);
            out[7] = clip((x7 - x1) >> 14);
        }
        for (int k = 0; k < 8; k++) dst[k * stride + c] = pixel(out[k]);
    }
}

// The constant 1188176 is 16 * 76309 less 32768: it takes the luma offset of 16 and adds the
// rounding half in one step. With neutral chroma, luma 16 gives 0 and 235 gives 255.
MPEG2_NO_COVERAGE void Mpeg2_YuvToRgba(int y, int cb, int cr, u8 out[4]) {
    int l = 76309 * y;
    int r = (l + 104597 * (cr - 128) - 1188176) >> 16;
    int g = (l - 53279 * (cr - 128) - 25675 * (cb - 128) - 1188176) >> 16;
    int b = (l + 132201 * (cb - 128) - 1188176) >> 16;
    auto c = [](int v) { return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v); };
    out[0] = c(r);
    out[1] = c(g);
    out[2] = c(b);
    out[3] = 255;
}

const u8 *Mpeg2_Planes(const Mpeg2 *m, int *mbw, int *mbh) {
    *mbw = m->mbw;
    *mbh = m->mbh;
    // Null until the planes are made. The decoder owns the memory, so the pointer must not be used
    // after Mpeg2_Close or a change of picture size.
    return m->planes.empty() ? nullptr : m->planes.data();
}

Mpeg2 *Mpeg2_Open(const char *path) {
    FILE *fp = fopen(path, "rb");
    if (!fp) return nullptr;
    std::call_once(sTablesOnce, BuildTables);
    Mpeg2 *m = new Mpeg2;
    m->fp = fp;
    // Intra weights for use until a header brings its own.
    memcpy(m->intraMatrix, kMpeg2DefaultIntra, 64);
    return m;
}

Mpeg2 *Mpeg2_OpenMemory(const u8 *data, size_t size) {
    std::call_once(sTablesOnce, BuildTables);
    Mpeg2 *m = new Mpeg2;
    m->mem = data;
    // Null data counts as an empty stream: opening succeeds and the first request for a picture
    // returns 0.
    m->memSize = data ? size : 0;
    memcpy(m->intraMatrix, kMpeg2DefaultIntra, 64);
    return m;
}

// 0 until a sequence header has been decoded.
int Mpeg2_Width(const Mpeg2 *m) { return m ? m->width : 0; }
int Mpeg2_Height(const Mpeg2 *m) { return m ? m->height : 0; }

void Mpeg2_Close(Mpeg2 *m) {
    if (!m) return;
    if (m->fp) fclose(m->fp);
    delete m;
}

namespace {
// Decodes the next picture into the planes; false at the end of the stream.
bool Advance(Mpeg2 *m) {
    if (!m || m->unsupported) return false;
    long first;
    size_t from = 0;
    while ((first = FindPicture(m, from)) < 0) {
        // Resumes three bytes before the end, so a start code split across packets is found
        // without searching everything again.
        from = m->esSize >= 3 ? m->esSize - 3 : 0;
        if (!ReadPacket(m)) return false;
    }
    from = static_cast<size_t>(first) + 4;
    long next;
    while ((next = FindPicture(m, from)) < 0) {
        // The last three bytes may begin a start code that the next packet completes.
        from = m->esSize >= 3 ? m->esSize - 3 : 0;
        // Never steps back into this picture's own start code: with first 0 and 4 bytes held, 1 is
        // raised to 4.
        if (from < static_cast<size_t>(first) + 4) from = static_cast<size_t>(first) + 4;
        if (!ReadPacket(m)) break;
    }
    // At the end of the stream no next picture exists, and the last one takes all that is left.
    size_t chunk = next < 0 ? m->esSize : static_cast<size_t>(next);
    // Starts at offset 0, not at first, so headers ahead of the first picture are parsed too.
    ParseChunk(m, chunk);
    // The next picture's start code moves to offset 0, where the following call finds it at once.
    memmove(m->es.data(), m->es.data() + chunk, m->esSize - chunk);
    m->esSize -= chunk;
    return m->haveSequence && !m->unsupported;
}
}  // namespace

// The pointers lead into the decoder's own planes, which the next decoded picture overwrites.
// Width and height are the visible size; the strides include the macroblock padding. On 0, out is
// left untouched.
int Mpeg2_NextPlanes(Mpeg2 *m, Mpeg2Planes *out) {
    if (!Advance(m)) return 0;
    MakePlanes(m);  // no slice yet: black
    const int ls = m->mbw * 16, cs = m->mbw * 8;
    out->y = m->planes.data();
    out->cb = out->y + static_cast<size_t>(ls) * m->mbh * 16;
    out->cr = out->cb + static_cast<size_t>(cs) * m->mbh * 8;
    out->width = m->width;
    out->height = m->height;
    out->lumaStride = ls;
    out->chromaStride = cs;
    return 1;
}

int Mpeg2_Next(Mpeg2 *m, u8 *rgba, size_t rgbaSize) {
    if (!Advance(m)) return 0;
    size_t need = static_cast<size_t>(m->width) * m->height * 4;
    // The picture has already been taken from the stream, so a retry with a larger buffer gets the
    // following one.
    if (!rgba || need > rgbaSize) return 0;
    if (m->planes.empty()) {
        u8 black[4];
        Mpeg2_YuvToRgba(0, 128, 128, black);
        for (size_t i = 0; i < need; i += 4) memcpy(rgba + i, black, 4);
        return 1;
    }
    int ls = m->mbw * 16, cs = m->mbw * 8;
    const u8 *y = m->planes.data();
    const u8 *cb = y + static_cast<size_t>(ls) * m->mbh * 16;
    const u8 *cr = cb + static_cast<size_t>(cs) * m->mbh * 8;
    for (int j = 0; j < m->height; j++) {
        u8 *out = rgba + static_cast<size_t>(j) * m->width * 4;
        const u8 *yr = y + static_cast<size_t>(j) * ls;
        // One chroma sample covers 2 by 2 pixels: the pixel at column 5, row 3 uses column 2, row
        // 1.
        size_t co = static_cast<size_t>(j / 2) * cs;
        for (int i = 0; i < m->width; i++) Mpeg2_YuvToRgba(yr[i], cb[co + i / 2], cr[co + i / 2], out + 4 * i);
    }
    return 1;
}
