// Placeholder until the level screen lands: what the screen manager calls.
#pragma once

class LevelScreen {
public:
    void BuildLevel1Scene1() {}
    void Update() {}
    void HandleInput() {}
    void Render() {}
};
