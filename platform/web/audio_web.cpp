// The web backend's sound: one output stream over Web Audio.
//
// Supports: an AudioContext at the rate asked for, made at the first
// OpenAudio, with a ScriptProcessorNode of 2048 frames (about 43 ms at 48 kHz)
// that pulls each buffer from the mixer on the page's main thread. Browsers
// start a context only after the player has clicked or pressed a key: the
// context resumes at the first click or key on the page (the page's
// click-to-play overlay is one), and until then the stream is silent.
// Doesn't support: AudioWorklet (it would need the game on a thread of its
// own); choosing a device. A browser without Web Audio fails OpenAudio with one
// line; a context still waiting for a click gives one line too, and the game
// plays on silently until the click.
#include "platform/common/backend.h"

#include <emscripten.h>

namespace plat {
namespace {

constexpr int kMaxFrames = 4096;

// The stream's state: one instance, g_audio.
struct WebAudio {
    bool open = false;
    AudioFill fill = nullptr;
    void* user = nullptr;
    int channels = 2;
    int16_t samples[kMaxFrames * 2] = {};
};

WebAudio g_audio;

// 0: no Web Audio; 1: made, waiting for a click; 2: playing.
EM_JS(int, tarvel_audio_open, (int rate, int channels), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        context = new Context({sampleRate : rate});
    } catch (e) {
        return 0;
    }
    var node = context.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var frames = out.length;
        var at = _tarvel_audio_pull(frames) >> 1;
        var left = out.getChannelData(0), right = out.getChannelData(1);
        var step = channels;
        for (var i = 0; i < frames; ++i) {
            left[i] = HEAP16[at + i * step] / 32768;
            right[i] = HEAP16[at + i * step + step - 1] / 32768;
        }
    };
    node.connect(context.destination);
    var resume = function() {
        if (context.state != "running") context.resume();
    };
    var kinds = [ "pointerdown", "mousedown", "touchstart", "keydown" ];
    kinds.forEach(function(kind) { window.addEventListener(kind, resume, true); });
    Module.tarvelAudio = {context : context, node : node, resume : resume, kinds : kinds};
    return context.state == "running" ? 2 : 1;
});

EM_JS(void, tarvel_audio_close, (), {
    var audio = Module.tarvelAudio;
    if (!audio) return;
    audio.kinds.forEach(function(kind) { window.removeEventListener(kind, audio.resume, true); });
    audio.node.onaudioprocess = null;
    audio.node.disconnect();
    audio.context.close();
    Module.tarvelAudio = null;
});

} // namespace
} // namespace plat

// The page's audio callback: `frames` frames mixed, their address.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* tarvel_audio_pull(int frames) {
    using plat::g_audio;
    if (frames > plat::kMaxFrames) frames = plat::kMaxFrames;
    if (g_audio.open) g_audio.fill(g_audio.user, g_audio.samples, frames);
    return g_audio.samples;
}

namespace plat {

bool OpenAudio(int rate, int channels, AudioFill fill, void* user) {
    if (g_audio.open || !fill || rate <= 0 || channels < 1 || channels > 2) return false;
    g_audio.fill = fill;
    g_audio.user = user;
    g_audio.channels = channels;
    g_audio.open = true;
    const int state = tarvel_audio_open(rate, channels);
    if (state == 0) {
        g_audio.open = false;
        ReportFailuref("no sound device (this browser has no Web Audio): the game plays silently");
        return false;
    }
    if (state == 1)
        ReportFailuref("sound waits for a click or a key on the page: silent until then");
    return true;
}

void CloseAudio() {
    if (!g_audio.open) return;
    tarvel_audio_close();
    g_audio.open = false;
}

} // namespace plat
