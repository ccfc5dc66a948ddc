// Flat-coloured stand-ins for the game's pictures, written into a test's game
// folder in place of the generated art, so that every screen shows known
// colours: each slide, the menu background and each scene a colour of its own,
// the menu text a colour per band (its left half see-through), and the cursor,
// the font, the level's sprite and its panel invisible (black images over white
// masks). Also the mouse and frame steps the screen tests share.
#pragma once

#include "support/game_harness.h"

#include "graphics/TextureManager.h"
#include "platform/script/script.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace screens_art {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kLogo{200, 60, 60};
constexpr Rgb kTitle{60, 200, 60};
constexpr Rgb kBackground{20, 40, 120};
constexpr Rgb kScenes[6] = {{0, 0, 0},      {120, 20, 20},  {20, 120, 20},
                            {120, 120, 20}, {20, 120, 120}, {120, 20, 120}}; // [k]: scene k
constexpr Rgb kPlate{90, 60, 30};
// The red of the text band item k shows (items 2..5 show bands 3..0); its green
// is 255, its blue 255 in white and 0 in yellow.
inline int TextRed(int item) {
    return 60 * (6 - item);
}

// A 24-bit uncompressed TGA, rows bottom first; colour(x, y) with y from the
// bottom row.
inline void WriteTga(const std::string& path, int width, int height,
                     const std::function<Rgb(int, int)>& colour) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width & 0xff);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height & 0xff);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            bytes.push_back(uint8_t(c.b));
            bytes.push_back(uint8_t(c.g));
            bytes.push_back(uint8_t(c.r));
        }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline void WriteFlat(const std::string& path, Rgb colour) {
    WriteTga(path, 4, 4, [&](int, int) { return colour; });
}

// Replaces the game folder's Data link with the flat art. Call before Start.
inline void MakeData(const harness::Game& game) {
    const std::string data = game.folder.path + "/Data";
    std::filesystem::remove(data);
    WriteFlat(data + "/Font/baseFont.tga", kBlack);
    WriteFlat(data + "/Mouse/mouse.tga", kBlack);
    WriteFlat(data + "/Mouse/mouseMask.tga", kWhite);
    WriteFlat(data + "/SlideShows/Logo/Logo.tga", kLogo);
    WriteFlat(data + "/SlideShows/Logo/Title.tga", kTitle);
    WriteFlat(data + "/Menu/menu_background.tga", kBackground);
    for (int k = 1; k <= 5; ++k)
        WriteFlat(data + "/Menu/scene" + std::to_string(k) + ".tga", kScenes[k]);
    // 256 x 128: four bands of 32 rows; the left half is see-through, the right
    // half solid in the band's colour.
    WriteTga(data + "/Menu/text.tga", 256, 128, [](int x, int y) {
        return x < 128 ? kBlack : Rgb{60 * (y / 32 + 1), 255, 255};
    });
    WriteTga(data + "/Menu/textMask.tga", 256, 128,
             [](int x, int) { return x < 128 ? kWhite : kBlack; });
    WriteFlat(data + "/Menu/menu.tga", kBlack);
    WriteFlat(data + "/Menu/menuMask.tga", kWhite);
    WriteFlat(data + "/Level1/Scene1/plate003-0.tga", kPlate);
    WriteFlat(data + "/Level1/Scene1/plate003-1.tga", kWhite); // the sprite's mask
    WriteFlat(data + "/Level1/Scene1/plate003-2.tga", kBlack); // its image
}

inline Rgb PixelAt(int x, int y) {
    const harness::Rgba p = harness::ReadPixel(x, y);
    return {p[0], p[1], p[2]};
}

// Pure white pixels (the static noise) in a rectangle of the frame.
inline int WhitePixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255) ++count;
    return count;
}

// True when the whole frame is black: no screen drew anything.
inline bool FrameIsBlack(int width = 800, int height = 600) {
    const std::array<double, 3> average = harness::AverageColor(0, 0, width, height);
    return average[0] == 0 && average[1] == 0 && average[2] == 0;
}

// The texture names in the manager's table, in table order.
inline std::vector<int> NamesInUse() {
    std::vector<int> names;
    TextureManager* manager = TextureManager::Instance();
    for (int i = 0; i < manager->slotCount; ++i)
        if (manager->slots[i] != -1) names.push_back(manager->slots[i]);
    return names;
}

// One frame with the left button going down, then let go (seen up at the next
// frame).
inline void Press(harness::Game& game, uint32_t ms = 250) {
    plat::script::SetButton(0, true);
    game.Frame(ms);
    plat::script::SetButton(0, false);
}

// From start-up, 250 ms a frame: frames 1 to 3 bring the show up, a press in
// frame 4 passes the logo and one in frame 6 the title, which builds the page
// (in frame 6, at 2.5 s) with two seconds of static. The clock starts at 1 s, so
// every reading is a whole number of quarter seconds.
constexpr uint32_t kStep = 250;
inline void ToPage(harness::Game& game) {
    game.Frames(3, kStep);
    Press(game);
    game.Frame(kStep);
    Press(game);
}
// Static up to 4.5 s, a frame without it at 4.75 s, the items from 5 s on.
constexpr int kFramesToItems = 10;
inline void ToItems(harness::Game& game) {
    ToPage(game);
    game.Frames(kFramesToItems, kStep);
}

// Desktop cursor positions (y down) whose hit point lies on item k of a
// window of the given height: the hit point is (x, height - y + 32).
inline int CursorYOver(int item, int height = 600) {
    const int itemY = 300 - 40 * (item - 2);
    return height + 32 - (itemY + 16);
}

} // namespace screens_art
