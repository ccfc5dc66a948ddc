// The mixer: 32 voices summed into the sound stream, run where the stream
// needs it (the system's audio thread, the page's audio callback, the scripted
// backend's clock). The frame loop hands it commands through a ring that
// neither side waits on; the mixer never allocates.
#pragma once

#include <atomic>
#include <cstdint>

// A sound as the mixer plays it: 16-bit samples at the stream's rate, one or
// two channels interleaved. The samples outlive every voice playing them.
struct SoundSamples {
    const int16_t* data = nullptr;
    int32_t frames = 0;
    int32_t channels = 0;
};

class Mixer {
public:
    static constexpr int kVoices = 32;
    static constexpr int kCommands = 256; // a power of two

    enum class Kind : uint8_t { Start, Stop, Volume };
    struct Command {
        Kind kind = Kind::Stop;
        uint8_t slot = 0;
        bool loop = false;
        uint32_t voice = 0;
        int32_t gain = 0;
        SoundSamples sound;
    };
    struct Voice {
        uint32_t id = 0; // 0: silent
        SoundSamples sound;
        int32_t position = 0; // the next frame
        int32_t gain = 0;     // 32768 is full volume
        bool loop = false;
    };

    int channels = 2; // the stream's: 1 or 2

    // ---- the frame loop's side ----
    // Starts the sound on a free voice at volume 0..1 (clamped); its id (1 or
    // more), or -1 when all 32 voices are busy or the ring is full.
    int Play(const SoundSamples& sound, float volume, bool loop);
    // Stop and volume of a voice by id; false for an id that isn't playing
    // (ended, stopped, or never given).
    bool Stop(int voice);
    bool SetVolume(int voice, float volume);
    // True until the mixer has played the voice out or stopped it.
    bool Playing(int voice) const;

    // ---- the stream's side ----
    // Takes the waiting commands and mixes `frames` frames into `out`,
    // saturating at the 16-bit limits.
    void Mix(int16_t* out, int frames);
    // Mix for plat::OpenAudio: `user` is the Mixer.
    static void Fill(void* user, int16_t* out, int frames);

    // The ring: written at `head` by the frame loop, read at `tail` by the
    // stream; each index is written by one side only.
    Command ring[kCommands];
    std::atomic<uint32_t> head{0};
    std::atomic<uint32_t> tail{0};
    Voice voices[kVoices];                // the stream's side only
    std::atomic<uint32_t> ended[kVoices]; // the id that last ended in each voice
    uint32_t given[kVoices] = {};         // the id last given to each voice
    uint32_t nextId = 1;

    Mixer();

private:
    bool Push(const Command& command);
    int SlotOf(int voice) const;
    void Take();
};
