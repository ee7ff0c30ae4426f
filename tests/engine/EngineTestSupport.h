/*
 * Starts and stops a whole engine around each test and gives tests ways to watch it. The fixture's
 * log sink sorts messages into two lists, which tests read after calling Step to advance frames.
 * Recorder components add their hook calls to one static journal, so the order of calls across
 * several objects can be compared as a single list. The journal is shared by the whole process and
 * the fixture does not empty it, so a test that compares it must clear it first.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Log.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace enginetest {

// A running engine with a stepped clock, and the engine's log captured.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before Init so that messages logged while the engine starts are captured too.
        // Everything that is not an Error lands in warnings, whatever its level.
        engine::Log::SetSink([this](engine::Log::Level level, std::string_view message) {
            if (level == engine::Log::Level::Error)
                errors.emplace_back(message);
            else
                warnings.emplace_back(message);
        });
        engine::Engine::Init();
    }

    void TearDown() override
    {
        // Shutdown comes first, while the sink is still set, so its messages are captured. The
        // sink holds this, so it must be gone before the fixture is destroyed.
        engine::Engine::Shutdown();
        engine::SceneManager::ClearBuildList();
        engine::LayerMask::ResetTable();
        engine::Log::SetSink(nullptr);
    }

    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            engine::Engine::Step();
    }

    bool ErrorMentions(const std::string& text) const
    {
        for (const auto& e : errors) {
            if (e.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// A fresh temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "korvan-engine-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A component that writes every hook it receives into a shared journal as
// "<label>.<Hook>", and can run an action from inside a hook.
class Recorder : public engine::Component {
public:
    static std::vector<std::string>& Journal()
    {
        static std::vector<std::string> journal;
        return journal;
    }

    // The label and frame recording given to the next recorder made.
    static std::string& NextLabel()
    {
        static std::string next = "R";
        return next;
    }
    static bool& NextRecordFrames()
    {
        static bool next = false;
        return next;
    }

    Recorder() : label(NextLabel()), recordFrames(NextRecordFrames()) {}

    std::string label;
    std::function<void(Recorder&)> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;
    bool recordFrames; // Update/LateUpdate/FixedUpdate too

    void Awake() override { Hook("Awake", onAwake); }
    void OnEnable() override { Hook("OnEnable", onEnable); }
    void Start() override { Hook("Start", onStart); }
    void Update() override
    {
        if (recordFrames)
            Journal().push_back(label + ".Update");
        if (onUpdate)
            onUpdate(*this);
    }
    void LateUpdate() override
    {
        if (recordFrames)
            Journal().push_back(label + ".LateUpdate");
        if (onLateUpdate)
            onLateUpdate(*this);
    }
    void FixedUpdate() override
    {
        if (recordFrames)
            Journal().push_back(label + ".FixedUpdate");
    }
    void OnDisable() override { Hook("OnDisable", onDisable); }
    void OnDestroy() override { Hook("OnDestroy", onDestroy); }

private:
    // The entry is written before the action runs, so hooks that the action sets off appear after
    // it. A recorder labelled A whose onEnable disables it gives A.OnEnable, then A.OnDisable.
    void Hook(const char* name, const std::function<void(Recorder&)>& action)
    {
        Journal().push_back(label + "." + name);
        if (action)
            action(*this);
    }
};

// Adds a recorder labelled `label` (its hooks may run at once).
inline Recorder* AddRecorder(engine::GameObject* go, const std::string& label, bool recordFrames = false)
{
    // AddComponent takes no constructor arguments, so the label travels through the statics, which
    // the constructor copies. It must be set beforehand because a hook may write to the journal
    // before AddComponent returns. The defaults are put back afterwards for recorders added
    // directly.
    Recorder::NextLabel() = label;
    Recorder::NextRecordFrames() = recordFrames;
    Recorder* r = go->AddComponent<Recorder>();
    Recorder::NextLabel() = "R";
    Recorder::NextRecordFrames() = false;
    return r;
}

} // namespace enginetest
