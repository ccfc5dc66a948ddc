// The rules of docs/architecture.md that the source itself shows: above the
// platform layer, the game includes the C++ library and OpenGL and nothing of
// the system (no SDL, Win32, DirectInput or POSIX header), and asks the
// system nothing (no test of which system it is built for, no environment
// variable, no /proc).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// What a line of the game may not hold: a test of the system it is built
// for, or a question only the system can answer. The thing found, or null.
const char* SystemQuestion(const std::string& line) {
    static const struct {
        std::regex pattern;
        const char* what;
    } kRules[] = {
        {std::regex(R"(\b_WIN32\b)"), "_WIN32"},
        {std::regex(R"(__EMSCRIPTEN__)"), "__EMSCRIPTEN__"},
        {std::regex(R"(getenv\b)"), "getenv"},
        {std::regex(R"(/proc\b)"), "/proc"},
    };
    for (const auto& rule : kRules)
        if (std::regex_search(line, rule.pattern)) return rule.what;
    return nullptr;
}

// Calls check(file, number, line) for every line of the game's sources above
// the platform layer; the count of files read, so that a moved folder can't
// leave nothing checked.
int ForEachGameLine(const std::function<void(const std::string&, int, const std::string&)>& check) {
    const fs::path source(TARVEL_SOURCE_DIR);
    int files = 0;
    for (const char* folder : {"app", "audio", "graphics", "input", "screens"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            const std::string name = entry.path().lexically_relative(source).string();
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) check(name, number, line);
        }
    }
    return files;
}

TEST(ArchitectureRules, OnlyThePlatformIncludesSystemHeaders) {
    // The rule itself, on the headers that must and must not pass.
    for (const char* header : {"cstdio", "vector", "GL/gl.h", "GL/glu.h", "tmmintrin.h"})
        EXPECT_TRUE(Allowed(header)) << header;
    for (const char* header : {"SDL2/SDL.h", "windows.h", "dinput.h", "unistd.h", "sys/stat.h",
                               "stdio.h", "emscripten.h", "X11/Xlib.h"})
        EXPECT_FALSE(Allowed(header)) << header;

    const std::regex include(R"(^\s*#\s*include\s*<([^>]+)>)");
    const int files =
        ForEachGameLine([&](const std::string& name, int number, const std::string& line) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) return;
            EXPECT_TRUE(Allowed(match[1]))
                << name << ":" << number << " includes <" << match[1] << ">: only platform/ may";
        });
    EXPECT_GT(files, 10);
}

TEST(ArchitectureRules, OnlyThePlatformAsksTheSystem) {
    // The rule itself, on lines that must and must not pass.
    for (const char* line :
         {"#ifdef _WIN32", "#if defined(_WIN32)", "#ifndef _WIN32", "  #  elif !defined _WIN32",
          "#if defined(_WIN32) && !defined(NDEBUG)", "#ifdef __EMSCRIPTEN__",
          "#if defined(__EMSCRIPTEN__)", "const char* home = std::getenv(\"HOME\");",
          "if (const char* v = secure_getenv(\"XDG_CONFIG_HOME\"))",
          "fs::read_symlink(\"/proc/self/exe\", error);", "std::ifstream maps(\"/proc\");"})
        EXPECT_NE(SystemQuestion(line), nullptr) << line;
    for (const char* line :
         {"#include \"platform/launcher.h\"", "#ifdef NDEBUG", "#if TARVEL_WIN32_STYLE",
          "const fs::path folder = plat::launch::UserConfigFolder();",
          "int processes = 0; // /processes", "bool getenvironment = false;",
          "plat::launch::ShowKeptLines(\"Tarvel\");"})
        EXPECT_EQ(SystemQuestion(line), nullptr) << line;

    const int files =
        ForEachGameLine([](const std::string& name, int number, const std::string& line) {
            if (const char* what = SystemQuestion(line))
                ADD_FAILURE() << name << ":" << number << " has " << what
                              << ": only platform/ asks the system (platform/launcher.h)";
        });
    EXPECT_GT(files, 10);
}

} // namespace
