/*
 * Holds the one live DebugGraph and, in development builds, a bounded queue of samples per data
 * set.
 */
#include "core/DebugGraph.h"

#include "engine/scene/GameObject.h"

namespace korvan {

namespace {
DebugGraph* liveInstance = nullptr;
const bool registeredByName = (engine::ComponentRegistry::Register<DebugGraph>("DebugGraph"), true);
}

DebugGraph* DebugGraph::instance()
{
    return liveInstance;
}

DebugGraph* DebugGraph::GetInstance()
{
    // The new component is not assigned here: the return below relies on Awake having stored it in
    // liveInstance.
    if (!liveInstance)
        engine::GameObject::Create("DebugGraph")->AddComponent<DebugGraph>();
    return liveInstance;
}

void DebugGraph::Awake()
{
    liveInstance = this;
}

void DebugGraph::OnDestroy()
{
    // Destroying an older graph must not clear a newer one that has since taken its place.
    if (liveInstance == this)
        liveInstance = nullptr;
}

#ifndef NDEBUG
void DebugGraph::AddData(float sample, int dataSet)
{
    auto& set = samples_[dataSet];
    set.push_back(sample);
    // Sample 257 pushes out the first, so 256 remain.
    if (set.size() > SAMPLES_PER_SET)
        set.pop_front();
}

const std::deque<float>& DebugGraph::Samples(int dataSet) const
{
    static const std::deque<float> none;
    auto it = samples_.find(dataSet);
    return it == samples_.end() ? none : it->second;
}
#endif

} // namespace korvan
