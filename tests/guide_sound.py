#!/usr/bin/env python3
"""The guide's sounds, checked sample by sample in what the game played.

  guide_sound.py soundtrack TRACK.wav CLICK.wav MUSIC.wav QUIET_MS
      TRACK is tarvel-replay's --audio file of a script that opens the
      credits once, with a click QUIET_MS into its time, stays there past one length
      of the music and leaves them with Escape. It must be silent up to
      QUIET_MS, then hold the click exactly (at the patch's volume 0.5),
      silence, the music exactly (volume 0.25) looped past its end with a
      continuous seam, and silence again from the pass Escape left on.
  guide_sound.py disk RAW CLICK.wav
      RAW is what SDL's disk audio driver wrote (16-bit stereo at 48000 Hz):
      from its first sound on, the click exactly.
The mixer plays a mono sound on both sides, each sample times the voice's
gain (volume * 32768) shifted down 15 bits; the guide's WAVs are at the
stream's rate, so loading them resamples nothing.
"""
import struct
import sys
import wave

RATE = 48000
CLICK_GAIN, MUSIC_GAIN = 16384, 8192  # the volumes 0.5 and 0.25


def fail(message):
    print("guide_sound: " + message, file=sys.stderr)
    sys.exit(1)


def read_wav(path, channels):
    with wave.open(path, "rb") as f:
        if (f.getnchannels(), f.getsampwidth(), f.getframerate()) != (channels, 2, RATE):
            fail("%s is not %d-channel 16-bit at %d Hz" % (path, channels, RATE))
        data = f.readframes(f.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def stereo_frames(samples):
    return [(samples[i], samples[i + 1]) for i in range(0, len(samples) - 1, 2)]


def first_sound(frames, start=0):
    for i in range(start, len(frames)):
        if frames[i] != (0, 0):
            return i
    return -1


def expect_click(frames, onset, click, where):
    if onset + len(click) > len(frames):
        fail("%s: it ends within the click" % where)
    for i, s in enumerate(click):
        want = (s * CLICK_GAIN) >> 15
        if frames[onset + i] != (want, want):
            fail("%s: frame %d of the click is %s, wanted %d on both sides"
                 % (where, i, frames[onset + i], want))


def soundtrack(track_path, click_path, music_path, quiet_ms):
    frames = stereo_frames(read_wav(track_path, 2))
    click, music = read_wav(click_path, 1), read_wav(music_path, 1)
    onset = first_sound(frames)
    quiet = int(quiet_ms) * RATE // 1000
    if onset < 0:
        fail("the soundtrack is silent")
    if onset < quiet:
        fail("sound at %.1f ms, before the credits open (%s ms)" % (onset * 1000 / RATE, quiet_ms))
    # The click's pass asks for the credits, the next one builds them and
    # starts the click, the one after that mixes it: a few passes of 16 ms.
    if onset > quiet + RATE // 5:
        fail("the click starts at %.1f ms, wanted within 200 ms of %s ms"
             % (onset * 1000 / RATE, quiet_ms))
    expect_click(frames, onset, click, "the soundtrack")
    print("ok: silent for %.1f ms, then the click, sample for sample" % (onset * 1000 / RATE))

    start = first_sound(frames, onset + len(click))
    if start < 0 or start - (onset + len(click)) > RATE // 10:
        fail("the music doesn't start within 100 ms of the click's end")
    end = start
    while end < len(frames):
        want = (music[(end - start) % len(music)] * MUSIC_GAIN) >> 15
        if frames[end] != (want, want):
            break
        end += 1
    if end - start <= len(music):
        fail("the music stops being itself %d frames in, before its first loop (%d frames)"
             % (end - start, len(music)))
    steps = [abs(frames[i][0] - frames[i - 1][0]) for i in range(start + 1, end)]
    own = max(abs(a - b) for a, b in zip(music, music[1:] + music[:1])) * MUSIC_GAIN / 32768
    if max(steps) > own + 1:
        fail("a jump of %d between neighbours, more than the music's own %.0f" % (max(steps), own))
    print("ok: the music, looped %.2f times with a continuous seam" % ((end - start) / len(music)))

    if first_sound(frames, end) >= 0:
        fail("sound at frame %d, after the music ended at %d" % (first_sound(frames, end), end))
    if len(frames) - end < RATE // 10:
        fail("only %d frames of silence after the music" % (len(frames) - end))
    print("ok: silence after Escape, %.1f ms after the click" % ((end - onset) * 1000 / RATE))


def disk(raw_path, click_path):
    with open(raw_path, "rb") as f:
        data = f.read()
    frames = stereo_frames(list(struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 4 * 4])))
    click = read_wav(click_path, 1)
    onset = first_sound(frames)
    if onset < 0:
        fail("the disk file (%d frames) is silent" % len(frames))
    expect_click(frames, onset, click, "the disk file")
    print("ok: the disk file holds the click, sample for sample, %.1f ms in" % (onset * 1000 / RATE))


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "soundtrack":
        soundtrack(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "disk":
        disk(*sys.argv[2:])
    else:
        fail("usage: guide_sound.py soundtrack TRACK CLICK MUSIC QUIET_MS | disk RAW CLICK")
