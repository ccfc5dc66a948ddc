#!/usr/bin/env python3
"""Re-run the commands of docs/performance.md and docs/reliability.md and print
each figure the docs give beside today's, so a maintainer sees which no longer
hold:

    python3 bench/check-claims.py [BUILD] [--quick] [--only ID[,ID...]] [--list]

BUILD is the build folder (default: build; the benchmarks in BUILD/bench, the
replay runner and the page as the docs build them). --quick takes fewer
repetitions, --only runs the named claims (and the commands they need),
--list prints the claims without running anything, --raw also prints the
absolute figures the ratios come from.

It informs; it is not a test: it exits 0 whatever the figures (1 only for bad
arguments), and it is no part of ./test.sh or CTest. Wall times on a shared
machine move with its load, so the load average is printed beside every
command it runs; "holds?" is "yes" when today's figure is inside the range the
docs give (a single figure in the docs is read as that figure +-10 %, said so
in the "doc says" column), "no" otherwise, "-" when the command failed.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The replay of docs/performance.md's "Memory": start-up into the level.
TO_LEVEL = ("step 16\nmove 400 300\nframe 5\nclick\nclick\nwait 2200\nframe 3\n"
            "move 300 316\nframe\nclick\nframe 10\n")


def load():
    return "%.1f %.1f %.1f" % os.getloadavg()


class Runner:
    """Runs each command once and keeps its output for every claim that reads it."""

    def __init__(self, build, quick):
        self.build = os.path.abspath(build)
        self.bench = os.path.join(self.build, "bench")
        self.quick = quick
        self.cache = {}
        self.log = []  # (command, load before, load after, ok)
        self.raw = []  # (command key, its figures as text), for --raw

    def _run(self, key, argv, env=None, cwd=ROOT, timeout=1800):
        if key in self.cache:
            return self.cache[key]
        full_env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        full_env.update(env or {})
        shown = " ".join("%s=%s" % kv for kv in (env or {}).items())
        shown = (shown + " " if shown else "") + " ".join(argv)
        before = load()
        print("running: %s   (load %s)" % (shown, before), file=sys.stderr, flush=True)
        try:
            p = subprocess.run(argv, env=full_env, cwd=cwd, capture_output=True, text=True,
                               timeout=timeout)
            result = (p.returncode, p.stdout, p.stderr)
        except (OSError, subprocess.TimeoutExpired) as e:
            result = (-1, "", str(e))
        self.log.append((shown, before, load(), result[0] == 0))
        self.cache[key] = result
        return result

    def gbench(self, key, program, args, env=None):
        """A Google Benchmark program's JSON report: {run name: {field: value}}
        (the median aggregate when there are repetitions)."""
        if key in self.cache:
            return self.cache[key]
        out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
        argv = [os.path.join(self.bench, program)] + args + [
            "--benchmark_out=" + out, "--benchmark_out_format=json"]
        code, _, err = self._run(key + "/raw", argv, env)
        runs = {}
        try:
            with open(out) as f:
                for b in json.load(f)["benchmarks"]:
                    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                        continue
                    runs[b.get("run_name", b["name"])] = b
        except (OSError, ValueError, KeyError):
            pass
        finally:
            if os.path.exists(out):
                os.unlink(out)
        if not runs:
            raise RuntimeError("%s gave no figures: %s" % (program, err.strip()[-300:]))
        self.cache[key] = runs
        self.raw.append((key, "\n".join(
            "  %-40s %10.1f %s" % (name, b["real_time"], " ".join(
                "%s=%.3g" % (k, b[k]) for k in ("game_us", "list_us", "process_cpu_us",
                                                 "thread_cpu_us", "x_list", "x_floor") if k in b))
            for name, b in runs.items())))
        return runs

    # The commands of the docs.
    def readers(self):
        reps = "3" if self.quick else "5"
        return self.gbench("readers", "bench_image_readers",
                           ["--benchmark_repetitions=" + reps,
                            "--benchmark_report_aggregates_only=true"])

    def clear_cost(self, threads):
        rounds = "100" if self.quick else "300"
        env = {} if threads is None else {"LP_NUM_THREADS": str(threads)}
        code, out, err = self._run("clear/%s" % threads,
                                   [os.path.join(self.bench, "clear_cost"), "800", "600", rounds],
                                   env)
        if not any(k == "clear/%s" % threads for k, _ in self.raw):
            self.raw.append(("clear/%s" % threads, out.rstrip()))
        for line in out.splitlines():
            if line.startswith("24/0 (24/0)"):
                fields = line.split()
                return [float(x) for x in fields[2:5]]  # swap only, colour, colour + depth
        raise RuntimeError("clear_cost gave no 24/0 row: %s" % err.strip()[-300:])

    def frames(self):
        return self.gbench("frames", "bench_frames", [])

    def level(self, threads):
        env = {} if threads is None else {"LP_NUM_THREADS": str(threads)}
        runs = self.gbench("level/%s" % threads, "bench_frames",
                           ["--benchmark_filter=LevelExpanded"], env)
        return find(runs, "LevelExpanded")

    def peak_kib(self, what, threads):
        """Peak resident memory (/usr/bin/time -f %M) of runs, KiB each."""
        runs = 3 if self.quick else 5
        game = os.path.join(self.build, "game")
        replay = os.path.join(tempfile.gettempdir(), "check-claims-to-level.replay")
        with open(replay, "w") as f:
            f.write(TO_LEVEL)
        if what == "game":
            argv = [os.path.join(self.build, "tarvel-replay"), replay]
        else:
            argv = [os.path.join(self.bench, "minimal_start"), "800", "600"]
        env = {} if threads is None else {"LP_NUM_THREADS": str(threads)}
        peaks = []
        for i in range(runs):
            code, out, err = self._run("mem/%s/%s/%d" % (what, threads, i),
                                       ["/usr/bin/time", "-f", "%M"] + argv, env, cwd=game)
            try:
                peaks.append(int(err.strip().splitlines()[-1]))
            except (ValueError, IndexError):
                raise RuntimeError("no peak from %s: %s" % (argv[0], err.strip()[-300:]))
        return peaks

    def web(self):
        rounds = "1" if self.quick else "3"
        code, out, err = self._run("web", [os.path.join(ROOT, "tools", "bench-web.sh"), rounds])
        for line in out.splitlines():
            if "page / native =" in line:
                return float(line.rsplit("=", 1)[1])
        raise RuntimeError("bench-web.sh gave no ratio: %s" % (err.strip()[-300:] or out[-300:]))


def find(runs, prefix):
    for name, b in runs.items():
        if name == prefix or name.startswith(prefix + "/"):
            return b
    raise RuntimeError("no benchmark %s in the report" % prefix)


def t(runs, name):
    return find(runs, name)["real_time"]


def frames_range(key):
    def measure(r):
        runs = r.frames()
        values = [b[key] for name, b in runs.items() if key in b and "Hitch" not in name]
        return min(values), max(values)
    return measure


def fps(b):
    return 1e6 / b["game_us"]


# id, doc (file: sentence), the doc's range (low, high) and how it reads,
# what today's figure is measured with (for --list), and the measure:
# a function of the Runner giving a figure or a (low, high) pair.
CLAIMS = [
    ("readtga-bare", "performance.md: warm, ReadTga is 2.2-2.3x the bare read",
     (2.2, 2.3), "2.2-2.3x", "bench_image_readers: ReadTga/Warm / PlainRead/Only/Warm, both files",
     lambda r: tuple(sorted(t(r.readers(), "ReadTga/Warm/%d" % s) /
                            t(r.readers(), "PlainRead/Only/Warm/%d" % s) for s in (0, 1)))),
    ("readtga-stb", "performance.md: warm, ReadTga is 0.25x stb_image",
     (0.225, 0.275), "0.25x (+-10 %)", "bench_image_readers: ReadTga/Warm / StbImage/Warm",
     lambda r: tuple(sorted(t(r.readers(), "ReadTga/Warm/%d" % s) /
                            t(r.readers(), "StbImage/Warm/%d" % s) for s in (0, 1)))),
    ("readtga-cold", "performance.md: cold, ReadTga is 1.07x (24-bit) and 1.4x (32-bit) the bare read",
     (1.07, 1.4), "1.07-1.4x", "bench_image_readers: ReadTga/Cold / PlainRead/Only/Cold",
     lambda r: tuple(sorted(t(r.readers(), "ReadTga/Cold/%d" % s) /
                            t(r.readers(), "PlainRead/Only/Cold/%d" % s) for s in (0, 1)))),
    ("bgr-upload", "performance.md: uploading the stored BGR order is slower than RGB (and RGBA)",
     (1.0, float("inf")), "> 1.0x RGB", "bench_image_readers: Upload/Bgr / Upload/Rgb",
     lambda r: t(r.readers(), "Upload/Bgr") / t(r.readers(), "Upload/Rgb")),
    ("rgba-upload", "performance.md: the 4-byte RGBA upload is faster than the 3-byte RGB one",
     (0.0, 1.0), "< 1.0x RGB (1194 against 1546 us)", "bench_image_readers: Upload/Rgba / Upload/Rgb",
     lambda r: t(r.readers(), "Upload/Rgba") / t(r.readers(), "Upload/Rgb")),
    ("widened-load", "performance.md: the widened load is 0.64x the plain one",
     (0.576, 0.704), "0.64x (+-10 %)", "bench_image_readers: Load/Widened / Load/Plain",
     lambda r: t(r.readers(), "Load/Widened") / t(r.readers(), "Load/Plain")),
    ("colour-clear", "performance.md: with the rasteriser on the calling thread the colour clear is 0.24 ms",
     (0.216, 0.264), "0.24 ms (+-10 %)", "LP_NUM_THREADS=0 clear_cost 800 600: 24/0 colour - swap",
     lambda r: (r.clear_cost(0)[1] - r.clear_cost(0)[0]) / 1000),
    ("depth-clear", "performance.md: ... and the depth clear adds 0.19 ms",
     (0.171, 0.209), "0.19 ms (+-10 %)", "LP_NUM_THREADS=0 clear_cost 800 600: 24/0 colour+depth - colour",
     lambda r: (r.clear_cost(0)[2] - r.clear_cost(0)[1]) / 1000),
    ("depth-clear-share", "performance.md: the depth clear as a share of colour + depth (0.19 of 0.44 ms)",
     (0.40, 0.48), "0.44 (+-10 %)", "LP_NUM_THREADS=0 clear_cost 800 600: 24/0 (c+d - c) / c+d",
     lambda r: (r.clear_cost(0)[2] - r.clear_cost(0)[1]) / r.clear_cost(0)[2]),
    ("empty-frame", "performance.md: with llvmpipe's 15 threads an empty frame is about 1.3 ms",
     (1.17, 1.43), "1.3 ms (+-10 %)", "clear_cost 800 600: 24/0 colour + depth",
     lambda r: r.clear_cost(None)[2] / 1000),
    ("game-list", "performance.md: game / same list is 1.01-1.10 in every phase",
     (1.01, 1.10), "1.01-1.10", "bench_frames: x_list over the phases",
     frames_range("x_list")),
    ("game-fewest", "performance.md: game / fewest fragments is 1.1-2.1 (1.1-1.3 slide and static)",
     (1.09, 2.10), "1.09-2.10", "bench_frames: x_fewest over the phases",
     frames_range("x_fewest")),
    ("game-thread-cpu", "performance.md: the game's own thread spends 0.6-2.1 ms a frame",
     (0.6, 2.1), "0.6-2.1 ms", "bench_frames: thread_cpu_us over the phases",
     lambda r: tuple(x / 1000 for x in frames_range("thread_cpu_us")(r))),
    ("process-cpu", "performance.md: the process spends 9-20 ms a frame",
     (9, 20), "9-20 ms", "bench_frames: process_cpu_us over the phases",
     lambda r: tuple(x / 1000 for x in frames_range("process_cpu_us")(r))),
    ("hitch", "performance.md: a loading frame is at most 1.3x (bare read + fastest upload + steady frame)",
     (0.0, 1.3), "<= 1.3 (0.88-1.10)", "bench_frames: x_floor of MenuHitch and LevelHitch",
     lambda r: tuple(sorted(find(r.frames(), n)["x_floor"] for n in ("MenuHitch", "LevelHitch")))),
    ("level-cores", "reliability.md: in the level the process keeps 3-4 cores busy (about 20 ms CPU a 6 ms frame)",
     (3.0, 4.0), "3-4 cores", "bench_frames --benchmark_filter=LevelExpanded: process_cpu_us / game_us",
     lambda r: r.level(None)["process_cpu_us"] / r.level(None)["game_us"]),
    ("level-frame", "reliability.md: a level frame of about 6 ms with the default threads",
     (5.4, 6.6), "6 ms (+-10 %)", "bench_frames --benchmark_filter=LevelExpanded: game_us",
     lambda r: r.level(None)["game_us"] / 1000),
    ("threads-4", "performance.md: 4 threads give nearly the default's frame rate (148 against 157)",
     (0.85, 1.0), "0.94 of the default (148/157), read as 0.85-1.0", "bench_frames LevelExpanded, LP_NUM_THREADS=4 against unset: fps",
     lambda r: fps(r.level(4)) / fps(r.level(None))),
    ("threads-past-4", "performance.md: beyond 4 threads the frame rate hardly grows (default / 4 threads)",
     (0.9, 1.15), "1.06 (157/148), read as <= 1.15", "bench_frames LevelExpanded, unset against LP_NUM_THREADS=4: fps",
     lambda r: fps(r.level(None)) / fps(r.level(4))),
    ("threads-0", "performance.md: LP_NUM_THREADS=0 runs at half the default's frame rate on one core",
     (0.45, 0.55), "0.50 (79/157) (+-10 %)", "bench_frames LevelExpanded, LP_NUM_THREADS=0 against unset: fps",
     lambda r: fps(r.level(0)) / fps(r.level(None))),
    ("threads-0-cores", "performance.md: with LP_NUM_THREADS=0 exactly one core",
     (0.9, 1.1), "1.0 core", "bench_frames LevelExpanded, LP_NUM_THREADS=0: process_cpu_us / game_us",
     lambda r: r.level(0)["process_cpu_us"] / r.level(0)["game_us"]),
    ("memory-lp0", "performance.md: peak resident into the level with LP_NUM_THREADS=0: 111-113 MiB",
     (111, 113), "111-113 MiB", "cd BUILD/game; LP_NUM_THREADS=0 /usr/bin/time -f %M ../tarvel-replay to-level.replay",
     lambda r: tuple(x / 1024 for x in (min(r.peak_kib("game", 0)), max(r.peak_kib("game", 0))))),
    ("memory-lp0-x-minimal", "performance.md: the same is 1.26x the limit (minimal program + 19.4 MiB textures)",
     (1.13, 1.39), "1.26x (+-10 %)", "peak of the LP_NUM_THREADS=0 runs / (median peak of minimal_start + 19.4 MiB)",
     lambda r: (statistics.median(r.peak_kib("game", 0)) / 1024) /
     (statistics.median(r.peak_kib("minimal", None)) / 1024 + 19.4)),
    ("memory-minimal", "performance.md: the minimal program peaks at 69.9 MiB",
     (62.9, 76.9), "69.9 MiB (+-10 %)", "cd BUILD/game; /usr/bin/time -f %M ../bench/minimal_start 800 600",
     lambda r: statistics.median(r.peak_kib("minimal", None)) / 1024),
    ("web", "performance.md, web.md: the page runs at about 0.6x the native frame rate",
     (0.55, 0.67), "0.61x (+-10 %)", "tools/bench-web.sh ROUNDS: page / native",
     lambda r: r.web()),
]


def show(value):
    if isinstance(value, tuple):
        lo, hi = value
        return "%.3g" % lo if abs(hi - lo) < 1e-9 else "%.3g-%.3g" % (lo, hi)
    return "%.3g" % value


def holds(value, lo, hi):
    values = value if isinstance(value, tuple) else (value,)
    return "yes" if all(lo <= v <= hi for v in values) else "no"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--quick", action="store_true", help="fewer repetitions")
    ap.add_argument("--only", help="comma-separated claim ids")
    ap.add_argument("--list", action="store_true", help="print the claims and exit")
    ap.add_argument("--raw", action="store_true",
                    help="also print the absolute figures read (real time in us, counters)")
    a = ap.parse_args()
    claims = CLAIMS
    if a.only:
        wanted = a.only.split(",")
        unknown = [w for w in wanted if w not in [c[0] for c in CLAIMS]]
        if unknown:
            print("unknown claim(s): %s (--list names them)" % ", ".join(unknown), file=sys.stderr)
            return 1
        claims = [c for c in CLAIMS if c[0] in wanted]
    if a.list:
        for cid, doc, _, says, how, _ in claims:
            print("%-20s %s\n%20s doc says %s; today from: %s" % (cid, doc, "", says, how))
        return 0
    r = Runner(a.build, a.quick)
    start = load()
    rows = []
    for cid, doc, (lo, hi), says, how, measure in claims:
        try:
            value = measure(r)
            rows.append((cid, says, show(value), holds(value, lo, hi)))
        except Exception as e:  # a missing program or a failed run: say so, go on
            rows.append((cid, says, "failed: %s" % str(e).splitlines()[0][:80], "-"))
    print()
    print("claim | doc says | today | holds?")
    print("---|---|---|---")
    for row in rows:
        print(" | ".join(row))
    print()
    for cid, doc, *_ in claims:
        print("%-20s %s" % (cid, doc))
    print()
    if a.raw:
        for key, text in r.raw:
            print("%s:\n%s" % (key, text))
        print()
    print("commands run (load average 1/5/15 min before -> after):")
    for shown, before, after, ok in r.log:
        print("  %s   (%s -> %s)%s" % (shown, before, after, "" if ok else "  FAILED"))
    print("load average at the start %s, at the end %s; %d cores" % (start, load(), os.cpu_count()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
