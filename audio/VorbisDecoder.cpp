// stb_vorbis (Debian's libstb-dev), compiled here and nowhere else, with the
// warnings its code gives under -Wall -Wextra silenced for this file only.
#include "audio/VorbisDecoder.h"

#include <cstdlib>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "stb_vorbis.h"
#pragma GCC diagnostic pop

// Decodes in one call into locals, so the caller's outputs stay untouched on failure.
int16_t* DecodeVorbis(const uint8_t* data, int size, int* frames, int* channels, int* rate) {
    short* samples = nullptr;
    int count = 0, hz = 0;
    const int got = stb_vorbis_decode_memory(data, size, &count, &hz, &samples);
    // stb_vorbis reports failure with a negative count; a stream with no frames is refused too, so
    // callers get at least one frame. Freeing a null pointer does nothing.
    if (got <= 0 || !samples) {
        std::free(samples);
        return nullptr;
    }
    *frames = got;
    *channels = count;
    *rate = hz;
    // Ownership passes to the caller.
    return reinterpret_cast<int16_t*>(samples);
}

// The library allocates its output with malloc, so it must be released with free and not delete[].
void FreeVorbis(int16_t* samples) {
    std::free(samples);
}
