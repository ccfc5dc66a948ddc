#!/usr/bin/env python3
"""Exec to the first frame with the logo: the game (the replay runner with the
script `frame 3` - start-up, the two frames that draw no screen, the first
frame of the logo show, then the close request and Shutdown) against the
minimal SDL2 + OpenGL program bench/minimal_start given the same two textures
(the logo show's two slides), with and without drawing what that frame draws
in kind (a window-sized textured quad, the cursor's two masked passes, the
HUD's additive text: the states the driver compiles shaders for), and given
every file the game has loaded by then (the font sheet, the two cursor
pictures and the two slides). Runs
alternate, RUNS of each, on SDL's offscreen driver; prints the medians and the
ratios.

    bench/startup.py build [--runs 40]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=40)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    game_dir = os.path.join(build, "game")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    script = tempfile.NamedTemporaryFile("w", suffix=".replay", delete=False)
    script.write("frame 3\n")
    script.close()
    slides = ["Data/SlideShows/Logo/Logo.tga", "Data/SlideShows/Logo/Title.tga"]
    early = ["Data/Font/baseFont.tga", "Data/Mouse/mouse.tga", "Data/Mouse/mouseMask.tga"]
    minimal = os.path.join(build, "bench", "minimal_start")
    commands = {
        "game, first logo frame": [os.path.join(build, "tarvel-replay"), script.name],
        "minimal + the two slides": [minimal, "800", "600"] + slides,
        "minimal + the two slides, drawn like the first logo frame":
            [minimal, "800", "600", "--draw"] + slides,
        "minimal + all five files": [minimal, "800", "600"] + early + slides,
        "minimal alone": [minimal, "800", "600"],
    }
    times = {name: [] for name in commands}
    try:
        for _ in range(args.runs):
            for name, command in commands.items():
                start = time.perf_counter()
                subprocess.run(command, cwd=game_dir, env=env, check=True,
                               stdout=subprocess.DEVNULL)
                times[name].append((time.perf_counter() - start) * 1e3)
    finally:
        os.unlink(script.name)
    game = statistics.median(times["game, first logo frame"])
    print("| run | median ms | minimum ms | game / this (medians) |")
    print("|---|---|---|---|")
    for name, values in times.items():
        median = statistics.median(values)
        print("| %s | %.1f | %.1f | %.3f |" % (name, median, min(values), game / median))


if __name__ == "__main__":
    main()
