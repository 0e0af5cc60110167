// The tag pump target's rooms, as the target primes the session and the seed maker builds records
// for them: the guest's view of a two-seat room with options, in the lobby and in the fight, made
// by the authority kernel (so their epochs and revisions are the ones a seed's records name).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/tagroom/tag_kernel.h"

namespace tagpump {

using Record = std::vector<std::uint8_t>;
constexpr TtMember kHost = 7, kGuest = 8;
constexpr char kCode[] = "HJK234";

inline Record Req(std::uint32_t kind, std::uint32_t epoch) {
    Record r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

inline void Apply(TagKernel &k, const Record &r, TtMember m) {
    std::memcpy(k.input, r.data(), kTtwRecordBytes);
    TagKernel_Command(&k, m);
}

// The options snapshot, then the room, as the guest gets them.
inline std::vector<Record> Snapshots(TagKernel &k, int result = TT_OK, std::uint32_t ack = 0) {
    std::vector<Record> out;
    TagKernel_OptionsSnapshot(&k);
    out.emplace_back(k.output, k.output + kTtwRecordBytes);
    TagKernel_Snapshot(&k, kGuest, result, kCode);
    Ttw_Write(k.output + ttw::kSerial, ack);
    out.emplace_back(k.output, k.output + kTtwRecordBytes);
    return out;
}

// `k` ends in the fight; `lobby` and `fight` receive the records of each state.
inline void BuildRooms(TagKernel &k, std::vector<Record> *lobby, std::vector<Record> *fight) {
    TagKernel_Reset(&k);
    Record open = Req(TTW_OPEN, 0);
    Ttw_Write(open.data() + ttw::kArg0, 2);
    open[ttw::kArg2] = 0;
    TtOptions o;
    Tt_OptionsDefault(&o);
    Ttw_PutOptions(open.data() + ttw::kOpenOptions, &o);
    Ttw_PutName(open.data() + ttw::kName, "Host");
    Apply(k, open, kHost);
    Record join = Req(TTW_JOIN, 0);
    std::memcpy(join.data() + ttw::kArg0, kCode, kTtwCodeChars);
    Ttw_Write(join.data() + ttw::kJoinCaps, kTtwCapsLevel);
    Ttw_PutName(join.data() + ttw::kName, "Guest");
    Apply(k, join, kGuest);
    if (lobby) *lobby = Snapshots(k);
    Apply(k, Req(TTW_SELECT, k.room.epoch), kHost);
    for (TtMember m : {kHost, kGuest}) {
        Record c = Req(TTW_CHOOSE, k.room.epoch);
        Ttw_Write(c.data() + ttw::kArg0, m == kHost ? 5 : 6);
        Apply(k, c, m);
    }
    Record load = Req(TTW_LOAD, k.room.epoch);
    Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&k.room));
    Apply(k, load, kHost);
    for (TtMember m : {kHost, kGuest}) {
        Record l = Req(TTW_LOADED, k.room.epoch);
        Ttw_Write64(l.data() + ttw::kWide, k.room.load_digest);
        Apply(k, l, m);
    }
    Apply(k, Req(TTW_ARM, k.room.epoch), kHost);
    for (TtMember m : {kHost, kGuest}) Apply(k, Req(TTW_ACK, k.room.epoch), m);
    Apply(k, Req(TTW_START, k.room.epoch), kHost);
    if (fight) *fight = Snapshots(k);
}

}  // namespace tagpump
