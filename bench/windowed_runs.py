#!/usr/bin/env python3
"""Windowed runs in a row: RUNS fresh game processes (bench/peer_game
--display), each in a window on one Xvfb screen, each timing PHASE for ROUNDS
rounds of FRAMES frames, interleaved with SDL_Renderer (bench/peer_sdl)
drawing the game's draw list of that phase in its own window. Prints, for
each run, the depth/stencil bits GL reports for the game's window, the
game's and the peer's median frame and their ratio, so that a bimodal run
(some processes slow, some fast at the same load) shows as a column that
jumps.

    bench/windowed_runs.py build [--runs 10] [--rounds 3] [--frames 200]
                           [--phase MenuPage] [--threads N] [--no-shm]

--threads sets LP_NUM_THREADS for both (unset: llvmpipe's default).
--no-shm starts Xvfb without its MIT-SHM extension, so that Mesa's software
GLX presents with XPutImage from a private back buffer instead of rendering
into a segment shared with the server. With the shared segment, what the
first writes of each frame to the back buffer cost depends on whether the
writing thread runs on a core that shares a cache with the server's, which
the scheduler (here the host's too) decides per process; without it the
placement no longer matters (docs/performance.md, "Windowed runs: where the
rasteriser runs against the X server").
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import start_xvfb  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--phase", default="MenuPage")
    parser.add_argument("--threads")
    parser.add_argument("--no-shm", action="store_true")
    args = parser.parse_args()
    bench = os.path.join(os.path.abspath(args.build), "bench")
    env = dict(os.environ)
    xvfb, env["DISPLAY"] = start_xvfb(["-extension", "MIT-SHM"] if args.no_shm else [])
    env["SDL_VIDEODRIVER"] = "x11"
    env["SDL_AUDIODRIVER"] = "dummy"
    if args.threads is not None:
        env["LP_NUM_THREADS"] = args.threads
    folder = tempfile.mkdtemp(prefix="tarvel-windowed-")
    ratios = []
    try:
        for run in range(args.runs):
            game = subprocess.Popen([os.path.join(bench, "peer_game"), "--display"],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                    env=env)

            def ask(line):
                game.stdin.write(line + "\n")
                game.stdin.flush()
                answer = game.stdout.readline().strip()
                if answer in ("", "error"):
                    sys.exit("windowed_runs.py: the game could not do: " + line)
                return answer

            ask("dump %s %s" % (args.phase, folder))
            fmt = ask("format")
            lst = os.path.join(folder, args.phase + ".list")
            g, p = [], []
            for _ in range(args.rounds):
                g.append(float(ask("time %s %d" % (args.phase, args.frames)).split()[0]))
                out = subprocess.run([os.path.join(bench, "peer_sdl"), lst, str(args.frames)],
                                     env=env, capture_output=True, text=True, timeout=300)
                if out.returncode != 0:
                    sys.exit("windowed_runs.py: peer_sdl failed: " + out.stderr.strip())
                p.append(float(out.stdout.strip().splitlines()[-1].split()[0]))
            game.stdin.write("quit\n")
            game.stdin.flush()
            game.wait(timeout=60)
            gm, pm = statistics.median(g), statistics.median(p)
            ratios.append(gm / pm)
            print("run %2d  depth/stencil %-6s  game %7.0f us  sdl %7.0f us  game/sdl %.2f  load %s"
                  % (run + 1, fmt.replace(" ", "/"), gm, pm, gm / pm,
                     open("/proc/loadavg").read().split()[0]), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("game/sdl over %d runs: min %.2f median %.2f max %.2f" % (
        len(ratios), min(ratios), statistics.median(ratios), max(ratios)))


if __name__ == "__main__":
    main()
