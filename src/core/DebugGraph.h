#pragma once

#include <deque>
#include <map>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// A development aid: an on-demand singleton that takes data samples for a
// debug graph. Development builds keep the last samples of each data set
// (for an overlay to draw); release builds (NDEBUG) keep nothing and
// AddData compiles to nothing.
class DebugGraph : public engine::Component {
public:
    // Samples kept per data set in development builds.
    static constexpr size_t SAMPLES_PER_SET = 256;

    // The graph's line material (a resource path), scene data.
    std::string lineMaterial;
    float shadowOffset = 1.0f;
    float SHADE_SCALE = 5.0f;

    static DebugGraph* instance();
    // The live instance; creates an object "DebugGraph" with the component
    // when there is none.
    static DebugGraph* GetInstance();

#ifdef NDEBUG
    void AddData(float sample, int dataSet)
    {
        (void)sample;
        (void)dataSet;
    }
#else
    void AddData(float sample, int dataSet);
    // The kept samples of a data set, oldest first.
    const std::deque<float>& Samples(int dataSet) const;
#endif

    void Awake() override;
    void OnDestroy() override;

    static void RegisterFields(engine::ComponentFields<DebugGraph>& f)
    {
        f.Field("lineMaterial", &DebugGraph::lineMaterial);
        f.Field("shadowOffset", &DebugGraph::shadowOffset);
        f.Field("SHADE_SCALE", &DebugGraph::SHADE_SCALE);
    }

private:
#ifndef NDEBUG
    std::map<int, std::deque<float>> samples_;
#endif
};

} // namespace korvan
