// Korvan: boots the engine, registers the scenes and runs the frame loop.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/SessionTally.h"
#include "core/GameData.h"
#include "core/Persist.h"
#include "engine/audio/AudioDevice.h"
#include "engine/base/Log.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "flow/GameScenes.h"
#include "flow/RunStateMachine.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "flow/SharingWiring.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/io/AppFolders.h"
#include "engine/io/DataFolderLock.h"
#include "platform/LinkInbox.h"
#include "engine/scene/Engine.h"
#include "engine/io/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/base/Time.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/GLUICanvas.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace {

const char* USAGE =
    "usage: korvan [options]\n"
    "  --headless       no window; frames advance 1/60 s each, as fast as the CPU allows\n"
    "  --frames N       stop after N frames\n"
    "  --screenshot F   write the last frame drawn to F (PNG, or JPEG for .jpg); draws off-screen\n"
    "                   when there is no display (or when SDL_VIDEODRIVER=offscreen)\n"
    "  --seconds S      stop after S seconds of the engine's real-time clock\n"
    "  --data-dir DIR   keep saves, settings and caches under DIR\n"
    "  --content DIR    read packaged resources from DIR\n"
    "  --server URL     the address of the game's remote documents (default: none, offline)\n"
    "  --deeplink URI   start as if opened through this link (wobbokorvan://...); when a copy\n"
    "                   already runs on the data folder, hand it the link and exit\n"
    "  --seed N         build every run's course from seed N and start the game's other random\n"
    "                   draws (the thrown rider's spins, ...) from it (default: fresh seeds)\n"
    "  --play           with --headless or --frames: a scripted player presses start and rides\n"
    "  --share          the scripted player shares its run's replay as a link at the game over\n"
    "  --race           the scripted player races its run's ghost from the game over, then goes home\n"
    "  --help           show this text\n";

struct Options {
    bool headless = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    std::optional<std::string> server;
    std::optional<std::string> deeplink;
    std::optional<std::string> screenshot;
    std::optional<int32_t> seed;
    bool scriptedPlayer = false;
    bool share = false;
    bool race = false;
};

// Every numeric option is read one way: decimal digits only (no sign, no
// spaces, no hexadecimal), the whole value, within its range.
bool WholeNumber(const char* option, const char* text, long long min, long long max, long long& out)
{
    const std::string_view v(text);
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, 10);
    const bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits || ec != std::errc() || end != v.data() + v.size() || n < min || n > max) {
        std::fprintf(stderr, "korvan: %s takes a whole number from %lld to %lld, not \"%s\"\n", option, min, max,
                     text);
        return false;
    }
    out = n;
    return true;
}

// A positive decimal number ("2", "0.5", "1e2"): no sign, spaces or hexadecimal.
bool PositiveNumber(const char* option, const char* text, double& out)
{
    const std::string_view v(text);
    double n = 0;
    const bool plain = !v.empty() && (std::isdigit(static_cast<unsigned char>(v.front())) || v.front() == '.') &&
                       v.find_first_of("xXpP") == std::string_view::npos;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, std::chars_format::general);
    if (!plain || ec != std::errc() || end != v.data() + v.size() || !(n > 0) || !std::isfinite(n)) {
        std::fprintf(stderr, "korvan: %s takes a positive number, not \"%s\"\n", option, text);
        return false;
    }
    out = n;
    return true;
}

bool NotEmpty(const char* option, const char* text)
{
    if (*text)
        return true;
    std::fprintf(stderr, "korvan: %s needs a value, not an empty one\n", option);
    return false;
}

// Parses the command line; nullopt (after a message) when it is bad or help was asked.
std::optional<Options> Parse(int argc, char** argv, int& exitCode)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korvan: %s needs %s\n%s", argv[i], what, USAGE);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            exitCode = 0;
            return std::nullopt;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--play") {
            o.scriptedPlayer = true;
        } else if (a == "--share") {
            o.share = true;
        } else if (a == "--race") {
            o.race = true;
        } else if (a == "--seed") {
            const char* v = value("a number");
            long long n = 0;
            if (!v || !WholeNumber(argv[i - 1], v, 0, std::numeric_limits<int32_t>::max(), n)) {
                exitCode = 2;
                return std::nullopt;
            }
            o.seed = static_cast<int32_t>(n);
        } else if (a == "--frames") {
            const char* v = value("a number");
            long long n = 0;
            if (!v || !WholeNumber(argv[i - 1], v, 1, std::numeric_limits<long>::max(), n)) {
                exitCode = 2;
                return std::nullopt;
            }
            o.frames = static_cast<long>(n);
        } else if (a == "--seconds") {
            const char* v = value("a number");
            double n = 0;
            if (!v || !PositiveNumber(argv[i - 1], v, n)) {
                exitCode = 2;
                return std::nullopt;
            }
            o.seconds = n;
        } else if (a == "--data-dir" || a == "--content") {
            const char* v = value("a folder");
            if (!v || !NotEmpty(argv[i - 1], v)) {
                exitCode = 2;
                return std::nullopt;
            }
            (a == "--data-dir" ? o.dataDir : o.contentDir) = std::string(v);
        } else if (a == "--screenshot") {
            const char* v = value("a file name");
            if (!v || !NotEmpty(argv[i - 1], v)) {
                exitCode = 2;
                return std::nullopt;
            }
            if (!engine::Screenshot::FormatOf(v)) {
                std::fprintf(stderr, "korvan: --screenshot \"%s\": the name must end in .png, .jpg or .jpeg\n", v);
                exitCode = 2;
                return std::nullopt;
            }
            o.screenshot = std::string(v);
        } else if (a == "--server" || a == "--deeplink") {
            const char* v = value("an address");
            if (!v || !NotEmpty(argv[i - 1], v)) {
                exitCode = 2;
                return std::nullopt;
            }
            (a == "--server" ? o.server : o.deeplink) = std::string(v);
        } else {
            std::fprintf(stderr, "korvan: unknown option \"%s\"\n%s", argv[i], USAGE);
            exitCode = 2;
            return std::nullopt;
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    std::optional<Options> options = Parse(argc, argv, exitCode);
    if (!options)
        return exitCode;
    if (options->dataDir)
        engine::AppFolders::SetBase(*options->dataDir);
    {
        // One game per data folder: a second copy would overwrite the saves
        // of the first. A folder that cannot be written is let through; its
        // saves fail and the session's end says so.
        std::string why;
        const auto lock = engine::DataFolderLock::Acquire(engine::AppFolders::Data(), &why);
        if (lock == engine::DataFolderLock::Result::HeldByOther) {
            // A link opened while the game runs goes to the running copy,
            // which checks it as any link it is given.
            if (options->deeplink) {
                std::string error;
                if (!platform::LinkInbox::Send(engine::AppFolders::Data(), *options->deeplink, &error)) {
                    std::fprintf(stderr, "korvan: %s; the link was not handed to the running copy: %s\n", why.c_str(),
                                 error.c_str());
                    return 4;
                }
                std::printf("korvan: handed the link to the running copy (%s)\n", why.c_str());
                return 0;
            }
            std::fprintf(stderr, "korvan: %s; quitting without touching its saves\n", why.c_str());
            return 4;
        }
        if (lock == engine::DataFolderLock::Result::Unavailable)
            std::fprintf(stderr, "korvan: %s\n", why.c_str());
    }
    if (options->contentDir) {
        // A content folder given by hand must be one: a game started on
        // nothing would play an empty scene without saying why.
        std::error_code ec;
        if (!std::filesystem::is_directory(*options->contentDir, ec)) {
            std::fprintf(stderr, "korvan: --content \"%s\" is not a folder\n", options->contentDir->c_str());
            return 2;
        }
        engine::Resources::SetContentRoot(*options->contentDir);
        const std::string root = korvan::Global::ResourceRoot();
        if (root.empty() || !engine::Resources::IsValidPath(root) ||
            !std::filesystem::is_directory(std::filesystem::path(*options->contentDir) / root, ec)) {
            std::fprintf(stderr,
                         "korvan: --content \"%s\" holds no resource root (a %s text naming a folder beside it)\n",
                         options->contentDir->c_str(), korvan::Global::RESOURCE_ROOT_RESOURCE);
            return 2;
        }
    }

    if (options->screenshot && options->headless) {
        std::fprintf(stderr, "korvan: --screenshot needs a renderer; it cannot be used with --headless\n");
        return 2;
    }
    engine::Window window;
    bool windowed = false;  // a window on a display
    bool offscreen = false; // drawing without a display (screenshots)
    if (!options->headless) {
        std::string error;
        if (engine::Window::OffscreenRequested() || !engine::Window::DisplayAvailable()) {
            if (options->screenshot || engine::Window::OffscreenRequested()) {
                if (window.Open("Korvan", 1280, 720, &error, engine::Window::Mode::Offscreen))
                    offscreen = true;
                else
                    std::fprintf(stderr, "korvan: no off-screen GL context (%s)\n", error.c_str());
            } else {
                std::fprintf(stderr, "korvan: no display; running headless\n");
            }
        } else if (!window.Open("Korvan", 1280, 720, &error)) {
            std::fprintf(stderr, "korvan: no window (%s); running headless\n", error.c_str());
        } else {
            windowed = true;
        }
    }
    if (options->screenshot && !windowed && !offscreen)
        return 1;

    engine::Engine::Options engineOptions;
    engineOptions.clock = windowed ? engine::Engine::Clock::Wall : engine::Engine::Clock::Stepped;
    engineOptions.steppedDeltaTime = 1.0f / 60.0f;
    engine::Engine::Init(engineOptions);
    // Packaged meshes and templates may be glTF files, with or without a window.
    engine::GltfImporter::Install();
    engine::GLUICanvas uiCanvas;
    // The keyboard, mouse, fingers and pads through SDL in a window; a
    // scripted player's keys headless (or when asked to play).
    std::unique_ptr<engine::SdlInput> sdlInput;
    engine::ScriptedInput scriptedInput;
    // Space, up and W jump; the arrows and A/D steer ("Horizontal").
    const engine::AxisBinding jump{"Jump", {engine::KeyCode::Space, engine::KeyCode::UpArrow, engine::KeyCode::W,
                                            engine::KeyCode::JoystickButton0}, {}, ""};
    scriptedInput.SetAxisBinding(jump);
    // Headless without a limit plays one session: a scripted player rides
    // from the splash through a run and back home.
    const bool untilSessionEnds = !windowed && !options->frames && !options->seconds;
    const bool scripted = !windowed || options->scriptedPlayer;
    korvan::ScriptedPlayer player(scriptedInput);
    player.shareAtGameOver = options->share;
    player.raceGhostAtGameOver = options->race;
    // A whole headless session ends with a visit to the Me screen and the shop.
    player.shopAfterRun = untilSessionEnds;
    player.tourAfterRun = untilSessionEnds;
    if (scripted) {
        engine::Engine::SetInput(&scriptedInput);
    } else {
        sdlInput = std::make_unique<engine::SdlInput>();
        sdlInput->SetAxisBinding(jump);
        window.SetEventHandler([&sdlInput](const SDL_Event& e) { sdlInput->HandleEvent(e); });
        engine::Engine::SetInput(sdlInput.get());
    }
    if (options->seed)
        korvan::RunStateMachine::SeedSession(*options->seed);
    if (windowed || offscreen) {
        engine::Engine::SetRenderer(&window.renderer());
        engine::DebugDraw::AttachTo(window.glRenderer());
        uiCanvas.AttachTo(window.glRenderer());
        engine::Engine::SetCanvas(&uiCanvas);
    }

    // The player data is loaded (or created and written at once) before the
    // first scene, as the start-up sequence does, and reported to analytics.
    korvan::ServiceWiring::WireStartupReports();
    korvan::GameManager::LoadGameData();
    korvan::ServiceWiring::Options wiring;
    wiring.serverAddress = options->server;
    wiring.deepLink = options->deeplink;
    if (!korvan::ServiceWiring::WireAtStartup(wiring)) {
        engine::Engine::Quit();
        return 2;
    }
    // Sound through the SDL device in a window, into the null device headless.
    engine::AudioDevice::Start(!windowed);
    const bool newSave = korvan::GameData::IsNewSaveGame();

    korvan::GameScenes::Register();
    // A new player (no save when the game started) first watches the
    // animatic, which hands over to the splash and on into the first run.
    engine::SceneManager::LoadScene(newSave ? korvan::GameScenes::ANIMATIC : korvan::GameScenes::SPLASH);
    float runDistance = 0.0f;
    const engine::EventToken runEnded =
        korvan::RunStateMachine::onRunEnded.Subscribe([&runDistance](float d) { runDistance = d; });
    // The run's states, for whoever follows the session.
    std::string states;
    const engine::EventToken stateChanged =
        korvan::RunStateMachine::onStateChanged.Subscribe([&states](korvan::LevelState s) {
            states += states.empty() ? "" : " ";
            states += korvan::ToString(s);
            if (std::getenv("KORVAN_TRACE"))
                std::fprintf(stderr, "state %s at %.2f\n", std::string(korvan::ToString(s)).c_str(), engine::Time::UnscaledTimeAsDouble());
        });
    std::shared_ptr<engine::Texture> lastFrame;
    bool runStarted = false;
    long frames = 0;
    while (!engine::Engine::IsQuitRequested()) {
        if (options->frames && frames >= *options->frames)
            break;
        if (options->seconds && engine::Time::UnscaledTimeAsDouble() >= *options->seconds - 1e-9)
            break;
        if (windowed || offscreen)
            window.PumpEvents();
        if (scripted)
            player.Feed();
        // The picture is read back from the last frame (every frame when
        // the last one is not known ahead).
        const bool capture = options->screenshot && (!options->frames || frames + 1 == *options->frames);
        if (capture)
            window.glRenderer().RequestCapture();
        engine::Engine::Step();
        if (capture)
            if (auto shot = window.glRenderer().TakeCapture())
                lastFrame = std::move(shot);
        ++frames;
        const std::string& scene = engine::SceneManager::ActiveScene().name();
        if (scene == "Level")
            runStarted = true;
        else if (untilSessionEnds && runStarted && scene == "Home" && !korvan::SharingWiring::LinkWaiting() &&
                 (!scripted || player.visitsDone()))
            break;
    }

    // The saves asked for are on the disk (or known to have failed) before
    // the session's end is told.
    korvan::Persist::Flush();
    std::string saveError = korvan::GameData::LastSaveError();
    std::printf("korvan: %ld frames, %.2f game seconds, scene \"%s\", save %s\n", frames,
                engine::Time::GameTimeAsDouble(), engine::SceneManager::ActiveScene().name().c_str(),
                !saveError.empty() ? "not written" : newSave ? "created" : "loaded");
    if (!saveError.empty())
        std::fprintf(stderr, "korvan: the save was not written: %s\n", saveError.c_str());
    if (korvan::RunStateMachine::instance)
        runDistance = korvan::RunStateMachine::instance->runDistance();
    if (runStarted)
        std::printf("korvan: run distance %.2f, states %s\n", runDistance, states.c_str());
    korvan::RunStateMachine::onRunEnded.Unsubscribe(runEnded);
    korvan::RunStateMachine::onStateChanged.Unsubscribe(stateChanged);
    int result = 0;
    if (options->screenshot) {
        std::string error;
        if (!lastFrame) {
            std::fprintf(stderr, "korvan: no frame was drawn for the screenshot\n");
            result = 1;
        } else if (!engine::Screenshot::Write(*lastFrame, *options->screenshot, &error)) {
            std::fprintf(stderr, "korvan: %s\n", error.c_str());
            result = 1;
        } else {
            std::printf("korvan: wrote %s (%d x %d)\n", options->screenshot->c_str(), lastFrame->width(), lastFrame->height());
        }
    }
    engine::Engine::Quit();
    // What the session met, by name (grinds, tricks, pickups by kind,
    // screens...), with what the way out did (the reminders scheduled).
    if (const std::string met = korvan::SessionTally::ToString(); !met.empty())
        std::printf("korvan: met %s\n", met.c_str());
    korvan::ServiceWiring::Shutdown();
    korvan::Persist::Flush();
    if (saveError.empty()) {
        // A save made on the way out.
        saveError = korvan::GameData::LastSaveError();
        if (!saveError.empty())
            std::fprintf(stderr, "korvan: the save was not written: %s\n", saveError.c_str());
    }
    // Headless, a session whose save did not reach the disk did not succeed.
    if (!saveError.empty() && !windowed && result == 0)
        result = 3;
    engine::AudioDevice::Shutdown();
    engine::Engine::SetInput(nullptr);
    window.SetEventHandler(nullptr);
    sdlInput.reset();
    engine::Engine::SetRenderer(nullptr);
    engine::Engine::SetCanvas(nullptr);
    uiCanvas.ReleaseGpu();
    engine::DebugDraw::ReleaseGpu();
    lastFrame.reset();
    window.Close();
    // Errors said many times (once a frame) were written once; their counts now.
    engine::Log::SummariseRepeats();
    return result;
}
