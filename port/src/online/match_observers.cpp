// The duel and tag match observers: the fighters each side chose when the fight starts and the
// result once it is decided become match reports. A ranked duel only records its selection, which
// the ranked report and heartbeats carry. Game thread, under `lock` (the tag observer reads its
// descriptor before taking it).
#include <string>

#include "common/tagroom/tag_team.h"
#include "online/ranked_private.h"
#include "port/online/match_observe.h"

namespace krvonline {
namespace {

constexpr int kFightersPerSide = 7;
constexpr uint32_t kStableTicks = 19;

// The duel observer's state, reset by a new room or seed; the tag observer's last key.
struct DuelObserver {
    std::string generation;
    uint32_t seed = 0;
    uint32_t round = 0;
    bool fight = false;
    bool finished = false;
    int finishBits = 0;
    uint32_t finishTick = 0;
    std::string key;
};
DuelObserver sDuel;
std::string sTagKey;

Sj Fighters(const int *ids, int n) {
    Sj list = Sj::array();
    for (int i = 0; i < n; i++) list.push_back(ids[i]);
    return list;
}

// Both sides' fighters as a selection; null while either list is missing or invalid.
Sj Selection() {
    const RankedBattle &b = Battle();
    int ids[2][kFightersPerSide];
    int n[2] = {0, 0};
    for (int side = 0; side < 2; side++) n[side] = b.roster ? b.roster(side, ids[side], kFightersPerSide) : 0;
    if (n[0] <= 0 || n[1] <= 0 || n[0] > kFightersPerSide || n[1] > kFightersPerSide) return Sj();
    Sj a = Fighters(ids[0], n[0]), c = Fighters(ids[1], n[1]);
    if (!ValidCharacters(a) || !ValidCharacters(c)) return Sj();
    if (n[0] == 1 && n[1] == 1) return Sj{{"char_a", a[0]}, {"char_b", c[0]}};
    return Sj{{"chars_a", a}, {"chars_b", c}};
}

void ForgetFight() {
    sDuel.fight = false;
    sDuel.finished = false;
    sDuel.finishBits = 0;
}

}  // namespace

void ObserversResetForTest() {
    sDuel = DuelObserver{};
    sTagKey.clear();
}

}  // namespace krvonline

using krvonline::sDuel;

void Port_OnlineDuelObserve(int state, int bits, u32 tick, u32 confirmed, int resim, u32 seed, const char *nameA,
                            const char *nameB) {
    if (resim) return;
    krvonline::DiscoveryGuard guard;
    krvonline::Discovery &d = krvonline::DiscoveryRecord();
    if (!d.on || !d.descriptor.is_object()) return;
    if (d.room != sDuel.generation || seed != sDuel.seed) {
        sDuel.generation = d.room;
        sDuel.seed = seed;
        sDuel.round = 0;
        krvonline::ForgetFight();
    }
    if (state < 0 || (state <= 2 && sDuel.finished)) krvonline::ForgetFight();
    if (state == 3) {
        if (sDuel.fight) return;
        Sj selection = krvonline::Selection();
        if (selection.is_null()) return;  // tried again next tick
        sDuel.fight = true;
        if (d.ranked) {
            d.characters = std::move(selection);
            return;
        }
        sDuel.round++;
        sDuel.key = sDuel.generation + ":" + std::to_string(seed) + ":" + std::to_string(sDuel.round);
        Sj args = std::move(selection);
        args["match"] = sDuel.key;
        args["generation"] = sDuel.generation;
        args["mode"] = "duel";
        args["names_a"] = Sj::array({nameA ? nameA : ""});
        args["names_b"] = Sj::array({nameB ? nameB : ""});
        krvonline::QueueCharacters(args, krvonline::Ticks());
        return;
    }
    // Bits that decide nothing yet are not a result to wait on.
    if (d.ranked || !sDuel.fight || sDuel.finished || state < 4 || state > 6 || !(bits & 0xF)) return;
    if (bits != sDuel.finishBits) {
        sDuel.finishBits = bits;
        sDuel.finishTick = tick;
        return;
    }
    if (tick - sDuel.finishTick > krvonline::kStableTicks && confirmed >= sDuel.finishTick + 2) {
        krvonline::FinishCharacters(sDuel.key, bits, krvonline::Ticks());
        sDuel.finished = true;
    }
}

void Port_OnlineTagObserve(const TtRoom *room, const char *descriptor, int state, int bits) {
    if (!room || !descriptor || state < 3 || state > 6) return;
    const Sj parsed = krvsignal::parse(descriptor);
    const std::string generation = krvonline::Text(parsed, "generation");
    if (!parsed.is_object() || generation.empty()) return;
    krvonline::DiscoveryGuard guard;
    const std::string key = generation + ":tag:" + std::to_string(room->seed) + ":" + std::to_string(room->epoch);
    const bool freeForAll = room->free_for_all != 0;
    if (state == 3) {
        if (key == krvonline::sTagKey) return;
        Sj charsA = Sj::array(), charsB = Sj::array(), peersA = Sj::array(), peersB = Sj::array();
        for (const TtPlayer &seat : room->players) {
            if (seat.member == 0) continue;
            const bool b = !freeForAll && seat.team != 0;
            (b ? charsB : charsA).push_back(seat.chara);
            (b ? peersB : peersA).push_back(seat.cpu ? 0u : static_cast<unsigned>(seat.member));
        }
        if (charsA.empty() || (!freeForAll && charsB.empty()) || !krvonline::ValidCharacters(charsA) ||
            !krvonline::ValidCharacters(charsB))
            return;
        krvonline::sTagKey = key;
        krvonline::QueueCharacters(Sj{{"chars_a", charsA},
                                      {"chars_b", charsB},
                                      {"peers_a", peersA},
                                      {"peers_b", peersB},
                                      {"free_for_all", freeForAll},
                                      {"mode", "tag"},
                                      {"match", key},
                                      {"generation", generation}},
                                   krvonline::Ticks());
        return;
    }
    // Free-for-all battles get no result.
    if (!freeForAll) krvonline::FinishCharacters(key, bits, krvonline::Ticks());
}
