// The global "qor" table of every mod state: the mod's folder and settings, colours, its PNG
// pictures for the HUD, translated texts, logging, and the two requests that last one tick (the
// look of the 3D picture and the presentation split screen). The picture list is shared by all
// mods and read by the overlay under the mod-list lock; the published look and split request are
// atomic words, read by the renderer and the battle code on their own threads.
#include <lua.hpp>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mods/mods_internal.h"
#include "port/menutext/menu_translation.h"

namespace {

constexpr int kApi = 1;
constexpr int kImagePathMax = 199;
// The 8 signature bytes, the first chunk's length (4) and type (4), then width and height (4 each)
// make 24.
constexpr int kPngHead = 24;
constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kPngChunkType = 12, kPngWidth = 16, kPngHeight = 20;
constexpr double kColourTop = 255.0, kAlphaDefault = 255.0;
constexpr double kStrengthTop = 100.0;
constexpr u32 kNeutralRim = 0xFFECD6FFu;
constexpr int kSplitNone = 0, kSplitTarget = 1, kSplitAlly = 2;

// Pictures: process lifetime, emptied at every reload; guarded by Mods_Lock.
char sPictures[kModsPicturesMax][kModsPicturePathMax];
// A picture's id is its index plus 1, which leaves 0 free to mean no picture.
int sPictureCount;
std::atomic<unsigned> sPictureGen{0};

// Tick requests: built by the mods' calls during a tick, published at its end.
ModsLook sLook;
int sSplit;
// The colour comes after the strengths, so loops that stop at kRimColour cover exactly the words
// whose neutral value is 0.
enum LookWord { kShading, kRim, kVivid, kAmbient, kEnergy, kEnergyLight, kRimColour, kLookWords };
// Starts out neutral, so a reader that comes before the first tick gets a neutral look.
std::atomic<u32> sLookPub[kLookWords] = {0, 0, 0, 0, 0, 0, kNeutralRim};
std::atomic<int> sSplitPub{0};

constexpr ModsLook kNeutralLook = {0, 0, 0, 0, 0, 0, kNeutralRim};
struct LookKey {
    const char *name;
    int ModsLook::*field;
};
// rim_color is absent because it is an integer colour with its own rule in LLook, not a strength.
constexpr LookKey kLookKeys[] = {
    {"shading", &ModsLook::shading}, {"rim", &ModsLook::rim},       {"vivid", &ModsLook::vivid},
    {"ambient", &ModsLook::ambient}, {"energy", &ModsLook::energy}, {"energy_light", &ModsLook::energy_light},
};

// Valid only in functions set through SetClosure, which stores the slot index as upvalue 1.
int ModIndex(lua_State *L) { return static_cast<int>(lua_tointeger(L, lua_upvalueindex(1))); }

// An unknown id raises instead of giving nil. While the entry script itself runs, its settings are
// not read yet, so the call raises for each id.
int LSetting(lua_State *L) {
    const char *id = luaL_checkstring(L, 1);
    const ModsInfo &info = Mods_Entry(ModIndex(L));
    for (int s = 0; s < info.settings; s++) {
        const ModsSetting &set = info.set[s];
        if (strcmp(set.id, id) != 0) continue;
        const double v = set.value.Get();
        switch (set.kind) {
        case ModsSettingKind::Toggle: lua_pushboolean(L, v != 0); break;
        case ModsSettingKind::Choice: lua_pushinteger(L, static_cast<lua_Integer>(v) + 1); break;
        case ModsSettingKind::Slider: lua_pushnumber(L, v); break;
        }
        return 1;
    }
    return luaL_error(L, "no setting \"%s\" (the table's settings list names them)", id);
}

// Limits the value before the cast, since converting a double outside the target's range is
// undefined. 300 gives 255, -4 gives 0 and 12.9 gives 12.
u32 Component(lua_State *L, int arg, double def) {
    const double v = luaL_optnumber(L, arg, def);
    if (!(v > 0)) return 0;  // NaN too
    if (v > kColourTop) return static_cast<u32>(kColourTop);
    return static_cast<u32>(v);
}

int LRgba(lua_State *L) {
    // Red is the top byte and alpha the lowest: rgba(255, 128, 0) gives 0xFF8000FF.
    const u32 c = Component(L, 1, 0) << 24 | Component(L, 2, 0) << 16 | Component(L, 3, 0) << 8 |
                  Component(L, 4, kAlphaDefault);
    lua_pushinteger(L, static_cast<lua_Integer>(c));
    return 1;
}

// Two dots in a row are refused anywhere, even inside a name such as "a..b.png". Spaces,
// backslashes and zero bytes fail the character test.
bool PicturePathOk(const char *p, size_t len) {
    if (len < 1 || len > kImagePathMax || p[0] == '/' || strstr(p, "..")) return false;
    for (size_t k = 0; k < len; k++) {
        const char c = p[k];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.' || c == '/';
        if (!ok) return false;
    }
    return true;
}

// The bytes are widened before the shift, because a promoted byte shifted by 24 could overflow an
// int. 00 00 02 80 gives 640.
u32 BigEndian(const unsigned char *b) {
    return static_cast<u32>(b[0]) << 24 | static_cast<u32>(b[1]) << 16 | static_cast<u32>(b[2]) << 8 | b[3];
}

// Returns id, width and height. A file that cannot be used gives nil and a message the script can
// handle; a malformed path or a full list raises.
int LImage(lua_State *L) {
    const int i = ModIndex(L);
    size_t len = 0;
    const char *rel = luaL_checklstring(L, 1, &len);
    if (!PicturePathOk(rel, len) || strlen(rel) != len)
        return luaL_error(L, "qor.image: \"%s\": a path in the mod's folder (letters, digits, _ - . /)", rel);
    char full[kModsPicturePathMax];
    if (snprintf(full, sizeof full, "%s/%s/%s", Mods_Folder(), Mods_Entry(i).folder, rel) >= kModsPicturePathMax) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: not a PNG file", full);
        return 2;
    }
    // Safer than the plain path: a link in the mod's folder may not lead out of it, and the list
    // keeps the resolved path the overlay opens.
    char real[PATH_MAX];
    // The limit passed is the list's row size, not that of `real`, so a path that passes here fits
    // into sPictures.
    if (!ModsState_Inside(i, rel, real, kModsPicturePathMax)) {
        lua_pushnil(L);
        // The failure alone does not tell a missing file from one that a link leads outside, so
        // existence picks the message.
        if (ModsState_Exists(full)) {
            lua_pushfstring(L, "%s: outside the mod's folder", full);
        } else {
            lua_pushfstring(L, "%s: not a PNG file", full);
        }
        return 2;
    }
    unsigned char head[kPngHead];
    FILE *f = ModsState_OpenRegular(real);
    const bool read = f && fread(head, 1, sizeof head, f) == sizeof head;
    if (f) fclose(f);
    // `read` is tested first because head is not filled after a failed open or a short read. Only
    // the header is checked; the picture data is not decoded here.
    if (!read || memcmp(head, kPngSignature, sizeof kPngSignature) != 0 || memcmp(head + kPngChunkType, "IHDR", 4) != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: not a PNG file", full);
        return 2;
    }
    // Resolved paths are compared, so asking again for the same file gives the same id, from
    // another mod too.
    int id = 0;
    Mods_Lock();
    for (int k = 0; k < sPictureCount && !id; k++)
        if (strcmp(sPictures[k], real) == 0) id = k + 1;
    if (!id && sPictureCount < kModsPicturesMax) {
        memcpy(sPictures[sPictureCount], real, strlen(real) + 1);  // ModsState_Inside kept it below the size
        id = ++sPictureCount;
    }
    Mods_Unlock();
    // Raised after the unlock, because luaL_error does not return and the mutex would stay locked.
    if (!id) return luaL_error(L, "qor.image: more than %d pictures", kModsPicturesMax);
    lua_pushinteger(L, id);
    lua_pushinteger(L, BigEndian(head + kPngWidth));
    lua_pushinteger(L, BigEndian(head + kPngHeight));
    return 3;
}

int LLabel(lua_State *L) {
    const char *key = luaL_checkstring(L, 1);
    const char *text = MenuTranslation_Text(key);
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int LLocale(lua_State *L) {
    const char *locale = MenuTranslation_Locale();
    lua_pushstring(L, locale && *locale ? locale : "en");
    return 1;
}

// Combines the calls of all mods in a tick. The highest strength wins, so rim 40 and rim 25 give
// 40 in either order; for rim_color the last call wins.
int LLook(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    for (const LookKey &key : kLookKeys) {
        if (lua_getfield(L, 1, key.name) != LUA_TNIL) {
            // lua_tonumber would accept a string such as "40", so the type is tested first.
            if (lua_type(L, -1) != LUA_TNUMBER)
                return luaL_error(L, "qor.look: field '%s': number expected, got %s", key.name, luaL_typename(L, -1));
            const double v = lua_tonumber(L, -1);
            // Rounds to the nearest whole number: 62.4 gives 62 and 62.5 gives 63. NaN and
            // negative values give 0, and values above 100 give 100.
            const int strength = !(v > 0) ? 0 : v > kStrengthTop ? static_cast<int>(kStrengthTop) : static_cast<int>(v + 0.5);
            if (strength > sLook.*key.field) sLook.*key.field = strength;
        }
        lua_pop(L, 1);
    }
    if (lua_getfield(L, 1, "rim_color") != LUA_TNIL) {
        int isInt = 0;
        const lua_Integer c = lua_tointegerx(L, -1, &isInt);
        // lua_tointegerx also converts numeric strings, which the type test keeps out. A float
        // with a whole value, such as 3.0, passes.
        if (!isInt || lua_type(L, -1) != LUA_TNUMBER)
            return luaL_error(L, "qor.look: field 'rim_color': integer expected, got %s", luaL_typename(L, -1));
        sLook.rim_color = static_cast<u32>(c);
    }
    lua_pop(L, 1);
    return 0;
}

int LSplitScreen(lua_State *L) {
    const char *second = luaL_optstring(L, 2, "target");
    const bool ally = strcmp(second, "ally") == 0;
    if (!ally && strcmp(second, "target") != 0) return luaL_error(L, "split_screen: second view must be target or ally");
    // A false first argument leaves the request as it is, so one mod cannot cancel another's.
    // Among true calls in a tick the last one decides the second view.
    if (lua_toboolean(L, 1)) sSplit = ally ? kSplitAlly : kSplitTarget;
    return 0;
}

// Expects the qor table on top of the stack. The closure takes the pushed index with it, which
// leaves the table at -2 for the store.
void SetClosure(lua_State *L, int i, const char *name, lua_CFunction fn) {
    lua_pushinteger(L, i);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, name);
}

void SetFunction(lua_State *L, const char *name, lua_CFunction fn) {
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
}

}  // namespace

void ModsQor_Build(lua_State *L, int i) {
    lua_newtable(L);
    lua_pushinteger(L, kApi);
    lua_setfield(L, -2, "api");
    // LoadOne fills in the folder name before it opens the state, so it is ready here.
    lua_pushstring(L, Mods_Entry(i).folder);
    lua_setfield(L, -2, "folder");
    SetClosure(L, i, "setting", LSetting);
    SetFunction(L, "rgba", LRgba);
    SetClosure(L, i, "image", LImage);
    SetFunction(L, "label", LLabel);
    SetFunction(L, "locale", LLocale);
    // Takes whatever print is at this moment, so the state's own print must be installed first. A
    // script that replaces print later does not change qor.log.
    lua_getglobal(L, "print");
    lua_setfield(L, -2, "log");
    SetFunction(L, "look", LLook);
    SetFunction(L, "split_screen", LSplitScreen);
    lua_setglobal(L, "qor");
}

// Must run before the mods' calls of a tick, with ModsQor_PublishTick after them. Strengths only
// rise within a tick, so without this reset an old look would never fade.
void ModsQor_BeginTick() {
    sLook = kNeutralLook;
    sSplit = kSplitNone;
}

void ModsQor_PublishTick() {
    // The order must match LookWord, because Mods_Look reads the words back by those positions.
    const int words[kLookWords] = {sLook.shading, sLook.rim,    sLook.vivid, sLook.ambient,
                                   sLook.energy,  sLook.energy_light, static_cast<int>(sLook.rim_color)};
    for (int w = 0; w < kLookWords; w++) sLookPub[w].store(static_cast<u32>(words[w]), std::memory_order_relaxed);
    sSplitPub.store(sSplit, std::memory_order_relaxed);
}

const ModsLook &ModsQor_BuiltLook() { return sLook; }

bool ModsQor_LookNeutral() {
    for (int w = 0; w < kRimColour; w++)
        if (sLookPub[w].load(std::memory_order_relaxed)) return false;
    return sLookPub[kRimColour].load(std::memory_order_relaxed) == kNeutralRim;
}

// The caller holds Mods_Lock. The old rows stay in memory but are out of reach with the count at
// 0; the new generation tells readers that earlier ids no longer hold.
void ModsQor_ClearPictures() {
    sPictureCount = 0;
    sPictureGen.fetch_add(1, std::memory_order_relaxed);
}

const ModsLook &Mods_Look() {
    // Each reading thread gets its own copy of the published words.
    thread_local ModsLook copy;
    // The null only fills the colour's place: that field is unsigned and is loaded separately
    // after the loop.
    int *fields[kLookWords] = {&copy.shading, &copy.rim,    &copy.vivid, &copy.ambient,
                               &copy.energy,  &copy.energy_light, nullptr};
    for (int w = 0; w < kRimColour; w++) *fields[w] = static_cast<int>(sLookPub[w].load(std::memory_order_relaxed));
    copy.rim_color = sLookPub[kRimColour].load(std::memory_order_relaxed);
    return copy;
}

int Mods_SplitScreen() { return sSplitPub.load(std::memory_order_relaxed); }

unsigned Mods_ImageGen() { return sPictureGen.load(std::memory_order_relaxed); }

// Copies the path out under the lock, since a reload may reuse the row afterwards. An id out of
// range gives null and leaves `out` untouched.
char *Mods_ImagePath(int id, char *out, int size) {
    if (size <= 0) return nullptr;
    Mods_Lock();
    char *result = nullptr;
    if (id >= 1 && id <= sPictureCount) {
        snprintf(out, static_cast<size_t>(size), "%s", sPictures[id - 1]);
        result = out;
    }
    Mods_Unlock();
    return result;
}

void ModsQor_ResetForTest() {
    ModsQor_BeginTick();
    ModsQor_PublishTick();
    // Taken here because ModsQor_ClearPictures relies on its caller for the lock.
    Mods_Lock();
    ModsQor_ClearPictures();
    Mods_Unlock();
}
