// The replay runner's core: a small text script that drives the whole game on
// the scripted platform. Every value the game reads - the clock, the pointer,
// the buttons, the keys, focus and window messages - comes from the script's
// one stream of commands, so the same script gives the same frames every time.
//
// Script lines (one command each; '#' starts a comment; blank lines ignored):
//   step MS              clock advance per frame (default 16 ms)
//   frame [N]            N passes of the loop (default 1), each after one step
//   wait MS              passes until MS of game time have gone by
//   time MS              advance the clock by MS without a pass
//   move X Y             the pointer to desktop (X, Y), y down
//   press BUTTON         BUTTON: left, right or middle
//   release BUTTON
//   click [BUTTON]       press, one pass, release, one pass (default left)
//   key NAME down|up     NAME: up, down, left, right, w, a, s, d, space, escape
//   focus on|off         the window gains or loses the foreground
//   resize W H           the client area becomes W x H (a size message)
//   close                the close box; the run ends when the loop does
//   shot NAME            the last presented frame as a PNG file NAME in the
//                        output folder (also after the loop has ended); NAME
//                        is a plain file name, nothing else is written
// Sizes are ints from 1 up (0 too for resize, a minimized window; any int for
// window, as the game asked for it). A window larger than kMaxShotSide a side
// plays, but a shot of it is refused.
// The lines that make a recording (tarvel --record FILE) exact:
//   pass [MS...]         one pass; the millisecond counter answers its reads
//                        with these values in turn (the last one from then on)
//   idle N MS            N passes, the counter going evenly from where it is
//                        to MS, the last pass at exactly MS
//   paint                a paint message
//   key CODE down|up     any key by its scan code (1..255)
//   press|release x1     the fourth mouse button
//   fail keyboard|mouse on|off   that device's reads fail from now on
//   box TEXT             the game shows this message box here (answered at
//                        once); another text or none is an error
//   window W H [framed|popup]    the game made this window; another is an error
// Setup lines, read before the game starts wherever they stand:
//   options [TOKEN...|missing]   the game reads an options.txt of these tokens
//                        (or finds none) in a folder of its own beside Data/
//   display W H BPP      the display's mode
//   mode W H             a mode the display offers besides its own
// The run ends at the end of the script (as if the window were closed) or when
// the game's loop ends.
// The bounds every script is held to are in Script.h.
#pragma once

#include "Script.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace replay {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a run or a soak after the pass under way (a second
// one ends the process at once). Call before anything starts SDL, which would
// otherwise take the signals for quit events that no one here reads.
void WatchSignals();
// The signal that arrived since WatchSignals, or 0.
int Interrupted();

struct Result {
    int exitCode = 0;
    int frames = 0;
    int interrupted = 0; // the signal that ended the run early, or 0
    std::vector<std::string> screenshots;
    std::string error; // empty when the run went through
};

// Where screenshots go: a script's `shot NAME` writes NAME in folder, and
// nowhere else; lastShot, when given, is a path of the runner's user, written
// after the script as if it ended with a shot. Both are taken as the working
// directory names them when the run starts.
// With `sound`, the game's sound stream opens as the script's clock starts,
// so that plat::script::AudioCapture() holds the script's whole soundtrack
// (silence where the game plays nothing) when the run ends.
struct Output {
    std::string folder = ".";
    std::string lastShot;
    bool sound = false;
    int scale = 1; // each shot N times as large (--scale N), nearest
};

// Writes interleaved 16-bit samples as a PCM RIFF/WAVE file.
bool WriteWav(std::FILE* file, int rate, int channels, const std::vector<int16_t>& samples);

// Runs the game in the current directory (options.txt and Data/ there) from
// start-up to the end of the script; afterPass, when given, runs after every
// pass of the loop that didn't end it.
Result Run(Source& source, const Output& output, uint32_t startMs = 1000,
           const std::function<void()>& afterPass = {});
Result Run(const std::vector<Command>& commands, uint32_t startMs = 1000,
           const std::function<void()>& afterPass = {});

// Writes width x height RGBA pixels, rows bottom first, as a PNG.
bool WritePng(std::FILE* file, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace replay
