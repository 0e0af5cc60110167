// The consumer-4 reply pump over hostile replies. Byte 0 chooses the requests made before the
// lines (bit 0 the own card, bit 1 a card save, bit 2 the nickname, bit 3 a nickname submitted,
// bit 4 the ranked view, bit 5 the directory). Then one line each:
//   a JSON object   a reply of the inbox (a "serial" of 1 to 64 names the n-th request made)
//   "+<ms>"         the clock moves on
//   "P"             the backend project changes
//   "G" / "S"       the own card asked for / saved again, "N" a nickname submitted
//   "<" / ">"       a leaderboard page back / on
//   "D<json>"       the tag room's descriptor text
// After every line every view is read. Properties: the card, the ranked view and its rows, the
// top ten, the directory and the nickname stay within their ranges, texts terminated and free of
// control bytes, picture ids empty or well-formed; the pump's quick look at a reply's serial
// agrees with the parser.
#include <string>

#include "online_rooms_fuzz.h"
#include "port/online/nickname.h"
#include "port/online/ranked.h"
#include "port/online/room_discovery.h"

namespace {

std::string sTagDescriptor;
int TagDescriptor(char *json, int capacity) {
    if (sTagDescriptor.empty() || static_cast<int>(sTagDescriptor.size()) + 1 > capacity) return 0;
    memcpy(json, sTagDescriptor.c_str(), sTagDescriptor.size() + 1);
    return 1;
}

bool PictureId(const char *id, size_t size) {
    if (!memchr(id, 0, size)) return false;
    size_t n = strlen(id);
    return n == 0 || (n == 36 && strspn(id, "0123456789abcdef-") == 36);
}

void CheckCard(const KrvProfileCard &c) {
    FUZZ_CHECK(c.nameColor >= 0 && c.nameColor <= 7 && c.background >= 0 && c.background <= 7 && c.decoration >= 0 &&
                   c.decoration <= 6,
               "card indexes %d %d %d", c.nameColor, c.background, c.decoration);
    FUZZ_CHECK(PictureId(c.avatar, sizeof c.avatar) && PictureId(c.motion, sizeof c.motion) &&
                   PictureId(c.banner, sizeof c.banner) && PictureId(c.bannerMotion, sizeof c.bannerMotion),
               "picture ids");
    FUZZ_CHECK(c.nameRgb <= 0xFFFFFF && c.bannerRgb <= 0xFFFFFF && (c.hasNameRgb || !c.nameRgb) &&
                   (c.hasBannerRgb || !c.bannerRgb),
               "colours");
}

void CheckEntry(const KrvRankedEntry &e) {
    FUZZ_CHECK(onlinefuzz::CleanText(e.name, sizeof e.name), "row name");
    FUZZ_CHECK(e.rating >= 0 && e.rating <= 100000 && e.wins >= 0 && e.wins <= 100000 && e.losses >= 0 &&
                   e.losses <= 100000 && e.zorvanes >= 0 && e.zorvanes <= 7,
               "row numbers");
}

void CheckViews() {
    using onlinefuzz::CleanText;
    KrvProfileCard card;
    int state = Port_ProfileCardView(&card);
    FUZZ_CHECK(state >= KRV_CARD_FAILED && state <= KRV_CARD_SAVE_FAILED, "card state %d", state);
    CheckCard(card);
    char error[64];
    Port_ProfileCardError(error, sizeof error);
    FUZZ_CHECK(CleanText(error, sizeof error), "card error");
    Port_ProfileCardForTagPlayer("Fuzz", &card);
    CheckCard(card);

    KrvRankedView v;
    Port_RankedView(&v);
    FUZZ_CHECK(v.state >= -1 && v.state <= 1 && v.topState >= -1 && v.topState <= 1, "ranked states");
    FUZZ_CHECK(v.pages >= 1 && v.pages <= 20 && v.page >= 0 && v.page < v.pages && v.count >= 0 && v.count <= 5,
               "pages %d page %d count %d", v.pages, v.page, v.count);
    for (int i : {v.rating, v.wins, v.losses, v.streakWins, v.streakPoints, v.collectionPosition})
        FUZZ_CHECK(i >= 0 && i <= 100000, "ranked number %d", i);
    FUZZ_CHECK(v.forfeitPenalty >= 0 && v.forfeitPenalty <= 100 && v.zorvanes >= 0 && v.zorvanes <= 7, "caps");
    FUZZ_CHECK(CleanText(v.season, sizeof v.season) && CleanText(v.updated, sizeof v.updated) &&
                   CleanText(v.nextReset, sizeof v.nextReset),
               "ranked texts");
    for (const KrvRankedEntry &e : v.top) CheckEntry(e);
    KrvRankedEntry ten[10];
    int n = Port_RankedTopTen(ten);
    FUZZ_CHECK(n >= -2 && n <= 10, "top ten %d", n);
    for (int i = 0; i < n; i++) CheckEntry(ten[i]);

    KrvPublicDirectory dir;
    KrvDiscovery_Directory(7, 1, 2, &dir);
    FUZZ_CHECK(dir.state >= -1 && dir.state <= 1 && dir.count >= 0 && dir.count <= 40, "directory %d %d", dir.state,
               dir.count);
    for (int i = 0; i < dir.count; i++) {
        const KrvPublicRoom &r = dir.rooms[i];
        FUZZ_CHECK(
            CleanText(r.code, sizeof r.code) && strlen(r.code) == 6 && CleanText(r.name, sizeof r.name) && r.name[0],
            "room texts");
        FUZZ_CHECK(r.capacity >= 2 && r.capacity <= 40 && r.occupancy > 0 && r.occupancy < r.capacity && r.kind >= 0 &&
                       r.kind <= 2,
                   "room numbers");
    }

    char name[kKrvNicknameBytes];
    int nick = Port_OnlineNicknameView(name);
    FUZZ_CHECK(nick >= KRV_NICKNAME_LOADING && nick <= KRV_NICKNAME_OPTIONAL, "nickname state %d", nick);
    FUZZ_CHECK(CleanText(name, sizeof name), "nickname text");
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    onlinefuzz::Initialize();
    krvonline::SetTagDescriptorForTest(TagDescriptor);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    onlinefuzz::Begin();
    sTagDescriptor.clear();
    KrvProfileCard mine{};
    mine.nameColor = 3;
    mine.hasNameRgb = 1;
    mine.nameRgb = 0xABCDEF;
    if (data[0] & 1) Port_ProfileCardRequest(nullptr);
    if (data[0] & 2) Port_ProfileCardRequest(&mine);
    char name[kKrvNicknameBytes];
    if (data[0] & 4) Port_OnlineNicknameView(name);
    if (data[0] & 8) Port_OnlineNicknameSubmit("Fuzzer");
    if (data[0] & 16) Port_RankedRefresh(1);
    KrvPublicDirectory dir;
    if (data[0] & 32) KrvDiscovery_Directory(7, 1, 2, &dir);
    onlinefuzz::Lines(data + 1, size - 1, [&](std::string_view line) {
        if (line.empty()) return;
        if (line[0] == '+') onlinefuzz::gNow += std::strtoull(std::string(line.substr(1, 9)).c_str(), nullptr, 10);
        else if (line == "P") onlinefuzz::gProject = "https://other.test";
        else if (line == "G") Port_ProfileCardRequest(nullptr);
        else if (line == "S") Port_ProfileCardRequest(&mine);
        else if (line == "N") Port_OnlineNicknameSubmit("Fuzzer");
        else if (line == "<") Port_RankedPage(-1);
        else if (line == ">") Port_RankedPage(1);
        else if (line[0] == 'D') sTagDescriptor = std::string(line.substr(1));
        else {
            // The pump's quick look at a serial agrees with the parser wherever it answers.
            uint32_t peeked = 0;
            Sj parsed = krvsignal::parse(line);
            if (krvonline::PeekSerial(line, peeked) && parsed.is_object())
                FUZZ_CHECK(peeked == krvonline::Number(parsed, "serial"), "peeked serial %u, parsed %u", peeked,
                           krvonline::Number(parsed, "serial"));
            Sj m = onlinefuzz::Message(line);
            if (!m.is_discarded()) krvsignal::emit(4, m);
        }
        Port_RankedRefresh(1);
        CheckViews();
    });
    return 0;
}
