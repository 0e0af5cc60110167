// Small MPEG-2 intra streams for tests, benchmarks and fuzz seeds: an elementary stream of
// sequence, GOP, picture and slice headers with intra macroblocks coded from given planes, and
// a program stream around it. Host doubles are fine here: this is test code.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/mpeg2_tables.h"

// Codes picture planes into MPEG-2 bits under a chosen set of coding options, and can wrap the
// result for a demultiplexer. Mpeg2W_Elementary writes the headers, then passes the six 8 x 8
// blocks of each intra macroblock to Mpeg2W_Block, which transforms and quantises them and hands
// run and level pairs to Mpeg2W_PutCoef. The matrix, quantiser scale and DC predictors used here
// must match what the stream has signalled so far, because a decoder rebuilds samples from the
// signalled values. Mpeg2W_Program then cuts the finished bytes into packets.
struct Mpeg2WSpec {
    int width = 16, height = 16;
    int intraVlc = 0, altScan = 0, qScaleType = 0, dcPrecision = 0;
    int qCode = 4;            // quantiser scale code of each slice
    int requantEvery = 0;     // when > 0, every n-th macroblock carries a new scale code (qCode + 3)
    int matrixInSequence = 0;  // sends a flat-ish intra matrix in the sequence header
    // Goes out with the first picture, ahead of its slices, so it replaces the sequence matrix for
    // all coding when both are set.
    int matrixExtension = 0;   // sends another in a quant matrix extension
};

// One picture: luma width x height, chroma (width / 2) x (height / 2); type 1 intra, 2 or 3
// a picture without slices (repeats the last intra picture in the decoder under test).
struct Mpeg2WPicture {
    int type = 1;
    // Row by row without padding, in the sizes the spec implies; not read for types 2 and 3, so
    // they may stay empty there.
    std::vector<uint8_t> y, cb, cr;
};

// Collects bits, highest first. Only whole bytes reach `out`; up to seven pending bits wait in
// acc_ until Align or further bits complete the byte.
class Mpeg2BitWriter {
public:
    std::string out;
    void Put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; i--) {
            acc_ = static_cast<uint8_t>(acc_ << 1 | ((v >> i) & 1));
            if (++n_ == 8) Flush();
        }
    }
    void Align() {
        while (n_) Put(0, 1);
    }
    void StartCode(uint8_t code) {
        Align();
        // The explicit length is needed because the prefix holds zero bytes, which would end a
        // plain C string.
        out.append("\0\0\1", 3);
        out.push_back(static_cast<char>(code));
    }

private:
    void Flush() {
        out.push_back(static_cast<char>(acc_));
        acc_ = 0;
        n_ = 0;
    }
    uint8_t acc_ = 0;
    int n_ = 0;
};

inline void Mpeg2W_Matrix(uint8_t m[64], int variant) {
    for (int i = 0; i < 64; i++) m[i] = static_cast<uint8_t>(variant == 1 ? 16 + (i % 8) * 2 : 12 + i / 3);
    // The DC entry stays 8 and takes no part in Mpeg2W_Block's division, which starts at
    // coefficient 1.
    m[0] = 8;
}

inline void Mpeg2W_PutCoef(Mpeg2BitWriter &w, int table, int run, int level) {
    int mag = level < 0 ? -level : level;
    if (table == 1)
        for (const Mpeg2Vlc &v : kMpeg2CoefB15)
            if (v.run == run && v.level == mag && v.run < 64) {
                w.Put(v.code, v.len);
                w.Put(level < 0, 1);
                return;
            }
    for (const Mpeg2Vlc &v : kMpeg2CoefB14)
        if (v.run == run && v.level == mag && v.run < 64) {
            w.Put(v.code, v.len);
            w.Put(level < 0, 1);
            return;
        }
    // Pairs without a table code use the escape: a 6-bit run, then the level as 12-bit two's
    // complement, so -3 goes out as 0xFFD.
    w.Put(1, 6);
    w.Put(static_cast<uint32_t>(run), 6);
    w.Put(static_cast<uint32_t>(level) & 0xFFF, 12);
}

inline void Mpeg2W_Block(Mpeg2BitWriter &w, const Mpeg2WSpec &s, const uint8_t *matrix, int scale, int cc,
                         int *pred, const double px[64]) {
    static const double kPi = 3.14159265358979323846;
    double f[64];
    for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++) {
            double sum = 0;
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                    sum += px[y * 8 + x] * std::cos((2 * x + 1) * u * kPi / 16) * std::cos((2 * y + 1) * v * kPi / 16);
            double cu = u ? 1 : std::sqrt(0.5), cv = v ? 1 : std::sqrt(0.5);
            f[v * 8 + u] = sum * cu * cv / 4;
        }
    // A flat block of 128 gives f[0] = 1024, so dc is 128 at precision 0 and 1024 at precision 3,
    // equal to the predictor each slice starts with.
    int dc = static_cast<int>(std::lround(f[0] / (8 >> s.dcPrecision)));
    int diff = dc - pred[cc];
    pred[cc] = dc;
    int mag = diff < 0 ? -diff : diff, size = 0;
    while (mag >> size) size++;
    const Mpeg2Code &code = cc == 0 ? kMpeg2DcLuma[size] : kMpeg2DcChroma[size];
    w.Put(code.code, code.len);
    // Negative differences are shifted up to start with a 0 bit: -3 has size 2 and is sent as 00,
    // while 5 has size 3 and is sent as 101.
    if (size) w.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
    const uint8_t *scan = s.altScan ? kMpeg2AltScan : kMpeg2ZigZag;
    int run = 0;
    for (int i = 1; i < 64; i++) {
        int pos = scan[i];
        // Inverse of the decoder's scaling: a coefficient of 50 with scale 8 and matrix entry 16
        // gives 800 / 128 = 6.25, so level 6.
        long level = std::lround(f[pos] * 16 / (scale * matrix[pos]));
        // The clamp keeps the level within the escape's 12 bits and off -2048, which the standard
        // forbids.
        if (level > 2047) level = 2047;
        if (level < -2047) level = -2047;
        if (level == 0) {
            run++;
            continue;
        }
        Mpeg2W_PutCoef(w, s.intraVlc, run, static_cast<int>(level));
        run = 0;
    }
    // The end-of-block code depends on the table in use. Zeros after the last level are never
    // written; this code implies them.
    if (s.intraVlc)
        w.Put(0x6, 4);
    else
        w.Put(0x2, 2);
}

inline int Mpeg2W_Scale(const Mpeg2WSpec &s, int code) { return s.qScaleType ? kMpeg2NonLinearScale[code] : code * 2; }

// The elementary stream, ending with a sequence end code.
inline std::string Mpeg2W_Elementary(const Mpeg2WSpec &s, const std::vector<Mpeg2WPicture> &pics) {
    Mpeg2BitWriter w;
    uint8_t matrix[64];
    // Kept in raster order and updated whenever another matrix is sent.
    for (int i = 0; i < 64; i++) matrix[i] = kMpeg2DefaultIntra[i];
    w.StartCode(0xB3);
    w.Put(static_cast<uint32_t>(s.width), 12);
    w.Put(static_cast<uint32_t>(s.height), 12);
    w.Put(1, 4);
    w.Put(4, 4);
    w.Put(0x3FFFF, 18);
    w.Put(1, 1);
    w.Put(112, 10);
    w.Put(0, 1);
    w.Put(s.matrixInSequence ? 1 : 0, 1);
    if (s.matrixInSequence) {
        Mpeg2W_Matrix(matrix, 1);
        // Matrices travel in zigzag order even when altScan is set.
        for (int i = 0; i < 64; i++) w.Put(matrix[kMpeg2ZigZag[i]], 8);
    }
    w.Put(0, 1);
    w.StartCode(0xB5);  // sequence extension: main profile, 4:2:0, progressive, low delay
    w.Put(1, 4);
    w.Put(0x48, 8);
    w.Put(1, 1);
    w.Put(1, 2);
    // The upper size bits are zero, so width and height must fit the 12 bits of the sequence
    // header.
    w.Put(0, 2);
    w.Put(0, 2);
    w.Put(0, 12);
    w.Put(1, 1);
    w.Put(0, 8);
    w.Put(1, 1);
    w.Put(0, 2);
    w.Put(0, 5);
    w.StartCode(0xB8);
    w.Put(0, 13);
    w.Put(1, 1);
    w.Put(0, 11);
    w.Put(1, 1);
    w.Put(0, 1);
    // Rounded up so a partial macroblock is still coded: a width of 20 gives 2 columns.
    int mbw = (s.width + 15) / 16, mbh = (s.height + 15) / 16;
    int cw = s.width / 2, ch = s.height / 2;
    for (size_t n = 0; n < pics.size(); n++) {
        const Mpeg2WPicture &p = pics[n];
        w.StartCode(0x00);
        w.Put(static_cast<uint32_t>(n) & 1023, 10);
        w.Put(static_cast<uint32_t>(p.type), 3);
        w.Put(0xFFFF, 16);
        if (p.type != 1) {
            w.Put(0, 1);
            w.Put(7, 3);
        }
        if (p.type == 3) {
            w.Put(0, 1);
            w.Put(7, 3);
        }
        w.Put(0, 1);
        w.StartCode(0xB5);
        w.Put(8, 4);
        w.Put(0xFFFF, 16);
        w.Put(static_cast<uint32_t>(s.dcPrecision), 2);
        w.Put(3, 2);
        w.Put(0, 1);
        // Frame prediction and frame DCT only, so macroblocks carry no DCT type bit.
        w.Put(1, 1);
        w.Put(0, 1);
        w.Put(static_cast<uint32_t>(s.qScaleType), 1);
        w.Put(static_cast<uint32_t>(s.intraVlc), 1);
        w.Put(static_cast<uint32_t>(s.altScan), 1);
        w.Put(0, 1);
        w.Put(1, 1);
        w.Put(1, 1);
        w.Put(0, 1);
        if (s.matrixExtension && n == 0) {
            w.StartCode(0xB5);
            w.Put(3, 4);
            w.Put(1, 1);
            Mpeg2W_Matrix(matrix, 2);
            for (int i = 0; i < 64; i++) w.Put(matrix[kMpeg2ZigZag[i]], 8);
            w.Put(0, 3);
        }
        if (p.type != 1) continue;
        int mbCount = 0;
        for (int row = 0; row < mbh; row++) {
            // The slice code is the row number from 1. Slice codes end at 0xAF, which limits a
            // picture to 175 rows.
            w.StartCode(static_cast<uint8_t>(row + 1));
            int code = s.qCode;
            w.Put(static_cast<uint32_t>(code), 5);
            w.Put(0, 1);
            int pred[3];
            // Predictors restart with each slice, at mid-grey for the chosen precision.
            pred[0] = pred[1] = pred[2] = 1 << (7 + s.dcPrecision);
            for (int col = 0; col < mbw; col++, mbCount++) {
                w.Put(1, 1);  // address increment 1
                // The count runs on across slices: with requantEvery 4, macroblocks 3, 7 and 11
                // change the scale. The new code then holds until the slice ends.
                if (s.requantEvery && mbCount % s.requantEvery == s.requantEvery - 1) {
                    code = s.qCode + 3 > 31 ? 31 : s.qCode + 3;
                    w.Put(1, 2);
                    w.Put(static_cast<uint32_t>(code), 5);
                } else {
                    w.Put(1, 1);
                }
                int scale = Mpeg2W_Scale(s, code);
                double px[64];
                // Repeats the last column and row beyond the plane's edge, so macroblocks that
                // overhang the picture have samples.
                auto sample = [](const std::vector<uint8_t> &plane, int pw, int ph, int x, int y) {
                    if (x >= pw) x = pw - 1;
                    if (y >= ph) y = ph - 1;
                    return static_cast<double>(plane[static_cast<size_t>(y) * pw + x]);
                };
                // Luma blocks go left to right, then down: k = 2 is the lower left one.
                for (int k = 0; k < 4; k++) {
                    for (int y = 0; y < 8; y++)
                        for (int x = 0; x < 8; x++)
                            px[y * 8 + x] = sample(p.y, s.width, s.height, col * 16 + (k & 1) * 8 + x,
                                                   row * 16 + (k >> 1) * 8 + y);
                    Mpeg2W_Block(w, s, matrix, scale, 0, pred, px);
                }
                for (int c = 1; c <= 2; c++) {
                    for (int y = 0; y < 8; y++)
                        for (int x = 0; x < 8; x++)
                            px[y * 8 + x] = sample(c == 1 ? p.cb : p.cr, cw, ch, col * 8 + x, row * 8 + y);
                    Mpeg2W_Block(w, s, matrix, scale, c, pred, px);
                }
            }
        }
    }
    // Also pads out the last slice's pending bits, so `out` is complete when returned.
    w.StartCode(0xB7);
    return w.out;
}

// A program stream: pack headers (one with stuffing), video packets of at most `chunk` bytes
// (the first with a time stamp), an audio and a padding packet between them, and the end code.
inline std::string Mpeg2W_Program(const std::string &es, size_t chunk = 2016) {
    std::string ps;
    auto packet = [&](uint8_t id, const std::string &head, const std::string &body) {
        ps.append("\0\0\1", 3);
        ps.push_back(static_cast<char>(id));
        // The length covers head and body but not the six bytes before them, and must fit 16 bits:
        // 8 + 2016 = 2024 is written as 07 E8.
        size_t len = head.size() + body.size();
        ps.push_back(static_cast<char>(len >> 8));
        ps.push_back(static_cast<char>(len));
        ps += head;
        ps += body;
    };
    size_t n = 0;
    // `chunk` must be above zero or `at` would never advance. An empty stream yields just the end
    // code.
    for (size_t at = 0; at < es.size(); at += chunk, n++) {
        ps.append("\0\0\1\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3", 13);
        // The low three bits count the stuffing bytes that follow: 2 in the second pack, none in
        // the others. A stream that fits one chunk has no stuffed pack.
        ps.push_back(n == 1 ? '\xFA' : '\xF8');
        if (n == 1) ps.append("\xFF\xFF", 2);
        std::string head = n == 0 ? std::string("\x81\x80\x05\x21\x00\x01\x00\x01", 8) : std::string("\x81\x00\x00", 3);
        packet(0xE0, head, es.substr(at, chunk));
        if (n == 0) {
            packet(0xC0, std::string("\x81\x00\x00", 3), std::string(40, '\x55'));
            packet(0xBE, "", std::string(20, '\xFF'));
        }
    }
    ps.append("\0\0\1\xB9", 4);
    return ps;
}

// A picture of one colour.
inline Mpeg2WPicture Mpeg2W_Flat(int w, int h, uint8_t y, uint8_t cb, uint8_t cr) {
    Mpeg2WPicture p;
    p.y.assign(static_cast<size_t>(w) * h, y);
    // Halves round down, as in Mpeg2W_Elementary, so the planes fit a spec of the same size.
    p.cb.assign(static_cast<size_t>(w / 2) * (h / 2), cb);
    p.cr.assign(static_cast<size_t>(w / 2) * (h / 2), cr);
    return p;
}

// A busy picture: gradients, edges and noise from a seed, so that many codes and escapes occur.
inline Mpeg2WPicture Mpeg2W_Busy(int w, int h, uint32_t seed) {
    Mpeg2WPicture p = Mpeg2W_Flat(w, h, 0, 0, 0);
    uint32_t r = seed * 2654435761u + 1;
    auto next = [&r] {
        // Unsigned wraparound makes the sequence repeat exactly for a given seed. The top byte is
        // used because the low bits of such a generator repeat after short periods.
        r = r * 1664525u + 1013904223u;
        return r >> 24;
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Ramp, 5 x 7 checker and noise, wrapped at 256 for hard edges. With w = 16, x = 5, y
            // = 0: 85 + 60 + noise of 0 to 49 gives 145 to 194.
            int v = (x * 255 / (w > 1 ? w - 1 : 1) + ((x / 5 + y / 7) % 2) * 60 + static_cast<int>(next() % 50)) % 256;
            // Inverts thin diagonal lines, among them x == y.
            if (((x ^ y) & 31) < 3) v = 255 - v;
            p.y[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
        }
    for (int y = 0; y < h / 2; y++)
        for (int x = 0; x < w / 2; x++) {
            p.cb[static_cast<size_t>(y) * (w / 2) + x] = static_cast<uint8_t>((y * 3 + next() % 30) % 256);
            p.cr[static_cast<size_t>(y) * (w / 2) + x] = static_cast<uint8_t>(((x + y) * 2 + next() % 20) % 256);
        }
    return p;
}
