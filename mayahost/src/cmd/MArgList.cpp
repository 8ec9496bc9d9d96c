/*
 * Stores the command's arguments as a vector of mh::Arg in ArgListData, which each MArgList owns,
 * so copies are deep. addArg overloads append typed entries. The as* readers find an entry through
 * at(), convert it with the Arg's to* methods and report failures through an optional MStatus. The
 * array readers take the index by reference and move it past the entry only on success.
 */
#include <maya/MArgList.h>

#include "cmd/args.h"

#include <climits>

using mh::Arg;

namespace {

// Bounds-checks the index and always writes *st when given, either success or kInvalidParameter.
// Callers return a default value when it returns null.
const Arg* at(const mh::ArgListData& d, unsigned index, MStatus* st) {
    if (index >= d.args.size()) {
        if (st)
            *st = MStatus::kInvalidParameter;
        return nullptr;
    }
    if (st)
        *st = MStatus::kSuccess;
    return &d.args[index];
}

// Called only after at() has set st to success, to turn it into a failure.
void fail(MStatus* st) {
    if (st)
        *st = MStatus::kInvalidParameter;
}

} // namespace

MArgList::MArgList() : d_(new mh::ArgListData) {}
MArgList::MArgList(const MArgList& other) : d_(new mh::ArgListData(*other.d_)) {}
// Copies the contents into the existing data rather than replacing d_. The self-check skips
// copying the data onto itself.
MArgList& MArgList::operator=(const MArgList& other) {
    if (this != &other)
        *d_ = *other.d_;
    return *this;
}
MArgList::~MArgList() = default;

unsigned int MArgList::length(MStatus* st) const {
    if (st)
        *st = MStatus::kSuccess;
    return static_cast<unsigned>(d_->args.size());
}

// An out-of-range index returns false. A failed conversion marks st but, unlike asInt, does not
// reset the returned value to a default.
bool MArgList::asBool(unsigned int index, MStatus* st) const {
    const Arg* a = at(*d_, index, st);
    bool v = false;
    if (a && !a->toBool(v))
        fail(st);
    return v;
}

int MArgList::asInt(unsigned int index, MStatus* st) const {
    const Arg* a = at(*d_, index, st);
    long long v = 0;
    // Values outside the int range count as failures. For example, 3000000000 fails here, though
    // asUnsigned accepts it.
    if (a && (!a->toInt(v) || v < INT_MIN || v > INT_MAX)) {
        fail(st);
        return 0;
    }
    return static_cast<int>(v);
}

unsigned int MArgList::asUnsigned(unsigned int index, MStatus* st) const {
    const Arg* a = at(*d_, index, st);
    long long v = 0;
    // Negative values fail instead of wrapping, so "-1" yields 0 with kInvalidParameter.
    if (a && (!a->toInt(v) || v < 0 || v > UINT_MAX)) {
        fail(st);
        return 0;
    }
    return static_cast<unsigned>(v);
}

double MArgList::asDouble(unsigned int index, MStatus* st) const {
    const Arg* a = at(*d_, index, st);
    double v = 0.0;
    if (a && !a->toDouble(v)) {
        fail(st);
        return 0.0;
    }
    return v;
}

MString MArgList::asString(unsigned int index, MStatus* st) const {
    const Arg* a = at(*d_, index, st);
    if (!a)
        return MString();
    // A string array cannot be read as one string; every other kind returns its text field
    // unconverted.
    if (a->kind == Arg::StringArray) {
        fail(st);
        return MString();
    }
    return MString(a->text.c_str());
}

// On success the index moves one past the array entry, so the next read with the same variable
// picks up the following argument. On any failure the index stays unchanged.
MStringArray MArgList::asStringArray(unsigned int& index, MStatus* st) const {
    MStringArray out;
    const Arg* a = at(*d_, index, st);
    if (!a)
        return out;
    if (a->kind != Arg::StringArray) {
        fail(st);
        return out;
    }
    for (const std::string& s : a->items)
        out.append(MString(s.c_str()));
    ++index;
    return out;
}

MIntArray MArgList::asIntArray(unsigned int& index, MStatus* st) const {
    MIntArray out;
    const Arg* a = at(*d_, index, st);
    if (!a)
        return out;
    if (a->kind != Arg::StringArray) {
        fail(st);
        return out;
    }
    for (const std::string& s : a->items) {
        long long v;
        // Each item is reparsed as an integer through a temporary string Arg. A single bad item
        // discards the whole array and leaves the index unchanged.
        if (!Arg::ofString(s).toInt(v)) {
            fail(st);
            return MIntArray();
        }
        out.append(static_cast<int>(v));
    }
    ++index;
    return out;
}

MDoubleArray MArgList::asDoubleArray(unsigned int& index, MStatus* st) const {
    MDoubleArray out;
    const Arg* a = at(*d_, index, st);
    if (!a)
        return out;
    if (a->kind != Arg::StringArray) {
        fail(st);
        return out;
    }
    for (const std::string& s : a->items) {
        double v;
        if (!Arg::ofString(s).toDouble(v)) {
            fail(st);
            return MDoubleArray();
        }
        out.append(v);
    }
    ++index;
    return out;
}

// Matches only entries where isFlag() is true, against either name, and skips a null name. When
// nothing matches it returns length(), so callers compare the result with length().
unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag) const {
    for (size_t i = 0; i < d_->args.size(); ++i) {
        const Arg& a = d_->args[i];
        if (!a.isFlag())
            continue;
        if ((shortFlag && a.text == shortFlag) || (longFlag && a.text == longFlag))
            return static_cast<unsigned>(i);
    }
    return static_cast<unsigned>(d_->args.size());
}

MStatus MArgList::addArg(bool arg) {
    d_->args.push_back(Arg::ofBool(arg));
    return MStatus::kSuccess;
}
MStatus MArgList::addArg(int arg) {
    d_->args.push_back(Arg::ofInt(arg));
    return MStatus::kSuccess;
}
MStatus MArgList::addArg(double arg) {
    d_->args.push_back(Arg::ofDouble(arg));
    return MStatus::kSuccess;
}
MStatus MArgList::addArg(const MString& arg) {
    d_->args.push_back(Arg::ofString(arg.asChar()));
    return MStatus::kSuccess;
}
// The whole array becomes one StringArray entry, so it occupies a single index.
MStatus MArgList::addArg(const MStringArray& arg) {
    Arg a;
    a.kind = Arg::StringArray;
    for (unsigned i = 0; i < arg.length(); ++i)
        a.items.push_back(arg[i].asChar());
    d_->args.push_back(std::move(a));
    return MStatus::kSuccess;
}
