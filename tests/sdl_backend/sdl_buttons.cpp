// The SDL backend's mouse buttons on a real X display: SDL's button events,
// however many come between two reads of the mouse, are handed out one a
// read, in order (the table in tests/support/button_cases.h). The events are put on
// SDL's own queue, where the X server's would arrive, so no test depends on
// how fast they come.
#include "support/button_cases.h"
#include "platform/platform.h"

#include <SDL2/SDL.h>
#include <array>
#include <gtest/gtest.h>

namespace {

plat::InputDevice* g_mouse = nullptr;
plat::InputDevice* g_keyboard = nullptr;

// What the loop does between two passes: every pending message taken (the
// backend takes SDL's events there).
void Pump() {
    plat::Message message;
    while (plat::PeekMessage(&message)) {
    }
}

void Push(Uint8 sdlButton, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = sdlButton;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushKey(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// One pass's read of the keyboard.
std::array<uint8_t, plat::kKeyboardStateSize> ReadKeys() {
    Pump();
    std::array<uint8_t, plat::kKeyboardStateSize> keys{};
    EXPECT_EQ(plat::GetDeviceState(g_keyboard, int(keys.size()), keys.data()), plat::InputOk);
    return keys;
}

// One pass's read of the mouse.
plat::MouseState Read() {
    Pump();
    plat::MouseState state;
    EXPECT_EQ(plat::GetDeviceState(g_mouse, int(sizeof state), &state), plat::InputOk);
    return state;
}

class SdlButtons : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plat::Window* window =
            plat::CreateAppWindow("sdl buttons", 64, 64, plat::WindowStyle::Framed);
        ASSERT_NE(window, nullptr);
        plat::InputSystem* system = nullptr;
        ASSERT_EQ(plat::CreateInputSystem(&system), plat::InputOk);
        ASSERT_EQ(plat::CreateDevice(system, plat::DeviceKind::Mouse, &g_mouse), plat::InputOk);
        ASSERT_EQ(plat::SetCooperativeLevel(g_mouse, window,
                                            plat::CoopNonExclusive | plat::CoopForeground),
                  plat::InputOk);
        ASSERT_EQ(plat::SetDataFormat(g_mouse, plat::DataFormat::Mouse), plat::InputOk);
        ASSERT_EQ(plat::CreateDevice(system, plat::DeviceKind::Keyboard, &g_keyboard),
                  plat::InputOk);
        ASSERT_EQ(plat::SetDataFormat(g_keyboard, plat::DataFormat::Keyboard), plat::InputOk);
        ASSERT_EQ(plat::SetCooperativeLevel(g_keyboard, window,
                                            plat::CoopNonExclusive | plat::CoopForeground),
                  plat::InputOk);
        Pump();
        ASSERT_EQ(plat::Acquire(g_mouse), plat::InputOk);
        ASSERT_EQ(plat::Acquire(g_keyboard), plat::InputOk);
    }
};

TEST_F(SdlButtons, TransitionsBetweenReadsAreHandedOutOneARead) {
    struct Button {
        Uint8 sdl;
        int index;
    };
    for (const button_cases::Case& c : button_cases::Table())
        for (Button button : {Button{SDL_BUTTON_LEFT, 0}, Button{SDL_BUTTON_RIGHT, 1}}) {
            // Both buttons up, and read so, before the case.
            Push(SDL_BUTTON_LEFT, false);
            Push(SDL_BUTTON_RIGHT, false);
            for (plat::MouseState state = Read(); state.rgbButtons[0] || state.rgbButtons[1];)
                state = Read();
            const int other = 1 - button.index;
            const std::string seen = button_cases::Play(
                c, [&](bool down) { Push(button.sdl, down); },
                [&] {
                    const plat::MouseState state = Read();
                    EXPECT_EQ(state.rgbButtons[other], 0) << c.name;
                    return (state.rgbButtons[button.index] & 0x80) != 0;
                });
            EXPECT_EQ(seen, c.reads) << c.name << ", SDL button " << int(button.sdl);
        }
}

// SDL's key events queue the same way: a press and a release between two
// reads of the keyboard read down, then up; the key state says up already.
TEST_F(SdlButtons, KeyTransitionsBetweenReadsAreHandedOutOneARead) {
    for (const button_cases::Case& c : button_cases::Table()) {
        PushKey(SDL_SCANCODE_W, false);
        PushKey(SDL_SCANCODE_ESCAPE, false);
        while (ReadKeys()[plat::KEY_W]) {
        }
        const std::string seen = button_cases::Play(
            c, [&](bool down) { PushKey(SDL_SCANCODE_W, down); },
            [&] {
                const auto keys = ReadKeys();
                EXPECT_EQ(keys[plat::KEY_ESCAPE], 0) << c.name;
                return (keys[plat::KEY_W] & 0x80) != 0;
            });
        EXPECT_EQ(seen, c.reads) << c.name;
    }
    PushKey(SDL_SCANCODE_W, false);
    while (ReadKeys()[plat::KEY_W]) {
    }
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_W, false);
    EXPECT_EQ(ReadKeys()[plat::KEY_W], 0x80);
    EXPECT_EQ(plat::GetKeyState(plat::VK_W) & 0x80, 0);
    EXPECT_EQ(ReadKeys()[plat::KEY_W], 0);
}

} // namespace
