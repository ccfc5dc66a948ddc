// Drawing in window pixels: one unit per pixel, the origin bottom-left.
#pragma once

// Pushes the projection and the modelview matrix, then sets the projection to
// x from 0 to width and y from 0 to height and the modelview to the identity.
// Leaves the modelview matrix current.
void PushPixelProjection(int width, int height);
// Pops the projection matrix, then the modelview matrix.
void PopPixelProjection();

// The overlay bracket: depth test off, the current attributes pushed, then
// PushPixelProjection.
void BeginPixelOverlay(int width, int height);
// PopPixelProjection, then the depth test back on and the attributes popped.
void EndPixelOverlay();
