// Placeholder until the camera lands: the interface start-up and the idle turn use.
#pragma once

class Camera {
public:
    void SetVectors(float, float, float, float, float, float, float, float, float) {}
    void Update() {}
};
