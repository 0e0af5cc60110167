// Downloaded profile pictures: media answers of consumer 4 read through the picture cache. The
// first read asks for the id "pic" (serial 1). Then one line each:
//   a JSON object   a reply of the inbox (a "serial" of 1 to 64 names the n-th request made)
//   "+<ms>"         the clock moves on
//   "P"             the backend project changes
//   "R<id>"         the picture of that id is read
// After every line "pic" is read. Properties: a picture read hands over a block of exactly
// columns x width by rows x height RGBA pixels, of 1 to 120 frames with delays of 20 to
// 240,000 ms, at most 48 pictures are held, and at most one request per id goes out in 15 s.
#include <cstdlib>
#include <map>
#include <string>

#include "online_rooms_fuzz.h"
#include "port/online/profile_card.h"

namespace {

void Read(const std::string &id) {
    ProfileMedia m{};
    if (!Port_ProfileMediaRead(id.c_str(), &m)) {
        FUZZ_CHECK(!m.rgba, "a block handed over with 0");
        return;
    }
    FUZZ_CHECK(m.rgba && m.count >= 1 && m.count <= kProfileMaxFrames && m.columns >= 1 && m.columns <= 8,
               "%d frames in %d columns", m.count, m.columns);
    FUZZ_CHECK(m.width >= 1 && m.width <= 768 && m.height >= 1 && m.height <= 768, "%dx%d", m.width, m.height);
    const u64 rows = static_cast<u64>((m.count + m.columns - 1) / m.columns);
    FUZZ_CHECK(m.bytes == static_cast<u64>(m.width) * m.columns * m.height * rows * 4, "%llu bytes for %dx%d x %d",
               static_cast<unsigned long long>(m.bytes), m.width, m.height, m.count);
    for (int i = 0; i < m.count; i++) FUZZ_CHECK(m.delays[i] >= 20 && m.delays[i] <= 240000, "delay %d", m.delays[i]);
    free(m.rgba);
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    onlinefuzz::Initialize();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    onlinefuzz::Begin();
    Read("pic");
    onlinefuzz::Lines(data, size, [&](std::string_view line) {
        if (line.empty()) return;
        if (line[0] == '+') onlinefuzz::gNow += std::strtoull(std::string(line.substr(1, 9)).c_str(), nullptr, 10);
        else if (line == "P") onlinefuzz::gProject = "https://other.test";
        else if (line[0] == 'R') Read(std::string(line.substr(1, 40)));
        else {
            Sj m = onlinefuzz::Message(line);
            if (!m.is_discarded()) krvsignal::emit(4, m);
        }
        const size_t before = onlinefuzz::gSent.size();
        Read("pic");
        Read("pic");
        FUZZ_CHECK(onlinefuzz::gSent.size() <= before + 1, "two requests for one picture at once");
        FUZZ_CHECK(krvonline::MediaCacheSizeForTest() <= 48, "%zu pictures", krvonline::MediaCacheSizeForTest());
    });
    return 0;
}
