// A stand-in for the screen-reader library, built as our own "libprism.so" for tests and for runs
// without a screen reader. Its registry comes from PRISM_STANDIN_REGISTRY:
//   id:name:features[:initialize result[:output result[:kind]]]  entries joined by ';'
// (id and features hexadecimal, the results decimal; output defaults to 0, initialize to 0). Every
// back end appends each call to the file PRISM_STANDIN_LOG: "create <name>", "free <name>",
// "output <name> <interrupt> <bytes> <text>" and "speak ..." alike. The kind "espeak" also speaks
// through espeak-ng (stand_in_espeak.h); any other kind only logs. An espeak back end whose
// output result is not 0 speaks only through prism_backend_speak, as a reader without braille
// falls back to speech.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/a11y/prism_api.h"
#include "stand_in_espeak.h"

namespace {
constexpr int kMaxBackends = 16;
constexpr int kNameBytes = 64;

struct Entry {
    uint64_t id;
    char name[kNameBytes];
    uint64_t features;
    int init;
    int output;
    bool espeak;
};
}  // namespace

struct PrismContext {
    Entry entries[kMaxBackends];
    int count;
};
struct PrismBackend {
    Entry entry;
};

namespace {
PrismContext sContext;

void Log(const char *what, const Entry &e, const char *text = nullptr, bool interrupt = false) {
    const char *path = getenv("PRISM_STANDIN_LOG");
    if (!path || !path[0]) return;
    FILE *f = fopen(path, "a");
    if (!f) return;
    if (text) fprintf(f, "%s %s %d %zu %s\n", what, e.name, interrupt ? 1 : 0, strlen(text), text);
    else fprintf(f, "%s %s\n", what, e.name);
    fclose(f);
}

// One entry "id:name:features[:init[:output]]"; false when it is malformed.
bool ParseEntry(const char *s, size_t len, Entry *e) {
    char buf[256];
    if (len >= sizeof buf) return false;
    memcpy(buf, s, len);
    buf[len] = 0;
    char *fields[6] = {};
    int n = 0;
    for (char *p = buf; n < 6;) {
        fields[n++] = p;
        char *colon = strchr(p, ':');
        if (!colon) break;
        *colon = 0;
        p = colon + 1;
    }
    if (n < 3 || strlen(fields[1]) >= kNameBytes) return false;
    *e = {};
    e->id = strtoull(fields[0], nullptr, 16);
    strcpy(e->name, fields[1]);
    e->features = strtoull(fields[2], nullptr, 16);
    e->init = n > 3 ? atoi(fields[3]) : 0;
    e->output = n > 4 ? atoi(fields[4]) : 0;
    e->espeak = n > 5 && strcmp(fields[5], "espeak") == 0;
    return true;
}

const Entry *Find(PrismContext *c, uint64_t id) {
    for (int i = 0; c && i < c->count; i++)
        if (c->entries[i].id == id) return &c->entries[i];
    return nullptr;
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) PrismConfig prism_config_init(void) {
    PrismConfig config = {};
    config.raw[0] = 3;
    return config;
}

__attribute__((visibility("default"))) PrismContext *prism_init(PrismConfig *) {
    sContext.count = 0;
    const char *reg = getenv("PRISM_STANDIN_REGISTRY");
    while (reg && *reg && sContext.count < kMaxBackends) {
        const char *end = strchr(reg, ';');
        size_t len = end ? static_cast<size_t>(end - reg) : strlen(reg);
        if (ParseEntry(reg, len, &sContext.entries[sContext.count])) sContext.count++;
        reg = end ? end + 1 : reg + len;
    }
    return &sContext;
}

__attribute__((visibility("default"))) size_t prism_registry_count(PrismContext *c) {
    return c ? static_cast<size_t>(c->count) : 0;
}

__attribute__((visibility("default"))) uint64_t prism_registry_id_at(PrismContext *c, size_t i) {
    return c && i < static_cast<size_t>(c->count) ? c->entries[i].id : 0;
}

__attribute__((visibility("default"))) const char *prism_registry_name(PrismContext *c, uint64_t id) {
    const Entry *e = Find(c, id);
    return e ? e->name : nullptr;
}

__attribute__((visibility("default"))) PrismBackend *prism_registry_create(PrismContext *c, uint64_t id) {
    const Entry *e = Find(c, id);
    if (!e) return nullptr;
    auto *b = new PrismBackend{*e};
    Log("create", b->entry);
    return b;
}

__attribute__((visibility("default"))) void prism_backend_free(PrismBackend *b) {
    if (!b) return;
    Log("free", b->entry);
    if (b->entry.espeak) StandInVoice_Cancel();
    delete b;
}

__attribute__((visibility("default"))) uint64_t prism_backend_get_features(PrismBackend *b) {
    return b ? b->entry.features : 0;
}

__attribute__((visibility("default"))) int prism_backend_initialize(PrismBackend *b) {
    if (!b) return -1;
    if (b->entry.init != 0 || !b->entry.espeak) return b->entry.init;
    return StandInVoice_Start(b->entry.name) ? 0 : 1;
}

__attribute__((visibility("default"))) int prism_backend_output(PrismBackend *b, const char *text, bool interrupt) {
    if (!b || !text) return -1;
    Log("output", b->entry, text, interrupt);
    if (b->entry.espeak && b->entry.output == 0) return StandInVoice_Say(text, interrupt);
    return b->entry.output;
}

#ifndef PRISM_STANDIN_NO_SPEAK
__attribute__((visibility("default"))) int prism_backend_speak(PrismBackend *b, const char *text, bool interrupt) {
    if (!b || !text) return -1;
    Log("speak", b->entry, text, interrupt);
    return b->entry.espeak ? StandInVoice_Say(text, interrupt) : 0;
}
#endif
}
