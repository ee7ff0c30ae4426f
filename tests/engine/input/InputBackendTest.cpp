// The event-fed input backends: frame edges, fingers, axes, scripts, and
// the SDL event translation.

#include "engine/EngineTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/scene/Screen.h"

namespace {

using engine::KeyCode;
using engine::Touch;

TEST(BufferedInputTest, KeysShowTheirChangesForOneFrameEvenWhenTappedBetweenFrames)
{
    engine::BufferedInput in;
    // Fed events are held until BeginFrame, which makes them the state that the getters report for
    // that frame.
    in.FeedKey(KeyCode::A, true);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(KeyCode::A));
    EXPECT_TRUE(in.GetKeyDown(KeyCode::A));
    // A frame without new events keeps the key held but clears its down edge.
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(KeyCode::A));
    EXPECT_FALSE(in.GetKeyDown(KeyCode::A));
    in.FeedKey(KeyCode::A, false);
    // Press and release reach the same frame. Keeping only the final state would lose the tap, so
    // both edges must be reported together.
    in.FeedKey(KeyCode::Space, true);
    in.FeedKey(KeyCode::Space, false);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyUp(KeyCode::A));
    EXPECT_FALSE(in.GetKey(KeyCode::A));
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
    // The named button follows the Space key, edge included.
    EXPECT_TRUE(in.GetButtonDown("Submit"));
    // A mouse button can be read by its index and also as a key code; the other indexes are
    // unaffected.
    in.FeedMouseButton(1, true);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonDown(1));
    EXPECT_TRUE(in.GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(BufferedInputTest, FingersBeginMoveStayAndEndInTheirOwnFrames)
{
    engine::BufferedInput in;
    // The finger ids 3 and 5 are not indexes: GetTouch counts from 0 through the current touches,
    // here in the order they began.
    in.FeedTouch(3, {10, 10}, Touch::Phase::Began);
    in.FeedTouch(5, {50, 50}, Touch::Phase::Began);
    in.FeedTouch(5, {50, 50}, Touch::Phase::Ended); // a tap between two frames
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).fingerId, 3);
    EXPECT_EQ(in.GetTouch(0).phase, Touch::Phase::Began);
    EXPECT_EQ(in.GetTouch(1).phase, Touch::Phase::Began);
    // Only finger 3 gets an event here. Finger 5 still shows its Ended phase in the next frame,
    // because the first frame was spent on Began.
    in.FeedTouch(3, {14, 13}, Touch::Phase::Moved);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).phase, Touch::Phase::Moved);
    // The delta is measured from the position of the previous frame: (14, 13) - (10, 10) = (4, 3).
    EXPECT_EQ(in.GetTouch(0).deltaPosition, glm::vec2(4, 3));
    EXPECT_EQ(in.GetTouch(1).phase, Touch::Phase::Ended);
    // Finger 5 is removed one frame after its end was shown, and finger 3, with no event, turns
    // Stationary.
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, Touch::Phase::Stationary);
    in.FeedTouch(9, {0, 0}, Touch::Phase::Ended); // unknown: nothing
    // A cancelled finger follows the same rule as an ended one: visible for one frame with that
    // phase, then gone.
    in.FeedTouch(3, {14, 13}, Touch::Phase::Canceled);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, Touch::Phase::Canceled);
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.GetTouch(7).fingerId, 0); // out of range: an empty touch
}

// Backends installed in a running engine with 1/60 s frames.
class TimedInputTest : public enginetest::EngineFixture {
protected:
    // The engine is given the address of the caller's backend, so that object has to outlive the
    // steps that use it.
    void Install(engine::InputBackend& in) { engine::Engine::SetInput(&in); }
    void TearDown() override
    {
        // The backend is a local of the test body and is already destroyed when TearDown runs, so
        // the engine's pointer is cleared before the base teardown.
        engine::Engine::SetInput(nullptr);
        EngineFixture::TearDown();
    }
};

TEST_F(TimedInputTest, NamedAxesAreRawAtOnceAndSmoothedOverTime)
{
    engine::BufferedInput in;
    Install(in);
    in.FeedKey(KeyCode::RightArrow, true);
    // Six frames of 1/60 s make 0.1 s. The raw axis is at its full value from the key alone, while
    // the smoothed one has only climbed to 0.3.
    Step(6);
    EXPECT_EQ(in.GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.3f, 1e-3f); // 3 units a second for 0.1 s
    // Another half second would add 1.5, so this also shows the smoothed value stopping at 1.
    Step(30);
    EXPECT_EQ(in.GetAxis("Horizontal"), 1.0f);
    in.FeedKey(KeyCode::RightArrow, false);
    in.FeedKey(KeyCode::LeftArrow, true);
    // A single step, because the down edge lasts one frame and would be gone after the five that
    // follow.
    Step();
    EXPECT_TRUE(in.GetButtonDown("Horizontal"));
    Step(5);
    // Six frames after the reversal the value is -0.3. Without the snap to 0 it would still be on
    // its way down from 1, at 0.7.
    EXPECT_NEAR(in.GetAxis("Horizontal"), -0.3f, 1e-3f); // snapped through 0
    // A stick under the dead zone reads 0; a stronger one wins over the keys.
    in.FeedKey(KeyCode::LeftArrow, false);
    in.FeedDeviceAxis("LeftStickY", 0.1f);
    in.FeedDeviceAxis("LeftStickX", 0.6f);
    Step();
    EXPECT_EQ(in.GetAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(in.GetAxisRaw("Horizontal"), 0.6f);
    // The stick value is not smoothed: 0.6 is there in its first frame.
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.6f);
    EXPECT_FALSE(in.GetButtonDown("Horizontal")); // a stick is no button
    // NaN must not reach the game as an axis value; it reads 0, like an axis name that is not
    // known.
    in.FeedDeviceAxis("Throttle", std::nanf(""));
    EXPECT_EQ(in.GetAxis("Throttle"), 0.0f);
    EXPECT_EQ(in.GetAxis("Unknown"), 0.0f);
}

TEST_F(TimedInputTest, ScriptedEventsArriveAtTheirFramesAndTimes)
{
    engine::ScriptedInput script;
    Install(script);
    // Wait counts from the previous position in the script, so the key is released at frame 3.
    script.AtFrame(2).KeyDown(KeyCode::Return).Wait(1).KeyUp(KeyCode::Return);
    script.AtTime(0.05).TouchDown(1, {5, 5}).AtTime(0.05).Axis("Vertical", 1.0f);
    // Added last but due first: events are ordered by their frame, not by the order of the calls.
    // The move comes before the press so that the press is seen at x = 40.
    script.AtFrame(1).MouseMove({40, 30}).MouseDown(0);
    std::vector<std::string> seen;
    bool vertical = false;
    for (int f = 0; f < 6; ++f) {
        Step();
        if (script.GetKeyDown(KeyCode::Return))
            seen.push_back("return down " + std::to_string(f));
        if (script.GetKeyUp(KeyCode::Return))
            seen.push_back("return up " + std::to_string(f));
        if (script.GetMouseButtonDown(0))
            seen.push_back("mouse " + std::to_string(f) + " at " + std::to_string(static_cast<int>(script.mousePosition().x)));
        if (script.touchCount() && script.GetTouch(0).phase == Touch::Phase::Began)
            seen.push_back("touch " + std::to_string(f));
        // The axis keeps its value, unlike the one-frame edges above, so the flag records only its
        // first frame.
        if (script.GetAxisRaw("Vertical") == 1.0f && !vertical) {
            vertical = true;
            seen.push_back("vertical " + std::to_string(f));
        }
    }
    // 1/60 s frames: 0.05 s is reached in the third (frame 2), at the script's first frame's time 1/60.
    EXPECT_EQ(seen, (std::vector<std::string>{"mouse 1 at 40", "return down 2", "touch 2", "vertical 2", "return up 3"}));
    EXPECT_TRUE(script.finished());
    // The count is of frames begun, one more than the last index f.
    EXPECT_EQ(script.frame(), 6u);
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false)
{
    // Starts from an empty event, so that a test sets only the fields its case needs.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(SdlInputTest, SdlEventsBecomeKeysPointersFingersAndAxes)
{
    // The size has to be set before the events, since pointer and finger positions are computed
    // from it.
    engine::Screen::SetSize(800, 600);
    engine::SdlInput in;
    EXPECT_TRUE(in.HandleEvent(Key(SDL_KEYDOWN, SDLK_w)));
    in.HandleEvent(Key(SDL_KEYDOWN, SDLK_w, true)); // a repeat is no new press
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 50;
    in.HandleEvent(motion);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    // SDL gives finger positions as fractions from the top left: 0.25 * 800 = 200 across and 600 -
    // 0.25 * 600 = 450 from the bottom.
    finger.tfinger.fingerId = 42;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.25f;
    in.HandleEvent(finger);
    SDL_Event stick{};
    stick.type = SDL_CONTROLLERAXISMOTION;
    stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL counts stick y downward, so up is negative; the backend flips it and scales it to
    // exactly 1.
    stick.caxis.value = -32767; // pushed up
    in.HandleEvent(stick);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    in.HandleEvent(pad);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(KeyCode::W));
    // SDL's y of 50 from the top becomes 600 - 50 = 550.
    EXPECT_EQ(in.mousePosition(), glm::vec2(100, 550)); // from the bottom
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).fingerId, 42);
    EXPECT_EQ(in.GetTouch(0).position, glm::vec2(200, 450));
    EXPECT_TRUE(in.touchSupported());
    EXPECT_EQ(in.GetAxisRaw("LeftStickY"), 1.0f);
    EXPECT_EQ(in.GetAxisRaw("Vertical"), 1.0f);
    // The pad's A button acts both as a named button and as a key code.
    EXPECT_TRUE(in.GetButtonDown("Submit"));
    EXPECT_TRUE(in.GetKey(KeyCode::JoystickButton0));

    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1280;
    resize.window.data2 = 720;
    // A resize goes straight to the screen, with no BeginFrame needed before the new size is read.
    EXPECT_TRUE(in.HandleEvent(resize));
    EXPECT_EQ(engine::Screen::width(), 1280);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // False is the signal to stop running; the handled key and resize events above return true.
    EXPECT_FALSE(in.HandleEvent(quit));
    // The screen size is shared static state, so it is put back for the tests that run later.
    engine::Screen::Reset();
}

TEST(SdlInputTest, LocalesNameTheSystemLanguage)
{
    struct Case {
        const char* language;
        const char* country;
        const char* name;
    };
    // The language code is matched whatever its case, the country separates the two kinds of
    // Chinese, and an unlisted code still gets a name.
    for (const Case c : {Case{"de", "DE", "German"}, Case{"EN", "", "English"}, Case{"zh", "TW", "ChineseTraditional"},
                         Case{"zh", "CN", "ChineseSimplified"}, Case{"pt", "BR", "Portuguese"}, Case{"xx", "", "Unknown"}})
        EXPECT_EQ(engine::SdlInput::LanguageName(c.language, c.country), c.name) << c.language;
    // The keypad's Enter has its own code, separate from Return, and a key without a counterpart
    // gives None.
    EXPECT_EQ(engine::SdlInput::KeyFromSdl(SDLK_KP_ENTER), KeyCode::KeypadEnter);
    EXPECT_EQ(engine::SdlInput::KeyFromSdl(SDLK_F5), KeyCode::F5);
    EXPECT_EQ(engine::SdlInput::KeyFromSdl(SDLK_CAPSLOCK), KeyCode::None);
}

} // namespace
