// The picks' shared parts: the grid source reader, stale picks, custom sets and the portrait loader.
#include "menu/challenge/ub_pick.h"

#include <cstring>

#include "port/core/log.h"
#include "sys/save.h"

// Supplies what the fighter picks share: a bounded copy of the grid, a check of remembered picks
// against it, the items of a saved custom set and a stepwise portrait loader. The grid has to be
// read first, since UbPick_ClearStale judges a pick by the cells and count it yields. For the
// portrait, UbPortrait_Change raises a request and repeated UbPortrait_Step calls carry it out,
// one state per call.
s32 UbGrid_Read(const void *data, size_t size, ChrGridCell *out) {
    s32 count = 0;
    if (data && size >= kUbGridHeaderBytes) {
        s32 stated;
        std::memcpy(&stated, data, 4);
        const size_t held = (size - kUbGridHeaderBytes) / sizeof(ChrGridCell);
        count = stated < 0 ? 0 : stated;
        constexpr size_t kRoom = kUbGridCells;
        // The stated count is not taken beyond the whole cells present: 40 stated with 12 held
        // gives 12. Limiting held to kRoom first keeps the cast to s32 in range.
        if (static_cast<size_t>(count) > held) count = static_cast<s32>(held < kRoom ? held : kRoom);
        if (count > kUbGridCells) count = kUbGridCells;
    }
    if (count <= 0) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: the challenge pick's fighter grid holds no cell; back to the main menu\n");
        return 0;
    }
    std::memcpy(out, static_cast<const u8 *>(data) + kUbGridHeaderBytes, count * sizeof(ChrGridCell));
    for (s32 i = 0; i < count; i++) {
        ChrGridCell &c = out[i];
        if (c.formCount < 0) c.formCount = 0;
        if (c.formCount > kChrGridForms) c.formCount = kChrGridForms;
    }
    return count;
}

int UbPick_ClearStale(UbMember *m, const ChrGridCell *grid, s32 count) {
    // Computed in 64 bits so that a huge remembered row cannot overflow. The column is tested on
    // its own below, because a column past the edge could still land on a cell of another row.
    const s64 cell = static_cast<s64>(m->col) + static_cast<s64>(kChrGridCols) * m->row;
    const bool inside = m->col >= 0 && m->col < kChrGridCols && m->row >= 0 && cell < count;
    if (inside && ChrGrid_IsSelectable(grid, static_cast<int>(cell))) return 0;
    *m = UbMember{};
    return 1;
}

s32 UbPick_CustomCount(s32 mode) { return mode == kUbBoardPickMode ? kUbBoardCustomSets : kUbCustomSets; }

void UbPick_SetItems(s32 cell, s32 set, u16 *items) {
    // Cleared before the checks, so a missing save or a bad cell or set leaves an empty item set.
    std::memset(items, 0, kUbItemSlots * sizeof(u16));
    const SaveData *s = gSaveData.get();
    if (!s || cell < 0 || cell >= kSaveCustomCount || set < 0 || set >= 3) return;
    std::memcpy(items, s->custom[cell].item[set], kUbItemSlots * sizeof(u16));
}

void UbPortrait_Step(UbPortrait *p, const UbPortraitNeighbours *n) {
    switch (p->state) {
    case kUbLoadRequest:
        // Cancels an earlier request before making the new one; chara is read only now, so the
        // latest choice is loaded.
        n->cancel();
        n->request(p->chara);
        p->state = kUbLoadWait;
        break;
    case kUbLoadWait:
        if (n->idle()) p->state = kUbLoadUnpack;
        break;
    case kUbLoadUnpack:
        n->unpack();
        p->flags |= kUbPortraitLoaded;
        p->state = kUbLoadIdle;
        break;
    case kUbLoadIdle:
        if (p->flags & kUbPortraitChange) {
            n->drop();
            p->state = kUbLoadDrop;
        }
        break;
    case kUbLoadChange:
        p->state = kUbLoadDrop;
        break;
    case kUbLoadDrop:
        p->flags &= ~kUbPortraitChange;
        p->state = kUbLoadRequest;
        break;
    default:
        p->state = kUbLoadIdle;
        break;
    }
}

// A loaded portrait is released by the idle state, which sees kUbPortraitChange and calls drop.
// Otherwise the state is forced to kUbLoadChange, which restarts a load under way.
void UbPortrait_Change(UbPortrait *p) {
    if (p->flags & kUbPortraitLoaded) p->flags &= ~kUbPortraitLoaded;
    else p->state = kUbLoadChange;
    p->flags |= kUbPortraitChange;
}

bool UbPortrait_Idle(const UbPortrait *p) { return p->state == kUbLoadIdle; }
