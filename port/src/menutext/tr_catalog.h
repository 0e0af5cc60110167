// Reading one translation catalogue file (the labels, ui and port kinds share one format): a JSON
// object with "schema_version", "locale", "name", "order" and a "labels" object of entries.
#pragma once
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

struct TrEntry {
    std::string id;
    std::string original;
    std::string text;
    std::string from;  // "text_from", labels only
    bool hasOriginal = false;
    bool hasText = false;
    bool hasFrom = false;
};

struct TrFile {
    bool schemaOne = false;  // "schema_version" is exactly 1
    bool hasLocale = false;
    bool hasName = false;
    bool hasLabels = false;
    bool reachedLabels = false;  // header reading stopped at the "labels" key
    int order = INT_MAX;
    std::string locale;
    std::string name;
    std::vector<TrEntry> entries;  // in file order
};

struct TrReadLimits {
    size_t maxEntries = 640;
    bool duplicatesFail = true;  // an id seen twice fails the file (else both are kept, in order)
    bool headerOnly = false;     // stop at the "labels" key (the language list's look at ui files)
};

enum : size_t {
    kTrMaxFileBytes = 1u << 20,  // labels and port files
    kTrMaxDepth = 16,            // nesting of objects and arrays, the top object counted
    kTrHeaderBytes = 4096,       // what the language list reads of a ui file
};

// Parses a catalogue held in memory. False with a short reason on anything malformed: bad JSON,
// trailing bytes, "\u0000", nesting deeper than kTrMaxDepth, a wrong type under a known key, an
// "order" that is not a decimal integer up to INT_MAX, too many entries or a duplicate id.
// The caller checks the schema, locale and what its kind needs.
bool TrCatalog_Parse(const char *data, size_t size, const TrReadLimits &limits, TrFile &out, std::string *why);

// Reads a whole file of 1 to maxBytes bytes; false otherwise.
bool TrCatalog_ReadFile(const std::string &path, size_t maxBytes, std::string &out);

// True for a catalogue file name: 2 or 3 lower-case letters, optionally "-" and 2 or 3 letters,
// then ".json". The locale (the name without ".json") goes to `locale` when given.
bool TrCatalog_FileLocale(const char *fileName, std::string *locale);
