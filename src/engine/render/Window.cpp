/*
 * Owns the SDL window, its OpenGL context and the renderer, and passes SDL events on to input,
 * Screen and Engine. Open builds these in order, SDL first and the renderer last; Close takes them
 * down in reverse and also serves as the clean-up when Open fails halfway. PumpEvents drains the
 * queue and does nothing without a window. SDL expects events to be pumped on the thread that
 * started video, so Open and PumpEvents belong on the same one.
 */
#include "engine/render/Window.h"

#include <cstdlib>
#include <string_view>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/NullInput.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Screen.h"

namespace engine {

namespace {
// Keys without a counterpart become None, which PumpEvents leaves out of the input state.
KeyCode ToKeyCode(SDL_Keycode k)
{
    // SDL names a letter key by its lower-case code even with Shift held, so no upper-case range
    // is needed.
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9))
        return static_cast<KeyCode>(k); // same codes as ASCII
    switch (k) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_MENU: return KeyCode::Menu;
    case SDLK_PAUSE: return KeyCode::Pause;
    default: break;
    }
    // SDL numbers F1 to F12 in one run, so F5 becomes KeyCode::F1 + 4; KeyCode must keep its
    // twelve in a row too. SDL's F13 starts a separate run, hence the upper limit.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}

} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlStarted = false;
    NullInput input;
    GlRenderer renderer;
    EventHandler handler;
    // On the desktop the application is in the background while its window
    // is minimised or has lost the focus.
    bool minimised = false;
    // Two flags, because either reason alone is enough: a window restored without focus still
    // counts as in the background.
    bool unfocused = false;
    void NoteBackground() const { Engine::SetApplicationPaused(minimised || unfocused); }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
Window::~Window() { Close(); }

bool Window::OffscreenRequested()
{
    // getenv gives null for an unset variable, which a string_view must not be built from.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string_view(driver) == "offscreen";
}

bool Window::DisplayAvailable()
{
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display. Only the environment is looked at; no
    // connection is tried.
    return (x && *x) || (wl && *wl);
}

bool Window::Open(const std::string& title, int width, int height, std::string* error, Mode mode)
{
    // Opening again starts from nothing, so an earlier window and context are not leaked.
    Close();
    // The message is put together before Close, whose SDL calls could replace or clear the text of
    // SDL_GetError.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why + ": " + SDL_GetError();
        Close();
        return false;
    };
    // The off-screen driver draws through Mesa's EGL without a display.
    // Off-screen overrides SDL_VIDEODRIVER; a window takes whatever it names.
    if (mode == Mode::Offscreen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // SDL chooses its video driver in this call, so the hint has to be settled before it.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail("no video");
    impl_->sdlStarted = true;
    // SDL reads these attributes when it creates the window and the context, so setting them later
    // would have no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // With high DPI allowed, the drawable can have more pixels than the size asked for: 800 × 600
    // may give 1600 × 1200 on a display scaled by two.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (mode == Mode::Windowed ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!impl_->window)
        return fail("no window");
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context)
        return fail("no OpenGL 3.3 core context");
    // SDL_GL_CreateContext has also made the context current, which the renderer's Init needs for
    // its GL calls.
    GlContext::Begin();
    // An interval of 1 makes each swap wait for the display's refresh; off-screen there is nothing
    // to wait for.
    if (mode == Mode::Windowed)
        SDL_GL_SetSwapInterval(1);
    std::string why;
    if (!impl_->renderer.Init(&why)) {
        // `fail` takes its reason from SDL_GetError, so the renderer's reason is put there first.
        // The "%s" keeps a percent sign in the text from being read as a format.
        SDL_SetError("%s", why.c_str());
        return fail("the renderer cannot start");
    }
    // The callback holds the bare window pointer, so it may run only while this window exists;
    // Close shuts the renderer down before destroying it.
    SDL_Window* window = impl_->window;
    impl_->renderer.SetPresent([window] { SDL_GL_SwapWindow(window); });
    int w = 0;
    int h = 0;
    // Screen is given drawable pixels, which can differ from the window's size in its own units.
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    Screen::SetSize(w, h);
    return true;
}

void Window::Close()
{
    // The renderer goes first, while the context its GL objects belong to still exists. This
    // branch also runs after a failed Init, so Shutdown has to cope with a renderer that started
    // only partly.
    if (impl_->context) {
        impl_->renderer.Shutdown();
        GlContext::End();
        SDL_GL_DeleteContext(impl_->context);
        // Each handle is cleared once released, so a second Close, such as the destructor's, does
        // nothing.
        impl_->context = nullptr;
    }
    if (impl_->window) {
        SDL_DestroyWindow(impl_->window);
        impl_->window = nullptr;
    }
    if (impl_->sdlStarted) {
        // SDL_Quit ends all SDL subsystems in the process, whoever started them.
        SDL_Quit();
        impl_->sdlStarted = false;
    }
}

bool Window::IsOpen() const { return impl_->window != nullptr; }

void Window::PumpEvents()
{
    if (!impl_->window)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: Engine::RequestQuit(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL repeats KEYDOWN while a key is held, so SetKey can get true several times before
            // one false.
            if (KeyCode k = ToKeyCode(e.key.keysym.sym); k != KeyCode::None)
                impl_->input.SetKey(k, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Left is 0 and right is 1; the middle and any extra buttons share 2.
            impl_->input.SetMouseButton(e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2,
                                        e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION: {
            int w = 0;
            int h = 0;
            // SDL counts y from the top, so it is flipped: in a window 600 high, y = 100 becomes
            // 500.
            SDL_GetWindowSize(impl_->window, &w, &h);
            // Pixels from the bottom left, like touches.
            impl_->input.SetMousePosition({static_cast<float>(e.motion.x), static_cast<float>(h - e.motion.y)});
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
                impl_->minimised = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
                impl_->NoteBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                impl_->unfocused = e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
                impl_->NoteBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // SDL sends SIZE_CHANGED for resizes made by the program as well as by the user,
                // so one branch serves both.
                int w = 0;
                int h = 0;
                SDL_GL_GetDrawableSize(impl_->window, &w, &h);
                Screen::SetSize(w, h);
            }
            break;
        default: break;
        }
        // Runs after the built-in handling, so the handler sees input and Screen already updated.
        // It also gets the event types ignored above.
        if (impl_->handler)
            impl_->handler(e);
    }
}

void Window::SetEventHandler(EventHandler handler) { impl_->handler = std::move(handler); }

InputBackend& Window::input() { return impl_->input; }
// Both accessors return the same object, which lives as long as this Window, open or closed.
Renderer& Window::renderer() { return impl_->renderer; }
GlRenderer& Window::glRenderer() { return impl_->renderer; }

} // namespace engine
