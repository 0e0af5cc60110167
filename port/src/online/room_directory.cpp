// The public room directory of the lobby pages: asked on consumer 4 every 12 s at most and read
// by the profile reply pump, under `rankedLock`.
#include <cinttypes>
#include <cstdio>

#include "online/online_private.h"
#include "port/online/room_discovery.h"

namespace krvonline {
namespace {

constexpr uint64_t kDirectoryEveryMs = 12000;
// A request with no reply after 45 s is given up by DirectorySweep; until then it blocks the next
// one, even though the 12 s spacing has passed.
constexpr uint64_t kDirectoryDeadlineMs = 45000;
constexpr size_t kCodeLength = 6;
constexpr uint32_t kCapacityMin = 2, kCapacityMax = 40;
constexpr uint32_t kKindMax = 2;

KrvPublicDirectory sDirectory{};
uint32_t sDirectoryRequest = 0;
uint64_t sNextDirectory = 0, sDirectoryDeadline = 0;

std::string Hex16(uint64_t value) {
    char text[17];
    snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

void Failed() {
    sDirectory = KrvPublicDirectory{};
    sDirectory.state = -1;
}

}  // namespace

// The nonzero test matters because 0 stands for no request: without it serial 0 would match an
// idle directory.
bool DirectoryWaits(uint32_t serial) { return sDirectoryRequest && serial == sDirectoryRequest; }

bool DirectoryReply(uint32_t serial, const Sj &body, uint64_t) {
    if (!sDirectoryRequest || serial != sDirectoryRequest) return false;
    sDirectoryRequest = 0;
    // The old list goes before the rows are read, so rooms missing from the new reply do not
    // linger. A reply without a "rooms" array ends as state -1 with no rows, while an empty array
    // is a success with count 0.
    sDirectory = KrvPublicDirectory{};
    auto rooms = body.find("rooms");
    if (rooms == body.end() || !rooms->is_array()) {
        sDirectory.state = -1;
        return true;
    }
    sDirectory.state = 1;
    for (const Sj &row : *rooms) {
        if (sDirectory.count >= kKrvPublicRoomsMax) break;
        if (!row.is_object()) continue;
        std::string code = Text(row, "code"), name = Text(row, "name");
        uint32_t capacity = Number(row, "capacity"), occupancy = Number(row, "occupancy");
        uint32_t kind = Number(row, "kind");
        // A row that fails a check is skipped without using a slot. Full rooms are left out too:
        // capacity 8 with occupancy 7 is kept, occupancy 8 is not, and neither is an empty room.
        if (code.size() != kCodeLength || name.empty() || capacity < kCapacityMin || capacity > kCapacityMax ||
            occupancy == 0 || occupancy >= capacity || kind > kKindMax)
            continue;
        KrvPublicRoom &room = sDirectory.rooms[sDirectory.count++];
        CopyText(room.code, sizeof room.code, code);
        CopyText(room.name, sizeof room.name, name);
        room.kind = static_cast<int>(kind);
        room.occupancy = static_cast<int>(occupancy);
        room.capacity = static_cast<int>(capacity);
    }
    return true;
}

// Giving up clears the serial, so a late reply no longer matches in DirectoryReply and cannot
// replace the failed state.
void DirectorySweep(uint64_t now) {
    if (!sDirectoryRequest || now < sDirectoryDeadline) return;
    sDirectoryRequest = 0;
    Failed();
}

void DirectoryReset() {
    sDirectory = KrvPublicDirectory{};
    sDirectoryRequest = 0;
    sNextDirectory = 0;
    sDirectoryDeadline = 0;
}

}  // namespace krvonline

void KrvDiscovery_Directory(int protocol, u64 content, u64 tagContent, KrvPublicDirectory *out) {
    using namespace krvonline;
    RankedGuard guard;
    ProfileRoute();
    uint64_t now = Ticks();
    // Pumping comes first so that a reply that has already arrived frees sDirectoryRequest and
    // shows up in this very call.
    ProfilePump(now);
    if (!sDirectoryRequest && now >= sNextDirectory) {
        Sj args{{"content", Hex16(content)},
                {"tag_content", Hex16(tagContent)},
                {"wire", "krv-duel-" + std::to_string(protocol)}};
        sDirectoryRequest = ProfileRequest("public_rooms", args);
        // The next time is set even when the request is refused, which spaces failed attempts by
        // 12 s as well. While a request is open, callers keep getting the previous list.
        sNextDirectory = now + kDirectoryEveryMs;
        sDirectoryDeadline = now + kDirectoryDeadlineMs;
        if (!sDirectoryRequest) Failed();
    }
    if (out) *out = sDirectory;
}
