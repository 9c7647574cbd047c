#include "base/search/SearchTokenizer.h"

#include <libstemmer.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Longer words are kept as they are: no Russian or English word is that long, and a stemmer
// would only spend time on them.
constexpr int kMaxStemmed = 128;

fts5_api* fts5Of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return api;
}

enum class Script { Other, Latin, Cyrillic };

// A word with a Cyrillic letter is Russian; else one with a Latin letter is English.
Script scriptOf(const char* token, int size) {
    Script script = Script::Other;
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c == 0xD0 || c == 0xD1 || c == 0xD2 || c == 0xD3)
            return Script::Cyrillic; // U+0400..U+04FF
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == 0xC3 || c == 0xC4 || c == 0xC5)
            script = Script::Latin;
    }
    return script;
}

// A Cyrillic consonant, lower case, as the two bytes of its UTF-8 form.
bool isConsonant(unsigned char b0, unsigned char b1) {
    const unsigned code = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
    if (code < 0x0430 || code > 0x044F)
        return false;
    static const char16_t vowels[] = u"аеиоуыэюяьъ";
    for (const char16_t* v = vowels; *v; ++v)
        if (code == *v)
            return false;
    return true;
}

// Snowball keeps the vowel that comes and goes in "пасхалка / пасхалок", "кусок / куска",
// "уровень / уровня", "конец / конца": a stem ending in a consonant, then о or е before к, or
// е before н or ц, loses that vowel, so that every form meets on one stem. Applied alike to
// the texts and to the queries.
void dropFleetingVowel(std::string& stem) {
    const std::size_t n = stem.size();
    if (n < 10) // five letters
        return;
    const auto* b = reinterpret_cast<const unsigned char*>(stem.data());
    if (b[n - 4] != 0xD0 || b[n - 2] != 0xD0 && b[n - 2] != 0xD1)
        return;
    const unsigned vowel = b[n - 3];                  // о BE, е B5
    const unsigned last = (b[n - 2] << 8) | b[n - 1]; // к D0BA, н D0BD, ц D186
    const bool fleeting = (last == 0xD0BA && (vowel == 0xBE || vowel == 0xB5)) ||
                          ((last == 0xD0BD || last == 0xD186) && vowel == 0xB5);
    if (fleeting && isConsonant(b[n - 6], b[n - 5]))
        stem.erase(n - 4, 2);
}

struct Tokenizer {
    fts5_tokenizer base{};
    Fts5Tokenizer* baseInstance = nullptr;
    sb_stemmer* russian = nullptr;
    sb_stemmer* english = nullptr;
    std::string folded; // the current token, reused
    std::string stemmed;

    ~Tokenizer() {
        if (baseInstance)
            base.xDelete(baseInstance);
        if (russian)
            sb_stemmer_delete(russian);
        if (english)
            sb_stemmer_delete(english);
    }
};

struct Call {
    Tokenizer* tokenizer;
    void* context;
    int flags;
    int (*output)(void*, int, const char*, int, int, int);
};

int onToken(void* data, int tflags, const char* token, int size, int start, int end) {
    Call& call = *static_cast<Call*>(data);
    Tokenizer& t = *call.tokenizer;
    // ё (U+0451, D1 91) becomes е (U+0435, D0 B5); unicode61 has already folded Ё to ё.
    std::string& s = t.folded;
    s.assign(token, std::size_t(size));
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) == 0xD1 &&
            static_cast<unsigned char>(s[i + 1]) == 0x91) {
            s[i] = char(0xD0);
            s[i + 1] = char(0xB5);
            ++i;
        }
    }
    sb_stemmer* stemmer = nullptr;
    if (int(s.size()) <= kMaxStemmed) {
        switch (scriptOf(s.data(), int(s.size()))) {
        case Script::Cyrillic:
            stemmer = t.russian;
            break;
        case Script::Latin:
            stemmer = t.english;
            break;
        case Script::Other:
            break;
        }
    }
    if (!stemmer)
        return call.output(call.context, tflags, s.data(), int(s.size()), start, end);
    const sb_symbol* stem =
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(s.data()), int(s.size()));
    if (!stem)
        return SQLITE_NOMEM;
    t.stemmed.assign(reinterpret_cast<const char*>(stem), std::size_t(sb_stemmer_length(stemmer)));
    if (stemmer == t.russian)
        dropFleetingVowel(t.stemmed);
    int length = int(t.stemmed.size());
    const char* out = t.stemmed.data();
    if (call.flags & FTS5_TOKENIZE_PREFIX) {
        // A prefix matches stems: the part the stem shares with the typed word, so that
        // "пасхалки*" still finds "пасхалка" (stored as "пасхалк").
        length = int(
            std::mismatch(s.data(), s.data() + std::min<int>(length, int(s.size())), out).first -
            s.data());
        if (length == 0)
            length = int(s.size());
        out = s.data();
    }
    return call.output(call.context, tflags, out, length, start, end);
}

int create(void* context, const char** args, int argCount, Fts5Tokenizer** out) {
    auto* api = static_cast<fts5_api*>(context);
    auto* t = new (std::nothrow) Tokenizer;
    if (!t)
        return SQLITE_NOMEM;
    void* baseContext = nullptr;
    int rc = api->xFindTokenizer(api, "unicode61", &baseContext, &t->base);
    if (rc == SQLITE_OK)
        rc = t->base.xCreate(baseContext, args, argCount, &t->baseInstance);
    if (rc == SQLITE_OK) {
        t->russian = sb_stemmer_new("russian", "UTF_8");
        t->english = sb_stemmer_new("english", "UTF_8");
        if (!t->russian || !t->english)
            rc = SQLITE_NOMEM;
    }
    if (rc != SQLITE_OK) {
        delete t;
        return rc;
    }
    *out = reinterpret_cast<Fts5Tokenizer*>(t);
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer* instance) {
    delete reinterpret_cast<Tokenizer*>(instance);
}

int tokenizeText(Fts5Tokenizer* instance, void* context, int flags, const char* text, int size,
                 int (*output)(void*, int, const char*, int, int, int)) {
    auto* t = reinterpret_cast<Tokenizer*>(instance);
    Call call{t, context, flags, output};
    return t->base.xTokenize(t->baseInstance, &call, flags, text, size, onToken);
}

int collect(void* data, int, const char* token, int size, int, int) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(token, std::size_t(size));
    return SQLITE_OK;
}

} // namespace

namespace SearchTokenizer {

bool registerOn(sqlite3* db) {
    fts5_api* api = fts5Of(db);
    if (!api)
        return false;
    fts5_tokenizer methods{create, destroy, tokenizeText};
    return api->xCreateTokenizer(api, kName, api, &methods, nullptr) == SQLITE_OK;
}

std::vector<std::string> tokenize(sqlite3* db, const QString& text, bool prefix) {
    std::vector<std::string> terms;
    fts5_api* api = fts5Of(db);
    if (!api)
        return terms;
    void* context = nullptr;
    fts5_tokenizer methods{};
    if (api->xFindTokenizer(api, kName, &context, &methods) != SQLITE_OK)
        return terms;
    Fts5Tokenizer* instance = nullptr;
    if (methods.xCreate(context, nullptr, 0, &instance) != SQLITE_OK)
        return terms;
    const QByteArray utf8 = text.toUtf8();
    const int flags =
        prefix ? (FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX) : FTS5_TOKENIZE_DOCUMENT;
    methods.xTokenize(instance, &terms, flags, utf8.constData(), int(utf8.size()), collect);
    methods.xDelete(instance);
    return terms;
}

} // namespace SearchTokenizer
