// What the game benchmarks share: the real game started headless on the
// scripted platform, from a scratch folder whose Data/ points at the generated
// art beside the benchmark programs (../game/Data).
#pragma once

#include <filesystem>

namespace bench {

// Makes the scratch folder (its name starts with `name`), enters it, starts the
// game at 800 x 600 with the clock at 1 s and the pointer at (cursorX,
// cursorY), and begins the message loop. False, with a message, when the art
// is missing or the game can't start.
bool StartGame(const char* name, int cursorX, int cursorY);
// Ends the message loop of a game StartGame started, goes back to the folder
// it was called from and removes the scratch folder.
void EndGame();
// After StartGame with the pointer on no item: passes the logo show with two
// presses and waits out the menu page's first static (the clock moved in
// 250 ms turns). True when the items are up with hoveredItem at 1.
bool PassToMenuItems();

} // namespace bench
