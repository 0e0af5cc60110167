// The mods' HUD: the qor_hud table's functions append drawing commands to one list that the game
// thread builds during a tick; at the tick's end the list is published under a sequence counter
// and the overlay copies it out on its own thread. There are two lists of atomic 64-bit words:
// the tick builds into the one not published, and publishing makes it the published one, so
// nothing is copied; a reader's copy that overlaps a publication (or the next tick's building
// into the list it was copying) is a discarded value, never a data race. The writer never waits.
// No allocation: fixed pools, of which readers copy only the used parts.
#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "mods/mods_internal.h"
#include "port/gs/video.h"

namespace {

constexpr float kDefaultWidth = kModsHudHeight * 4.0f / 3.0f;
constexpr int kTextMax = 1024;
constexpr int kReadTries = 64;
constexpr lua_Number kDefaultThickness = 1, kDefaultTextSize = 16, kDefaultOutline = 1, kDefaultShadowOffset = 1.5;
constexpr lua_Integer kWhite = -1;
constexpr int kPortraitSides = 2, kActorsMax = 10, kPanes = 2;

enum : u8 { kAlignLeft, kAlignCentre, kAlignRight };
enum : s32 { kBandColour, kBandGrey, kBandShadow };

// HUD placement ids of the groups a mod can move with (player 2 adds one but for the clocks).
struct PlaceGroup {
    const char *name;
    s32 id;
    bool perPlayer;
};
constexpr PlaceGroup kPlaceGroups[] = {
    {"gauges", 1, true}, {"team", 3, true}, {"combo", 8, true}, {"clock", 5, false},
    {"tag_gauges", 14, true}, {"tag_allies", 16, true}, {"tag_clock", 22, false},
};
struct HideName {
    const char *name;
    unsigned bit;
};
constexpr HideName kHideNames[] = {{"gauges", kModsHideGauges}, {"timer", kModsHideTimer}, {"combo", kModsHideCombo},
                                   {"prompt", kModsHidePrompt}, {"team", kModsHideTeam}};

// A list as 64-bit words: header words (w and count; chars and points; colours), then the four
// pools laid out as in ModsHud.
constexpr size_t kWord = sizeof(u64);
constexpr size_t kCmdWords = sizeof(ModsCmd) / kWord;
static_assert(sizeof(ModsCmd) % kWord == 0 && sizeof(ModsHud::pts[0]) == kWord);
static_assert(offsetof(ModsHud, cmd) % kWord == 0 && offsetof(ModsHud, text) % kWord == 0 &&
              offsetof(ModsHud, pts) % kWord == 0 && offsetof(ModsHud, cols) % kWord == 0);
struct Published {
    std::atomic<u64> head[3];
    std::atomic<u64> cmd[kModsHudCmds * kCmdWords];
    std::atomic<u64> text[kModsHudText / kWord];
    std::atomic<u64> pts[kModsHudPoints];
    std::atomic<u64> cols[kModsHudColours * sizeof(u32) / kWord];
};
Published sList[2];
std::atomic<int> sPublished{0};  // the list readers copy
std::atomic<u32> sSeq{0};        // odd while the published list changes

// The list being built this tick (the other one), its counts and its hide flags (game thread).
struct Building {
    int list;
    float w;
    s32 count;
    u32 chars, points, colours;
};
Building sBuild = {1, 0, 0, 0, 0, 0};
unsigned sHide;
std::atomic<unsigned> sHidePub{0};
std::atomic<int> sPubCount{0};  // commands of the published list, for the overlay's question

u64 Pair(u32 lo, u32 hi) { return static_cast<u64>(hi) << 32 | lo; }
u32 Bits(float f) {
    u32 b;
    memcpy(&b, &f, sizeof b);
    return b;
}

size_t WordsOf(size_t bytes) { return (bytes + kWord - 1) / kWord; }

// The pools start on 8-byte boundaries (ModsHud), so they copy as whole words; a copy rounds
// up to a whole word, which stays inside the pool. Words are stored with release and loaded with
// acquire (plain moves on x86-64): a reader that sees a word of a later tick is then sure to see
// the sequence that tick's publication moved, and retries.
void Store(std::atomic<u64> *dst, const void *src, size_t bytes) {
    const u64 *s = static_cast<const u64 *>(src);
    const size_t words = WordsOf(bytes);
#pragma GCC unroll 8
    for (size_t k = 0; k < words; k++) dst[k].store(s[k], std::memory_order_release);
}

// Bytes into the words from byte `at` on; a word only partly written keeps its other bytes (the
// writer is the only one to write the list being built).
void PutBytes(std::atomic<u64> *words, size_t at, const void *src, size_t n) {
    const auto *s = static_cast<const unsigned char *>(src);
    while (n > 0) {
        const size_t w = at / kWord, off = at % kWord, take = n < kWord - off ? n : kWord - off;
        u64 v = take == kWord ? 0 : words[w].load(std::memory_order_relaxed);
        memcpy(reinterpret_cast<unsigned char *>(&v) + off, s, take);
        words[w].store(v, std::memory_order_release);
        at += take, s += take, n -= take;
    }
}

Published &Built() { return sList[sBuild.list]; }

void PutCmd(const ModsCmd &c) {
    PutBytes(Built().cmd + static_cast<size_t>(sBuild.count) * kCmdWords, 0, &c, sizeof c);
    sBuild.count++;
}

void PutPoint(float x, float y) {
    const float p[2] = {x, y};
    PutBytes(Built().pts + sBuild.points, 0, p, sizeof p);
    sBuild.points++;
}

void Load(void *dst, const std::atomic<u64> *src, size_t bytes) {
    u64 *d = static_cast<u64 *>(dst);
    const size_t words = WordsOf(bytes);
#pragma GCC unroll 8
    for (size_t k = 0; k < words; k++) d[k] = src[k].load(std::memory_order_acquire);
}

bool Full() { return sBuild.count >= kModsHudCmds; }

ModsCmd Cmd(ModsCmdKind kind) {
    ModsCmd c{};
    c.kind = static_cast<u8>(kind);
    return c;
}

float Num(lua_State *L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }
float OptNum(lua_State *L, int arg, lua_Number def) { return static_cast<float>(luaL_optnumber(L, arg, def)); }
u32 Colour(lua_State *L, int arg, lua_Integer def = kWhite) { return static_cast<u32>(luaL_optinteger(L, arg, def)); }

// Options tables: a field of the right type replaces the default; anything else leaves it.
float OptField(lua_State *L, int opts, const char *name, float def) {
    if (!lua_istable(L, opts)) return def;
    const float v = lua_getfield(L, opts, name) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : def;
    lua_pop(L, 1);
    return v;
}
u32 OptColour(lua_State *L, int opts, const char *name, u32 def, bool *given = nullptr) {
    if (!lua_istable(L, opts)) return def;
    lua_getfield(L, opts, name);
    const bool isInt = lua_isinteger(L, -1);
    const u32 v = isInt ? static_cast<u32>(lua_tointeger(L, -1)) : def;
    lua_pop(L, 1);
    if (given) *given = isInt;
    return v;
}
bool OptBool(lua_State *L, int opts, const char *name) {
    if (!lua_istable(L, opts)) return false;
    lua_getfield(L, opts, name);
    const bool v = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
}
// The first character of a string field, or `def`.
char OptFirst(lua_State *L, int opts, const char *name, char def) {
    if (!lua_istable(L, opts)) return def;
    char c = def;
    if (lua_getfield(L, opts, name) == LUA_TSTRING) c = *lua_tostring(L, -1);
    lua_pop(L, 1);
    return c;
}
bool OptIs(lua_State *L, int opts, const char *name, const char *text) {
    if (!lua_istable(L, opts)) return false;
    const bool is = lua_getfield(L, opts, name) == LUA_TSTRING && strcmp(lua_tostring(L, -1), text) == 0;
    lua_pop(L, 1);
    return is;
}

// Point lists: a list of {x, y} tables, or a flat x1, y1, x2, y2, ... list.
// Read raw: a game table's list (fighters, moves, ...) is filled first. Its elements are tables
// without numbered fields, filled or not, so they read as 0 either way.
int CountPoints(lua_State *L, int arg) {
    luaL_checktype(L, arg, LUA_TTABLE);
    ModsTable_Fill(L, arg);
    const bool nested = lua_rawgeti(L, arg, 1) == LUA_TTABLE;
    lua_pop(L, 1);
    const lua_Unsigned len = lua_rawlen(L, arg);
    const lua_Unsigned n = nested ? len : len / 2;
    return n > static_cast<lua_Unsigned>(kModsHudPoints) ? kModsHudPoints + 1 : static_cast<int>(n);
}
float Element(lua_State *L, int table, lua_Integer k) {
    const float v = lua_rawgeti(L, table, k) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}
void PutPoints(lua_State *L, int arg, int n) {
    const bool nested = lua_rawgeti(L, arg, 1) == LUA_TTABLE;
    lua_pop(L, 1);
    for (int k = 0; k < n; k++) {
        float p[2] = {0.0f, 0.0f};
        if (nested) {
            if (lua_rawgeti(L, arg, k + 1) == LUA_TTABLE) {
                const int t = lua_gettop(L);
                p[0] = Element(L, t, 1);
                p[1] = Element(L, t, 2);
            }
            lua_pop(L, 1);
        } else {
            p[0] = Element(L, arg, 2 * k + 1);
            p[1] = Element(L, arg, 2 * k + 2);
        }
        PutPoint(p[0], p[1]);
    }
}

int LRect(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), w = Num(L, 3), h = Num(L, 4);
    const u32 colour = Colour(L, 5);
    const float thick = OptNum(L, 6, kDefaultThickness), round = OptNum(L, 7, 0);
    ModsCmd c = Cmd(ModsCmdKind::Rect);
    c.f[0] = x, c.f[1] = y, c.f[2] = w, c.f[3] = h, c.color = colour, c.f[4] = thick, c.f[5] = round;
    PutCmd(c);
    return 0;
}

int LFill(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), w = Num(L, 3), h = Num(L, 4);
    const u32 colour = Colour(L, 5);
    const float round = OptNum(L, 6, 0);
    ModsCmd c = Cmd(ModsCmdKind::Fill);
    c.f[0] = x, c.f[1] = y, c.f[2] = w, c.f[3] = h, c.color = colour, c.f[4] = round;
    PutCmd(c);
    return 0;
}

int LLine(lua_State *L) {
    if (Full()) return 0;
    const float x0 = Num(L, 1), y0 = Num(L, 2), x1 = Num(L, 3), y1 = Num(L, 4);
    const u32 colour = Colour(L, 5);
    const float thick = OptNum(L, 6, kDefaultThickness);
    ModsCmd c = Cmd(ModsCmdKind::Line);
    c.f[0] = x0, c.f[1] = y0, c.f[2] = x1, c.f[3] = y1, c.color = colour, c.f[4] = thick;
    PutCmd(c);
    return 0;
}

int LCircle(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), r = Num(L, 3);
    const u32 colour = Colour(L, 4);
    const float thick = OptNum(L, 5, kDefaultThickness);
    ModsCmd c = Cmd(ModsCmdKind::Circle);
    c.f[0] = x, c.f[1] = y, c.f[2] = r, c.color = colour, c.f[3] = thick;
    PutCmd(c);
    return 0;
}

int LDisc(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), r = Num(L, 3);
    const u32 colour = Colour(L, 4);
    ModsCmd c = Cmd(ModsCmdKind::Disc);
    c.f[0] = x, c.f[1] = y, c.f[2] = r, c.color = colour;
    PutCmd(c);
    return 0;
}

int LText(lua_State *L) {
    size_t len = 0;
    const char *text = luaL_checklstring(L, 3, &len);
    if (len > static_cast<size_t>(kTextMax)) len = kTextMax;
    const char *align = luaL_optstring(L, 6, "left");
    if (Full() || sBuild.chars + len > static_cast<size_t>(kModsHudText)) return 0;
    ModsCmd c{};
    c.kind = static_cast<u8>(ModsCmdKind::Text);
    c.f[0] = Num(L, 1);
    c.f[1] = Num(L, 2);
    c.color = Colour(L, 4);
    c.f[2] = OptNum(L, 5, kDefaultTextSize);
    c.align = align[0] == 'c' ? kAlignCentre : align[0] == 'r' ? kAlignRight : kAlignLeft;
    constexpr int o = 7;
    c.color2 = OptColour(L, o, "outline", 0);
    c.f[3] = OptField(L, o, "outline_size", kDefaultOutline);
    c.color3 = OptColour(L, o, "shadow", 0);
    c.f[4] = OptField(L, o, "shadow_x", kDefaultShadowOffset);
    c.f[5] = OptField(L, o, "shadow_y", kDefaultShadowOffset);
    c.f[6] = OptField(L, o, "fit", 0);
    c.font = OptIs(L, o, "font", "ui") ? 1 : 0;
    c.f[7] = OptField(L, o, "lean", 0);
    bool bottom = false;
    c.color4 = OptColour(L, o, "bottom", 0, &bottom);
    if (bottom) c.flags |= kModsCmdBottom;
    if (OptBool(L, o, "after")) c.flags |= kModsCmdAfter;
    if (OptBool(L, o, "before")) c.flags |= kModsCmdBefore;
    if (OptBool(L, o, "baseline")) c.flags |= kModsCmdBaseline;
    // A metamethod of the options may have added commands or text meanwhile.
    if (Full() || sBuild.chars + len > static_cast<size_t>(kModsHudText)) return 0;
    c.at = sBuild.chars;
    c.n = static_cast<u32>(len);
    PutBytes(Built().text, sBuild.chars, text, len);
    sBuild.chars += static_cast<u32>(len);
    PutCmd(c);
    return 0;
}

// poly and path: nothing is drawn for fewer than 2 points or points the pool cannot take.
int PointsCommand(lua_State *L, ModsCmdKind kind) {
    if (Full()) return 0;
    const int n = CountPoints(L, 1);
    const u32 colour = Colour(L, 2);
    const float thick = kind == ModsCmdKind::Path ? OptNum(L, 3, kDefaultThickness) : 0.0f;
    const bool closed = kind == ModsCmdKind::Path && lua_toboolean(L, 4);
    if (n < 2 || sBuild.points + static_cast<u32>(n) > static_cast<u32>(kModsHudPoints)) return 0;
    ModsCmd c = Cmd(kind);
    c.color = colour;
    c.at = sBuild.points;
    c.n = static_cast<u32>(n);
    if (kind == ModsCmdKind::Path) {
        c.f[0] = thick;
        if (closed) c.flags |= kModsCmdClosed;
    }
    PutPoints(L, 1, n);
    PutCmd(c);
    return 0;
}
int LPoly(lua_State *L) { return PointsCommand(L, ModsCmdKind::Poly); }
int LPath(lua_State *L) { return PointsCommand(L, ModsCmdKind::Path); }

int LGradient(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), w = Num(L, 3), h = Num(L, 4);
    const lua_Integer c1 = luaL_optinteger(L, 5, kWhite);
    const lua_Integer c2 = luaL_optinteger(L, 6, c1);
    const lua_Integer c3 = luaL_optinteger(L, 7, c2);
    const lua_Integer c4 = luaL_optinteger(L, 8, c1);
    ModsCmd c = Cmd(ModsCmdKind::Gradient);
    c.f[0] = x, c.f[1] = y, c.f[2] = w, c.f[3] = h;
    c.color = static_cast<u32>(c1), c.color2 = static_cast<u32>(c2);
    c.color3 = static_cast<u32>(c3), c.color4 = static_cast<u32>(c4);
    PutCmd(c);
    return 0;
}

// The art rectangle in texture space from options u0, v0, u1, v1 into f[4..7].
void TextureRect(lua_State *L, int o, ModsCmd &c) {
    c.f[4] = OptField(L, o, "u0", 0);
    c.f[5] = OptField(L, o, "v0", 0);
    c.f[6] = OptField(L, o, "u1", 1);
    c.f[7] = OptField(L, o, "v1", 1);
}

int LImage(lua_State *L) {
    if (Full()) return 0;
    ModsCmd c{};
    c.kind = static_cast<u8>(ModsCmdKind::Image);
    c.i0 = static_cast<s32>(luaL_checkinteger(L, 1));
    for (int k = 0; k < 4; k++) c.f[k] = Num(L, 2 + k);
    constexpr int o = 6;
    TextureRect(L, o, c);
    c.color = OptColour(L, o, "tint", static_cast<u32>(kWhite));
    if (OptBool(L, o, "flip")) c.flags |= kModsCmdFlip;
    if (Full()) return 0;
    PutCmd(c);
    return 0;
}

int LPortrait(lua_State *L) {
    const lua_Integer side = luaL_checkinteger(L, 1);
    if (side < 1 || side > kPortraitSides || Full()) return 0;
    ModsCmd c{};
    c.kind = static_cast<u8>(ModsCmdKind::Portrait);
    constexpr int o = 6;
    c.i0 = static_cast<s32>(side - 1);
    const float actor = OptField(L, o, "actor", 0);
    if (actor >= 1 && actor <= kActorsMax) c.i0 = static_cast<s32>(actor) + 1;
    c.i1 = static_cast<s32>(OptField(L, o, "member", 0)) - 1;
    const char band = OptFirst(L, o, "band", 'c');
    c.i2 = band == 'g' ? kBandGrey : band == 's' || band == 'w' ? kBandShadow : kBandColour;
    for (int k = 0; k < 4; k++) c.f[k] = Num(L, 2 + k);
    TextureRect(L, o, c);
    const float head = OptField(L, o, "head", 0);
    if (head > 0) {
        c.flags |= kModsCmdHead;
        c.f[4] = head;
    }
    c.color = OptColour(L, o, "tint", static_cast<u32>(kWhite));
    if (OptBool(L, o, "flip")) c.flags |= kModsCmdFlip;
    if (OptBool(L, o, "face")) {
        c.flags = static_cast<u8>((c.flags & ~kModsCmdHead) | kModsCmdFace);
        const float x = c.f[0], y = c.f[1], w = c.f[2];
        c.f[4] = x - w, c.f[5] = y - w, c.f[6] = x + w, c.f[7] = y + 2 * w;
        c.f[8] = c.f[9] = c.f[10] = c.f[11] = 0;
        if (lua_istable(L, o)) {
            if (lua_getfield(L, o, "window") == LUA_TTABLE) {
                const int t = lua_gettop(L);
                c.f[4] = OptField(L, t, "x0", c.f[4]);
                c.f[5] = OptField(L, t, "y0", c.f[5]);
                c.f[6] = OptField(L, t, "x1", c.f[6]);
                c.f[7] = OptField(L, t, "y1", c.f[7]);
            }
            lua_pop(L, 1);
            if (lua_getfield(L, o, "fade") == LUA_TTABLE) {
                const int t = lua_gettop(L);
                c.f[8] = OptField(L, t, "x", 0);
                c.f[9] = OptField(L, t, "y", 0);
                c.f[10] = OptField(L, t, "r0", 0);
                c.f[11] = OptField(L, t, "r1", 0);
            }
            lua_pop(L, 1);
        }
    }
    if (Full()) return 0;
    PutCmd(c);
    return 0;
}

// One colour per point from a table (the last good one for elements that are not integers),
// or the same optional integer for every point; into the colour pool from colour `at` on.
void TakeColours(lua_State *L, int arg, int n, u32 at) {
    const auto put = [at](int k, u32 c) {
        PutBytes(Built().cols, (at + static_cast<u32>(k)) * sizeof c, &c, sizeof c);
    };
    if (lua_istable(L, arg)) {
        u32 last = static_cast<u32>(kWhite);
        for (int k = 0; k < n; k++) {
            lua_rawgeti(L, arg, k + 1);
            if (lua_isinteger(L, -1)) last = static_cast<u32>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            put(k, last);
        }
        return;
    }
    const u32 c = Colour(L, arg);
    for (int k = 0; k < n; k++) put(k, c);
}

int LBand(lua_State *L) {
    const int top = CountPoints(L, 1), bottom = CountPoints(L, 2);
    const int n = top < bottom ? top : bottom;
    if (n < 2 || Full()) return 0;
    const u32 need = 2 * static_cast<u32>(n);
    if (sBuild.points + need > static_cast<u32>(kModsHudPoints) || sBuild.colours + need > static_cast<u32>(kModsHudColours))
        return 0;
    const int bottomColours = lua_isnoneornil(L, 4) ? 3 : 4;
    // Written past the pool's used part; counted only once the command is taken.
    TakeColours(L, 3, n, sBuild.colours);
    TakeColours(L, bottomColours, n, sBuild.colours + static_cast<u32>(n));
    ModsCmd c = Cmd(ModsCmdKind::Band);
    c.n = static_cast<u32>(n);
    c.at = sBuild.points;
    c.i0 = static_cast<s32>(sBuild.colours);
    sBuild.colours += need;
    PutPoints(L, 1, n);
    PutPoints(L, 2, n);
    PutCmd(c);
    return 0;
}

int LGlow(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), r = Num(L, 3);
    const lua_Integer inner = luaL_optinteger(L, 4, kWhite);
    const lua_Integer outer = luaL_optinteger(L, 5, inner);
    ModsCmd c = Cmd(ModsCmdKind::Glow);
    c.f[0] = x, c.f[1] = y, c.f[2] = r, c.color = static_cast<u32>(inner), c.color2 = static_cast<u32>(outer);
    PutCmd(c);
    return 0;
}

int LClip(lua_State *L) {
    if (Full()) return 0;
    const float x = Num(L, 1), y = Num(L, 2), w = Num(L, 3), h = Num(L, 4);
    ModsCmd c = Cmd(ModsCmdKind::Clip);
    c.f[0] = x, c.f[1] = y, c.f[2] = w, c.f[3] = h;
    PutCmd(c);
    return 0;
}

int LUnclip(lua_State *) {
    if (!Full()) PutCmd(Cmd(ModsCmdKind::Unclip));
    return 0;
}

int LActorAnchor(lua_State *L) {
    const lua_Integer pane = luaL_checkinteger(L, 1), actor = luaL_checkinteger(L, 2);
    if (pane < 1 || pane > kPanes || actor < 1 || actor > kActorsMax)
        return luaL_error(L, "actor_anchor: invalid pane or actor");
    if (Full()) return 0;
    const float x = Num(L, 3), y = Num(L, 4);
    ModsCmd c = Cmd(ModsCmdKind::ActorAnchor);
    c.i0 = static_cast<s32>(pane - 1), c.i1 = static_cast<s32>(actor - 1), c.f[0] = x, c.f[1] = y;
    PutCmd(c);
    return 0;
}

int LUnanchor(lua_State *) {
    if (!Full()) PutCmd(Cmd(ModsCmdKind::Unanchor));
    return 0;
}

int LPlace(lua_State *L) {
    s32 id = 0;
    if (!lua_isnoneornil(L, 1)) {
        const char *group = luaL_checkstring(L, 1);
        const lua_Integer player = luaL_optinteger(L, 2, 1);
        luaL_argcheck(L, player == 1 || player == 2, 2, "expected player 1 or 2");
        for (const PlaceGroup &g : kPlaceGroups)
            if (strcmp(g.name, group) == 0) id = g.id + (g.perPlayer && player == 2 ? 1 : 0);
    }
    if (Full()) return 0;
    ModsCmd c = Cmd(ModsCmdKind::Place);
    c.i0 = id;
    PutCmd(c);
    return 0;
}

int LHideGame(lua_State *L) {
    const int n = lua_gettop(L);
    for (int a = 1; a <= n; a++) {
        const char *name = luaL_checkstring(L, a);
        for (const HideName &h : kHideNames)
            if (strcmp(h.name, name) == 0) sHide |= h.bit;
    }
    return 0;
}

constexpr luaL_Reg kFunctions[] = {
    {"rect", LRect},       {"fill", LFill},         {"line", LLine},
    {"circle", LCircle},   {"disc", LDisc},         {"text", LText},
    {"poly", LPoly},       {"path", LPath},         {"gradient", LGradient},
    {"image", LImage},     {"portrait", LPortrait}, {"band", LBand},
    {"glow", LGlow},       {"clip", LClip},         {"unclip", LUnclip},
    {"actor_anchor", LActorAnchor}, {"unanchor", LUnanchor}, {"place", LPlace},
    {"hide_game", LHideGame}, {nullptr, nullptr},
};

}  // namespace

float ModsHud_Width() {
    const int w = gUiPresentW, h = gUiPresentH;
    return w > 0 && h > 0 ? static_cast<float>(w) * kModsHudHeight / static_cast<float>(h) : kDefaultWidth;
}

void ModsHud_Begin() {
    // The list readers do not copy; one that still copies it from an earlier tick retries.
    sBuild.list = sPublished.load(std::memory_order_relaxed) ^ 1;
    sBuild.count = 0;
    sBuild.chars = sBuild.points = sBuild.colours = 0;
    sBuild.w = ModsHud_Width();
    sHide = 0;
    ModsQor_BeginTick();
}

void ModsHud_Publish() {
    Published &b = Built();
    b.head[0].store(Pair(Bits(sBuild.w), static_cast<u32>(sBuild.count)), std::memory_order_release);
    b.head[1].store(Pair(sBuild.chars, sBuild.points), std::memory_order_release);
    b.head[2].store(Pair(sBuild.colours, 0), std::memory_order_release);
    sSeq.fetch_add(1, std::memory_order_relaxed);  // odd: changing
    // A reader that takes the new list from here on also sees the odd sequence, and retries.
    sPublished.store(sBuild.list, std::memory_order_release);
    sSeq.fetch_add(1, std::memory_order_release);  // even: whole
    sPubCount.store(sBuild.count, std::memory_order_relaxed);
    sHidePub.store(sHide, std::memory_order_relaxed);
    ModsQor_PublishTick();
}

bool ModsHud_PublishedEmpty() {
    return sPubCount.load(std::memory_order_relaxed) == 0 && sHidePub.load(std::memory_order_relaxed) == 0;
}

int Mods_HudRead(ModsHud *out) {
    for (int attempt = 0; attempt < kReadTries; attempt++) {
        const u32 before = sSeq.load(std::memory_order_acquire);
        if (before & 1) continue;
        const Published &pub = sList[sPublished.load(std::memory_order_acquire)];
        const u64 h0 = pub.head[0].load(std::memory_order_acquire);
        const u64 h1 = pub.head[1].load(std::memory_order_acquire);
        const u64 h2 = pub.head[2].load(std::memory_order_acquire);
        const u32 wBits = static_cast<u32>(h0);
        memcpy(&out->w, &wBits, sizeof wBits);
        out->count = static_cast<s32>(h0 >> 32);
        out->chars = static_cast<u32>(h1);
        out->points = static_cast<u32>(h1 >> 32);
        out->colours = static_cast<u32>(h2);
        if (out->count < 0 || out->count > kModsHudCmds || out->chars > static_cast<u32>(kModsHudText) ||
            out->points > static_cast<u32>(kModsHudPoints) || out->colours > static_cast<u32>(kModsHudColours))
            continue;
        Load(out->cmd, pub.cmd, static_cast<size_t>(out->count) * sizeof(ModsCmd));
        Load(out->text, pub.text, out->chars);
        Load(out->pts, pub.pts, out->points * sizeof out->pts[0]);
        Load(out->cols, pub.cols, out->colours * sizeof out->cols[0]);
        if (sSeq.load(std::memory_order_relaxed) == before) return out->count > 0 ? 1 : 0;
    }
    return 0;
}

int Mods_HudActive() { return sPubCount.load(std::memory_order_relaxed) > 0 ? 1 : 0; }

unsigned Mods_HudHidden() { return sHidePub.load(std::memory_order_relaxed); }

void ModsHud_PushTable(lua_State *L) {
    Mod &m = ModsState_Of(L);
    if (lua_rawgeti(L, LUA_REGISTRYINDEX, m.hud) == LUA_TTABLE) return;
    lua_pop(L, 1);
    luaL_newlib(L, kFunctions);
    lua_pushnumber(L, ModsHud_Width());
    lua_setfield(L, -2, "w");
    lua_pushnumber(L, kModsHudHeight);
    lua_setfield(L, -2, "h");
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, m.hud);
}

void ModsHud_BuildForTest(const ModsHud &list) {
    sBuild.list = sPublished.load(std::memory_order_relaxed) ^ 1;
    Published &b = Built();
    sBuild.w = list.w;
    sBuild.count = list.count;
    sBuild.chars = list.chars, sBuild.points = list.points, sBuild.colours = list.colours;
    Store(b.cmd, list.cmd, static_cast<size_t>(list.count) * sizeof(ModsCmd));
    Store(b.text, list.text, list.chars);
    Store(b.pts, list.pts, list.points * sizeof list.pts[0]);
    Store(b.cols, list.cols, list.colours * sizeof list.cols[0]);
}

void ModsHud_ResetForTest() {
    ModsHud_Begin();
    ModsHud_Publish();
    sSeq.store(0, std::memory_order_relaxed);
}
