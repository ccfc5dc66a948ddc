#!/usr/bin/env python3
"""The per-pixel account of one still frame: instructions a frame (valgrind's
callgrind, the rasteriser on the calling thread, LP_NUM_THREADS=0), counted
for the game's frame, for the game's draw list drawn with one GL state
difference to a peer changed at a time (peer_game's `same` command, the toggles
of bench/same_list_renderer.h), and for the peers as they come, with one of
the game's states each, and matched. Counts are steady on a loaded machine:
they do not depend on the time a frame takes.

Only the timed frames are counted (--toggle-collect on
bench::MedianFrameTimes). LÖVE is left out: its frame loop is Lua, and the
difference of two whole runs of it under valgrind (I(FRAMES + 20) - I(20)),
tried with --love, is not steady enough to be an account's line. Valgrind
runs no AVX-512 code, so under it llvmpipe generates code without AVX-512: the
figures are of that code, not of the native one; ratios between them are what
the account uses.

    bench/frame_account.py build [--phase LogoSlide] [--frames 10] [--jobs 8]
                                 [--before OTHER_BUILD] [--love] [--short]

--before adds the game's frame from another build (the same tree before a
change) as the first row. The same-list rows say how many pixels differ from
the game's frame by more than 2 in a channel (in the level, the HUD's text:
see "Frame phases against their references" in docs/performance.md).
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOGGLES = [
    ("the game's draw list, the game's state", ""),
    ("colour given with every vertex", "vertex-color"),
    ("the peers' shader (texture2D(tex, st) * colour)", "program=1"),
    ("the fixed function's lookup as a shader (texture2DProj)", "program=2"),
    ("RGBA copies of the GL_RGB textures", "rgba"),
    ("GL_CLAMP_TO_EDGE instead of GL_REPEAT", "clamp"),
    ("no depth clear", "keep-depth"),
    ("GL_COLOR_MATERIAL off", "no-color-material"),
    ("GL_DITHER off", "no-dither"),
    ("colour with every vertex, RGBA, clamped", "vertex-color rgba clamp"),
    ("the peers' shader, RGBA, clamped", "program=1 rgba clamp"),
]
SDL = [
    ("as it comes (16-bit depth, never cleared)", []),
    ("no depth buffer", ["--depth", "0"]),
    ("24-bit depth, not cleared", ["--depth", "24"]),
    ("24-bit depth cleared every frame", ["--depth", "24", "--clear-depth"]),
    ("GL_REPEAT", ["--repeat"]),
    ("GL_RGB textures", ["--rgb"]),
    ("matched (all of the above)", ["--matched"]),
]
LOVE = [
    ("as it comes (24-bit depth, 8-bit stencil, cleared)", []),
    ("24-bit depth, no stencil", ["--depth", "24"]),
    ("matched (that and GL_REPEAT)", ["--matched"]),
]


def callgrind(command, stdin_text, env, folder, collect):
    out = tempfile.mktemp(dir=folder, suffix=".callgrind")
    args = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
    if collect:
        args.append("--toggle-collect=*MedianFrameTimes*")
    run = subprocess.run(args + command, input=stdin_text, env=env, capture_output=True,
                         text=True, timeout=1800)
    if run.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command[0], run.stderr.strip()[-400:]))
    with open(out) as f:
        for line in f:
            if line.startswith("summary:"):
                return int(line.split()[1]), run.stdout
    raise RuntimeError("no summary from callgrind for " + command[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--phase", default="LogoSlide")
    parser.add_argument("--frames", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--before")
    parser.add_argument("--love", action="store_true")
    parser.add_argument("--short", action="store_true",
                        help="only the game's frame and SDL_Renderer as it comes and matched")
    args = parser.parse_args()
    if not shutil.which("valgrind"):
        sys.exit("frame_account.py: valgrind is not installed")
    bench = os.path.join(os.path.abspath(args.build), "bench")
    love = shutil.which("love")
    love_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "love")
    env = dict(os.environ, LP_NUM_THREADS="0", SDL_VIDEODRIVER="offscreen",
               SDL_AUDIODRIVER="dummy")
    folder = tempfile.mkdtemp(prefix="tarvel-account-")
    try:
        game = os.path.join(bench, "peer_game")
        subprocess.run([game], input="dump %s %s\nquit\n" % (args.phase, folder), env=env,
                       capture_output=True, text=True, check=True)
        lst = os.path.join(folder, args.phase + ".list")
        n = args.frames
        jobs = []  # (section, label, function returning instructions a frame)

        def game_job(build, command):
            exe = os.path.join(os.path.abspath(build), "bench", "peer_game")
            def run():
                total, out = callgrind([exe], command + "\nquit\n", env, folder, True)
                fields = out.split()
                return total / n, fields[3] if len(fields) > 3 else "-"
            return run

        if args.before:
            jobs.append(("game", "the game's frame, before", game_job(
                args.before, "time %s %d" % (args.phase, n))))
        jobs.append(("game", "the game's frame", game_job(args.build,
                                                          "time %s %d" % (args.phase, n))))
        for label, words in [] if args.short else TOGGLES:
            jobs.append(("same list", label, game_job(
                args.build, "same %s %d %s" % (args.phase, n, words))))
        for label, extra in [SDL[0], SDL[-1]] if args.short else SDL:
            def run(extra=extra):
                total, _ = callgrind([os.path.join(bench, "peer_sdl"), lst, str(n)] + extra, "",
                                     env, folder, True)
                return total / n, "-"
            jobs.append(("SDL_Renderer", label, run))
        if love and args.love:
            for label, extra in LOVE:
                def run(extra=extra):
                    long, _ = callgrind([love, love_dir, lst, str(n + 20)] + extra, "", env,
                                        folder, False)
                    short, _ = callgrind([love, love_dir, lst, "20"] + extra, "", env, folder,
                                         False)
                    return (long - short) / n, "-"
                jobs.append(("LÖVE", label, run))
        elif args.love:
            print("love is not installed: LÖVE is skipped", file=sys.stderr)

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(job) for _, _, job in jobs]
            results = [f.result() for f in futures]
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    reference = results[1 if args.before else 0][0]
    print("%s, instructions a frame (callgrind, LP_NUM_THREADS=0, %d frames):" % (args.phase, n))
    print("| | state | instructions a frame | / the game's frame | pixels differing from "
          "the game's |")
    print("|---|---|---|---|---|")
    for (section, label, _), (value, differing) in zip(jobs, results):
        print("| %s | %s | %.2f M | %.2f | %s |" % (section, label, value / 1e6,
                                                     value / reference, differing))


if __name__ == "__main__":
    main()
