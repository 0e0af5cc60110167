// The tag room kernel's fuzz input, as the target reads it and the seed maker writes it: a list
// of steps, each [action][member][kind][flags][n] and n bytes placed at offset 12 of the request.
// Actions: 0 a request, 1 a frame deadline and take, 2 a leave, 3 an abort. Members: 1..4 humans,
// 5 a computer id, 0 nobody. Flag bit 0: the request carries epoch+1 instead of the room's.
// Also the room invariants every operation must keep.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "common/tagroom/tag_kernel.h"

constexpr int kTagStepHeader = 5;
enum TagStepAction : std::uint8_t { kTagStepRequest = 0, kTagStepFrame, kTagStepLeave, kTagStepAbort };

inline TtMember TagStepMember(std::uint8_t m) {
    m %= 6;
    return m == 5 ? kTtFirstCpu : m;
}

inline std::string TagStep(std::uint8_t action, std::uint8_t member, std::uint8_t kind, std::uint8_t flags,
                           const std::string &args = std::string()) {
    std::string s;
    s.push_back(static_cast<char>(action));
    s.push_back(static_cast<char>(member));
    s.push_back(static_cast<char>(kind));
    s.push_back(static_cast<char>(flags));
    s.push_back(static_cast<char>(args.size()));
    return s + args;
}

inline std::string TagWords(std::initializer_list<std::uint32_t> words) {
    std::string s;
    for (std::uint32_t w : words)
        for (int b = 0; b < 4; b++) s.push_back(static_cast<char>(w >> (8 * b)));
    return s;
}

// The first broken invariant of a room, or null.
inline const char *TagRoomBroken(const TtRoom &r) {
    if (r.slot_count < 0 || r.slot_count > kTtSeats) return "slot count";
    for (int i = 0; i < kTtSeats; i++) {
        const TtPlayer &p = r.players[i];
        if (i >= r.slot_count && p.member != 0) return "seat past the count";
        for (int j = 0; j < i; j++) {
            if (p.member != 0 && r.players[j].member == p.member) return "member twice";
            if (i < r.slot_count && r.players[j].lobby_slot == p.lobby_slot) return "lobby slot twice";
        }
        if ((p.confirmed || p.loaded || p.armed) && (p.member == 0 || p.chara < 0)) return "flags without a fighter";
        if (p.member != 0 && p.cpu != ((p.member & kTtCpuBit) != 0)) return "computer flag";
        if (p.name[kTtNameBytes - 1] != 0) return "name terminator";
    }
    return nullptr;
}
