/*
 * Adds up checksums per group of numbers inside SQLite and returns the sums as one hexadecimal
 * text. step runs for each row and final once at the end; they share a Sums in the aggregate's
 * context, whose vector step allocates and final frees. The group layout is taken from the first
 * row's arguments and ignored in later rows.
 */
#include "cache/GroupChecksums.h"

#include <sqlite3.h>

#include <new>
#include <string>
#include <vector>

namespace {

struct Sums {
    sqlite3_int64 first = 0;
    sqlite3_int64 size = 0;
    std::vector<sqlite3_int64>* groups = nullptr;
};

void step(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite zeroes this memory when it first hands it out, so a null groups marks the first row.
    auto* s = static_cast<Sums*>(sqlite3_aggregate_context(ctx, sizeof(Sums)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (!s->groups) {
        const sqlite3_int64 count = sqlite3_value_int64(argv[4]);
        s->first = sqlite3_value_int64(argv[2]);
        s->size = sqlite3_value_int64(argv[3]);
        try {
            s->groups = new std::vector<sqlite3_int64>(size_t(count > 0 ? count : 0), 0);
        } catch (const std::bad_alloc&) {
            return sqlite3_result_error_nomem(ctx);
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL || s->size <= 0)
        return;
    // With first 1 and size 100, number 250 has offset 249 and falls in group 2. Negative offsets
    // must go before the division, which would round -5 / 100 to group 0.
    const sqlite3_int64 offset = sqlite3_value_int64(argv[0]) - s->first;
    if (offset < 0)
        return;
    const sqlite3_int64 g = offset / s->size;
    if (g < sqlite3_int64(s->groups->size()))
        (*s->groups)[size_t(g)] += sqlite3_value_int64(argv[1]);
}

void final(sqlite3_context* ctx)
{
    auto* s = static_cast<Sums*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->groups)
        return sqlite3_result_null(ctx); // no rows: the caller knows the count
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(s->groups->size() * 4);
    for (sqlite3_int64 sum : *s->groups) {
        // The remainder keeps the sum's sign, so the modulus is added back: -5 gives 32763,
        // written 7FFB.
        const sqlite3_int64 v = ((sum % GroupChecksums::Modulus) + GroupChecksums::Modulus) % GroupChecksums::Modulus;
        for (int shift = 12; shift >= 0; shift -= 4)
            text.push_back(hex[(v >> shift) & 0xF]);
    }
    delete s->groups;
    s->groups = nullptr;
    sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

bool GroupChecksums::Register(sqlite3* db)
{
    return sqlite3_create_function_v2(db, FunctionName, 5, SQLITE_UTF8, nullptr, nullptr, step, final, nullptr)
           == SQLITE_OK;
}
