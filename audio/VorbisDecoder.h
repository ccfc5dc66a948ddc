// The Ogg Vorbis decoder (stb_vorbis), compiled in VorbisDecoder.cpp alone.
#pragma once

#include <cstdint>

// Decodes a whole Ogg Vorbis file held in memory: a buffer of `frames` x
// `channels` interleaved 16-bit samples at `rate`, to be freed with
// FreeVorbis; null when the data is no Vorbis stream or is damaged.
int16_t* DecodeVorbis(const uint8_t* data, int size, int* frames, int* channels, int* rate);
void FreeVorbis(int16_t* samples);
