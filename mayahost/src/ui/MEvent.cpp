/*
 * Keeps mouse event state as plain fields for tool contexts: position, button and modifier bits
 * are stored and read back unchanged, and every getter reports success. Cursors carry only a name;
 * custom cursors ignore their bitmaps, and all of them compare equal as "custom".
 */
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MPxContext.h>

#include <cstring>

namespace {
// Writes success only when a status pointer is given.
MStatus ok(MStatus* rs) {
    if (rs)
        *rs = MStatus::kSuccess;
    return MStatus::kSuccess;
}
} // namespace

MEvent::MEvent() = default;
MEvent::~MEvent() = default;

MStatus MEvent::getPosition(short& x_pos, short& y_pos) const {
    x_pos = x_;
    y_pos = y_;
    return MStatus::kSuccess;
}

// The arguments are references but are only read.
MStatus MEvent::setPosition(short& x_pos, short& y_pos) {
    x_ = x_pos;
    y_ = y_pos;
    return MStatus::kSuccess;
}

// No window offset is kept, so window and event coordinates are the same.
MStatus MEvent::getWindowPosition(short& x_pos, short& y_pos) const { return getPosition(x_pos, y_pos); }

MEvent::MouseButtonType MEvent::mouseButton(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    return button_;
}

bool MEvent::isModifierNone(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    // Any set bit, not just shift or control, makes this false.
    return modifiers_ == 0;
}
bool MEvent::isModifierShift(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    return (modifiers_ & shiftKey) != 0;
}
bool MEvent::isModifierControl(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    return (modifiers_ & controlKey) != 0;
}
bool MEvent::isModifierKeyRelease(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    // Key releases are never recorded, so this is always false.
    return false;
}
// Derived from the pressed button, not from the modifier bits.
bool MEvent::isModifierMiddleMouseButton(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    return button_ == kMiddleMouse;
}
bool MEvent::isModifierLeftMouseButton(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    return button_ == kLeftMouse;
}
MEvent::ModifierType MEvent::modifiers(MStatus* ReturnStatus) const {
    ok(ReturnStatus);
    return static_cast<ModifierType>(modifiers_);
}
MStatus MEvent::setModifiers(ModifierType& modType) {
    modifiers_ = modType;
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- cursors

MCursor::MCursor(const char* stockName) : name_(stockName) {}
MCursor::MCursor(const MCursor& other) = default;
MCursor::MCursor(short, short, short, short, const unsigned char*, const unsigned char*) : name_("custom") {}
MCursor::~MCursor() = default;
MCursor& MCursor::operator=(const MCursor& other) = default;
// Compares the name text, so copies and separately built cursors with the same name are equal.
bool MCursor::operator==(const MCursor& other) const { return std::strcmp(name_, other.name_) == 0; }
bool MCursor::operator!=(const MCursor& other) const { return !(*this == other); }

const MCursor MCursor::defaultCursor("default");
const MCursor MCursor::crossHairCursor("crossHair");
const MCursor MCursor::doubleCrossHairCursor("doubleCrossHair");
const MCursor MCursor::editCursor("edit");
const MCursor MCursor::pencilCursor("pencil");
const MCursor MCursor::handCursor("hand");

MStatus MPxContext::setCursor(const MCursor& cursor) {
    // The context keeps only the cursor's host name, not the cursor object.
    cursorName_ = cursor.hostName();
    return MStatus::kSuccess;
}
