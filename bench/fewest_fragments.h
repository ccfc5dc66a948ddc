// The fewest-fragments reference of the frame benchmark: the picture the game
// has just drawn, taken as one texture and drawn again as one window-sized
// textured quad - one fragment a pixel, the least any picture that covers the
// window can cost - plus the 10000 static points, which change every frame and
// so can't be part of the texture. No clear (the quad covers every pixel), no
// blending, no depth test.
#pragma once

namespace fewest {

// Takes the frame now in the colour buffer (width x height from the origin)
// as the picture; `noise` adds the static points over the preview window at
// (noiseX, noiseY). Needs the GL context of the game.
bool Capture(int width, int height, bool noise, float noiseX, float noiseY);
// One frame: the quad, the points, flush, swap. Leaves the matrix and
// attribute stacks as it found them.
void Frame();
// Deletes the picture's texture.
void Release();

} // namespace fewest
