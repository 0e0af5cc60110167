// A movie file through the console movie calls the game's player makes: create, the end query
// that starts it, then pictures handed out as the library's macroblock columns into the player's
// buffer, and a reset. Byte 0 gives the macroblocks the buffer holds (0 to 1,023; a whole picture
// is 896); the rest is the file. Properties: the buffer is never written past its macroblocks;
// every written pixel is opaque (alpha 128); a picture is handed out only while the movie runs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/movie/sce_mpeg.h"

namespace {
std::string sPath;
constexpr int kMaxPictures = 3;
constexpr size_t kMaxMbCount = 1023;  // byte 0 and two bits of byte 1
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sPath = Fuzz_TempDir("movie_stream") + "/movie.pss";
    FUZZ_CHECK(sPath.size() < kPortMoviePathSize, "temporary path too long");
    // A movie plays without a renderer only under recorded input.
    setenv("QOR_PAD_PLAY", "/nonexistent/pad.rec", 1);
    unsetenv("QOR_NOMOVIE");
    Port_EnvResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 512 * 1024) return 0;
    const int mbCount = data[0] | (data[1] & 3) << 8;
    Fuzz_WriteFile(sPath, data + 2, size - 2);
    snprintf(gPortMoviePath, kPortMoviePathSize, "%s", sPath.c_str());
    // The exact size, so that a write past it is caught where it happens.
    const size_t bytes = static_cast<size_t>(mbCount) * kMpegMbBytes;
    u8 *buf = Fuzz_ExactBuffer(bytes, kMaxMbCount * kMpegMbBytes);
    sceMpeg mp{};
    sceMpegCreate(&mp, nullptr, 0);
    for (int i = 0; i < kMaxPictures && !sceMpegIsEnd(&mp); i++) {
        memset(buf, 0, bytes);
        if (sceMpegGetPicture(&mp, buf, mbCount) != 0) {
            FUZZ_CHECK(sceMpegIsEnd(&mp), "a refused picture leaves the movie running");
            break;
        }
        const int whole = mbCount < kMpegMbCols * kMpegMbRows ? mbCount : kMpegMbCols * kMpegMbRows;
        for (size_t px = 0; px < static_cast<size_t>(whole) * kMpegMbBytes / 4; px++)
            FUZZ_CHECK(buf[px * 4 + 3] == 128, "pixel %zu has alpha %u", px, buf[px * 4 + 3]);
    }
    sceMpegReset(&mp);
    sceMpegDelete(&mp);
    gPortMoviePath[0] = 0;
    return 0;
}
