/*
 * kPreTransform and kObject share the value 1 with kTransform, so a switch may list only one of
 * those three as a case label.
 */
#ifndef MAYAHOST_MSPACE_H
#define MAYAHOST_MSPACE_H

// Transformation spaces.
class MSpace {
public:
    enum Space {
        kInvalid = 0,
        kTransform = 1,
        kPreTransform = kTransform,
        kPostTransform = 2,
        kWorld = 3,
        kObject = kPreTransform,
        kLast = 4
    };
};

#endif
