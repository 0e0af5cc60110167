// The tag room as the tag_config fuzz target reads it from its input, and as the seed maker
// writes it: fixed-size little-endian fields, missing bytes read as zero.
#pragma once
#include <cstring>
#include <string>

#include "port/core/types.h"

struct TagRoomSeat {
    s8 team;
    u8 confirmed, cpu, difficulty;
    s16 chara;
    u32 combat;
    u8 hasHealth;
    s32 health[5];
    u8 hasItems;
    u16 items[8];
};
struct TagRoomInput {
    u8 capacity, network, offlineMode, humans;
    s8 seat;
    u8 time, rulesV2, freeForAll, training;
    s16 stage, bgm, arenaStage, arenaBgm;
    u8 rules;
    TagRoomSeat seats[10];
};

class TagRoomReader {
public:
    TagRoomReader(const u8 *data, size_t size) : d_(data), n_(size) {}
    template <typename T>
    T Take() {
        T v{};
        u8 b[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T); i++) b[i] = at_ < n_ ? d_[at_++] : 0;
        std::memcpy(&v, b, sizeof v);
        return v;
    }

private:
    const u8 *d_;
    size_t n_, at_ = 0;
};

// Field by field, so the layout is the same for the reader and the writer.
template <typename Io>
void TagRoom_Fields(Io &io, TagRoomInput &r) {
    io(r.capacity), io(r.network), io(r.offlineMode), io(r.humans), io(r.seat), io(r.time), io(r.rulesV2);
    io(r.freeForAll), io(r.training), io(r.stage), io(r.bgm), io(r.arenaStage), io(r.arenaBgm), io(r.rules);
    for (TagRoomSeat &s : r.seats) {
        io(s.team), io(s.confirmed), io(s.cpu), io(s.difficulty), io(s.chara), io(s.combat), io(s.hasHealth);
        for (s32 &h : s.health) io(h);
        io(s.hasItems);
        for (u16 &i : s.items) io(i);
    }
}

inline TagRoomInput TagRoom_Read(const u8 *data, size_t size) {
    TagRoomReader rd(data, size);
    TagRoomInput r{};
    auto io = [&rd](auto &v) { v = rd.Take<std::remove_reference_t<decltype(v)>>(); };
    TagRoom_Fields(io, r);
    return r;
}

inline std::string TagRoom_Write(TagRoomInput r) {
    std::string out;
    auto io = [&out](auto &v) { out.append(reinterpret_cast<const char *>(&v), sizeof v); };
    TagRoom_Fields(io, r);
    return out;
}

// A ready offline room: this player on seat 0, computers elsewhere, teams alternating.
inline TagRoomInput TagRoom_Ready(int capacity) {
    TagRoomInput r{};
    r.capacity = static_cast<u8>(capacity);
    r.offlineMode = 1;
    r.humans = 1;
    r.time = 1;
    r.stage = 3, r.bgm = 7, r.arenaStage = 3, r.arenaBgm = 7;
    for (int a = 0; a < 10; a++) {
        TagRoomSeat &s = r.seats[a];
        s.team = static_cast<s8>(a & 1);
        s.confirmed = 1;
        s.cpu = a ? 1 : 0;
        s.difficulty = static_cast<u8>(a % 5);
        s.chara = static_cast<s16>(a % 2);
        s.combat = 51300;
    }
    return r;
}
