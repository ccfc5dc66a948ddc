/*
 * Keeps loaded sounds in a table of slots and drives the mixer that plays them. A load goes from
 * the path's ending to a reader, through Resample to the stream's rate, and into a slot whose
 * index is the sound's number; Play hands that slot to the mixer and returns a voice id. Both ask
 * for the stream first, but only playing needs it. A failed load or play leaves its reason in
 * statusText, and LoadSound passes the reason on once per path.
 */
#include "audio/SoundManager.h"
#include "platform/platform.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
SoundManager* g_soundManager = nullptr;
constexpr int32_t kFreshSlots = 32;
} // namespace

SoundManager::SoundManager() : statusText{}, slotCount(0), slots(nullptr), stream(Stream::Closed) {
}

SoundManager* SoundManager::Instance() {
    if (!g_soundManager) {
        g_soundManager = new SoundManager();
        g_soundManager->SetStatus("Sound Manager Initialized!");
        g_soundManager->slotCount = kFreshSlots;
        // Register takes an entry as free when its data is null, so new entries must start that
        // way.
        g_soundManager->slots = new SoundSamples[kFreshSlots];
        g_soundManager->mixer.channels = plat::kAudioChannels;
    }
    return g_soundManager;
}

void SoundManager::SetStatus(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Text beyond 79 characters is cut; the terminating zero is still written.
    std::vsnprintf(statusText, sizeof statusText, format, args);
    va_end(args);
}

bool SoundManager::OpenStream() {
    if (stream == Stream::Open) return true;
    // Failed is final: CloseStream returns early on it, so the device is not tried again.
    if (stream == Stream::Failed) return false;
    // Set before the open, since Fill may run as soon as the device is open.
    mixer.channels = plat::kAudioChannels;
    if (!plat::OpenAudio(plat::kAudioRate, plat::kAudioChannels, &Mixer::Fill, &mixer)) {
        stream = Stream::Failed;
        return false;
    }
    stream = Stream::Open;
    return true;
}

void SoundManager::CloseStream() {
    if (stream != Stream::Open) return;
    plat::CloseAudio();
    // No fill runs now: the voices and the ring start afresh on both sides.
    for (int i = 0; i < Mixer::kVoices; ++i) {
        mixer.voices[i] = Mixer::Voice{};
        mixer.ended[i].store(mixer.given[i], std::memory_order_relaxed);
    }
    // Tail takes head's value, which drops whatever was queued and not yet taken. Relaxed order is
    // enough because the other side has stopped.
    mixer.tail.store(mixer.head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    stream = Stream::Closed;
}

SoundManager::SoundKind SoundManager::KindOfPath(const char* path, char ending[4]) {
    const size_t length = path ? std::strlen(path) : 0;
    const size_t take = length < 3 ? length : 3;
    // The cast matters: toupper is undefined for negative char values. A two-character path "ab"
    // leaves "AB" in `ending` and gives None.
    for (size_t i = 0; i < take; ++i)
        ending[i] = char(std::toupper(static_cast<unsigned char>(path[length - take + i])));
    ending[take] = 0;
    if (take < 3) return SoundKind::None;
    if (std::strcmp(ending, "WAV") == 0) return SoundKind::Wav;
    if (std::strcmp(ending, "OGG") == 0) return SoundKind::Ogg;
    return SoundKind::None;
}

// Takes the first free slot, or grows the table by 8: with 32 full slots the new table has 40 and
// the sound gets number 32. On -1 the old table is untouched and the caller still owns the
// samples.
int SoundManager::Register(const SoundSamples& sound) {
    for (int i = 0; i < slotCount; ++i) {
        if (!slots[i].data) {
            slots[i] = sound;
            return i;
        }
    }
    SoundSamples* grown = new (std::nothrow) SoundSamples[size_t(slotCount) + 8];
    if (!grown) return -1;
    for (int i = 0; i < slotCount; ++i) grown[i] = slots[i];
    grown[slotCount] = sound;
    delete[] slots;
    slots = grown;
    slotCount += 8;
    return slotCount - 8;
}

void SoundManager::ReportFailedLoad(const char* path) {
    if (!reportedFailures.insert(path).second) return;
    // Always roomy enough: at most 1000 characters of path, 79 of status and 3 of brackets and
    // space make 1082, against 1104 bytes.
    char line[sizeof statusText + 1024];
    std::snprintf(line, sizeof line, "[%.1000s] %s", path, statusText);
    plat::ReportFailure(line);
}

int SoundManager::LoadSound(const char* path) {
    // ReportFailedLoad builds a std::string from the path, which must not be null.
    if (!path) path = "";
    // The result is ignored on purpose: samples are converted to a fixed rate, so loading works
    // without a device.
    OpenStream();
    const int sound = Load(path);
    if (sound == -1) ReportFailedLoad(path);
    return sound;
}

int SoundManager::Load(const char* path) {
    SetStatus("Beginning to Load");
    char ending[4];
    const SoundKind kind = KindOfPath(path, ending);
    if (kind == SoundKind::None) {
        SetStatus("ERROR : Unable to load extension [%s]", ending);
        return -1;
    }
    int frames = 0, channels = 0, rate = 0;
    int16_t* samples = kind == SoundKind::Wav ? ReadWav(path, &frames, &channels, &rate)
                                              : ReadOgg(path, &frames, &channels, &rate);
    // The reader has already set the reason.
    if (!samples) return -1;
    int outFrames = 0;
    int16_t* resampled = Resample(samples, frames, channels, rate, plat::kAudioRate, &outFrames);
    // Resample returns a separate buffer even at equal rates, so the reader's one is freed whether
    // it succeeded or not.
    delete[] samples;
    if (!resampled) {
        SetStatus("ERROR : Too long or Out Of Memory");
        return -1;
    }
    const int sound = Register(SoundSamples{resampled, outFrames, channels});
    if (sound == -1) {
        delete[] resampled;
        SetStatus("ERROR : Out Of Memory");
        return -1;
    }
    SetStatus("Loaded W/O a hitch!");
    return sound;
}

int SoundManager::Play(int sound, float volume, bool loop) {
    // The table also counts free entries, so the range test alone is not enough. The -1 of a
    // failed load ends here too.
    if (sound < 0 || sound >= slotCount || !slots[sound].data) {
        SetStatus("ERROR : No sound %d", sound);
        return -1;
    }
    if (!OpenStream()) {
        SetStatus("ERROR : No sound device");
        return -1;
    }
    const int voice = mixer.Play(slots[sound], volume, loop);
    if (voice == -1) SetStatus("ERROR : Every voice is busy");
    return voice;
}

void SoundManager::Stop(int voice) {
    mixer.Stop(voice);
}

void SoundManager::SetVolume(int voice, float volume) {
    mixer.SetVolume(voice, volume);
}

bool SoundManager::Playing(int voice) const {
    return mixer.Playing(voice);
}

int16_t* SoundManager::Resample(const int16_t* samples, int frames, int channels, int fromRate,
                                int toRate, int* outFrames) {
    if (!samples || frames <= 0 || channels <= 0 || fromRate <= 0 || toRate <= 0) return nullptr;
    // 64 bits are needed: one second at 48000 Hz already gives a product of 2304000000. Three
    // frames at 24000 Hz become 6 at 48000.
    int64_t count = int64_t(frames) * toRate / fromRate;
    // One frame at 192000 Hz would round down to none.
    if (count < 1) count = 1;
    if (count > kMaxFrames) return nullptr;
    int16_t* out = new (std::nothrow) int16_t[size_t(count) * size_t(channels)];
    if (!out) return nullptr;
    for (int64_t j = 0; j < count; ++j) {
        // Output frame j lies at j * fromRate / toRate input frames: frame i
        // and `part` toRate-ths of the way to the next (the last held).
        const int64_t at = j * fromRate;
        // With 3 frames going from 24000 to 48000 Hz, j = 1 gives i = 0 and part = 24000, halfway
        // to frame 1; j = 5 gives i = 2, where `next` stays at 2.
        const int64_t i = at / toRate, part = at % toRate;
        const int64_t next = i + 1 < frames ? i + 1 : frames - 1;
        for (int c = 0; c < channels; ++c) {
            const int64_t a = samples[i * channels + c], b = samples[next * channels + c];
            // Multiplying before dividing keeps the fraction; the result lies between a and b, so
            // it fits 16 bits.
            out[j * channels + c] = int16_t(a + (b - a) * part / toRate);
        }
    }
    *outFrames = int(count);
    return out;
}
