// Integer types and the 32-bit game address used by every game record.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

// A game address: the memory image lies below 4 GB, so records hold 32-bit addresses.
typedef u32 GAddr;

// Converts a host pointer into a game address; a pointer at or above 4 GB is a fatal error
// (it would be silently cut). Null becomes 0.
GAddr Port_Addr(const void *p);

// The host pointer for a game address (0 gives null).
template <class T = void>
inline T *Port_Ptr(GAddr a) {
    return reinterpret_cast<T *>(static_cast<uintptr_t>(a));
}

// A typed 4-byte pointer for game records, so a record's layout matches the console's.
template <class T>
struct GamePtr {
    GAddr addr;
    T *get() const { return Port_Ptr<T>(addr); }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    explicit operator bool() const { return addr != 0; }
    void set(const T *p) { addr = Port_Addr(p); }
    static GamePtr of(const T *p) { GamePtr g; g.set(p); return g; }
    bool operator==(const GamePtr &o) const = default;
};
static_assert(sizeof(GamePtr<int>) == 4);
