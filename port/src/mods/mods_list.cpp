// The mod list: finds the mods in the mods folder, installs the shipped mods, loads each into its
// own sandboxed state, reads the table its entry script returns (texts, declared settings, hooks)
// and reads and writes the mods settings file. Runs on the game thread inside Mods_Tick; the
// overlay reads and edits the list under Mods_Lock. An entry is filled while it still lies
// beyond the listed count, so the overlay sees a mod only once its entry is complete.
#include <lua.hpp>

#include <SDL3/SDL_filesystem.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "mods/mods_internal.h"
#include "port/core/env.h"

namespace {

// Each name is a folder both under mko/bundled-mods and under the mods folder. InstallShipped
// skips a name whose shipped script cannot be read.
constexpr const char *kShipped[] = {"example_camera", "example_hud", "modern_camera", "modern_hud",
                                    "modern_look",    "skill_list",  "split_screen"};
constexpr int kShippedPathMax = 1024;
constexpr const char *kSettingsDefault = "qor_mods.txt";
constexpr int kSettingsLine = 256;
constexpr int kSettingsKeyMax = 160;
constexpr const char *kNotATable = "mod.lua must end with `return { ... }` (the mod's table)";
// A longer type text is cut to 15 characters. Whatever is neither "toggle" nor "choice" ends up as
// a slider.
constexpr int kTypeMax = 16;
constexpr double kSliderMax = 100;
constexpr mode_t kFolderMode = 0755, kFileMode = 0644;

// Earlier texts of the shipped mods that a player never edited: such a copy runs as the current
// shipped text. This build has no release history, so the tables are empty; the mechanism stays.
struct KnownText {
    // A null name marks a filler entry that matches nothing: UpgradedText tests it before it
    // touches the other fields.
    const char *name;
    const char *data;
    size_t size;
};
constexpr KnownText kKnownTexts[] = {{nullptr, nullptr, 0}};
struct KnownDigest {
    const char *name;
    size_t size;
    u64 fnv;
};
constexpr KnownDigest kKnownDigests[] = {{nullptr, 0, 0}};
constexpr u64 kFnvOffset = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

// Session state: the list and its scripts, rebuilt at every reload.
std::mutex sLock;
// Changes only with sLock held. The loading code reads it without the lock because it runs on the
// thread that does the changing.
int sCount;
// Parallel to sMods: one index is one mod in both. During a load, index sCount is the entry still
// being filled.
ModsInfo sInfo[kModsMax];
Mod sMods[kModsMax];
bool sLoaded;
// Requests only. They carry no data of their own, so relaxed order is enough; the list itself is
// protected by sLock.
std::atomic<int> sReload{0}, sDirty{0};
int sCurrent = -1;
void (*sSaveHook)();

// The program's folder with `rel` after it ("mods" and the shipped mods live beside the program).
std::string BesideProgram(const char *rel) {
    // SDL's base path ends with a separator, so rel follows directly. If SDL returns null, the
    // result is relative to the working folder.
    const char *base = SDL_GetBasePath();
    return std::string(base ? base : "") + rel;
}

// The mods settings file: QOR_MODS_SETTINGS (set but empty: none), else qor_mods.txt here.
const char *SettingsPath() {
    const char *env = Port_GetEnv(Sw::ModsSettings);
    if (!env) return kSettingsDefault;
    // With null, SettingsLoad and SettingsSave return before they touch a file, so an edited value
    // lasts only until the next reload rebuilds the entries.
    return *env ? env : nullptr;
}

// size must be at least 1, since size - 1 would wrap at 0. With size 16, a text of 20 characters
// keeps its first 15.
void CopyText(char *dst, size_t size, const char *src, size_t len) {
    const size_t n = len < size - 1 ? len : size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// A string or number field (numbers in Lua's text form) into dst, cut to fit; else unchanged.
bool TextField(lua_State *L, int t, const char *name, char *dst, size_t size) {
    const int type = lua_getfield(L, t, name);
    bool got = false;
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t len = 0;
        // lua_tolstring turns a number into a string in place. That changes the pushed copy on the
        // stack, not the mod's table. The text belongs to Lua, so it is copied before the pop.
        const char *s = lua_tolstring(L, -1, &len);
        CopyText(dst, size, s, len);
        got = true;
    }
    lua_pop(L, 1);
    return got;
}

// Booleans count as 1 and 0, so a toggle may say `default = true`. A numeric string such as "5" is
// not converted and gives def.
double NumField(lua_State *L, int t, const char *name, double def) {
    const int type = lua_getfield(L, t, name);
    double v = def;
    if (type == LUA_TNUMBER)
        v = lua_tonumber(L, -1);
    else if (type == LUA_TBOOLEAN)
        v = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return v;
}

// NaN fails both comparisons and comes out unchanged, so callers sort it out first: ReadSettings
// with isnan, SettingsLoad with isfinite.
double Clamp(double v, double lo, double hi) { return v < lo ? lo : std::min(v, hi); }

// Fills info.set without gaps: a rejected entry takes no slot, so after a bad second entry the
// third one lands in set[1]. `list` must be an absolute stack index because the loop pushes values
// above it. Field reads can run metamethods that raise, so this may run only inside a protected
// call.
void ReadSettings(lua_State *L, int i, int list) {
    ModsInfo &info = sInfo[i];
    const lua_Integer n = luaL_len(L, list);
    for (lua_Integer e = 1; e <= n && info.settings < kModsSettingsMax; e++) {
        if (lua_geti(L, list, e) != LUA_TTABLE) {
            lua_pop(L, 1);
            continue;
        }
        const int t = lua_gettop(L);
        ModsSetting &s = info.set[info.settings];
        // A rejected entry leaves its texts in this slot, and TextField does not touch a field
        // that is absent. Without the reset the next entry would inherit them.
        s = ModsSetting{};
        char type[kTypeMax] = "slider";
        TextField(L, t, "id", s.id, sizeof s.id);
        TextField(L, t, "label", s.label, sizeof s.label);
        TextField(L, t, "tip", s.tip, sizeof s.tip);
        TextField(L, t, "type", type, sizeof type);
        // An empty id is treated like a duplicate. Ids are compared after being cut to the field's
        // size, and the first holder of an id keeps it.
        bool taken = !s.id[0];
        for (int k = 0; k < info.settings && !taken; k++) taken = strcmp(info.set[k].id, s.id) == 0;
        if (taken) {
            ModsState_Say(i, "setting %d has no id, or the id of another", static_cast<int>(e));
            lua_pop(L, 1);
            continue;
        }
        // Copies the whole id field with its terminator, so label must be at least as large as id.
        if (!s.label[0]) memcpy(s.label, s.id, sizeof s.id);
        double v;
        if (strcmp(type, "toggle") == 0) {
            s.kind = ModsSettingKind::Toggle;
            s.min = 0, s.max = 1, s.step = 1;
            v = NumField(L, t, "default", 0) != 0 ? 1 : 0;
        } else if (strcmp(type, "choice") == 0) {
            s.kind = ModsSettingKind::Choice;
            if (lua_getfield(L, t, "choices") == LUA_TTABLE) {
                const int c = lua_gettop(L);
                const lua_Integer count = luaL_len(L, c);
                for (lua_Integer k = 1; k <= count && s.choices < kModsChoicesMax; k++) {
                    const int entry = lua_geti(L, c, k);
                    // The slot is taken before the entry's type is looked at. A bad entry becomes
                    // "?" and the later choices keep the positions the script counts by.
                    char *dst = s.choice[s.choices++];
                    if (entry == LUA_TSTRING || entry == LUA_TNUMBER) {
                        size_t len = 0;
                        const char *text = lua_tolstring(L, -1, &len);
                        CopyText(dst, kModsChoiceMax, text, len);
                    } else {
                        snprintf(dst, kModsChoiceMax, "?");
                    }
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
            if (s.choices == 0) {
                s.choices = 1;
                snprintf(s.choice[0], kModsChoiceMax, "-");
            }
            s.min = 0, s.max = s.choices - 1, s.step = 1;
            // Scripts count choices from 1, the stored value from 0, and LSetting adds the 1 back.
            // With three choices, default 2 is stored as 1; default 9 becomes 8, is clamped to 2
            // and reads as 3 in the script.
            v = NumField(L, t, "default", 1) - 1;
        } else {
            s.kind = ModsSettingKind::Slider;
            s.min = NumField(L, t, "min", 0);
            s.max = NumField(L, t, "max", kSliderMax);
            s.step = NumField(L, t, "step", 0);
            // A min of 150 with no max would meet the default top of 100. The range then shrinks
            // to the single value 150.
            if (s.min > s.max) s.max = s.min;
            v = NumField(L, t, "default", s.min);
        }
        // A NaN default would pass the clamp: the lower end stands in for it.
        s.def = std::isnan(v) ? s.min : Clamp(v, s.min, s.max);
        s.value.Set(s.def);
        info.settings++;
        lua_pop(L, 1);
    }
}

// Reads the mod's table (argument 1) protected: its metamethods may raise or loop.
int ReadTable(lua_State *L) {
    const int i = static_cast<int>(lua_tointeger(L, 2));
    ModsInfo &info = sInfo[i];
    // LoadOne has already put the folder name here, and it stays when the table gives no name.
    TextField(L, 1, "name", info.name, sizeof info.name);
    TextField(L, 1, "version", info.version, sizeof info.version);
    TextField(L, 1, "author", info.author, sizeof info.author);
    TextField(L, 1, "description", info.about, sizeof info.about);
    if (lua_getfield(L, 1, "settings") == LUA_TTABLE) ReadSettings(L, i, lua_gettop(L));
    lua_pop(L, 1);
    const struct {
        const char *name;
        int bit;
    } hooks[] = {{"on_frame", kModsHookFrame}, {"on_hud", kModsHookHud}, {"on_camera", kModsHookCamera}};
    // Only real functions set a bit. A table made callable by a metatable has another type and is
    // not counted as a hook.
    for (const auto &h : hooks) {
        if (lua_getfield(L, 1, h.name) == LUA_TFUNCTION) info.hooks |= h.bit;
        lua_pop(L, 1);
    }
    lua_pushvalue(L, 1);
    // The reference keeps the table alive for later hook calls. It is taken last, so when a read
    // above raises, the slot still holds kModsNoRef.
    sMods[i].table = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

u64 Fnv1a(const char *data, size_t size) {
    u64 h = kFnvOffset;
    for (size_t k = 0; k < size; k++) {
        // The cast matters for bytes from 0x80 up: a signed char would be sign-extended and flip
        // the upper bits of the hash.
        h ^= static_cast<unsigned char>(data[k]);
        h *= kFnvPrime;
    }
    return h;
}

// The current shipped text for an untouched earlier copy of a shipped mod, else null.
char *UpgradedText(const char *folder, const char *text, long size, long *newSize) {
    // Both tables compare name and size before content, so memcmp stays inside the text and the
    // hash is computed only for a likely match.
    bool known = false;
    for (const KnownText &k : kKnownTexts)
        known = known || (k.name && strcmp(k.name, folder) == 0 && k.size == static_cast<size_t>(size) &&
                          memcmp(k.data, text, k.size) == 0);
    for (const KnownDigest &k : kKnownDigests)
        known = known || (k.name && strcmp(k.name, folder) == 0 && k.size == static_cast<size_t>(size) &&
                          Fnv1a(text, k.size) == k.fnv);
    if (!known) return nullptr;
    const std::string shipped = BesideProgram("mko/bundled-mods/") + folder + "/mod.lua";
    char *current = ModsState_ReadFile(shipped.c_str(), newSize);
    // An empty shipped script counts as none, and the caller goes on with the player's text.
    // Otherwise the caller owns the returned buffer and frees its old one.
    if (current && *newSize == 0) {
        free(current);
        return nullptr;
    }
    return current;
}

// Writes to the folder beside the program, whatever Mods_Folder says, so Reload calls it only when
// no other folder is set. A shipped mod.lua that was deleted comes back at the next reload.
void InstallShipped() {
    const std::string from = BesideProgram("mko/bundled-mods"), to = BesideProgram("mods");
    for (const char *name : kShipped) {
        char src[kShippedPathMax + 1], dst[kShippedPathMax + 1], dir[kShippedPathMax + 1];
        // snprintf returns the length it needed, so a path that would be cut is skipped. `dir` is
        // a leading part of `dst` and therefore fits too.
        if (snprintf(src, sizeof src, "%s/%s/mod.lua", from.c_str(), name) > kShippedPathMax - 1 ||
            snprintf(dst, sizeof dst, "%s/%s/mod.lua", to.c_str(), name) > kShippedPathMax - 1)
            continue;
        long size = 0;
        char *text = ModsState_ReadFile(src, &size);
        if (!text) continue;
        // The result is ignored because the folder usually exists already. If it really cannot be
        // made, the open below fails and the mod is passed over.
        mkdir(to.c_str(), kFolderMode);
        snprintf(dir, sizeof dir, "%s/%s", to.c_str(), name);
        mkdir(dir, kFolderMode);
        // Create-new only: a player's copy is never replaced.
        const int fd = open(dst, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            const bool whole = write(fd, text, static_cast<size_t>(size)) == static_cast<ssize_t>(size);
            const bool closed = close(fd) == 0;
            // A partly written file is removed. Left in place, it would block the create-new open
            // at every later reload and run as a broken script.
            if (whole && closed)
                ModsState_Say(-1, "installed bundled %s", name);
            else
                unlink(dst);
        }
        free(text);
    }
}

// Takes one folder through reading, compiling, running and ReadTable, then counts it. A return
// before the count leaves the slot unlisted, and the next folder reuses it. Once the script text
// has been read the mod is always listed, so a failure to compile or run shows up with its error
// text.
void LoadOne(const char *folder) {
    const int i = sCount;
    Mod &m = sMods[i];
    ModsInfo &info = sInfo[i];
    m = Mod{};
    info = ModsInfo{};
    // The listing keeps folder names shorter than the field; a longer one is not loaded.
    if (snprintf(info.folder, sizeof info.folder, "%s", folder) >= static_cast<int>(sizeof info.folder)) return;
    static_assert(sizeof info.name >= sizeof info.folder);
    memcpy(info.name, info.folder, sizeof info.folder);
    char path[kModsPathMax];
    if (snprintf(path, sizeof path, "%s/%s/mod.lua", Mods_Folder(), folder) >= kModsPathMax) return;
    long size = 0;
    char *text = ModsState_ReadFile(path, &size);
    if (!text) return;
    long newSize = 0;
    if (char *current = UpgradedText(folder, text, size, &newSize)) {
        free(text);
        text = current;
        size = newSize;
    }
    // Mod{} leaves these at 0, which is not the no-reference value. They are set before the state
    // exists.
    m.table = m.game = kModsNoRef;
    m.L = ModsState_Open(i);
    if (!m.L) {
        free(text);
        ModsState_Fail(i, "no memory for its Lua");
    } else {
        lua_State *L = m.L;
        char chunk[kModsPathMax];
        // The leading "@" tells Lua that the chunk name is a file name, so its errors read like
        // "modern_hud/mod.lua:12: ...".
        snprintf(chunk, sizeof chunk, "@%s/mod.lua", info.folder);
        // Mode "t" accepts source text only; precompiled Lua bytecode is refused.
        const int status = luaL_loadbufferx(L, text, static_cast<size_t>(size), chunk, "t");
        free(text);
        if (status != LUA_OK) {
            const char *why = lua_tostring(L, -1);
            // The message lives in the Lua state and may be collected once the stack is cleared,
            // hence the copy.
            std::string copy = why ? why : "error";
            lua_settop(L, 0);
            ModsState_Fail(i, copy.c_str());
        } else if (ModsState_Call(i, 0, 1, ModsBudget::Load)) {
            if (!lua_istable(L, -1)) {
                ModsState_Fail(i, kNotATable);
            } else {
                // The insert puts the function below the returned table. With the index on top,
                // ReadTable gets the table as argument 1 and the slot as argument 2.
                lua_pushcfunction(L, ReadTable);
                lua_insert(L, -2);
                lua_pushinteger(L, i);
                // Keep makes the table's metamethods use what is left of the load budget instead
                // of giving them a fresh one.
                if (ModsState_Call(i, 2, 0, ModsBudget::Keep)) {
                    ModsState_Say(i, "loaded:%s%s%s", info.hooks & kModsHookFrame ? " on_frame" : "",
                                  info.hooks & kModsHookHud ? " on_hud" : "",
                                  info.hooks & kModsHookCamera ? " on_camera" : "");
                }
            }
            lua_settop(L, 0);
        }
        // Set for a failed script too, because the state exists. Readers must also ask for the
        // dead flag.
        m.live.Set(1);
    }
    // Taking the lock here also makes everything written to the entry above visible to a thread
    // that locks afterwards and sees the new count.
    std::lock_guard<std::mutex> hold(sLock);
    sCount++;
}

// Walks all slots whatever the count, so ModsState_Close is also called for slots without a state.
// The live flag drops first, before the state goes away.
void CloseAll() {
    for (int i = 0; i < kModsMax; i++) {
        sMods[i].live.Set(0);
        ModsState_Close(i);
    }
}

void Reload() {
    // Cleared before the work starts, so a request that arrives during the reload is kept and
    // causes another one at the next refresh.
    sReload.store(0, std::memory_order_relaxed);
    const char *env = Port_GetEnv(Sw::Mods);
    if (!env || !*env) InstallShipped();
    // States close outside the lock: nothing the overlay reads lives in them.
    CloseAll();
    char names[kModsMax][kModsFolderMax];
    int found = 0;
    {
        std::lock_guard<std::mutex> hold(sLock);
        sCount = 0;
        // This wipes the state pointers. The states must be closed by now, or they would leak.
        for (Mod &m : sMods) m = Mod{};
        // Expects the lock to be held and takes none itself: locking this mutex twice on one
        // thread would deadlock.
        ModsQor_ClearPictures();
        if (DIR *dir = opendir(Mods_Folder())) {
            while (dirent *e = readdir(dir)) {
                // The leading dot covers "." and ".." as well as hidden entries. Plain files get
                // through, and LoadOne drops them because no mod.lua can be read below them.
                if (e->d_name[0] == '.' || strlen(e->d_name) >= kModsFolderMax) continue;
                if (found == kModsMax) break;
                snprintf(names[found++], kModsFolderMax, "%s", e->d_name);
            }
            closedir(dir);
        }
    }
    // readdir promises no order. Sorting by bytes gives the same load and list order each time,
    // with capitals before small letters.
    qsort(names, static_cast<size_t>(found), sizeof names[0],
          [](const void *a, const void *b) { return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)); });
    // Runs without the lock: LoadOne takes it to count the entry, and a script calling qor.image
    // takes it as well.
    for (int k = 0; k < found; k++) LoadOne(names[k]);
}

// Needs the entries Reload has built, because lines are matched against them. A line for a mod
// that is not listed has no effect here.
void SettingsLoad() {
    const char *path = SettingsPath();
    long size = 0;
    char *text = path ? ModsState_ReadFile(path, &size) : nullptr;
    if (!text) return;
    std::lock_guard<std::mutex> hold(sLock);
    char line[kSettingsLine], key[kSettingsKeyMax];
    double v = 0;
    for (long at = 0; at < size;) {
        const char *start = text + at;
        const char *end = static_cast<const char *>(memchr(start, '\n', static_cast<size_t>(size - at)));
        const size_t len = end ? static_cast<size_t>(end - start) : static_cast<size_t>(size - at);
        at += static_cast<long>(len) + 1;
        // A line is read up to its first 255 characters; the rest of a longer one is not a line.
        CopyText(line, sizeof line, start, len);
        // "modern_hud.size=2.5" gives the key "modern_hud.size" and the value 2.5. The width 159
        // leaves room for the terminator in key.
        if (sscanf(line, " %159[^=\n]=%lf", key, &v) != 2) continue;
        // Not a number a setting can hold: the default stays.
        if (!std::isfinite(v)) continue;
        // Only the first dot splits the key, so a setting id may contain dots itself. A key
        // without one is the mod's on/off line.
        char *dot = strchr(key, '.');
        if (dot) *dot = '\0';
        for (int i = 0; i < sCount; i++) {
            ModsInfo &info = sInfo[i];
            if (strcmp(info.folder, key) != 0) continue;
            if (!dot) {
                info.enabled.Set(v != 0);
                continue;
            }
            // A saved value is fitted to the range the script declares now: a stored 80 becomes 50
            // when the slider ends at 50.
            for (int s = 0; s < info.settings; s++)
                if (strcmp(info.set[s].id, dot + 1) == 0) info.set[s].value.Set(Clamp(v, info.set[s].min, info.set[s].max));
        }
    }
    free(text);
}

bool Listed(const char *folder) {
    for (int i = 0; i < sCount; i++)
        if (strcmp(sInfo[i].folder, folder) == 0) return true;
    return false;
}

void SettingsSave() {
    // Cleared before any value is read, so an edit made during the save sets it again and the next
    // refresh saves once more.
    sDirty.store(0, std::memory_order_relaxed);
    const char *path = SettingsPath();
    if (!path) return;
    long oldSize = 0;
    char *old = ModsState_ReadFile(path, &oldSize);
    // Safer than truncating in place: the new text goes to a file beside it, renamed over the old.
    const std::string temp = std::string(path) + ".tmp";
    // The temporary file lies in the same folder because rename cannot cross file systems. O_TRUNC
    // drops what an interrupted save left, and O_NOFOLLOW refuses a link under that name.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        free(old);
        return;
    }
    bool ok = true;
    for (long at = 0; old && at < oldSize;) {
        const char *line = old + at;
        const char *end = static_cast<const char *>(memchr(line, '\n', static_cast<size_t>(oldSize - at)));
        const size_t len = end ? static_cast<size_t>(end - line) : static_cast<size_t>(oldSize - at);
        at += static_cast<long>(len) + 1;
        if (!len) continue;
        const std::string text(line, len);
        char key[kSettingsKeyMax];
        // Lines of listed mods are dropped here and written anew below. Others are carried over,
        // so "old_mod.size=3" survives while old_mod is not installed.
        if (sscanf(text.c_str(), " %159[^=.\n]", key) != 1 || !Listed(key))
            ok = fwrite(text.data(), 1, len, f) == len && fputc('\n', f) != EOF && ok;
    }
    free(old);
    {
        std::lock_guard<std::mutex> hold(sLock);
        ModsState_Say(-1, "settings saved to %s", path);
        for (int i = 0; i < sCount; i++) {
            const ModsInfo &info = sInfo[i];
            // `ok` stands last so that each write is still tried, while one failure marks the
            // whole save as failed.
            ok = fprintf(f, "%s=%d\n", info.folder, info.enabled.Get() ? 1 : 0) >= 0 && ok;
            for (int s = 0; s < info.settings; s++)
                ok = fprintf(f, "%s.%s=%.6g\n", info.folder, info.set[s].id, info.set[s].value.Get()) >= 0 && ok;
        }
    }
    // The data must reach the disk before the rename, so that a crash leaves either the old file
    // or the complete new one. Each call stands before `ok`, so fclose runs even after an error.
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    // At this moment the temporary file is complete and the old settings file is still in place.
    if (ok && sSaveHook) sSaveHook();
    if (!ok || rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        ModsState_Say(-1, "settings could not be written to %s", path);
    }
}

}  // namespace

// Unlike Mods_Info, this and Mods_Entry do not check the index: it must lie in 0 to kModsMax - 1.
Mod &Mods_Slot(int i) { return sMods[i]; }
ModsInfo &Mods_Entry(int i) { return sInfo[i]; }
int Mods_Current() { return sCurrent; }
void Mods_SetCurrent(int i) { sCurrent = i; }
bool ModsList_Loaded() { return sLoaded; }

void ModsList_Refresh() {
    if (sReload.load(std::memory_order_relaxed) || !sLoaded) {
        Reload();
        // Saved values replace the defaults only now, after the scripts have run their top-level
        // code.
        SettingsLoad();
        sLoaded = true;
    }
    if (sDirty.load(std::memory_order_relaxed)) SettingsSave();
}

bool ModsList_Runs(int i) {
    return sMods[i].L && !sMods[i].dead.Get() && sInfo[i].enabled.Get();
}

// Also guards the picture list of the qor table. The mutex is not recursive, so a thread holding
// it must not call anything that locks it again.
void Mods_Lock() { sLock.lock(); }
void Mods_Unlock() { sLock.unlock(); }
int Mods_Count() { return sCount; }
ModsInfo *Mods_Info(int i) { return i >= 0 && i < sCount ? &sInfo[i] : nullptr; }
int Mods_Dead(int i) { return i >= 0 && i < kModsMax ? sMods[i].dead.Get() : 0; }
// This and Mods_ReloadAsk only leave a request; the file and list work happens in the next
// ModsList_Refresh.
void Mods_SettingChanged() { sDirty.store(1, std::memory_order_relaxed); }
void Mods_ReloadAsk() { sReload.store(1, std::memory_order_relaxed); }

const char *Mods_Folder() {
    const char *env = Port_GetEnv(Sw::Mods);
    if (env && *env) return env;
    // Beside the program, not the working folder: a game started from elsewhere finds its mods.
    static const std::string folder = BesideProgram("mods");
    // The static string keeps this pointer valid. The environment is asked again at each call, so
    // an override wins even after the string was built.
    return folder.c_str();
}

int Port_ModernHudActive() {
    std::lock_guard<std::mutex> hold(sLock);
    // Asks the live flag where ModsList_Runs looks at the state pointer, which CloseAll changes
    // without the lock.
    for (int i = 0; i < sCount; i++)
        if (sMods[i].live.Get() && !sMods[i].dead.Get() && sInfo[i].enabled.Get() &&
            strcmp(sInfo[i].folder, "modern_hud") == 0 && (sInfo[i].hooks & kModsHookHud))
            return 1;
    return 0;
}

void Mods_SetSaveHookForTest(void (*hook)()) { sSaveHook = hook; }

void ModsList_ResetForTest() {
    CloseAll();
    std::lock_guard<std::mutex> hold(sLock);
    sCount = 0;
    for (int i = 0; i < kModsMax; i++) {
        sMods[i] = Mod{};
        sInfo[i] = ModsInfo{};
    }
    sLoaded = false;
    sReload.store(0);
    sDirty.store(0);
    sCurrent = -1;
    sSaveHook = nullptr;
}
