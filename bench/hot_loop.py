#!/usr/bin/env python3
"""The hot fragment code of one still frame, from the running program: llvmpipe
generates its fragment functions at run time, where perf finds no symbols, so
this samples the program (perf record -e cpu-clock, 2 s, the rasteriser on the
calling thread), copies its anonymous code pages out of the live process
(gdb), disassembles the page with the most samples (objdump) and prints how
many samples fell in it and what its code does per pixel: the vector gathers
of texels, and the lane-by-lane loads (vpextrd/vpinsrd) with which llvmpipe
reads a constant at a per-lane index.

    bench/hot_loop.py build game [PHASE] [TOGGLES...]  # peer_game's "same"
    bench/hot_loop.py build time [PHASE]               # the game's own frame
    bench/hot_loop.py build sdl [PHASE] [OPTIONS...]   # peer_sdl
    ... --listing                                      # and the annotated code

Needs perf (linux-perf), gdb and objdump (binutils); ptrace must be allowed.
"""
import os
import re
import subprocess
import sys
import tempfile
import time


def main():
    argv = sys.argv[1:]
    listing = "--listing" in argv
    argv = [a for a in argv if a != "--listing"]
    if len(argv) < 2 or argv[1] not in ("game", "time", "sdl"):
        sys.exit(__doc__)
    bench = os.path.join(os.path.abspath(argv[0]), "bench")
    kind, phase, extra = argv[1], (argv[2] if len(argv) > 2 else "LogoSlide"), argv[3:]
    env = dict(os.environ, LP_NUM_THREADS="0", SDL_VIDEODRIVER="offscreen",
               SDL_AUDIODRIVER="dummy")
    folder = tempfile.mkdtemp(prefix="tarvel-hot-")
    game = os.path.join(bench, "peer_game")
    if kind == "sdl":
        subprocess.run([game], input="dump %s %s\nquit\n" % (phase, folder), env=env,
                       capture_output=True, text=True, check=True)
        process = subprocess.Popen([os.path.join(bench, "peer_sdl"),
                                    os.path.join(folder, phase + ".list"), "100000"] + extra,
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        command = ("same %s 100000 %s" % (phase, " ".join(extra)) if kind == "game"
                   else "time %s 100000" % phase)
        process = subprocess.Popen([game], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   text=True)
        process.stdin.write(command + "\n")
        process.stdin.flush()
    try:
        time.sleep(4)
        data = os.path.join(folder, "perf.data")
        subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000", "-p",
                        str(process.pid), "-o", data, "--", "sleep", "2"],
                       capture_output=True, check=True)
        pages = []
        with open("/proc/%d/maps" % process.pid) as maps:
            for line in maps:
                fields = line.split()
                if "x" in fields[1] and len(fields) == 5:
                    start, end = (int(v, 16) for v in fields[0].split("-"))
                    pages.append((start, end))
        script = os.path.join(folder, "dump.gdb")
        with open(script, "w") as f:
            for start, end in pages:
                f.write("dump memory %s/%x.bin 0x%x 0x%x\n" % (folder, start, start, end))
        subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-x", script],
                       capture_output=True)
    finally:
        process.kill()
        process.wait()

    report = subprocess.run(["perf", "report", "-i", data, "--sort", "sym", "--stdio", "-n"],
                            capture_output=True, text=True).stdout
    samples, total = {}, 0
    for line in report.splitlines():
        m = re.match(r"\s*[\d.]+%\s+(\d+)\s+\[.\]\s+(\S+)", line)
        if not m:
            continue
        total += int(m.group(1))
        if m.group(2).startswith("0x"):
            samples[int(m.group(2), 16)] = int(m.group(1))
    in_page = {}
    for start, end in pages:
        in_page[(start, end)] = sum(n for a, n in samples.items() if start <= a < end)
    (start, end), hot = max(in_page.items(), key=lambda item: item[1])
    generated = sum(in_page.values())
    dump = subprocess.run(["objdump", "-D", "-b", "binary", "-mi386:x86-64",
                           "--adjust-vma=0x%x" % start, "%s/%x.bin" % (folder, start)],
                          capture_output=True, text=True).stdout
    code = []
    for line in dump.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*(.*)", line)
        if m:
            code.append((int(m.group(1), 16), m.group(2)))
    last = max((a for a in samples if start <= a < end), default=start)
    ends = [a for a, text in code if a > last and text.startswith("ret")]
    code = [(a, text) for a, text in code if a <= (ends[0] if ends else last)]
    lane_loads = sum(1 for _, text in code if re.match(r"vpinsrd|vpextrd", text))
    gathers = sum(1 for _, text in code if "gather" in text)
    print("%s %s %s: %d samples in 2 s, %d (%.0f %%) in generated code, %d (%.0f %%) in its "
          "hottest function (%d instructions): %d vector gathers, %d lane-by-lane "
          "extracts/inserts" % (kind, phase, " ".join(extra), total, generated,
                                100.0 * generated / max(total, 1), hot, 100.0 * hot / max(total, 1),
                                len(code), gathers, lane_loads))
    if listing:
        for a, text in code:
            n = samples.get(a, 0)
            print("%6s  %x  %s" % (n if n else "", a, text))
    subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    main()
