// What the pipeline stages share: reading a source one element at a time across its batches, and
// creating a stage that holds one reference on its source (the caller's when adopting, else one of
// its own). A stage made here releases that reference when destroyed; when it cannot be made,
// initialised or rewound, the caller gets null and the reference is released.
#pragma once

#include <new>
#include <utility>

#include "drawing/geometry/path.h"

// Elements stay valid until the next call, as the source's batches do.
class CElementReader {
public:
    explicit CElementReader(IPathIterator* source) : source_(source) {}
    void Reset() { remaining_ = 0; }
    const PathElement* Next() {
        while (remaining_ == 0) {
            // A source may write its outputs before it finds it has nothing left.
            const PathElement* batch = nullptr;
            int32_t count = 0;
            if (!source_->NextBatch(batch, count)) return nullptr;
            batch_ = batch;
            remaining_ = count;
        }
        --remaining_;
        return batch_++;
    }

private:
    IPathIterator* source_;
    const PathElement* batch_ = nullptr;
    int32_t remaining_ = 0;
};

template <class Stage, class... Args>
IPathIterator* MakeSourceStage(IPathIterator* source, bool adopt, Args&&... args) {
    if (!source) return nullptr;
    if (!adopt) AddRefIterator(source);
    Stage* stage = new (std::nothrow) Stage(source, std::forward<Args>(args)...);
    if (!stage) {
        ReleaseIterator(source);
        return nullptr;
    }
    if (!stage->Initialise() || !stage->Rewind()) {
        stage->Release();
        return nullptr;
    }
    return stage;
}
