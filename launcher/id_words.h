// Ids listed by an X-macro with one word each (step names, failure codes): one table per list,
// looked up both ways.
#pragma once
#include <cstddef>
#include <string_view>

template <class Id>
struct IdWord {
    Id id;
    const char *word;
};

// The id's word; "" for an id the table lacks.
template <class Id, std::size_t N>
constexpr const char *IdWord_Of(const IdWord<Id> (&table)[N], Id id) {
    for (const IdWord<Id> &row : table)
        if (row.id == id) return row.word;
    return "";
}

// The id whose word is `word`; `none` when no row has it.
template <class Id, std::size_t N>
constexpr Id IdWord_Find(const IdWord<Id> (&table)[N], std::string_view word, Id none) {
    for (const IdWord<Id> &row : table)
        if (word == row.word) return row.id;
    return none;
}
