#pragma once

#include <QString>

#include <string>
#include <vector>

struct sqlite3;

// The full-text index's tokenizer: FTS5's unicode61 splits and folds letter case, then ё is
// folded to е and each word is cut to its stem by Snowball, Russian for a word with Cyrillic
// letters and English for one with Latin letters. The index and its queries must both use it.
namespace SearchTokenizer {

// The name the tokenizer is registered under.
inline constexpr const char* kName = "vantrelic";
// Changes whenever the tokens of a text change: an index of another version is rebuilt.
inline constexpr int kVersion = 1;

// Registers the tokenizer on the connection. False when SQLite has no FTS5.
bool registerOn(sqlite3* db);

// The terms the tokenizer makes of a text, in order, through the tokenizer registered on db
// (for the query builder and for checking it against a plain scan). With prefix set, the
// text is tokenized as the prefix term of a query.
std::vector<std::string> tokenize(sqlite3* db, const QString& text, bool prefix = false);

} // namespace SearchTokenizer
