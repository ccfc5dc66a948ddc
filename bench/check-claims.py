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
command it runs. "doc says" is what the docs record, each run with its date
(12-21 is 2026-12-21, 01-02 is 2027-01-02; the loads are the docs'); "holds?"
is "yes" when today's figure is inside the span of those runs, "near" within
10 % of it, "no" outside, "-" when the command failed. The goal of the loading
frames (at most 1.3x their floor) is read as a bound, not as a span.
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

    def present(self):
        reps = "3" if self.quick else "5"
        b = find(self.gbench("present", "bench_present",
                             ["--benchmark_repetitions=" + reps,
                              "--benchmark_report_aggregates_only=true"]), "PresentFrames")
        return {k[:-3]: b[k] / b["unscaled_us"] for k in b if k.endswith("_us")}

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
    ("readtga-bare", "performance.md: warm, ReadTga against the bare read",
     (1.73, 2.2), "2.0-2.2x (12-21), 1.73-2.19x (01-02)", "bench_image_readers: ReadTga/Warm / PlainRead/Only/Warm, both files",
     lambda r: tuple(sorted(t(r.readers(), "ReadTga/Warm/%d" % s) /
                            t(r.readers(), "PlainRead/Only/Warm/%d" % s) for s in (0, 1)))),
    ("readtga-stb", "performance.md: warm, ReadTga against stb_image (the faster reader by 2.4-5x)",
     (0.19, 0.42), "0.19-0.24x (12-21), 0.37-0.42x (01-02)", "bench_image_readers: ReadTga/Warm / StbImage/Warm",
     lambda r: tuple(sorted(t(r.readers(), "ReadTga/Warm/%d" % s) /
                            t(r.readers(), "StbImage/Warm/%d" % s) for s in (0, 1)))),
    ("readtga-cold", "performance.md: cold, ReadTga against the bare read into fresh pages",
     (1.09, 1.38), "1.09-1.38x (12-21), 1.20-1.22x (01-02)", "bench_image_readers: ReadTga/Cold / PlainRead/Only/Cold",
     lambda r: tuple(sorted(t(r.readers(), "ReadTga/Cold/%d" % s) /
                            t(r.readers(), "PlainRead/Only/Cold/%d" % s) for s in (0, 1)))),
    ("bgr-upload", "performance.md: uploading the stored BGR order against RGB",
     (0.99, 1.19), "1.19x (12-21), 1.00x (01-02)", "bench_image_readers: Upload/Bgr / Upload/Rgb",
     lambda r: t(r.readers(), "Upload/Bgr") / t(r.readers(), "Upload/Rgb")),
    ("rgba-upload", "performance.md: the 4-byte RGBA upload against the 3-byte RGB one",
     (0.53, 0.77), "0.77x (12-21), 0.53x (01-02)", "bench_image_readers: Upload/Rgba / Upload/Rgb",
     lambda r: t(r.readers(), "Upload/Rgba") / t(r.readers(), "Upload/Rgb")),
    ("widened-load", "performance.md: the widened load against the plain one",
     (0.57, 0.64), "0.64x (12-21), 0.57-0.59x (01-02)", "bench_image_readers: Load/Widened / Load/Plain",
     lambda r: t(r.readers(), "Load/Widened") / t(r.readers(), "Load/Plain")),
    ("colour-clear", "performance.md: one thread, the colour clear (absolute)",
     (0.24, 0.69), "0.24 ms (12-21, load 10), 0.46-0.69 (01-02, load 44-52)", "LP_NUM_THREADS=0 clear_cost 800 600: 24/0 colour - swap",
     lambda r: (r.clear_cost(0)[1] - r.clear_cost(0)[0]) / 1000),
    ("depth-clear", "performance.md: one thread, what the depth clear adds (absolute)",
     (0.19, 0.33), "0.19 ms (12-21, load 10), 0.28-0.33 (01-02, load 44-52)", "LP_NUM_THREADS=0 clear_cost 800 600: 24/0 colour+depth - colour",
     lambda r: (r.clear_cost(0)[2] - r.clear_cost(0)[1]) / 1000),
    ("depth-clear-share", "performance.md: one thread, the depth clear's share of colour + depth",
     (0.29, 0.44), "0.44 (12-21), 0.29-0.42 (01-02)", "LP_NUM_THREADS=0 clear_cost 800 600: 24/0 (c+d - c) / c+d",
     lambda r: (r.clear_cost(0)[2] - r.clear_cost(0)[1]) / r.clear_cost(0)[2]),
    ("empty-frame", "performance.md: the threaded empty frame (absolute)",
     (0.31, 1.67), "1.3-1.5 ms (12-21, load 10), 0.31-1.67 (01-02, load 19-52)", "clear_cost 800 600: 24/0 colour + depth",
     lambda r: r.clear_cost(None)[2] / 1000),
    ("game-list", "performance.md: game / same list over the phases",
     (0.9, 1.11), "1.01-1.10 (12-21), 0.90-1.11 (01-02)", "bench_frames: x_list over the phases",
     frames_range("x_list")),
    ("game-fewest", "performance.md: game / fewest fragments over the phases",
     (1.05, 3.29), "1.09-2.10 (12-21), 1.05-3.29 (01-02)", "bench_frames: x_fewest over the phases",
     frames_range("x_fewest")),
    ("game-thread-cpu", "performance.md: the game's own thread's CPU a frame (absolute)",
     (0.27, 2.23), "0.6-2.1 ms (12-21, load 16), 0.27-2.23 (01-02, load 45-52)", "bench_frames: thread_cpu_us over the phases",
     lambda r: tuple(x / 1000 for x in frames_range("thread_cpu_us")(r))),
    ("process-cpu", "performance.md: the process's CPU a frame (absolute)",
     (6.9, 20), "9-20 ms (12-21, load 16), 6.9-14.6 (01-02, load 45-52)", "bench_frames: process_cpu_us over the phases",
     lambda r: tuple(x / 1000 for x in frames_range("process_cpu_us")(r))),
    ("hitch", "performance.md: a loading frame is at most 1.3x (bare read + fastest upload + steady frame)",
     (0.0, 1.3), "<= 1.3 (0.88-1.10)", "bench_frames: x_floor of MenuHitch and LevelHitch",
     lambda r: tuple(sorted(find(r.frames(), n)["x_floor"] for n in ("MenuHitch", "LevelHitch")))),
    ("scale-2", "performance.md: the frame at scale 2, drawn offscreen, against the unscaled one",
     (1.41, 1.43), "1.42x (01-02, load 7-9)", "bench_present: scale2_us / unscaled_us",
     lambda r: r.present()["scale2"]),
    ("scale-2-copied", "performance.md: the frame at scale 2, copied, against the unscaled one",
     (2.07, 2.09), "2.07-2.08x (01-02, load 7-9)", "bench_present: scale2_copied_us / unscaled_us",
     lambda r: r.present()["scale2_copied"]),
    ("scale-fit", "performance.md: the fitted frame (1440 x 1080) against the unscaled one",
     (1.71, 1.73), "1.71-1.72x (01-02, load 7-9)", "bench_present: fit_us / unscaled_us",
     lambda r: r.present()["fit"]),
    ("scale-step-alone", "performance.md: the presentation step alone at scale 2 against the unscaled frame",
     (0.76, 0.78), "0.77x (01-02, load 7-9)", "bench_present: step_alone_us / unscaled_us",
     lambda r: r.present()["step_alone"]),
    ("level-cores", "reliability.md: cores busy in the level, default threads",
     (3.0, 10.2), "3-4 (12-21), 4.1-10.2 (01-02, load 14-45)", "bench_frames --benchmark_filter=LevelExpanded: process_cpu_us / game_us",
     lambda r: r.level(None)["process_cpu_us"] / r.level(None)["game_us"]),
    ("level-frame", "performance.md: the level frame, default threads (absolute)",
     (1.26, 6.4), "6.4 ms (12-21, load 15-29), 1.26-3.81 (01-02, load 14-45)", "bench_frames --benchmark_filter=LevelExpanded: game_us",
     lambda r: r.level(None)["game_us"] / 1000),
    ("threads-4", "performance.md: 4 threads' level frame rate / the default's",
     (0.39, 0.94), "0.94 (12-21), 0.39-0.91 (01-02)", "bench_frames LevelExpanded, LP_NUM_THREADS=4 against unset: fps",
     lambda r: fps(r.level(4)) / fps(r.level(None))),
    ("threads-past-4", "performance.md: past 4 threads the frame rate grows when cores are idle (default / 4)",
     (1.06, 2.6), "1.06 (12-21), 1.1-2.6 (01-02)", "bench_frames LevelExpanded, unset against LP_NUM_THREADS=4: fps",
     lambda r: fps(r.level(None)) / fps(r.level(4))),
    ("threads-0", "performance.md: LP_NUM_THREADS=0's level frame rate / the default's",
     (0.15, 0.5), "0.50 (12-21), 0.15-0.45 (01-02)", "bench_frames LevelExpanded, LP_NUM_THREADS=0 against unset: fps",
     lambda r: fps(r.level(0)) / fps(r.level(None))),
    ("threads-0-cores", "performance.md: with LP_NUM_THREADS=0 exactly one core",
     (0.9, 1.1), "1.0 core", "bench_frames LevelExpanded, LP_NUM_THREADS=0: process_cpu_us / game_us",
     lambda r: r.level(0)["process_cpu_us"] / r.level(0)["game_us"]),
    ("memory-lp0", "performance.md: peak resident into the level, LP_NUM_THREADS=0 (absolute)",
     (111, 118), "111-113 MiB (12-20, load 23), 117-118 (01-02, load 39-41)", "cd BUILD/game; LP_NUM_THREADS=0 /usr/bin/time -f %M ../tarvel-replay to-level.replay",
     lambda r: tuple(x / 1024 for x in (min(r.peak_kib("game", 0)), max(r.peak_kib("game", 0))))),
    ("memory-lp0-x-minimal", "performance.md: the same against the limit (minimal program + 19.4 MiB)",
     (1.26, 1.32), "1.26x (12-20), 1.32x (01-02)", "peak of the LP_NUM_THREADS=0 runs / (median peak of minimal_start + 19.4 MiB)",
     lambda r: (statistics.median(r.peak_kib("game", 0)) / 1024) /
     (statistics.median(r.peak_kib("minimal", None)) / 1024 + 19.4)),
    ("memory-minimal", "performance.md: the minimal program's peak resident (absolute)",
     (69.9, 69.9), "69.9 MiB (12-20 and 01-02)", "cd BUILD/game; /usr/bin/time -f %M ../bench/minimal_start 800 600",
     lambda r: statistics.median(r.peak_kib("minimal", None)) / 1024),
    ("web", "performance.md, web.md: the page's frame rate / the native game's in the level",
     (0.64, 0.65), "0.61x (12-21, load 80), 0.53-0.58x (01-02, load 29-45); with the mask and image in one pass 0.64-0.65x (01-02 evening, load 5-16)", "tools/bench-web.sh ROUNDS: page / native",
     lambda r: r.web()),
]


def show(value):
    if isinstance(value, tuple):
        lo, hi = value
        return "%.3g" % lo if abs(hi - lo) < 1e-9 else "%.3g-%.3g" % (lo, hi)
    return "%.3g" % value


def holds(value, lo, hi):
    """yes: inside the span the docs record; near: within 10 % of it; no."""
    values = value if isinstance(value, tuple) else (value,)
    if all(lo <= v <= hi for v in values):
        return "yes"
    if all(lo * 0.9 <= v <= hi * 1.1 for v in values):
        return "near"
    return "no"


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
