// kvcClonage: the context of one copy operation. It remembers each object copied so far,
// so that an object reached twice (or cyclically) is duplicated once.
#pragma once

#include "kvArray.h"
#include "kvcReference.h"

class kvcClonage : public kvcReference {
public:
    static kvcClassInfo Class;

    ~kvcClonage() override;

    kvcClassInfo* GetClass() const override;

    // The copy made of source in this context, or source itself when none was made.
    kvcReference* MapObject(kvcReference* source) const;
    // The copy of source: the one made before in this context, or a new one of the same
    // class filled by CopyFrom. Null when source is null or its class cannot be created.
    kvcReference* CloneObject(kvcReference* source);

private:
    struct Pair {
        kvcReference* source; // plain pointers: the context lives for one copy only
        kvcReference* copy;
    };
    kvArray<Pair> pairs;
};
