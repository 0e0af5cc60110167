// Small builders shared by the tag room tests: rooms in a given phase, requests of each kind, and
// the two FNV-1a hashes written out here over the documented byte order.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/tagroom/tag_kernel.h"
#include "common/tagroom/tag_team.h"
#include "common/tagroom/tag_team_wire.h"

namespace tagroom_test {

constexpr TtMember kHost = 1;
constexpr std::uint64_t kContent = 0x1122334455667788ull;

// A deterministic generator for the random-room tables.
struct Lcg {
    std::uint32_t s;
    std::uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

inline std::uint32_t Fnv32(std::uint32_t version, const std::vector<std::uint8_t> &bytes) {
    std::uint32_t h = (version ^ 2166136261u) * 16777619u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h == 0 ? 1 : h;
}

inline std::uint64_t Fnv64(const std::vector<std::uint8_t> &bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

inline void PutLe(std::vector<std::uint8_t> &out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A lobby of `size` a side opened by kHost, with humans 2..humans+1 joined.
inline TtRoom Lobby(int size, int humans) {
    TtRoom r;
    Tt_Open(&r, kHost, "Host", size, kContent);
    for (int i = 0; i < humans; i++) Tt_Join(&r, static_cast<TtMember>(2 + i), "Guest", kContent);
    return r;
}

// Four seats (host, guest 2, then two computers) in character select, with options `version`.
inline TtRoom Select(std::uint32_t version) {
    TtRoom r = Lobby(2, 1);
    if (version != 0) {
        TtOptions o;
        Tt_OptionsDefault(&o);
        o.version = version;
        if (version == 2)
            for (int j = 0; j < kTtSeats; j++) o.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
        Tt_SetOptions(&r, kHost, r.epoch, &o);
    }
    Tt_FillCPU(&r, kHost, r.epoch, 1);
    Tt_BeginSelect(&r, kHost, r.epoch);
    return r;
}

// Requests into a kernel's input buffer.
inline void Req(TagKernel *k, std::uint32_t kind, std::uint32_t epoch) { Ttw_Request(k->input, kind, epoch); }
inline void Word(TagKernel *k, int at, std::uint32_t v) { Ttw_Write(k->input + at, v); }

inline int Open(TagKernel *k, TtMember host, int size, int fill, std::uint32_t rules = 0, int quick = 0) {
    Req(k, TTW_OPEN, 0);
    Word(k, ttw::kArg0, static_cast<std::uint32_t>(size));
    Ttw_Write(k->input + ttw::kArg2, 0);  // delay 0
    Ttw_Write64(k->input + ttw::kWide, kContent);
    Ttw_PutName(k->input + ttw::kName, "Host");
    Word(k, ttw::kOpenFill, static_cast<std::uint32_t>(fill));
    Word(k, ttw::kOpenDifficulty, 1);
    Word(k, ttw::kOpenQuick, static_cast<std::uint32_t>(quick));
    Word(k, ttw::kOpenRules, rules);
    return TagKernel_Command(k, host);
}

inline int Join(TagKernel *k, TtMember m, const char *name = "Guest") {
    Req(k, TTW_JOIN, k->room.epoch);
    Ttw_Write64(k->input + ttw::kWide, kContent);
    Ttw_PutName(k->input + ttw::kName, name);
    Word(k, ttw::kJoinCaps, kTtwCapsLevel);
    return TagKernel_Command(k, m);
}

inline int Simple(TagKernel *k, TtMember m, std::uint32_t kind, std::uint64_t wide = 0) {
    Req(k, kind, k->room.epoch);
    Ttw_Write64(k->input + ttw::kWide, wide);
    return TagKernel_Command(k, m);
}

inline int Choose(TagKernel *k, TtMember m, int seat, int chara) {
    Req(k, TTW_CHOOSE, k->room.epoch);
    Word(k, ttw::kArg0, static_cast<std::uint32_t>(chara));
    Word(k, ttw::kArg2, static_cast<std::uint32_t>(seat));
    return TagKernel_Command(k, m);
}

// An input whose pad has `button` in bytes 0, 6 and 8.
inline int Input(TagKernel *k, TtMember m, std::uint32_t frame, std::uint8_t button, std::uint32_t epoch) {
    Req(k, TTW_INPUT, epoch);
    Word(k, ttw::kArg0, frame);
    std::uint8_t pad[kTtPadBytes];
    Tt_NeutralPad(pad);
    pad[0] = pad[6] = pad[8] = button;
    std::memcpy(k->input + ttw::kArg1, pad, kTtPadBytes);
    return TagKernel_Command(k, m);
}

// Host 1 (seat 0, team 0), guest 2 (seat 1, team 1) and, with `cpu`, a computer seat (seat 2,
// team 0): run up to the fight, or only up to the armed room; delay 0.
inline bool Fight(TagKernel *k, bool fill = true, bool stopArmed = false) {
    TagKernel_Reset(k);
    if (Open(k, kHost, 2, 0) != TT_OK || Join(k, 2) != TT_OK) return false;
    if (fill) {
        Req(k, TTW_SLOT, k->room.epoch);
        Word(k, ttw::kArg0, 2);
        Word(k, ttw::kArg1, 1);
        Word(k, ttw::kArg2, 1);
        if (TagKernel_Command(k, kHost) != TT_OK) return false;
    }
    if (Simple(k, kHost, TTW_SELECT) != TT_OK) return false;
    for (int seat = 0; seat < Tt_Count(&k->room); seat++) {
        const TtPlayer &p = k->room.players[seat];
        if (Choose(k, p.cpu ? kHost : p.member, seat, 10 + seat) != TT_OK) return false;
    }
    const std::uint64_t digest = Tt_LoadDigest(&k->room);
    if (Simple(k, kHost, TTW_LOAD, digest) != TT_OK) return false;
    if (Simple(k, kHost, TTW_LOADED, digest) != TT_OK || Simple(k, 2, TTW_LOADED, digest) != TT_OK) return false;
    if (Simple(k, kHost, TTW_ARM) != TT_OK || Simple(k, kHost, TTW_ACK) != TT_OK || Simple(k, 2, TTW_ACK) != TT_OK)
        return false;
    return stopArmed || Simple(k, kHost, TTW_START) == TT_OK;
}

}  // namespace tagroom_test
