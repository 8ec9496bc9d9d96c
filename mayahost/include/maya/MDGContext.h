#ifndef MAYAHOST_MDGCONTEXT_H
#define MAYAHOST_MDGCONTEXT_H

// The context a dependency graph evaluation runs in: the normal context (current time) or another time.
class MDGContext {
public:
    MDGContext();
    virtual ~MDGContext();
    bool isNormal() const;
    bool isCurrent() const;
    static MDGContext fsNormal;

#ifdef MAYAHOST_INTERNAL
    // Host side: a context for another time than the current one.
    static MDGContext timed(double time);
#endif

private:
    bool normal_ = true;
    double time_ = 0.0;
};

#endif
