// The SDL backend's sound: one output stream over SDL's audio.
//
// Supports: the default output device, opened at the first OpenAudio (SDL's
// audio subsystem starts then, not before), at exactly the rate, channel
// count and 16-bit format asked for (SDL converts to the device's own), its
// fill called from SDL's audio thread; SDL_AUDIODRIVER's choice (the disk
// driver writes the stream to SDL_DISKAUDIOFILE).
// Doesn't support: SDL's dummy driver (it plays nothing and says nothing, so it
// is refused with a line, as is no device at all); choosing a device; a
// device that goes away while open (SDL then plays nothing, silently).
#include "platform/common/backend.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace plat {
namespace {

// The stream's state: one instance, g_audio.
struct SdlAudio {
    SDL_AudioDeviceID device = 0;
    AudioFill fill = nullptr;
    void* user = nullptr;
    int frameBytes = 4;
};

SdlAudio g_audio;

void SDLCALL Pull(void* userdata, Uint8* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(userdata);
    audio->fill(audio->user, reinterpret_cast<int16_t*>(stream), length / audio->frameBytes);
}

} // namespace

bool OpenAudio(int rate, int channels, AudioFill fill, void* user) {
    if (g_audio.device || !fill || rate <= 0 || channels < 1 || channels > 2) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportFailuref("no sound device (%s): the game plays silently", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ReportFailuref("no sound device (SDL's dummy audio driver): the game plays silently");
        return false;
    }
    g_audio.fill = fill;
    g_audio.user = user;
    g_audio.frameBytes = 2 * channels;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = 1024; // about 21 ms at 48 kHz
    want.callback = Pull;
    want.userdata = &g_audio;
    g_audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!g_audio.device) {
        ReportFailuref("no sound device (%s): the game plays silently", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_audio.device, 0);
    return true;
}

void CloseAudio() {
    if (!g_audio.device) return;
    // SDL_CloseAudioDevice waits for the audio thread: no fill runs after it.
    SDL_CloseAudioDevice(g_audio.device);
    g_audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace plat
