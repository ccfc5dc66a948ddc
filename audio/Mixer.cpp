/*
 * Plays sounds by passing commands one way and finished voice ids the other. Play, Stop and
 * SetVolume check the loop's own record, `given`, against `ended`, then queue a command with Push.
 * Mix first drains the queue through Take, which alone changes `voices` from commands, then sums
 * the sounding voices in rounds and clips the result. A voice that runs out or is stopped has its
 * id stored in `ended`, which frees its slot for a later Play.
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t GainOf(float volume) {
    if (!(volume > 0.0f)) return 0; // NaN too
    if (volume >= 1.0f) return 32768;
    return int32_t(std::lround(volume * 32768.0f));
}

int16_t Saturate(int32_t sample) {
    return int16_t(std::clamp<int32_t>(sample, -32768, 32767));
}

// Frames mixed a round, into a 32-bit sum on the stack.
constexpr int kRound = 256;

} // namespace

Mixer::Mixer() {
    for (auto& end : ended) end.store(0, std::memory_order_relaxed);
}

bool Mixer::Push(const Command& command) {
    const uint32_t at = head.load(std::memory_order_relaxed);
    // Both indexes run on without being reduced, so their unsigned difference is the number of
    // waiting commands even after `head` wraps past 2^32. The slot stays right across that wrap
    // because 256 divides 2^32.
    if (at - tail.load(std::memory_order_acquire) >= uint32_t(kCommands)) return false;
    ring[at % kCommands] = command;
    // The release makes the command's contents visible before the new index; stored earlier, Take
    // could read a half-written command.
    head.store(at + 1, std::memory_order_release);
    return true;
}

// Finds only the latest id given to each slot, so an id whose slot was reused yields -1.
int Mixer::SlotOf(int voice) const {
    if (voice <= 0) return -1;
    for (int i = 0; i < kVoices; ++i)
        if (given[i] == uint32_t(voice)) return i;
    return -1;
}

bool Mixer::Playing(int voice) const {
    const int slot = SlotOf(voice);
    return slot >= 0 && ended[slot].load(std::memory_order_acquire) != uint32_t(voice);
}

int Mixer::Play(const SoundSamples& sound, float volume, bool loop) {
    if (!sound.data || sound.frames <= 0 || sound.channels < 1 || sound.channels > 2) return -1;
    int slot = -1;
    for (int i = 0; i < kVoices && slot < 0; ++i)
        if (given[i] == 0 || ended[i].load(std::memory_order_acquire) == given[i]) slot = i;
    if (slot < 0) return -1;
    Command command;
    command.kind = Kind::Start;
    command.slot = uint8_t(slot);
    command.loop = loop;
    command.voice = nextId;
    command.gain = GainOf(volume);
    command.sound = sound;
    // `given` and `nextId` change only after the push succeeds; a full ring thus leaves the slot
    // free and the id unused.
    if (!Push(command)) return -1;
    given[slot] = nextId;
    // Ids stay positive ints and never 0.
    nextId = nextId >= 0x7FFFFFFFu ? 1 : nextId + 1;
    return int(command.voice);
}

bool Mixer::Stop(int voice) {
    if (!Playing(voice)) return false;
    Command command;
    command.kind = Kind::Stop;
    command.slot = uint8_t(SlotOf(voice));
    command.voice = uint32_t(voice);
    return Push(command);
}

bool Mixer::SetVolume(int voice, float volume) {
    if (!Playing(voice)) return false;
    Command command;
    command.kind = Kind::Volume;
    command.slot = uint8_t(SlotOf(voice));
    command.voice = uint32_t(voice);
    command.gain = GainOf(volume);
    return Push(command);
}

void Mixer::Take() {
    const uint32_t end = head.load(std::memory_order_acquire);
    uint32_t at = tail.load(std::memory_order_relaxed);
    for (; at != end; ++at) {
        const Command& command = ring[at % kCommands];
        Voice& voice = voices[command.slot];
        switch (command.kind) {
        case Kind::Start:
            // A voice still sounding in the slot ended as far as the loop saw.
            voice.id = command.voice;
            voice.sound = command.sound;
            voice.position = 0;
            voice.gain = command.gain;
            voice.loop = command.loop;
            break;
        case Kind::Stop:
            // The voice may have played out after the loop queued this, so the id must still
            // match.
            if (voice.id == command.voice) {
                voice.id = 0;
                ended[command.slot].store(command.voice, std::memory_order_release);
            }
            break;
        case Kind::Volume:
            if (voice.id == command.voice) voice.gain = command.gain;
            break;
        }
    }
    // Released only after the commands are copied out, since Push may overwrite their places from
    // here on.
    tail.store(at, std::memory_order_release);
}

void Mixer::Mix(int16_t* out, int frames) {
    Take();
    const int outChannels = channels == 1 ? 1 : 2;
    int32_t sum[kRound * 2];
    while (frames > 0) {
        const int round = std::min(frames, kRound);
        std::fill(sum, sum + round * outChannels, 0);
        for (int v = 0; v < kVoices; ++v) {
            Voice& voice = voices[v];
            if (!voice.id) continue;
            const int32_t gain = voice.gain;
            const int16_t* data = voice.sound.data;
            const int in = voice.sound.channels;
            int done = 0;
            // A short loop can restart several times in a round: 100 frames from position 0 fill
            // 256 as 100, 100 and 56.
            while (done < round && voice.id) {
                const int run = std::min(round - done, int(voice.sound.frames - voice.position));
                const int16_t* from = data + size_t(voice.position) * size_t(in);
                int32_t* to = sum + done * outChannels;
                if (in == outChannels) {
                    for (int i = 0; i < run * in; ++i) to[i] += (int32_t(from[i]) * gain) >> 15;
                } else if (in == 1) { // mono into stereo: both sides
                    for (int i = 0; i < run; ++i) {
                        const int32_t s = (int32_t(from[i]) * gain) >> 15;
                        to[2 * i] += s;
                        to[2 * i + 1] += s;
                    }
                } else { // stereo into mono: the mean
                    // Shifting by 16 halves the sum and removes the gain together; even -65536 *
                    // 32768 just fits 32 bits.
                    for (int i = 0; i < run; ++i)
                        to[i] += ((int32_t(from[2 * i]) + from[2 * i + 1]) * gain) >> 16;
                }
                done += run;
                voice.position += run;
                if (voice.position >= voice.sound.frames) {
                    if (voice.loop) {
                        voice.position = 0;
                    } else {
                        ended[v].store(voice.id, std::memory_order_release);
                        voice.id = 0;
                    }
                }
            }
        }
        // Clipping waits for the full sum, so loud voices of opposite sign can still cancel.
        for (int i = 0; i < round * outChannels; ++i) out[i] = Saturate(sum[i]);
        out += round * outChannels;
        frames -= round;
    }
}

void Mixer::Fill(void* user, int16_t* out, int frames) {
    static_cast<Mixer*>(user)->Mix(out, frames);
}
