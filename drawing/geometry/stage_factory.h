// Creation of pipeline stages that hold one reference on their source: the caller's when adopting,
// else one of their own. What must hold: a stage made here releases that reference when destroyed,
// and the caller gets the stage or, when it cannot be made, initialised or rewound, null with the
// reference released.
#pragma once

#include <new>
#include <utility>

#include "drawing/geometry/path.h"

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
