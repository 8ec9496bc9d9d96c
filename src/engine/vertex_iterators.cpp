/*
 * Implements the two walkers behind AbstractVertIndexIterator: one counts through an inclusive
 * index range, the other steps through a caller-owned list; current is meaningful only while
 * isDone is false.
 */
#include "engine/vertex_iterators.h"

namespace velane {

VertIndexIteratorRange::VertIndexIteratorRange(unsigned first, unsigned last)
    : first_(first), last_(last), cursor_(first) {}

// Done once the cursor passes last, so with first greater than last the walk is empty from the
// start.
bool VertIndexIteratorRange::isDone() const { return cursor_ > last_; }
void VertIndexIteratorRange::next() { ++cursor_; }
void VertIndexIteratorRange::reset() { cursor_ = first_; }
unsigned VertIndexIteratorRange::current() const { return static_cast<unsigned>(cursor_); }

VertIndexIteratorRandom::VertIndexIteratorRandom(const unsigned* indices, std::size_t length)
    : indices_(indices), length_(length), position_(0) {}

bool VertIndexIteratorRandom::isDone() const { return position_ >= length_; }
void VertIndexIteratorRandom::next() { ++position_; }
void VertIndexIteratorRandom::reset() { position_ = 0; }
unsigned VertIndexIteratorRandom::current() const { return indices_[position_]; }

} // namespace velane
