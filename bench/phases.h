// The phases of the game's path that the frame benchmarks time, in the order
// the path reaches them, and the moves that take the headless game (started by
// bench::StartGame) from one to the next.
#pragma once

namespace bench {

enum Phase { kSlide, kStatic, kPage, kBurst, kExpanded, kCollapsed, kDrag, kPhaseCount };
extern const char* const kPhaseNames[kPhaseCount];

// Moves the game forward into `phase` (it never goes back); false when the
// game did not get there.
bool Enter(Phase phase);
// One idle turn of the phase, ended with glFinish: the drag moves the pointer
// every frame.
void GameFrame(Phase phase, int i);
// glClear of colour and depth, glFlush, the swap, glFinish.
void EmptyFrame();

} // namespace bench
