// The movie decoder against a reference decoder (Debian's libmpeg2, test only) on streams made
// here, its rules on hand-picked values, damaged streams, and the console movie calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "movie/mpeg2_internal.h"
#include "port/core/files.h"
#include "port/movie/mpeg2.h"
#include "port/movie/sce_mpeg.h"
#include "support/mpeg2_writer.h"
#include "support/test_support.h"

extern "C" {
#include <stdint.h>
#include <mpeg2.h>
}

namespace {
// The pointer is borrowed from the string, so the string has to stay alive and unchanged while a
// decoder may still read through it.
const u8 *Bytes(const std::string &s) { return reinterpret_cast<const u8 *>(s.data()); }

struct Planes {
    int w, h;
    std::vector<u8> y, cb, cr;  // display size, chroma w/2 x h/2
};

// Every picture of an elementary stream through the reference decoder.
std::vector<Planes> ReferenceDecode(const std::string &es) {
    std::vector<Planes> out;
    // The whole stream is handed over as one buffer, so the first STATE_BUFFER means the data is
    // used up and ends the loop. The casts only drop const, because libmpeg2 takes non-const
    // pointers.
    mpeg2dec_t *dec = mpeg2_init();
    const mpeg2_info_t *info = mpeg2_info(dec);
    mpeg2_buffer(dec, const_cast<uint8_t *>(Bytes(es)), const_cast<uint8_t *>(Bytes(es) + es.size()));
    for (;;) {
        mpeg2_state_t state = mpeg2_parse(dec);
        if (state == STATE_BUFFER) break;
        // A picture counts only once the library offers it for display. The end states are
        // accepted besides STATE_SLICE because the end of the sequence can bring out a picture
        // that was still held back.
        if ((state == STATE_SLICE || state == STATE_END || state == STATE_INVALID_END) && info->display_fbuf) {
            const mpeg2_sequence_t *seq = info->sequence;
            Planes p{static_cast<int>(seq->picture_width), static_cast<int>(seq->picture_height), {}, {}, {}};
            // Rows lie seq->width samples apart, which is the width rounded up to whole
            // macroblocks. For a 72 wide picture the step is 80, and the last 8 samples of each
            // row are left out.
            for (int j = 0; j < p.h; j++)
                p.y.insert(p.y.end(), info->display_fbuf->buf[0] + j * seq->width,
                           info->display_fbuf->buf[0] + j * seq->width + p.w);
            for (int j = 0; j < p.h / 2; j++) {
                p.cb.insert(p.cb.end(), info->display_fbuf->buf[1] + j * seq->chroma_width,
                            info->display_fbuf->buf[1] + j * seq->chroma_width + p.w / 2);
                p.cr.insert(p.cr.end(), info->display_fbuf->buf[2] + j * seq->chroma_width,
                            info->display_fbuf->buf[2] + j * seq->chroma_width + p.w / 2);
            }
            out.push_back(std::move(p));
        }
    }
    mpeg2_close(dec);
    return out;
}

// Every picture of a program stream through ours, as planes and as RGBA.
std::vector<Planes> OurDecode(const std::string &ps, std::vector<std::vector<u8>> *rgba = nullptr) {
    std::vector<Planes> out;
    Mpeg2 *m = Mpeg2_OpenMemory(Bytes(ps), ps.size());
    // The buffer is reused for every picture; 4 MiB is ample for the largest stream here, 512 *
    // 448 * 4 = 917,504 bytes of RGBA.
    std::vector<u8> buf(1024 * 1024 * 4);
    for (;;) {
        if (!Mpeg2_Next(m, buf.data(), buf.size())) break;
        int mbw, mbh;
        // The three planes lie one after the other, sized in whole macroblocks: 256 luma samples
        // each, then 64 blue and 64 red. With 5 by 3 macroblocks, blue starts at 3,840 and red at
        // 4,800.
        const u8 *pl = Mpeg2_Planes(m, &mbw, &mbh);
        Planes p{Mpeg2_Width(m), Mpeg2_Height(m), {}, {}, {}};
        const u8 *cb = pl + static_cast<size_t>(mbw) * mbh * 256, *cr = cb + static_cast<size_t>(mbw) * mbh * 64;
        // The row step is the padded width, mbw * 16, but only the display width is kept, so the
        // result lines up with what ReferenceDecode collects.
        for (int j = 0; j < p.h; j++) p.y.insert(p.y.end(), pl + j * mbw * 16, pl + j * mbw * 16 + p.w);
        for (int j = 0; j < p.h / 2; j++) {
            p.cb.insert(p.cb.end(), cb + j * mbw * 8, cb + j * mbw * 8 + p.w / 2);
            p.cr.insert(p.cr.end(), cr + j * mbw * 8, cr + j * mbw * 8 + p.w / 2);
        }
        // The RGBA picture has no padding, unlike the planes: w * h * 4 bytes. It is copied out
        // here because the next turn of the loop decodes into the same buffer.
        if (rgba) rgba->emplace_back(buf.begin(), buf.begin() + static_cast<long>(p.w) * p.h * 4);
        out.push_back(std::move(p));
    }
    Mpeg2_Close(m);
    return out;
}

// Finds the largest difference between two samples at the same place. Planes of different sizes
// give 999, above every limit used here, so a size mismatch fails the comparison instead of
// reading past the shorter one. The samples widen to int before the subtraction, so 3 - 5 is -2
// and does not wrap.
int MaxDiff(const std::vector<u8> &a, const std::vector<u8> &b) {
    if (a.size() != b.size()) return 999;
    int d = 0;
    for (size_t i = 0; i < a.size(); i++) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// One stream to code and compare. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores and must be unique in the suite.
struct RefCase {
    const char *name;
    Mpeg2WSpec spec;
    int pictures;
};

class Mpeg2Reference : public ::testing::TestWithParam<RefCase> {};

// The reference software's transform and libmpeg2's both meet the accuracy rule for inverse
// transforms; they may differ by one in a sample, never more.
TEST_P(Mpeg2Reference, PicturesMatchTheReferenceDecoder) {
    const RefCase &c = GetParam();
    std::vector<Mpeg2WPicture> pics;
    for (int i = 0; i < c.pictures; i++) pics.push_back(Mpeg2W_Busy(c.spec.width, c.spec.height, static_cast<uint32_t>(i + 1)));
    std::string es = Mpeg2W_Elementary(c.spec, pics);
    // Both decoders get the same coded pictures. Ours gets them wrapped in a program stream, so
    // the unwrapping is tested together with the decoding.
    std::vector<Planes> ref = ReferenceDecode(es), ours = OurDecode(Mpeg2W_Program(es, 700));
    // These two checks stop the test before the loop, which uses one index for ref, ours and pics.
    ASSERT_EQ(ref.size(), static_cast<size_t>(c.pictures));
    ASSERT_EQ(ours.size(), ref.size());
    for (size_t i = 0; i < ref.size(); i++) {
        ASSERT_EQ(ours[i].w, ref[i].w);
        ASSERT_EQ(ours[i].h, ref[i].h);
        EXPECT_LE(MaxDiff(ours[i].y, ref[i].y), 1) << "luma of picture " << i;
        EXPECT_LE(MaxDiff(ours[i].cb, ref[i].cb), 1) << "blue of picture " << i;
        EXPECT_LE(MaxDiff(ours[i].cr, ref[i].cr), 1) << "red of picture " << i;
        // The content survives the coding (a decoder that drops coefficients would still agree
        // with itself, not with the picture).
        EXPECT_LE(MaxDiff(ours[i].y, std::vector<u8>(pics[i].y)), c.spec.qCode > 8 ? 120 : 60);
    }
}

// Fills a stream description from plain numbers so that each case below fits on one line. The
// arguments are positional and nearly all of type int, so swapping two of them still compiles and
// quietly tests another stream.
Mpeg2WSpec Spec(int w, int h, int vlc, int alt, int qtype, int q, int prec, int mseq, int mext, int requant) {
    Mpeg2WSpec s;
    s.width = w;
    s.height = h;
    s.intraVlc = vlc;
    s.altScan = alt;
    s.qScaleType = qtype;
    s.qCode = q;
    s.dcPrecision = prec;
    s.matrixInSequence = mseq;
    s.matrixExtension = mext;
    s.requantEvery = requant;
    return s;
}

// The cases switch coefficient table, scan, quantiser scale, DC precision and matrices in
// different mixtures. At 72 by 40 neither side is a multiple of 16, which brings in the cropping
// of padded planes. Only that case has a qCode above 8, so only it gets the wider luma limit of
// 120.
INSTANTIATE_TEST_SUITE_P(
    Streams, Mpeg2Reference,
    ::testing::Values(RefCase{"table_zero_zigzag", Spec(64, 48, 0, 0, 0, 2, 0, 0, 0, 0), 3},
                      RefCase{"table_one_alternate", Spec(64, 48, 1, 1, 0, 1, 0, 0, 0, 0), 3},
                      RefCase{"nonlinear_scale_requant", Spec(80, 32, 1, 0, 1, 5, 1, 0, 0, 3), 2},
                      RefCase{"dc_precision_3_matrices", Spec(48, 32, 0, 1, 0, 3, 3, 1, 1, 0), 2},
                      RefCase{"coarse_odd_size", Spec(72, 40, 0, 0, 0, 20, 2, 1, 0, 2), 2},
                      RefCase{"movie_size", Spec(512, 448, 1, 0, 0, 4, 0, 0, 0, 0), 2}),
    [](const ::testing::TestParamInfo<RefCase> &i) { return std::string(i.param.name); });

// The expected value is twice the magnitude times scale times weight, divided by 32, then limited
// to -2048 to 2047. The limits are not symmetric, so the same magnitude of 1024 gives 2047 or
// -2048. The last row shows that the division cuts off: 2 * 3 * 62 * 83 = 30,876, and 30,876 / 32
// = 964.875 becomes 964.
TEST(Mpeg2Rules, DequantisesAndClampsIntraCoefficients) {
    struct Case {
        int mag, neg, scale, weight, want;
    } cases[] = {
        {1, 0, 2, 16, 2},            // 1 * 4 * 16 / 32
        {1, 1, 2, 16, -2},
        {1023, 0, 2, 16, 2046},      // 65,472: still divided
        {1024, 0, 2, 16, 2047},      // 65,536 would divide to 2,048: clamped
        {1024, 1, 2, 16, -2048},
        {2047, 0, 112, 255, 2047},
        {2048, 1, 112, 255, -2048},
        {3, 0, 62, 83, 964},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Mpeg2_Dequant(c.mag, c.neg, c.scale, c.weight), c.want) << c.mag << " " << c.scale << " " << c.weight;
}

// A DC-only 16 by 16 intra picture decodes to one colour, the BT.601 formula's.
TEST(Mpeg2Rules, FlatPictureDecodesToTheFormulaColour) {
    struct Case {
        u8 y, cb, cr;
    } cases[] = {{128, 128, 128}, {16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    for (const Case &c : cases) {
        Mpeg2WSpec s;
        std::string es = Mpeg2W_Elementary(s, {Mpeg2W_Flat(16, 16, c.y, c.cb, c.cr)});
        std::vector<std::vector<u8>> rgba;
        std::vector<Planes> p = OurDecode(Mpeg2W_Program(es), &rgba);
        ASSERT_EQ(p.size(), 1u);
        // The formula works in units of 1/65,536. The constant 1,188,176 is 16 * 76,309 less
        // 32,768, so it takes off the black level of 16 and adds half a unit for rounding. Y 16
        // without colour leaves 32,768, which shifts down to 0; Y 235 gives 255.
        int l = 76309 * c.y;
        // Strong colours leave the byte range. For 81, 90, 240 the blue sum is 6,181,029 -
        // 5,023,638 - 1,188,176 = -30,785, which shifts to -1 and has to become 0.
        auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
        u8 want[4] = {static_cast<u8>(clamp((l + 104597 * (c.cr - 128) - 1188176) >> 16)),
                      static_cast<u8>(clamp((l - 53279 * (c.cr - 128) - 25675 * (c.cb - 128) - 1188176) >> 16)),
                      static_cast<u8>(clamp((l + 132201 * (c.cb - 128) - 1188176) >> 16)), 255};
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(0, memcmp(rgba[0].data() + 4 * i, want, 4)) << "pixel " << i << " of Y " << int(c.y);
    }
}

// Predicted pictures repeat the last intra picture, so a movie keeps its picture count.
TEST(Mpeg2Rules, PredictedPicturesRepeatTheIntraPicture) {
    Mpeg2WSpec s;
    s.width = 32;
    s.height = 32;
    std::vector<Mpeg2WPicture> pics{Mpeg2W_Busy(32, 32, 7)};
    // The types alternate 2, 3, 2, 3, which are the standard's codes for P and B pictures. They
    // carry no samples of their own, so what comes out for them can only stem from the intra
    // picture before them.
    for (int i = 0; i < 4; i++) {
        Mpeg2WPicture p;
        p.type = i % 2 ? 3 : 2;
        pics.push_back(p);
    }
    std::vector<std::vector<u8>> rgba;
    std::vector<Planes> p = OurDecode(Mpeg2W_Program(Mpeg2W_Elementary(s, pics)), &rgba);
    // One intra picture and four predicted ones make five, and the later four must equal the first
    // byte for byte.
    ASSERT_EQ(p.size(), 5u);
    for (size_t i = 1; i < rgba.size(); i++) EXPECT_EQ(rgba[i], rgba[0]) << i;
}

// Damaged streams end pictures or the stream, never read past their data (the sanitizers watch).
TEST(Mpeg2Rules, DamagedStreamsEndWithinTheirData) {
    // The undamaged stream holds two pictures, which is why the cut and flipped versions may give
    // at most two. The hand-made streams further down never reach a complete picture and must give
    // none.
    Mpeg2WSpec s;
    s.width = 48;
    s.height = 32;
    std::string ps = Mpeg2W_Program(Mpeg2W_Elementary(s, {Mpeg2W_Busy(48, 32, 1), Mpeg2W_Busy(48, 32, 2)}), 300);
    struct Case {
        const char *name;
        std::string data;
        int maxPictures;
    };
    std::vector<Case> cases;
    // The cuts fall inside the first start code (3 bytes of 4), near the beginning, a third of the
    // way in and just before the end.
    for (size_t cut : {size_t(3), size_t(20), ps.size() / 3, ps.size() - 5})
        cases.push_back({"cut", ps.substr(0, cut), 2});
    std::string flipped = ps;
    // One byte in 37 is changed, and the first 200 bytes stay whole, so the damage falls on data
    // behind a readable beginning.
    for (size_t i = 200; i < flipped.size(); i += 37) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    cases.push_back({"flipped", flipped, 2});
    // A packet length running past the end of the file.
    std::string longPacket = ps.substr(0, 14) + std::string("\0\0\1\xE0\xFF\xFF\x81\x00\x00", 9) + "\0\0\1\x00";
    cases.push_back({"long packet", longPacket, 0});
    // A packet header length beyond its packet.
    std::string longHeader = std::string("\0\0\1\xE0\x00\x08\x81\x00\xF0\0\0\1\xB3\x01", 14);
    // The packet declares 8 bytes (0x0008), yet its header length byte 0xF0 claims 240. The
    // explicit count of 14 keeps the zero bytes, at which a plain C string would end.
    cases.push_back({"long header", longHeader, 0});
    cases.push_back({"no start code", std::string(5000, '\x07'), 0});
    // Larger than the main level's pictures: not a stream the decoder supports.
    Mpeg2WSpec wide;
    wide.width = 1936;
    cases.push_back({"too wide", Mpeg2W_Program(Mpeg2W_Elementary(wide, {Mpeg2W_Flat(1936, 16, 1, 2, 3)})), 0});
    // A picture and a slice arrive without a sequence header before them, so no picture size is
    // known and nothing can be decoded.
    cases.push_back({"slices only", std::string("\0\0\1\xE0\x00\x0B\x81\x00\x00\0\0\1\x00\0\0\1\x01\xFF", 19), 0});
    for (const Case &c : cases) {
        // The vector holds exactly the stream's bytes, without the terminator a string keeps
        // behind its data, so a read even one byte too far leaves the allocation and the address
        // sanitizer reports it.
        std::vector<u8> copy(c.data.begin(), c.data.end());
        Mpeg2 *m = Mpeg2_OpenMemory(copy.data(), copy.size());
        std::vector<u8> buf(48 * 32 * 4);
        // The limit of 10 ends the loop even if a decoder kept returning pictures; the count then
        // exceeds maxPictures and the case fails.
        int n = 0;
        while (n < 10 && Mpeg2_Next(m, buf.data(), buf.size())) n++;
        EXPECT_LE(n, c.maxPictures) << c.name;
        // The end is final: asking again after it must not start the stream over.
        EXPECT_EQ(Mpeg2_Next(m, buf.data(), buf.size()), 0) << c.name;
        Mpeg2_Close(m);
    }
}

// A file that cannot be opened gives a null decoder, and closing null has to be allowed, so
// callers need no check of their own before Mpeg2_Close.
TEST(Mpeg2Rules, MissingFileOpensNothing) {
    EXPECT_EQ(Mpeg2_Open("/nonexistent/movie.pss"), nullptr);
    Mpeg2_Close(nullptr);
}

// The console calls: gates, the macroblock layout and the end.
class MpegCalls : public ::testing::Test {
protected:
    // The movie calls keep state outside the sceMpeg structure, and the switches and the movie
    // path are global to the process. All are cleared before and after each test so that no test
    // inherits another's movie.
    void SetUp() override {
        Test_ClearSwitches();
        PortMpeg_ResetForTest();
        dir_ = Test_TempDir("mpeg_calls");
    }
    void TearDown() override {
        PortMpeg_ResetForTest();
        gPortMoviePath[0] = 0;
        Test_ClearSwitches();
    }
    // Writes the movie into the test's folder and makes it the current one through gPortMoviePath.
    // Both tests do this before they create or reset the decoder. It returns void because
    // ASSERT_NE needs that, and a failed assertion leaves only this helper.
    void WriteMovie(const std::string &name, const std::string &bytes) {
        std::string path = dir_ + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        snprintf(gPortMoviePath, kPortMoviePathSize, "%s", path.c_str());
    }
    std::string dir_;
    sceMpeg mp_{};
};

TEST_F(MpegCalls, HandsOutMacroblocksInColumnOrderUntilTheEnd) {
    setenv("QOR_PAD_PLAY", (dir_ + "/pad").c_str(), 1);  // recorded runs play movies without a renderer
    Mpeg2WSpec s;
    s.width = 512;
    s.height = 448;
    // The same picture is coded twice, so exactly two fetches succeed: one for the layout check,
    // one for the partial copy.
    Mpeg2WPicture p = Mpeg2W_Flat(512, 448, 100, 128, 128);
    // One distinct macroblock: column 3, row 5 is bright.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) p.y[static_cast<size_t>(5 * 16 + y) * 512 + 3 * 16 + x] = 200;
    WriteMovie("m.pss", Mpeg2W_Program(Mpeg2W_Elementary(s, {p, p})));
    sceMpegCreate(&mp_, nullptr, 0);
    EXPECT_EQ(sceMpegIsEnd(&mp_), 0);
    // 512 by 448 makes 32 columns of 28 macroblocks, 896 in all. The 0xEE filling shows later
    // which blocks were written, since neither grey used here comes out as 238.
    std::vector<u8> out(kMpegMbCols * kMpegMbRows * kMpegMbBytes, 0xEE);
    ASSERT_EQ(sceMpegGetPicture(&mp_, out.data(), kMpegMbCols * kMpegMbRows), 0);
    u8 dark[4], bright[4];
    Mpeg2_YuvToRgba(100, 128, 128, dark);
    Mpeg2_YuvToRgba(200, 128, 128, bright);
    // The console calls give alpha 128, which the PlayStation 2 treats as fully opaque, where the
    // plain decoder gives 255.
    dark[3] = bright[3] = 128;
    for (int i = 0; i < kMpegMbCols; i++)
        for (int j = 0; j < kMpegMbRows; j++) {
            // Blocks run down a column before moving to the next, so column 3, row 5 is block 3 *
            // 28 + 5 = 89.
            const u8 *mb = out.data() + static_cast<size_t>(i * kMpegMbRows + j) * kMpegMbBytes;
            const u8 *want = i == 3 && j == 5 ? bright : dark;
            for (int k = 0; k < 256; k++) ASSERT_EQ(0, memcmp(mb + 4 * k, want, 4)) << i << "," << j << " px " << k;
        }
    // A count stops the copy.
    std::vector<u8> part(out.size(), 0xEE);
    // 29 blocks are the whole first column and one block of the second. Block 28 must be written
    // and block 29 must still hold the filling. The shortened copy uses up the second picture all
    // the same.
    ASSERT_EQ(sceMpegGetPicture(&mp_, part.data(), 29), 0);
    EXPECT_EQ(part[29 * kMpegMbBytes], 0xEE);
    EXPECT_NE(part[28 * kMpegMbBytes], 0xEE);
    // Both pictures are gone, so the third fetch fails, and from then on sceMpegIsEnd reports the
    // end.
    EXPECT_EQ(sceMpegGetPicture(&mp_, out.data(), 896), -1);
    EXPECT_EQ(sceMpegIsEnd(&mp_), 1);
    sceMpegDelete(&mp_);
}

TEST_F(MpegCalls, EndsAtOnceWhenTheMovieCannotPlay) {
    Mpeg2WSpec s;
    s.width = 640;
    s.height = 480;
    std::string wide = Mpeg2W_Program(Mpeg2W_Elementary(s, {Mpeg2W_Flat(640, 480, 90, 128, 128)}));
    s.width = 512;
    s.height = 448;
    std::string good = Mpeg2W_Program(Mpeg2W_Elementary(s, {Mpeg2W_Flat(512, 448, 90, 128, 128)}));
    struct Case {
        const char *name;
        // These point at wide and good above, which therefore have to outlive the table.
        const std::string *movie;  // null: the recorded path names no file
        const char *noMovie;
        const char *padPlay;
        // The 640 by 480 file opens normally, so the first answer is 0 and the refusal comes with
        // the first fetch. In the other cases the end is known before any fetch.
        int firstIsEnd;  // sceMpegIsEnd's first answer
    } cases[] = {
        {"640 by 480", &wide, nullptr, "x", 0},
        {"no movie switch", &good, "1", "x", 1},
        {"no renderer, no recorded input", &good, nullptr, nullptr, 1},
        {"missing file", nullptr, nullptr, "x", 1},
    };
    for (const Case &c : cases) {
        // Switches set for one case would otherwise carry over into the next, as QOR_NOMOVIE would
        // into the two cases after it.
        Test_ClearSwitches();
        if (c.noMovie) setenv("QOR_NOMOVIE", c.noMovie, 1);
        if (c.padPlay) setenv("QOR_PAD_PLAY", (dir_ + "/pad").c_str(), 1);
        if (c.movie)
            WriteMovie("c.pss", *c.movie);
        else
            snprintf(gPortMoviePath, kPortMoviePathSize, "%s/none.pss", dir_.c_str());
        // The reset comes after the switches and the path are in place, so every case starts over
        // on the same structure with its own settings.
        sceMpegReset(&mp_);
        EXPECT_EQ(sceMpegIsEnd(&mp_), c.firstIsEnd) << c.name;
        std::vector<u8> out(kMpegMbCols * kMpegMbRows * kMpegMbBytes);
        EXPECT_EQ(sceMpegGetPicture(&mp_, out.data(), 896), -1) << c.name;
        EXPECT_EQ(sceMpegIsEnd(&mp_), 1) << c.name;
    }
}
}  // namespace
