/*
 * Drives the game from a test through its own start-up, message pump and loop end, with scripted
 * time instead of a real clock. A run moves into a temporary folder, resets the global objects,
 * starts up, steps through passes and ends once, then resets the globals again for the next run.
 * The pixel and stack-depth readers query the current GL context, so they need one to be open.
 */
#include "support/game_harness.h"

#include "screens/ScreenManager.h"

#include <GL/gl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <unistd.h>

#if __has_include("graphics/TextureManager.h")
#include "graphics/TextureManager.h"
#define HARNESS_HAS_TEXTURES 1
#endif

namespace fs = std::filesystem;

namespace harness {

GameFolder::GameFolder(std::optional<std::string> options, bool linkData) {
    previous_ = fs::current_path().string();
    char pattern[] = "/tmp/tarvel-game-XXXXXX";
    path = mkdtemp(pattern);
    if (options) std::ofstream(path + "/options.txt") << *options;
    if (linkData)
        fs::create_directory_symlink(std::string(TARVEL_GAME_DIR) + "/Data", path + "/Data");
    fs::current_path(path);
}

GameFolder::~GameFolder() {
    // The error_code overloads keep a failed cleanup from throwing out of the destructor. The old
    // directory is restored first, so the process isn't left in a deleted one.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path, ignored);
}

void ResetGame() {
    // The screens and the font still have a context to give their names back to:
    // the manager's own last state destroys both screens.
    g_screens.state = 7; // CloseAll
    g_screens.Update();
    g_screens.~ScreenManager();
    // Rebuilt in place, so the global keeps its address and starts again from its constructor's
    // values.
    new (&g_screens) ScreenManager();
    g_app.~Application();
    new (&g_app) Application();
    CameraClock::Reset();
    plat::script::Reset();
#ifdef HARNESS_HAS_TEXTURES
    // Names that were never released (the cursor's, the panel's) belonged to the
    // old context; the new one may hand them out again.
    TextureManager* manager = TextureManager::Instance();
    for (int i = 0; i < manager->slotCount; ++i) manager->slots[i] = -1;
    manager->reportedFailures.clear();
#endif
}

Game::Game(std::optional<std::string> options) : folder(std::move(options)) {
    ResetGame();
}

Game::~Game() {
    // Ends a loop that is still running. The folder member is destroyed after this body, so the
    // shutdown and reset still run inside the game's folder.
    if (started && !quit) Finish();
    ResetGame();
}

bool Game::Start(uint32_t startMs) {
    plat::script::SetTime(startMs);
    if (!StartUp(nullptr)) {
        exitCode = 1;
        return false;
    }
    BeginMessageLoop();
    started = true;
    return true;
}

bool Game::Frame(uint32_t ms) {
    if (quit) return false;
    plat::script::AdvanceTime(ms);
    int code = 0;
    if (!PumpMessages(&code)) {
        // Set before the loop's end runs, so later calls to Frame() or Finish() can't end it a
        // second time.
        quit = true;
        exitCode = EndMessageLoop(code);
        return false;
    }
    return true;
}

bool Game::Frames(int n, uint32_t ms) {
    for (int i = 0; i < n; ++i)
        if (!Frame(ms)) return false;
    return true;
}

int Game::Close() {
    plat::script::PostClose();
    // The cap stops a game that never quits from hanging the test; exitCode then keeps its initial
    // -1.
    for (int i = 0; i < 1000 && Frame(); ++i) {
    }
    return exitCode;
}

int Game::Finish() {
    if (!quit) {
        quit = true;
        exitCode = EndMessageLoop(0);
    }
    return exitCode;
}

Rgba ReadPixel(int x, int y) {
    Rgba pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

std::vector<uint8_t> ReadFrame(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

std::array<double, 3> AverageColor(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::array<double, 3> sum{};
    // Steps over whole RGBA pixels and leaves alpha out: reds of 100 and 200 average 150. An empty
    // rectangle would divide zero by zero.
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) sum[c] += pixels[i + c];
    const double count = double(width) * height;
    for (double& value : sum) value /= count;
    return sum;
}

GlDepths CurrentDepths() {
    GlDepths depths{};
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depths.attrib);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths.modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths.projection);
    return depths;
}

} // namespace harness
