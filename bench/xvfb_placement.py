#!/usr/bin/env python3
"""Where the rasteriser runs against the X server: Xvfb pinned to one CPU,
then, for each CPU of a list in turn, a fresh game process (bench/peer_game
--display) and a fresh SDL_Renderer peer (bench/peer_sdl) pinned to that CPU,
each timing PHASE for FRAMES frames with one rasteriser thread, under
`perf record -e cpu-clock`. Prints, for each process, its median frame, the
samples a frame at the colour clear's instruction in Mesa's swrast_dri.so and
the samples a frame in llvmpipe's generated code, with the load average.

    bench/xvfb_placement.py build [--xvfb-cpu 0] [--cpus 0,3,7,11] [--reps 3]
                                  [--frames 200] [--phase MenuPage] [--no-shm]
                                  [--clear-at 0x61f9a2]

--clear-at is the colour clear's `rep stos` in the swrast_dri.so of Debian
12's Mesa 22.3 (SDL_Renderer, which never clears its depth buffer, spends its
clear there; the depth clear is another loop); give the address for another
build. --no-shm starts Xvfb without MIT-SHM (bench/windowed_runs.py --no-shm).
Needs perf and taskset.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import start_xvfb  # noqa: E402


def samples(data, clear_at):
    """Samples at the colour clear and in generated code, from a perf.data."""
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--sort", "dso,sym",
                             "-n", "-q"], capture_output=True, text=True).stdout
    clear = generated = 0
    for line in report.splitlines():
        fields = line.split()
        if len(fields) < 5:
            continue
        if fields[2] == "swrast_dri.so" and fields[-1] == "0x%016x" % clear_at:
            clear += int(fields[1])
        if fields[2] == "[JIT]":
            generated += int(fields[1])
    return clear, generated


def load():
    return open("/proc/loadavg").read().split()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--xvfb-cpu", default="0")
    parser.add_argument("--cpus", default="0,3,7,11")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--phase", default="MenuPage")
    parser.add_argument("--no-shm", action="store_true")
    parser.add_argument("--clear-at", default="0x61f9a2")
    args = parser.parse_args()
    clear_at = int(args.clear_at, 16)
    bench = os.path.join(os.path.abspath(args.build), "bench")
    env = dict(os.environ)
    xvfb, env["DISPLAY"] = start_xvfb(["-extension", "MIT-SHM"] if args.no_shm else [])
    subprocess.run(["taskset", "-a", "-pc", args.xvfb_cpu, str(xvfb.pid)], check=True,
                   capture_output=True)
    env["SDL_VIDEODRIVER"] = "x11"
    env["SDL_AUDIODRIVER"] = "dummy"
    env["LP_NUM_THREADS"] = "1"
    folder = tempfile.mkdtemp(prefix="tarvel-placement-")
    data = os.path.join(folder, "perf.data")
    counted = args.frames + 20  # the 20 settling frames run under perf too
    try:
        game = subprocess.Popen([os.path.join(bench, "peer_game"), "--display"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        game.stdin.write("dump %s %s\nquit\n" % (args.phase, folder))
        game.stdin.flush()
        if game.stdout.readline().strip() != "ok":
            sys.exit("xvfb_placement.py: the game could not dump " + args.phase)
        game.wait(timeout=60)
        lst = os.path.join(folder, args.phase + ".list")
        print("Xvfb on CPU %s%s; samples a frame (perf cpu-clock, 4000 Hz)"
              % (args.xvfb_cpu, ", no MIT-SHM" if args.no_shm else ""))
        for rep in range(args.reps):
            for cpu in args.cpus.split(","):
                game = subprocess.Popen(["taskset", "-c", cpu,
                                         os.path.join(bench, "peer_game"), "--display"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, env=env)
                game.stdin.write("time %s 1\n" % args.phase)  # enter the phase, settle
                game.stdin.flush()
                game.stdout.readline()
                perf = subprocess.Popen(["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000",
                                         "-p", str(game.pid), "-o", data],
                                        stderr=subprocess.DEVNULL)
                time.sleep(0.3)
                game.stdin.write("time %s %d\n" % (args.phase, args.frames))
                game.stdin.flush()
                median = float(game.stdout.readline().split()[0])
                perf.send_signal(2)
                perf.wait()
                game.stdin.write("quit\n")
                game.stdin.flush()
                game.wait(timeout=60)
                clear, generated = samples(data, clear_at)
                print("rep %d  cpu %2s  game %7.0f us  colour clear %5.2f  generated %5.1f  load %s"
                      % (rep + 1, cpu, median, clear / counted, generated / counted, load()),
                      flush=True)
                out = subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000",
                                      "-o", data, "--", "taskset", "-c", cpu,
                                      os.path.join(bench, "peer_sdl"), lst, str(args.frames)],
                                     env=env, capture_output=True, text=True, timeout=300)
                if out.returncode != 0:
                    sys.exit("xvfb_placement.py: peer_sdl failed: " + out.stderr.strip())
                median = float(out.stdout.strip().splitlines()[-1].split()[0])
                clear, generated = samples(data, clear_at)
                print("rep %d  cpu %2s  sdl  %7.0f us  colour clear %5.2f  generated %5.1f  load %s"
                      % (rep + 1, cpu, median, clear / counted, generated / counted, load()),
                      flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
