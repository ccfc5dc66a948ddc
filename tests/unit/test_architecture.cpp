// The rules of docs/architecture.md that the source itself shows: above the
// platform layer, the game includes the C++ library and OpenGL and nothing of
// the system (no SDL, Win32, DirectInput or POSIX header).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// What a file of the game may include with <...>: a header of the C++
// library (no folder, no ".h"), OpenGL and GLU, and the processor's
// intrinsics.
bool Allowed(const std::string& header) {
    static const std::regex library(R"([a-z_]+)");
    static const std::regex intrinsics(R"([a-z]*mmintrin\.h)");
    return std::regex_match(header, library) || header == "GL/gl.h" || header == "GL/glu.h" ||
           std::regex_match(header, intrinsics);
}

TEST(ArchitectureRules, OnlyThePlatformIncludesSystemHeaders) {
    // The rule itself, on the headers that must and must not pass.
    for (const char* header : {"cstdio", "vector", "GL/gl.h", "GL/glu.h", "tmmintrin.h"})
        EXPECT_TRUE(Allowed(header)) << header;
    for (const char* header : {"SDL2/SDL.h", "windows.h", "dinput.h", "unistd.h", "sys/stat.h",
                               "stdio.h", "emscripten.h", "X11/Xlib.h"})
        EXPECT_FALSE(Allowed(header)) << header;

    const fs::path source(TARVEL_SOURCE_DIR);
    const std::regex include(R"(^\s*#\s*include\s*<([^>]+)>)");
    int files = 0;
    for (const char* folder : {"app", "graphics", "input", "screens"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, include)) continue;
                EXPECT_TRUE(Allowed(match[1]))
                    << entry.path().lexically_relative(source).string() << ":" << number
                    << " includes <" << match[1] << ">: only platform/ may";
            }
        }
    }
    EXPECT_GT(files, 10);
}

} // namespace
