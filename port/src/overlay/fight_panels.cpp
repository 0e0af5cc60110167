// The fight-panel feed. The game thread builds each snapshot in a scratch record and publishes it
// under a sequence lock; readers on other threads retry a copy that overlapped a write. The shared
// records are arrays of atomic words copied with relaxed loads and stores, so a torn copy is a
// discarded value, never a data race.
#include <atomic>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "port/a11y/game_text.h"
#include "port/core/files.h"
#include "port/core/pending.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"

namespace {

// Bounds the retries, so a reader never spins for long while the game thread publishes.
constexpr int kReadTries = 64;
// Portraits lie in a row by character id: character 10 is file 1829.
constexpr int kPortraitPartition = 1, kPortraitFile = 1819, kCharaIds = 256;
constexpr int kMarkerMax = 100000;
constexpr int kNameBytes = 60;  // a unit is written while fewer bytes than this were written
// What a and b of Port_HudFeed hold depends on these kinds: the clock and the stats use both, the
// others only a.
constexpr int kKindClock = 1, kKindStats = 2, kKindHits = 3, kKindDamage = 4, kKindMessage = 5;

// A record shared between the game thread and readers: the words of T, each atomic. Words are
// stored with release and loaded with acquire (plain moves on x86-64), so a reader that sees a
// word of a later publication also sees its odd sequence, and retries.
template <typename T>
struct Published {
    // The record is copied as whole 32-bit words with memcpy, so T must be plain data with a size
    // divisible by four.
    static_assert(sizeof(T) % 4 == 0);
    static constexpr size_t kWords = sizeof(T) / 4;
    std::atomic<u32> seq{0};
    std::atomic<u32> words[kWords];

    // For one writer only: a second one overlapping it would make the sequence even in the middle
    // of a write.
    void Publish(const T &from) {
        u32 w[kWords];
        memcpy(w, &from, sizeof w);
        seq.fetch_add(1, std::memory_order_relaxed);  // odd: writing
        for (size_t i = 0; i < kWords; i++) words[i].store(w[i], std::memory_order_release);
        seq.fetch_add(1, std::memory_order_release);  // even: stable
    }
    // On failure `out` is left untouched, because the words go to a local copy first and are
    // handed over only once the sequence proves unchanged.
    bool TryRead(T *out) const {
        const u32 before = seq.load(std::memory_order_acquire);
        if (before & 1) return false;
        u32 w[kWords];
        for (size_t i = 0; i < kWords; i++) w[i] = words[i].load(std::memory_order_acquire);
        // A relaxed load is enough: the acquire loads above cannot be moved after it.
        if (seq.load(std::memory_order_relaxed) != before) return false;
        memcpy(out, w, sizeof w);
        return true;
    }
};

// The two sequence counters let readers notice a new event even when its value repeats. BuildDuel
// clears hit and damage values outside a battle but leaves the counters running.
struct SideFeed {
    int statMask, statUp, hits, damage, msg;
    u32 hitSeq, msgSeq;
};
struct Feed {
    int timer, timerClock, timerSet;
    SideFeed side[2];
};
// The markers of one pane, with the viewer they were collected for; BuildTag drops them when the
// pane shows another actor.
struct PaneMarkers {
    int count, viewer;
    TagHudFloating item[kFpFloating];
};

// Process lifetime: the published records and their write marks.
Published<FpState> sState;
Published<TagHudState> sTagState;
// Stays 0 until the first tick has published, so that PortPanels_Read does not hand out an empty
// record as a snapshot.
std::atomic<int> sWritten{0};
// Game thread: the battle flag, the HUD feed, the ally markers, the path caches and the scratch.
int sBattleActive;
Feed sFeed;
PaneMarkers sFloatingAllies[kFpPanes];
// Zero means nothing is cached; clearing the keys is enough to force new lookups.
int sPathKey[2][kFpMembers];
char sPath[2][kFpMembers][kFpPath];
int sTagPathKey[kFpActors];
char sTagPath[kFpActors][kFpPath];
FpState sScratch;
TagHudState sTagScratch;
const PortPanelsSource *sSource;
const PortTagAllyHooks *sAllyHooks;

const PortPanelsSource &Src() { return sSource ? *sSource : *PortPanels_GameSource(); }

// The slot's path for a character and costume, looked up again only when they change.
const char *CachedPath(int *key, char *path, int chara, int costume) {
    // Character 2 with costume 3 gives 512 + 3 + 1 = 516. The added 1 keeps character 0 with
    // costume 0 apart from an empty key.
    const int k = (chara << 8) + (costume & 0xFF) + 1;
    if (k == *key) return path;
    *key = k;
    // Emptied first, so a failed lookup is cached as an empty path and not repeated on every tick.
    path[0] = 0;
    if (chara >= 0 && chara < kCharaIds && !Port_ProfilePortraitPath(chara, path, kFpPath)) path[0] = 0;
    return path;
}

// Must hold before m[active] is read or the members are looped over, since the counts come from
// the source unchecked.
bool ValidMembers(const FpFighterView &v) {
    return v.count >= 1 && v.count <= kFpMembers && v.active >= 0 && v.active < v.count;
}

// The active member shows liveChara when that is a valid id, the others their listed character. An
// absent member gets no path and keeps the empty one from the caller's memset.
void FillMember(FpMember *m, const FpFighterView &v, int i, int *key, char *path) {
    m->present = v.m[i].present;
    m->chara = i == v.active && v.liveChara >= 0 && v.liveChara < kCharaIds ? v.liveChara : v.m[i].chara;
    m->costume = v.m[i].costume;
    m->hp = v.m[i].hp;
    m->hpMax = v.m[i].hpMax;
    if (m->present) snprintf(m->path, sizeof m->path, "%.*s", kFpPath - 1, CachedPath(key, path, m->chara, m->costume));
}

// Fills one side from its own fighter, except for the combo values. With an invalid member list
// only active and count are passed on and found stays 0, which keeps BuildDuel from reporting a
// battle.
void ReadSide(int s, FpSide *side) {
    const PortPanelsSource &src = Src();
    memset(side, 0, sizeof *side);
    // Zero is a valid member index, so "no next member" has to be -1.
    side->next = -1;
    const int actor = src.sideActor(s), other = src.sideActor(s ^ 1);
    FpFighterView v{};
    if (!src.fighter(actor, &v)) return;
    side->active = v.active;
    side->count = v.count;
    if (!ValidMembers(v)) return;
    side->found = 1;
    for (int i = 0; i < v.count; i++) FillMember(&side->m[i], v, i, &sPathKey[s][i], sPath[s][i]);
    side->ki = v.ki, side->kiMax = v.kiMax, side->blast = v.blast, side->blastMax = v.blastMax;
    side->maxPower = v.maxPower;
    side->poweredUp = v.poweredUp;
    const int t = v.switchTarget;
    // Only another member that is present and has health left counts as the switch target.
    if (t >= 0 && t < v.count && t != v.active && v.m[t].present && v.m[t].hp > 0) side->next = t;
    side->action = v.action;
    side->switchGauge = v.switchGauge;
    side->promptShown = Port_HudPromptVisible(s);
    side->chargeHeld = v.chargeHeld;
    side->cpu = v.cpu;
    if (v.skill) {
        char names[kFpMoves][kFpMoveName];
        PortPanels_MoveNames(v.skill, v.skillUnits, names);
        for (int j = 0; j < kFpMoves; j++) {
            memcpy(side->moves[j].name, names[j], kFpMoveName);
            // A move without a name gets cost 0, whatever the source reports for it.
            side->moves[j].cost = names[j][0] ? v.cost[j] : 0;
        }
    }
    // The combo values are taken from the other side's fighter, not from this side's own.
    FpFighterView o{};
    if (src.fighter(other, &o)) {
        side->comboDamage = o.comboDamage;
        side->comboHits = o.comboHits;
        side->comboTimer = o.comboTimer;
    }
}

// Builds the tag snapshot from zero on each tick, so whatever is skipped below reads as absent.
// Outside a tag battle the path keys are dropped too, and the next battle looks its portraits up
// afresh.
void BuildTag(TagHudState *t) {
    memset(t, 0, sizeof *t);
    const PortPanelsSource &src = Src();
    if (!PortPanels_BattleActive() || !src.tagActive()) {
        memset(sTagPathKey, 0, sizeof sTagPathKey);
        return;
    }
    t->active = 1;
    const int n = src.actorCount();
    // A count out of range becomes 0: the snapshot stays active but lists no actors.
    t->count = n >= 1 && n <= kFpActors ? n : 0;
    t->view = src.viewActor();
    t->target = src.target(t->view);
    t->split = src.split() ? 1 : 0;
    t->local = src.localActor ? src.localActor() : -1;
    t->views[0] = 0, t->views[1] = 1;
    if (t->split)
        for (int p = 0; p < kFpPanes; p++) t->views[p] = src.splitView(p), t->spectating[p] = src.splitSpectating(p);
    // Comes after the source's own split and overrides its views; the second pane is then marked
    // as spectating.
    if (Mods_SplitScreen()) {
        t->split = 1;
        for (int p = 0; p < kFpPanes; p++) t->views[p] = Port_PresentationSplitActor(p);
        t->spectating[1] = 1;
    }
    if (t->split)
        for (int p = 0; p < kFpPanes; p++) {
            // Markers fed for a different viewer would sit at the wrong places in this pane, so
            // they are left out.
            if (sFloatingAllies[p].viewer != t->views[p]) continue;
            t->floatingCount[p] = sFloatingAllies[p].count;
            memcpy(t->floating[p], sFloatingAllies[p].item, sizeof t->floating[p]);
        }
    for (int i = 0; i < t->count; i++) {
        FpFighterView v{};
        // A skipped actor keeps its zeroed entry, so an index in t->actor is still the actor's
        // number.
        if (!src.fighter(i, &v) || !ValidMembers(v)) continue;
        TagHudActor &a = t->actor[i];
        a.found = 1;
        // Teams are relative to the viewed actor: 0 for its allies, 1 for the others.
        a.team = src.allied(i, t->view) ? 0 : 1;
        a.cpu = v.cpu;
        const int k = v.active;
        a.portrait.present = src.fused(i) ? 0 : v.m[k].present;
        a.portrait.chara = v.liveChara >= 0 ? v.liveChara : v.m[k].chara;
        a.portrait.costume = v.m[k].costume;
        a.portrait.hp = v.m[k].hp;
        a.portrait.hpMax = v.m[k].hpMax;
        a.ki = v.ki, a.kiMax = v.kiMax, a.blast = v.blast, a.blastMax = v.blastMax;
        a.maxPower = v.maxPower, a.poweredUp = v.poweredUp;
        snprintf(a.portrait.path, sizeof a.portrait.path, "%.*s", kFpPath - 1,
                 CachedPath(&sTagPathKey[i], sTagPath[i], a.portrait.chara, a.portrait.costume));
    }
}

// Both sides must be found for a battle to be reported; only then is the HUD feed copied in.
// Otherwise the path keys and feed values are reset, so nothing from the last fight shows in the
// next.
void BuildDuel(FpState *st) {
    memset(st, 0, sizeof *st);
    if (PortPanels_BattleActive()) {
        ReadSide(0, &st->side[0]);
        ReadSide(1, &st->side[1]);
        st->battle = st->side[0].found && st->side[1].found;
        st->gauges = st->battle && Src().hudGauges();
    }
    if (st->battle) {
        st->timer = sFeed.timer;
        st->timerClock = sFeed.timerClock;
        st->timerSet = sFeed.timerSet;
        for (int s = 0; s < 2; s++) {
            FpSide &d = st->side[s];
            const SideFeed &f = sFeed.side[s];
            d.statMask = f.statMask, d.statUp = f.statUp;
            d.hudHits = f.hits, d.hudDamage = f.damage;
            d.hitSeq = f.hitSeq;
            d.msg = f.msg, d.msgSeq = f.msgSeq;
        }
        return;
    }
    memset(sPathKey, 0, sizeof sPathKey);
    sFeed.timerSet = 0;
    // Damage rests at -1, since 0 is a value the feed can carry.
    for (SideFeed &f : sFeed.side) f.statMask = 0, f.hits = 0, f.damage = -1;
}

// Writes one to three bytes without a bounds check, so the caller must leave room. For example,
// 0xE9 becomes C3 A9.
void PutUtf8(char *out, int *n, unsigned u) {
    if (u < 0x80) {
        out[(*n)++] = static_cast<char>(u);
    } else if (u < 0x800) {
        out[(*n)++] = static_cast<char>(0xC0 | (u >> 6));
        out[(*n)++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out[(*n)++] = static_cast<char>(0xE0 | (u >> 12));
        out[(*n)++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[(*n)++] = static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Zero counts as a line end, which also stops scans that run past the text, as those reads give 0.
bool LineEnd(u16 u) { return u == 0 || u == '\n' || u == '\r'; }

}  // namespace

// Finds the move lines by their marks. Unit 0 is skipped, each line starts with two units of its
// own, and an '&' after them takes three more units along. A '*' then marks a move and an '@' ends
// the list. The j-th '*' line gives names[j], and names not found stay empty.
void PortPanels_MoveNames(const u16 *text, int units, char names[kFpMoves][kFpMoveName]) {
    memset(names, 0, sizeof(char) * kFpMoves * kFpMoveName);
    if (!text || units <= 0) return;
    // Reads past the readable units count as NUL: a text without terminator ends there.
    auto at = [&](long i) -> u16 { return i >= 0 && i < units ? text[i] : 0; };
    // The text is scanned from the start for each move; `skipped` counts the '*' lines passed on
    // the way.
    for (int j = 0; j < kFpMoves; j++) {
        long line = 1;
        int skipped = 0;
        long found = -1;
        while (at(line) && at(line + 1)) {
            long t = line + 2;
            if (at(t) == '&') t += 4;
            if (at(t) == '*') {
                if (skipped == j) {
                    found = t;
                    break;
                }
                skipped++;
            } else if (at(t) == '@') {
                break;
            }
            long e = line;
            while (!LineEnd(at(e))) e++;
            if (at(e) == 0) break;
            line = e + 1;
            if (at(line) == 0) break;
        }
        if (found < 0) continue;
        long p = found + 1;
        // Up to three units between the '*' and the name are passed over, stopping at the end of
        // the text.
        for (int k = 0; k < 3 && at(p); k++) p++;
        int n = 0;
        for (; !LineEnd(at(p)); p++) {
            // Checked before a unit of at most three bytes, so a name ends at 62 bytes at most,
            // plus its terminator.
            if (n >= kNameBytes) break;
            PutUtf8(names[j], &n, at(p));
        }
        while (n > 0 && names[j][n - 1] == ' ') n--;
        names[j][n] = 0;
    }
}

void PortPanels_SetBattleActive(int on) {
    PENDING_NOTE(1, on);  // the battle tests watch the call order
    sBattleActive = on;
}

// The flag alone is not enough: the source must also report the game as running.
int PortPanels_BattleActive() { return sBattleActive && Src().running(); }

// Collects HUD values between ticks for BuildDuel to copy. Calls made while gPortResim is set are
// dropped, so they cannot advance the event counters.
void Port_HudFeed(int kind, int side, int a, int b) {
    if ((side != 0 && side != 1) || gPortResim) return;
    SideFeed &f = sFeed.side[side];
    switch (kind) {
    case kKindClock:
        sFeed.timer = a, sFeed.timerClock = b, sFeed.timerSet = 1;
        return;
    case kKindStats:
        f.statMask = a & 15, f.statUp = b & 15;
        return;
    case kKindHits:
        // Only a changed count is a new event: feeding 3, 3, 4 after 0 raises hitSeq twice.
        if (a != f.hits) f.hitSeq++;
        f.hits = a;
        return;
    case kKindDamage: f.damage = a; return;
    case kKindMessage:
        f.msg = a;
        // Raised on each call, unlike hitSeq, so the same message shown twice counts as two
        // events.
        f.msgSeq++;
        return;
    default: return;
    }
}

void Port_TagAllyHudReset() {
    if (sAllyHooks && sAllyHooks->reset) return sAllyHooks->reset();
    memset(sFloatingAllies, 0, sizeof sFloatingAllies);
}

// Markers add up until Port_TagAllyHudReset, so that has to run before a new set is fed; once a
// pane is full, further ones are dropped. The viewer of the last marker accepted stands for the
// whole pane.
void Port_TagAllyHudFeed(int pane, int viewer, int actor, int x, int y) {
    if (sAllyHooks && sAllyHooks->feed) return sAllyHooks->feed(pane, viewer, actor, x, y);
    if (pane < 0 || pane >= kFpPanes || actor < 0 || actor >= kFpActors) return;
    // The cast turns negative values into huge ones, so one comparison rejects both ends: -1
    // becomes 4294967295.
    if (static_cast<unsigned>(x) > kMarkerMax || static_cast<unsigned>(y) > kMarkerMax) return;
    PaneMarkers &p = sFloatingAllies[pane];
    if (p.count >= kFpFloating) return;
    p.viewer = viewer;
    p.item[p.count++] = {actor, x, y};
}

int Port_TagActorName(int actor, char *out, int cap) {
    if (sAllyHooks && sAllyHooks->name) return sAllyHooks->name(actor, out, cap);
    if (actor < 0 || !PortPanels_BattleActive() || actor >= Src().actorCount()) return 0;
    return Port_CachedFighterName(Src().actorChara(actor), out, cap);
}

int Port_ProfilePortraitPath(int chara, char *out, int capacity) {
    if (capacity <= 0 || chara < 0 || chara >= kCharaIds) return 0;
    return Port_FilePath(kPortraitPartition, kPortraitFile + chara, nullptr, out, capacity);
}

// Skipped and resimulated frames publish nothing, and readers keep getting the last snapshot.
// sWritten is set last, once both records are out.
void PortPanels_GameTick() {
    if (GsDraw_SkipFrame() || gPortResim) return;
    BuildTag(&sTagScratch);
    sTagState.Publish(sTagScratch);
    BuildDuel(&sScratch);
    sState.Publish(sScratch);
    sWritten.store(1, std::memory_order_release);
}

// Returns 0 before the first tick or when all tries overlapped a write; `out` is then unchanged.
int PortPanels_Read(FpState *out) {
    if (!sWritten.load(std::memory_order_acquire)) return 0;
    for (int i = 0; i < kReadTries; i++)
        if (sState.TryRead(out)) return 1;
    return 0;
}

// Needs no check of sWritten, because the record starts zeroed and reads as inactive. Unlike
// PortPanels_Read, it clears `out` when all tries fail.
int PortPanels_TagRead(TagHudState *out) {
    for (int i = 0; i < kReadTries; i++)
        if (sTagState.TryRead(out)) return out->active;
    memset(out, 0, sizeof *out);
    return 0;
}

// Null goes back to the game's source. Only the pointer is kept, so the test's object must outlive
// its use.
void PortPanels_SetSourceForTest(const PortPanelsSource *source) { sSource = source; }
void PortPanels_SetTagAllyHooksForTest(const PortTagAllyHooks *hooks) { sAllyHooks = hooks; }

void PortPanels_ResetForTest() {
    sBattleActive = 0;
    sFeed = Feed{};
    memset(sFloatingAllies, 0, sizeof sFloatingAllies);
    memset(sPathKey, 0, sizeof sPathKey);
    memset(sTagPathKey, 0, sizeof sTagPathKey);
    // Blank records go through Publish, so the sequence moves on and a copy in progress is
    // retried. The test source and hooks stay set.
    sState.Publish(FpState{});
    sTagState.Publish(TagHudState{});
    sWritten.store(0, std::memory_order_release);
}
