#!/usr/bin/env python3
"""The peer benchmark: every phase of the game's path drawn by the game and by
two peers from the same draw list and the same texture pixels - SDL_Renderer
(peer_sdl) and LOVE (bench/love, when Debian's `love` is installed) -
interleaved in one run: for each phase, ROUNDS rounds of FRAMES frames by the
game, then by each peer, each reporting its median frame. Each peer runs twice:
as it comes, and matched to the game's GL state where it allows (`--matched`:
the game's 24-bit depth buffer without stencil, cleared with the colour every
frame, and GL_REPEAT wrap; SDL_Renderer also stores the game's GL_RGB
textures as GL_RGB; both already sample nearest, as the game does). As they
come, SDL_Renderer's window has a 16-bit depth buffer (32 in an Xvfb window)
that it never clears, LÖVE's a 24-bit depth and 8-bit stencil buffer that
love.graphics.clear clears every frame. The first row is the empty frame
(clear and swap). Offscreen by default (SDL's offscreen driver, every frame
ended with glFinish); --display runs them in windows on a fresh Xvfb screen, as
a user sees them. Offscreen, each peer's first frame is compared with the
game's (pixels differing by more than 2 in a channel, the static's area left
out).

    bench/peers.py build [--rounds 5] [--frames 200] [--display] [--phases A,B]
                         [--before OTHER_BUILD]

--before adds the game of another build (the same tree before a change) as
"game-before", interleaved with the rest, so that before and after are
measured in one run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

PHASES = ["LogoSlide", "OpeningStatic", "MenuPage", "MenuHoverBurst",
          "LevelExpanded", "LevelCollapsed", "LevelDrag"]
NOISE = {"OpeningStatic", "MenuHoverBurst"}


def start_xvfb(extra=()):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"] + list(extra), pass_fds=(write,),
                            stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("peers.py: Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def differing(a_path, b_path, width, height, noise):
    try:
        a = open(a_path, "rb").read()
        b = open(b_path, "rb").read()
    except OSError:
        return None
    if len(a) != len(b) or len(a) != width * height * 4:
        return None
    count = 0
    for y in range(height):
        up = height - 1 - y
        for x in range(width):
            if noise and 145 <= x <= 656 and 147 <= up <= 508:
                continue
            k = (y * width + x) * 4
            if (abs(a[k] - b[k]) > 2 or abs(a[k + 1] - b[k + 1]) > 2
                    or abs(a[k + 2] - b[k + 2]) > 2):
                count += 1
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--display", action="store_true")
    parser.add_argument("--phases", default=",".join(PHASES))
    parser.add_argument("--before")
    args = parser.parse_args()
    phases = [p for p in args.phases.split(",") if p in PHASES]
    bench = os.path.join(os.path.abspath(args.build), "bench")
    love_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "love")
    love = shutil.which("love")
    if not love:
        print("love is not installed: LOVE is skipped", file=sys.stderr)

    env = dict(os.environ)
    xvfb = None
    if args.display:
        xvfb, env["DISPLAY"] = start_xvfb()
        env["SDL_VIDEODRIVER"] = "x11"
    else:
        env["SDL_VIDEODRIVER"] = "offscreen"
    env["SDL_AUDIODRIVER"] = "dummy"
    folder = tempfile.mkdtemp(prefix="tarvel-peers-")
    def start_game(build):
        return subprocess.Popen([os.path.join(os.path.abspath(build), "bench", "peer_game")] +
                                (["--display"] if args.display else []),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)

    games = [("game", start_game(args.build))]
    if args.before:
        games.append(("game-before", start_game(args.before)))
    game = games[0][1]

    def ask(line, game=game):
        game.stdin.write(line + "\n")
        game.stdin.flush()
        answer = game.stdout.readline().strip()
        if answer in ("", "error"):
            sys.exit("peers.py: the game could not do: " + line)
        return answer

    def peer(command):
        out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
        if out.returncode != 0:
            sys.exit("peers.py: %s failed: %s" % (command[0], out.stderr.strip()))
        return out.stdout.strip().splitlines()[-1]

    def wall_and_cpu(answer):
        fields = answer.split()
        return float(fields[0]), float(fields[2])

    def sdl(matched):
        return lambda lst, extra: ([os.path.join(bench, "peer_sdl"), lst, str(args.frames)] + extra +
                                   (["--matched"] if matched else []))

    def love_run(matched):
        return lambda lst, extra: ([love, love_dir, lst, str(args.frames)] + extra +
                                   (["--matched"] if matched else []))

    peers = [("sdl", sdl(False)), ("sdl-matched", sdl(True))]
    if love:
        peers += [("love", love_run(False)), ("love-matched", love_run(True))]
    matched = [n for n, _ in peers if n.endswith("-matched")]
    come = [n for n, _ in peers if not n.endswith("-matched")]

    rows = []
    try:
        empty_list = os.path.join(folder, "Empty.list")
        with open(empty_list, "w") as f:
            f.write("size 800 600\n")
        for phase in ["Empty"] + phases:
            lst = empty_list
            shots = {}
            if phase != "Empty":
                ask("dump %s %s" % (phase, folder))
                lst = os.path.join(folder, phase + ".list")
                if not args.display:
                    for name, command in peers:
                        shot = os.path.join(folder, "%s-%s.rgba" % (phase, name))
                        peer(command(lst, ["--shot", shot]))
                        shots[name] = differing(os.path.join(folder, phase + "-game.rgba"), shot,
                                                800, 600, phase in NOISE)
            times = {**{name: [] for name, _ in games}, **{name: [] for name, _ in peers}}
            cpus = {**{name: [] for name, _ in games}, **{name: [] for name, _ in peers}}
            for _ in range(args.rounds):
                for name, process in games:
                    answer = ask("empty %d" % args.frames if phase == "Empty"
                                 else "time %s %d" % (phase, args.frames), process)
                    wall, cpu = wall_and_cpu(answer)
                    times[name].append(wall)
                    cpus[name].append(cpu)
                for name, command in peers:
                    wall, cpu = wall_and_cpu(peer(command(lst, ["--empty"] if phase == "Empty" else [])))
                    times[name].append(wall)
                    cpus[name].append(cpu)
            rows.append((phase, times, cpus, shots))
            medians = {k: statistics.median(v) for k, v in times.items()}
            rounds = " ".join("%.2f" % (g / min(times[n][i] for n in matched))
                              for i, g in enumerate(times["game"]))
            print("%-15s %s  %s  game/faster as they come %.2f, matched %.2f"
                  "  (matched, rounds: %s)%s" % (
                phase, "  ".join("%s %7.0f us" % (n, medians[n]) for n, _ in games),
                "  ".join("%s %7.0f us" % (n, medians[n]) for n, _ in peers),
                medians["game"] / min(medians[n] for n in come),
                medians["game"] / min(medians[n] for n in matched), rounds,
                "" if not shots else "  differing pixels " +
                " ".join("%s %s" % (n, shots[n]) for n, _ in peers)), flush=True)
    finally:
        for _, process in games:
            try:
                process.stdin.write("quit\n")
                process.stdin.flush()
                process.wait(timeout=30)
            except Exception:
                process.kill()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)

    names = [n for n, _ in games] + [n for n, _ in peers]
    print("\nmode: %s, %d rounds of %d frames; medians over the rounds" % (
        "Xvfb windows" if args.display else "offscreen", args.rounds, args.frames))
    print("| phase | " + " | ".join("%s us" % n for n in names) +
          " | game / faster as they come | game / faster matched | " +
          ("game-before / faster matched | " if args.before else "") +
          " | ".join("%s process CPU us" % n for n in names) + " |")
    print("|---" * (2 * len(names) + 3 + (1 if args.before else 0)) + "|")
    for phase, times, cpus, _ in rows:
        medians = {k: statistics.median(v) for k, v in times.items()}
        cpu = {k: statistics.median(v) for k, v in cpus.items()}
        print("| %s | " % phase + " | ".join("%.0f" % medians[n] for n in names) +
              " | %.2f | %.2f | " % (medians["game"] / min(medians[n] for n in come),
                                     medians["game"] / min(medians[n] for n in matched)) +
              ("%.2f | " % (medians["game-before"] / min(medians[n] for n in matched))
               if args.before else "") +
              " | ".join("%.0f" % cpu[n] for n in names) + " |")
    for name, _ in games:
        print("process CPU, %s / the matched peer of least CPU: " % name + ", ".join(
            "%s %.2f" % (phase, statistics.median(cpus[name]) /
                         min(statistics.median(cpus[n]) for n in matched))
            for phase, times, cpus, _ in rows))


if __name__ == "__main__":
    main()
