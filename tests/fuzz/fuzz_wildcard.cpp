// The Windows wildcard matcher against a plain reference: "*" any run of characters, "?" one
// character, everything else itself, letter case ignored, whole code points.
//
// Input: a byte n, then the pattern (the next n % 64 bytes) and the name (the rest, at most
// 256 bytes), both UTF-8.

#include "FuzzInput.h"

#include "base/platform/APIandFunc.h"

#include <QList>

#include <vector>

namespace {

// Plain dynamic programming: match[i][j] says whether the first i characters of the pattern
// match the first j of the name.
bool referenceMatch(const QString& pattern, const QString& name) {
    const QList<uint> p = pattern.toCaseFolded().toUcs4();
    const QList<uint> n = name.toCaseFolded().toUcs4();
    const std::size_t rows = std::size_t(p.size()) + 1, cols = std::size_t(n.size()) + 1;
    std::vector<char> match(rows * cols, 0);
    auto at = [&](std::size_t i, std::size_t j) -> char& { return match[i * cols + j]; };
    at(0, 0) = 1;
    for (std::size_t i = 1; i < rows; ++i) {
        const uint c = p[qsizetype(i - 1)];
        for (std::size_t j = 0; j < cols; ++j) {
            if (c == '*')
                at(i, j) = at(i - 1, j) || (j > 0 && at(i, j - 1));
            else
                at(i, j) = j > 0 && at(i - 1, j - 1) && (c == '?' || c == n[qsizetype(j - 1)]);
        }
    }
    return at(rows - 1, cols - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const QString pattern = QString::fromUtf8(in.bytes(in.byte() % 64));
    const QString name = QString::fromUtf8(in.bytes(256));
    FUZZ_CHECK(WildcardMatch(pattern, name) == referenceMatch(pattern, name),
               "the matcher and the reference disagree");
    return 0;
}
