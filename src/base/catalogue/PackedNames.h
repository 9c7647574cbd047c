#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// An array in pages of its own: it grows without copying (the pages are remapped), only the
// pages written take memory, and they go back to the system as soon as it is freed. The
// arrays of a category of a million names stay off the allocator's heap, where a reload
// would otherwise leave them behind as free but resident memory.
template <typename T> class MappedArray {
public:
    MappedArray() = default;
    ~MappedArray() { reset(); }
    MappedArray(MappedArray&& o) noexcept { swap(o); }
    MappedArray& operator=(MappedArray&& o) noexcept {
        if (this != &o) {
            reset();
            swap(o);
        }
        return *this;
    }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;

    // Room for n elements without a move; throws std::bad_alloc when the system refuses.
    void reserve(std::size_t n);
    void push_back(const T& v) {
        if (m_size == m_capacity)
            reserve(m_capacity < 1024 ? 1024 : m_capacity * 2);
        m_data[m_size++] = v;
    }
    void insert(std::size_t at, const T& v) {
        push_back(v);
        std::memmove(m_data + at + 1, m_data + at, (m_size - 1 - at) * sizeof(T));
        m_data[at] = v;
    }
    void erase(std::size_t at) {
        std::memmove(m_data + at, m_data + at + 1, (m_size - at - 1) * sizeof(T));
        --m_size;
    }
    // Grows to n elements (new ones zero) or drops the last ones.
    void resize(std::size_t n) {
        reserve(n);
        m_size = n;
    }
    void reset();
    void swap(MappedArray& o) noexcept {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_capacity, o.m_capacity);
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Whether the process may run on more than one processor, so that a second thread can share a
// long read or sort. It pays on a busy machine too: the halves are no more work than the whole,
// and two threads get a larger share of the processors than one. (Whether another task is
// runnable at the moment of asking says little: one that wakes for a millisecond, a program
// reading our output, would keep the load on one thread.)
bool severalProcessors();

// The names of a category, read in storage order and kept the way a list of a million needs
// them: all in one buffer, one byte a character when a name holds only ASCII, Cyrillic and a
// few common signs (UTF-8 otherwise), an offset per name, and the stored row of each, kept as
// runs of consecutive rows. Names compare by the list's rule, NameRule.
class PackedNames {
public:
    PackedNames() = default;
    PackedNames(PackedNames&&) noexcept = default;
    PackedNames& operator=(PackedNames&&) noexcept = default;

    // Room for the given number of names, and bytes of text, before anything moves.
    void reserve(std::size_t names, std::size_t bytes);
    // Adds the next name (UTF-8, as SQLite gives it) with its stored row.
    void append(const char* utf8, std::size_t length, qint64 row);
    // Adds the names of another list after these, leaving it empty.
    void appendAll(PackedNames&& other);
    void clear();

    std::size_t size() const { return m_offsets.empty() ? 0 : m_offsets.size() - 1; }
    bool empty() const { return size() == 0; }
    QString name(std::size_t i) const;
    qint64 row(std::size_t i) const;
    // The index of the name read from the row, or -1; quick when the rows ascend, as a read
    // in rowid order gives them.
    std::ptrdiff_t indexOfRow(qint64 row) const;

    // Name i against a text by the list's rule: negative, zero or positive.
    int compare(std::size_t i, const QString& text) const;
    // Whether name i begins with the text by the list's rule.
    bool startsWith(std::size_t i, const QString& text) const;

    // The indices of the names in the list's order; equal names keep their storage order.
    // threads: 1 or 2 as asked; 0 takes two on a long list when a processor is to spare.
    MappedArray<quint32> sortedOrder(int threads = 0) const;

    // Bytes held, for the benchmark's account.
    std::size_t bytesHeld() const;

private:
    friend class NameKeys;
    // Bytes of name i; the top bit of an offset marks a name kept in UTF-8.
    static constexpr quint32 kUtf8 = 0x80000000u;
    const unsigned char* bytes(std::size_t i) const {
        return m_text.data() + (m_offsets[i] & ~kUtf8);
    }
    const unsigned char* bytesEnd(std::size_t i) const {
        return m_text.data() + (m_offsets[i + 1] & ~kUtf8);
    }
    bool isUtf8(std::size_t i) const { return m_offsets[i] & kUtf8; }

    struct RowRun {
        std::size_t first; // index of the first name of the run
        qint64 row;        // its row; the run's rows follow one by one
    };

    MappedArray<unsigned char> m_text;
    MappedArray<quint32> m_offsets; // size() + 1 entries once a name is in
    std::vector<RowRun> m_runs;
    qint64 m_nextRow = 0;
    bool m_rowsAscend = true;
};
