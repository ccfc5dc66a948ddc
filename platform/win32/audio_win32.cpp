// The Win32 backend's sound: one output stream over the system's waveOut.
//
// Supports: the default output device (WAVE_MAPPER), opened at the first
// OpenAudio, 16-bit PCM at the rate and channel count asked for; four buffers
// of 1024 frames (about 85 ms in all at 48 kHz), each refilled by a thread of
// the backend's as the device hands it back (the device's done event).
// Doesn't support: choosing a device; a device that goes away while open
// (the stream then stops, silently). With no device at all (Wine without a
// sound driver) OpenAudio fails with one line.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <mmsystem.h>

#undef PeekMessage
#undef MessageBox
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN

#include "platform/common/backend.h"

namespace plat {
namespace {

constexpr int kBuffers = 4;
constexpr int kBufferFrames = 1024;

// The stream's state: one instance, g_audio.
struct WinAudio {
    HWAVEOUT device = nullptr;
    HANDLE done = nullptr;   // set by the device as a buffer comes back
    HANDLE thread = nullptr; // refills them
    volatile LONG stop = 0;
    AudioFill fill = nullptr;
    void* user = nullptr;
    int channels = 2;
    WAVEHDR headers[kBuffers] = {};
    int16_t samples[kBuffers][kBufferFrames * 2] = {};
};

WinAudio g_audio;

// Fills a buffer and hands it to the device.
void Queue(WAVEHDR& header, int16_t* samples) {
    g_audio.fill(g_audio.user, samples, kBufferFrames);
    waveOutWrite(g_audio.device, &header, sizeof header);
}

DWORD WINAPI Refill(void*) {
    while (!InterlockedCompareExchange(&g_audio.stop, 0, 0)) {
        WaitForSingleObject(g_audio.done, INFINITE);
        if (InterlockedCompareExchange(&g_audio.stop, 0, 0)) break;
        for (int i = 0; i < kBuffers; ++i)
            if (g_audio.headers[i].dwFlags & WHDR_DONE) {
                g_audio.headers[i].dwFlags &= ~DWORD(WHDR_DONE);
                Queue(g_audio.headers[i], g_audio.samples[i]);
            }
    }
    return 0;
}

} // namespace

bool OpenAudio(int rate, int channels, AudioFill fill, void* user) {
    if (g_audio.device || !fill || rate <= 0 || channels < 1 || channels > 2) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(2 * channels);
    format.nAvgBytesPerSec = DWORD(rate) * format.nBlockAlign;
    g_audio.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const MMRESULT opened = g_audio.done ? waveOutOpen(&g_audio.device, WAVE_MAPPER, &format,
                                                       DWORD_PTR(g_audio.done), 0, CALLBACK_EVENT)
                                         : MMRESULT(MMSYSERR_NOMEM);
    if (opened != MMSYSERR_NOERROR) {
        g_audio.device = nullptr;
        if (g_audio.done) CloseHandle(g_audio.done);
        g_audio.done = nullptr;
        char reason[128] = "";
        waveOutGetErrorTextA(opened, reason, sizeof reason);
        ReportFailuref("no sound device (waveOutOpen: %s): the game plays silently", reason);
        return false;
    }
    g_audio.fill = fill;
    g_audio.user = user;
    g_audio.channels = channels;
    g_audio.stop = 0;
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = g_audio.headers[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(g_audio.samples[i]);
        header.dwBufferLength = DWORD(kBufferFrames * 2 * channels);
        waveOutPrepareHeader(g_audio.device, &header, sizeof header);
        Queue(header, g_audio.samples[i]);
    }
    g_audio.thread = CreateThread(nullptr, 0, Refill, nullptr, 0, nullptr);
    if (!g_audio.thread) {
        CloseAudio();
        ReportFailuref("no sound device (no thread to feed it): the game plays silently");
        return false;
    }
    return true;
}

void CloseAudio() {
    if (!g_audio.device) return;
    InterlockedExchange(&g_audio.stop, 1);
    if (g_audio.thread) {
        SetEvent(g_audio.done);
        WaitForSingleObject(g_audio.thread, INFINITE);
        CloseHandle(g_audio.thread);
        g_audio.thread = nullptr;
    }
    waveOutReset(g_audio.device);
    for (WAVEHDR& header : g_audio.headers)
        waveOutUnprepareHeader(g_audio.device, &header, sizeof header);
    waveOutClose(g_audio.device);
    g_audio.device = nullptr;
    CloseHandle(g_audio.done);
    g_audio.done = nullptr;
}

} // namespace plat
