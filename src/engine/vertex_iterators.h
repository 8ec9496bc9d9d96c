#pragma once

#include <cstddef>

namespace velane {

// Walks a sequence of vertex indices. Restore loops take one of these so the
// same code serves contiguous ranges and explicit index lists.
class AbstractVertIndexIterator {
public:
    virtual ~AbstractVertIndexIterator() = default;
    virtual bool isDone() const = 0;
    virtual void next() = 0;
    virtual void reset() = 0;
    virtual unsigned current() const = 0;
};

// The inclusive range first..last.
class VertIndexIteratorRange final : public AbstractVertIndexIterator {
public:
    VertIndexIteratorRange(unsigned first, unsigned last);
    bool isDone() const override;
    void next() override;
    void reset() override;
    unsigned current() const override;

private:
    unsigned first_;
    unsigned last_;
    // Held wider than the indices so that a range ending at the largest
    // unsigned value still terminates.
    unsigned long long cursor_;
};

// The indices of a caller-owned list, in list order.
class VertIndexIteratorRandom final : public AbstractVertIndexIterator {
public:
    VertIndexIteratorRandom(const unsigned* indices, std::size_t length);
    bool isDone() const override;
    void next() override;
    void reset() override;
    unsigned current() const override;

private:
    const unsigned* indices_;
    std::size_t length_;
    std::size_t position_;
};

} // namespace velane
