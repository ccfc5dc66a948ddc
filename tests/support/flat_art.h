// Flat-colour art for the tests that draw the level and its panel: pictures
// made of solid rectangles, saved as uncompressed 24-bit TGA files into a Data/
// tree of the test's own, and the frame cleared to a known grey around a draw.
#pragma once

#include "support/game_harness.h"
#include "support/image_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace flat_art {

using Color = std::array<uint8_t, 3>;

constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};
// What ClearFrame fills the frame with: no picture of the tests uses it.
constexpr Color kClear{64, 64, 64};

// A picture of one colour with flat rectangles drawn over it, rows bottom
// first, red, green, blue.
struct Image : fixtures::Image {
    Image(int w, int h, Color fill)
        : fixtures::Image{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)} {
        Fill(0, 0, w, h, fill);
    }
    // x from the left, y from the bottom row.
    void Fill(int x, int y, int w, int h, Color c) {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                for (int k = 0; k < 3; ++k) pixels[(size_t(row) * width + col) * 3 + k] = c[k];
    }
    // An uncompressed 24-bit TGA: the 18-byte header with nothing but the type,
    // the sides and the depth set, then the pixels blue, green, red.
    void Save(const std::string& path) const {
        fixtures::TgaOptions options;
        options.colorMapEntryBits = 0;
        const std::vector<uint8_t> bytes = fixtures::MakeTga(*this, options);
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
};

// Replaces the Data link of the game folder (the current directory) with a
// folder of the test's own, holding links to the generated font and cursor
// where there are any.
inline void UseOwnData() {
    namespace fs = std::filesystem;
    fs::remove("Data");
    fs::create_directories("Data");
    for (const char* sub : {"Font", "Mouse"}) {
        const fs::path generated = fs::path(TARVEL_GAME_DIR) / "Data" / sub;
        if (fs::exists(generated)) fs::create_directory_symlink(generated, fs::path("Data") / sub);
    }
}

// The frame cleared to kClear (colour and depth), the current colour white.
inline void ClearFrame() {
    glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
}

// The colour of a pixel of the frame just drawn, window coordinates.
inline Color ColorAt(int x, int y) {
    const harness::Rgba p = harness::ReadPixel(x, y);
    return {p[0], p[1], p[2]};
}

} // namespace flat_art
