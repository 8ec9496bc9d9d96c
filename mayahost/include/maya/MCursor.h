#ifndef MAYAHOST_MCURSOR_H
#define MAYAHOST_MCURSOR_H

// A mouse cursor shape. Contexts set one of the stock cursors with MPxContext::setCursor.
class MCursor {
public:
    MCursor(const MCursor& other);
    MCursor(short width, short height, short hotSpotX, short hotSpotY, const unsigned char* bits,
            const unsigned char* mask);
    ~MCursor();
    MCursor& operator=(const MCursor& other);
    bool operator==(const MCursor& other) const;
    bool operator!=(const MCursor& other) const;

    static const MCursor defaultCursor;
    static const MCursor crossHairCursor;
    static const MCursor doubleCrossHairCursor;
    static const MCursor editCursor;
    static const MCursor pencilCursor;
    static const MCursor handCursor;

#ifdef MAYAHOST_INTERNAL
    // Host side: the name of a stock cursor ("custom" for a made one).
    const char* hostName() const { return name_; }
#endif

private:
    explicit MCursor(const char* stockName);
    const char* name_;
};

#endif
