// docs/replay-format.md against the parser: the document's table of commands
// and the commands the parser takes are the same set. Every row's example
// parses as the command the row names, and every string literal of the
// runner's sources that the parser takes as a command name (it refuses it
// for anything but being unknown) has a row.
#include "Replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The rows of the "## Commands" table: name -> the example of its last cell.
std::map<std::string, std::string> DocumentedCommands(const std::string& doc) {
    std::map<std::string, std::string> rows;
    std::istringstream lines(doc);
    std::string line;
    bool inSection = false;
    const std::regex row(R"(^\| `([a-z0-9]+)[^`]*` \|.*\| `([^`]*)` \|$)");
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Commands";
        std::smatch match;
        if (inSection && std::regex_match(line, match, row)) rows[match[1]] = match[2];
    }
    return rows;
}

// Whether the parser knows `word` as a command: a line of it alone is either
// taken or refused for its arguments, never as unknown.
bool ParserKnows(const std::string& word) {
    std::vector<replay::Command> commands;
    std::string error;
    if (replay::Parse(word + "\n", &commands, &error)) return true;
    return error.find("unknown command") == std::string::npos;
}

TEST(ReplayFormat, CommandsAreTheParsers) {
    const fs::path source(TARVEL_SOURCE_DIR);
    const std::map<std::string, std::string> documented =
        DocumentedCommands(ReadText(source / "docs" / "replay-format.md"));
    ASSERT_GT(documented.size(), 10u) << "no table of commands in docs/replay-format.md";

    for (const auto& [name, example] : documented) {
        SCOPED_TRACE(name);
        std::vector<replay::Command> commands;
        std::string error;
        ASSERT_TRUE(replay::Parse(example + "\n", &commands, &error)) << example << ": " << error;
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].name, name) << "the example of " << name << " is another command";
    }

    // Every word in quotes in the runner's sources that the parser knows.
    std::set<std::string> known;
    const std::regex literal(R"re("([a-z][a-z0-9]*)")re");
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "tools" / "replay")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        const std::string text = ReadText(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            if (ParserKnows((*it)[1])) known.insert((*it)[1]);
    }
    EXPECT_GT(known.size(), 10u);
    for (const std::string& name : known)
        EXPECT_TRUE(documented.count(name)) << name << " is a command with no row in the document";
    EXPECT_FALSE(ParserKnows("jump")); // the probe tells a command from a word
}

} // namespace
