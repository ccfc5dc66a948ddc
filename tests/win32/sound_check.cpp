// The Win32 backend's sound stream under Wine: a WAV written here is loaded
// and played through the SoundManager over waveOut until the mixer has played
// it out. With no sound device (Wine's sound drivers turned off) the stream
// fails with the backend's one line and the program ends with 0 all the same:
// the game plays silently. Exit 1 when an open stream never played the sound.
// Run by tests/e2e/wine_sound.sh.
#include "audio/SoundManager.h"

#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <vector>

int main() {
    // 100 ms of a stereo wave at the stream's rate.
    std::vector<int16_t> samples(2 * 4800);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 331) % 20000 - 10000);
    const uint32_t bytes = uint32_t(samples.size() * 2);
    std::FILE* file = std::fopen("sound_check.wav", "wb");
    if (!file) return 2;
    auto put = [file](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) std::fputc(int(uint8_t(value >> (8 * i))), file);
    };
    std::fputs("RIFF", file);
    put(36 + bytes, 4);
    std::fputs("WAVEfmt ", file);
    put(16, 4), put(1, 2), put(2, 2), put(48000, 4), put(192000, 4), put(4, 2), put(16, 2);
    std::fputs("data", file);
    put(bytes, 4);
    for (int16_t s : samples) put(uint16_t(s), 2);
    if (std::fclose(file) != 0) return 2;

    SoundManager* sounds = SoundManager::Instance();
    const int sound = sounds->LoadSound("sound_check.wav");
    if (sound < 0) return 2;
    if (sounds->stream != SoundManager::Stream::Open)
        return sounds->Play(sound, 1.0f, false) == -1 ? 0 : 1;
    const int voice = sounds->Play(sound, 1.0f, false);
    // The bound only keeps a stream that never pulls from hanging the run.
    for (int i = 0; i < 6000 && sounds->Playing(voice); ++i) Sleep(5);
    const bool played = voice > 0 && !sounds->Playing(voice);
    sounds->CloseStream();
    if (!played) std::fprintf(stderr, "sound_check: the stream never played the sound\n");
    return played ? 0 : 1;
}
