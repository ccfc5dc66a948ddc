// Turns WAV and Ogg Vorbis files into sounds and plays them on the mixer's
// 32 voices. One process-wide instance, made on first use. The sound stream
// (plat::OpenAudio) opens with the first sound loaded or played, so a game
// that plays none never touches the system's sound.
#pragma once

#include "audio/Mixer.h"

#include <cstdint>
#include <set>
#include <string>

class SoundManager {
public:
    char statusText[80]; // the last step's one-line message
    int32_t slotCount;   // entries in the slot table
    SoundSamples* slots; // the loaded sounds; an entry with no data is free
    // Paths whose failed load has gone to the error stream: one line per
    // file, however often it is asked for.
    std::set<std::string> reportedFailures;
    Mixer mixer;
    enum class Stream { Closed, Open, Failed };
    Stream stream;

    // The one manager, made at the first call. Opens nothing.
    static SoundManager* Instance();

    // Loads a .wav or .ogg file, resampled to the stream's rate; the sound's
    // number, or -1 on failure with the reason in statusText (and one line on
    // the error stream for the path). Sounds stay loaded while the program
    // runs. Opens the stream first.
    int LoadSound(const char* path);
    // Plays a loaded sound at volume 0..1, over and over with `loop`; the
    // voice's id, or -1 (no such sound, no sound device, every voice busy).
    int Play(int sound, float volume, bool loop);
    // A voice's stop and volume; ids that ended or were never given are
    // ignored.
    void Stop(int voice);
    void SetVolume(int voice, float volume);
    // True until the voice has played out or been stopped.
    bool Playing(int voice) const;

    // Opens the stream (48000 Hz stereo) unless it is open or has failed; a
    // failure is the backend's one line, once, and the game plays silently.
    bool OpenStream();
    // Closes the stream; voices playing are dropped. The next load or play
    // opens it again.
    void CloseStream();

    // The readers: a heap buffer (delete[]) of `frames` frames of
    // `channels` 16-bit samples at the file's `rate`; null on failure with
    // the reason in statusText.
    int16_t* ReadWav(const char* path, int* frames, int* channels, int* rate);
    int16_t* ReadOgg(const char* path, int* frames, int* channels, int* rate);
    // The samples at `toRate` by linear interpolation (a copy at the same
    // rate): floor(frames * toRate / fromRate) frames, at least one; null
    // when memory runs out or the result would be longer than kMaxFrames.
    static int16_t* Resample(const int16_t* samples, int frames, int channels, int fromRate,
                             int toRate, int* outFrames);
    // The longest sound taken: ten minutes at the stream's rate.
    static constexpr int64_t kMaxFrames = int64_t(48000) * 600;

    enum class SoundKind { None, Wav, Ogg };
    // From the path's last three characters in upper case (as the texture
    // manager's KindOfPath); `ending` receives them.
    static SoundKind KindOfPath(const char* path, char ending[4]);

private:
    SoundManager();
    int Load(const char* path);
    int Register(const SoundSamples& sound);
    void ReportFailedLoad(const char* path);
    void SetStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
