// Runs the real game headless on the scripted platform, one pass of the loop
// at a time, from a game folder of its own.
#pragma once

#include "app/Application.h"
#include "platform/script/script.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// A fresh temporary folder made the current directory: options.txt (unless
// options is empty) and Data/ pointing at the generated tree. The previous
// directory comes back when it ends.
class GameFolder {
public:
    explicit GameFolder(std::optional<std::string> options, bool linkData = true);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    std::string path;

private:
    std::string previous_;
};

// Tears down whatever an earlier run left: the screens, the application
// record (rebuilt as the program's start has it), the platform (a fresh
// scripted machine) and the texture slots that pointed into the old context.
void ResetGame();

// One game run. Start() is WinMain up to the loop, Frame() one pass of the
// loop, Finish() the loop's end.
class Game {
public:
    // options: the text of options.txt, or nullopt for no file at all.
    explicit Game(std::optional<std::string> options = std::string("800 600 200 24 0"));
    ~Game();

    // Start-up as WinMain runs it; false when it would return 1. The clock
    // starts at startMs so that the game's times are not 0.
    bool Start(uint32_t startMs = 1000);
    // Advances the clock by ms, then one pass of the loop: every pending
    // message, then one idle turn. False once a quit message was taken.
    bool Frame(uint32_t ms = 16);
    // Runs n passes; false as soon as one takes a quit message.
    bool Frames(int n, uint32_t ms = 16);
    // The close box: runs the loop to its end and returns the exit code.
    int Close();
    // The loop's end after a quit was taken (or right away): Shutdown, the
    // cursor shown again; returns the exit code.
    int Finish();

    bool started = false;
    bool quit = false;
    int exitCode = -1;
    GameFolder folder;
};

using Rgba = std::array<uint8_t, 4>;
// A pixel of the frame just drawn, in window coordinates (origin bottom-left).
Rgba ReadPixel(int x, int y);
// The whole w x h frame from (0, 0), rows bottom first, RGBA.
std::vector<uint8_t> ReadFrame(int width, int height);
// Average colour of a rectangle of the frame.
std::array<double, 3> AverageColor(int x, int y, int width, int height);

// GL state depths, to check that drawing code leaves them as it found them.
struct GlDepths {
    int attrib, modelview, projection;
    bool operator==(const GlDepths&) const = default;
};
GlDepths CurrentDepths();

} // namespace harness
