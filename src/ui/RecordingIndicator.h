#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace korvan {

// A recording marker: hides its object when created; the recorder shows it.
class RecordingIndicator : public engine::Component {
public:
    void Awake() override { gameObject()->SetActive(false); }
};

} // namespace korvan
