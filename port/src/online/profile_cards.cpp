// Player profile cards: the decoding of a backend card, the player's own card with its load and
// save cycle on consumer 4, and the cards of the members of the current tag room.
#include <cstring>
#include <map>
#include <string>

#include "online/online_private.h"
#include "port/online/profile_card.h"
#include "port/online/ranked.h"

namespace krvonline {
namespace {

// Backend card objects become KrvProfileCard values here, and the own card is loaded and saved
// with one request in flight at a time. CardChannelSend stores the serial and deadline of a
// request; CardReply ends it when that serial comes back, CardSweep when the deadline passes, and
// both clear the serial so that the next one can go out. The public own-card functions take
// RankedGuard and then call ProfileRoute before they touch this state. Tag-room cards take another
// path: a polled descriptor text fills a map that is searched by name.
constexpr uint64_t kCardTimeoutMs = 20000;
// These are counts, so valid values run from 0 to one less.
constexpr int kNameColors = 8, kBackgrounds = 8, kDecorations = 7;
constexpr uint32_t kRgbMax = 0xFFFFFF;
constexpr size_t kPictureIdLength = 36;
constexpr uint64_t kTagPollMs = 250;
constexpr int kTagDescriptorMax = 8192;

// The own card (under rankedLock).
KrvProfileCard sOwnCard{};
int sCardState = KRV_CARD_EMPTY;
bool sCardAvailable = false;
std::string sCardError;
// 0 means no request is in flight; ProfileRequest returns the same 0 when nothing was queued.
uint32_t sCardRequest = 0;
uint64_t sCardDeadline = 0;

// The choice depends on whether a card is held, not on which operation failed.
int FailedState() { return sCardAvailable ? KRV_CARD_SAVE_FAILED : KRV_CARD_FAILED; }

// Checks length and alphabet alone; dashes may stand anywhere.
bool PictureId(const std::string &id) {
    return id.size() == kPictureIdLength && id.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

// `out` is left untouched on false.
bool Rgb(const Sj &card, const char *key, u32 &out) {
    auto it = card.find(key);
    if (it == card.end() || !it->is_number_integer()) return false;
    // Unsigned values are compared as unsigned, because one above INT64_MAX would turn negative in
    // the signed read. Whatever passes fits the cast below: 16777215 is accepted, 16777216 is not.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > kRgbMax
                                 : it->get<int64_t>() < 0 || it->get<int64_t>() > kRgbMax)
        return false;
    out = static_cast<u32>(it->get<int64_t>());
    return true;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Tag-room card cache: the overlay thread only, so no lock.
struct TagCards {
    // The text the cards were built from; they are rebuilt only when a poll brings a different
    // one.
    std::string descriptor;
    std::map<std::string, KrvProfileCard> cards;
    uint64_t nextPoll = 0;
};
TagCards sTag;
char sTagText[kTagDescriptorMax];

}  // namespace

bool CardWaits(uint32_t serial) { return sCardRequest && serial == sCardRequest; }

KrvProfileCard ProfileCard(const Sj &card) {
    KrvProfileCard out{};
    if (!card.is_object()) return out;
    // The minimum is taken before the cast to int, so a huge number becomes the last index, 7, and
    // not a negative one. A missing member gives 0.
    out.nameColor = static_cast<int>(std::min<uint32_t>(Number(card, "name_color"), kNameColors - 1));
    out.background = static_cast<int>(std::min<uint32_t>(Number(card, "background"), kBackgrounds - 1));
    out.decoration = static_cast<int>(std::min<uint32_t>(Number(card, "decoration"), kDecorations - 1));
    out.hasNameRgb = Rgb(card, "name_rgb", out.nameRgb) ? 1 : 0;
    out.hasBannerRgb = Rgb(card, "banner_rgb", out.bannerRgb) ? 1 : 0;
    auto media = card.find("media");
    if (media != card.end() && media->is_object()) {
        struct Slot {
            const char *key;
            char *field;
            size_t size;
        };
        const Slot slots[] = {{"avatar", out.avatar, sizeof out.avatar},
                              {"motion", out.motion, sizeof out.motion},
                              {"banner", out.banner, sizeof out.banner},
                              {"banner_motion", out.bannerMotion, sizeof out.bannerMotion}};
        for (const Slot &s : slots) {
            std::string id = Text(*media, s.key);
            // An id of another form leaves the field empty, as `out` started zeroed.
            if (PictureId(id)) CopyText(s.field, s.size, id);
        }
    }
    return out;
}

// Does not drain the inbox, unlike Port_ProfileCardView. `out` must not be null.
int OwnCard(KrvProfileCard *out) {
    RankedGuard guard;
    ProfileRoute();
    *out = sCardAvailable ? sOwnCard : KrvProfileCard{};
    return sCardAvailable ? 1 : 0;
}

bool CardReply(uint32_t serial, const Sj &body) {
    // False leaves the reply to the other owners. The zero test keeps serial 0 from matching an
    // idle channel.
    if (serial != sCardRequest || !sCardRequest) return false;
    // Cleared before the body is read, so an error reply frees the channel too.
    sCardRequest = 0;
    if (body.contains("error")) {
        // A card received earlier is kept when a request fails.
        sCardError = Text(body, "error");
        sCardState = FailedState();
        return true;
    }
    sOwnCard = ProfileCard(body);
    sCardError.clear();
    sCardAvailable = true;
    sCardState = KRV_CARD_READY;
    return true;
}

void CardSweep(uint64_t now) {
    if (!sCardRequest || now < sCardDeadline) return;
    // A reply that arrives after this no longer matches and is not taken. A request sent at tick
    // 1000 expires at 21000.
    sCardRequest = 0;
    sCardError = "TIMEOUT";
    sCardState = FailedState();
}

void CardReset() {
    sOwnCard = KrvProfileCard{};
    sCardState = KRV_CARD_EMPTY;
    sCardAvailable = false;
    sCardError.clear();
    sCardRequest = 0;
    sCardDeadline = 0;
}

bool CardChannelSend(const char *op, const Sj &args) {
    if (sCardRequest) return false;
    sCardRequest = ProfileRequest(op, args);
    // Set even when nothing was queued; CardSweep looks at the serial first, so the deadline then
    // has no effect.
    sCardDeadline = Ticks() + kCardTimeoutMs;
    if (sCardRequest) {
        sCardError.clear();
        sCardState = sCardAvailable ? KRV_CARD_SAVING : KRV_CARD_LOADING;
    } else {
        sCardError = "SIGNALING_UNAVAILABLE";
        sCardState = FailedState();
    }
    return sCardRequest != 0;
}

void TagCardsResetForTest() { sTag = TagCards{}; }

}  // namespace krvonline

using namespace krvonline;

// A null card asks for the stored one, any other card is saved. While a request is in flight the
// call does nothing.
void Port_ProfileCardRequest(const KrvProfileCard *card) {
    RankedGuard guard;
    ProfileRoute();
    if (sCardRequest) return;
    const char *op = card ? "profile_card_save" : "profile_card_get";
    Sj args = Sj::object();
    if (card) {
        Sj fields{{"background", Clamp(card->background, 0, kBackgrounds - 1)},
                  {"decoration", Clamp(card->decoration, 0, kDecorations - 1)},
                  {"name_color", Clamp(card->nameColor, 0, kNameColors - 1)}};
        // Left out of the request when the card has no own colour. The mask keeps the low 24 bits,
        // so 0xFF102030 is sent as 0x102030.
        if (card->hasNameRgb) fields["name_rgb"] = card->nameRgb & kRgbMax;
        if (card->hasBannerRgb) fields["banner_rgb"] = card->bannerRgb & kRgbMax;
        args["card"] = fields;
    }
    // The result can be dropped because a failure is already recorded in the card state and error
    // text.
    CardChannelSend(op, args);
}

int Port_ProfileCardView(KrvProfileCard *out) {
    RankedGuard guard;
    ProfileRoute();
    // Pumped before the copy, so a reply that has just arrived shows in this same call. `out` is
    // filled in any state and is zeroed before the first card.
    ProfilePump(Ticks());
    if (out) *out = sOwnCard;
    return sCardState;
}

int Port_ProfileCardError(char *out, int capacity) {
    if (!out || capacity <= 0) return 0;
    RankedGuard guard;
    ProfileRoute();
    CopyText(out, static_cast<size_t>(capacity), sCardError);
    return sCardError.empty() ? 0 : 1;
}

void Port_ProfileCardForTagPlayer(const char *name, KrvProfileCard *out) {
    if (!out) return;
    *out = KrvProfileCard{};
    if (!name || !*name) return;
    uint64_t now = Ticks();
    // Calls between polls are answered from the map. After a poll at tick 1000 the next one comes
    // at 1250 or later.
    if (now >= sTag.nextPoll) {
        sTag.nextPoll = now + kTagPollMs;
        // A failed call counts as an empty descriptor, which differs from the last good text and
        // so drops the cards.
        if (!TagDescriptor(sTagText, sizeof sTagText)) sTagText[0] = 0;
        sTagText[sizeof sTagText - 1] = 0;
        // An unchanged descriptor skips the parse and keeps the map.
        if (sTag.descriptor != sTagText) {
            sTag.descriptor = sTagText;
            sTag.cards.clear();
            Sj room = krvsignal::parse(sTag.descriptor);
            auto members = room.is_object() ? room.find("members") : room.end();
            if (room.is_object() && members != room.end() && members->is_array())
                for (const Sj &m : *members) {
                    if (!m.is_object()) continue;
                    auto card = m.find("card");
                    if (card == m.end() || !card->is_object()) continue;
                    sTag.cards.emplace(Text(m, "name"), ProfileCard(*card));  // the first of a name stays
                }
        }
    }
    auto it = sTag.cards.find(name);
    if (it != sTag.cards.end()) *out = it->second;
}

int Port_ProfileRankedRating(const char *name) { return Port_RankedRivalPoints(name); }
