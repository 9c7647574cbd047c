#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: a reader that takes an input apart, a check that stops the
// run with a message, and a scratch folder for the files a target writes.

// A broken property ends the run as a crash, which libFuzzer records and the corpus replay
// reports as a failed test.
#define FUZZ_CHECK(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", message, __FILE__, __LINE__);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Takes an input apart from the front: single bytes and runs of bytes, then the rest. Past
// the end it gives zeros and empty runs, so every input is usable.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    QByteArray bytes(std::size_t count) {
        const std::size_t n = count < m_size - m_pos ? count : m_size - m_pos;
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return out;
    }
    QByteArray rest() { return bytes(m_size - m_pos); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

namespace FuzzSupport {
// A folder of this process for the files the targets write; in memory where the system has
// /dev/shm, so that a run is not slowed down by the disk.
QString scratchFolder();
// Writes the bytes to the file, replacing it.
void writeFile(const QString& path, const QByteArray& bytes);
// The bytes of the file, or a null array when it does not exist.
QByteArray readFile(const QString& path);
} // namespace FuzzSupport
