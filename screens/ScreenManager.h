// Placeholder until the screen state machine lands: the frame pass's interface
// and the shared 2D bracket.
#pragma once

class ScreenManager {
public:
    int state = 0;
    int nextState = 0;
    void Update() {}
    void HandleInput() {}
    void Render() {}
    void RequestLevel() { state = 4; }
};

extern ScreenManager g_screens;

// The screens' drawing bracket: depth test off, current attributes and both
// matrices pushed, one unit per window pixel with the origin bottom-left.
void Begin2D();
void End2D();
