// Placeholder until the screens land: the interface the frame pass uses.
#pragma once

class ScreenManager {
public:
    int state = 0;
    int nextState = 0;
    void Update() {}
    void HandleInput() {}
    void Render() {}
};

extern ScreenManager g_screens;
