// The free camera: a viewpoint moved by the arrow keys and W, A, S, D at a
// fixed speed, timed by a clock of its own.
#pragma once

#include <cstdint>

class Vector3 {
public:
    float x = 0, y = 0, z = 0;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector3 Cross(Vector3 b) const;
    float Length() const;
    // Scaled to unit length; a zero vector comes out non-finite.
    Vector3 Normalized() const;
};

Vector3 operator-(Vector3 a, Vector3 b);

class Camera {
public:
    float speed = 50;          // units per second while a movement key is held
    Vector3 position{0, 0, 0}; // where the camera is
    Vector3 view{0, 1, 0.5f};  // the point it looks at
    Vector3 up{0, 0, 1};       // the up direction
    Vector3 strafe{0, 0, 0};   // unit vector to the right, renewed every Update

    void SetVectors(float px, float py, float pz, float vx, float vy, float vz, float ux, float uy,
                    float uz);
    // Once per idle turn: the strafe vector, the movement keys, then the clock.
    void Update();
    // Moves position and view point together along the viewing direction.
    void Move(float amount);
    // Moves position and view point sideways in the x-z plane only.
    void Strafe(float amount);
};

// The camera's own clock, one for the process. The first tick only records the
// time, so the first step is 0 rather than the whole time since the counter
// started; after that `delta` is the interval between the two latest ticks,
// taken from the exact millisecond count so that it stays right when the
// counter wraps after 2^32 ms.
class CameraClock {
public:
    static float delta; // seconds between the two latest ticks
    static float now;   // seconds, time of the latest tick
    static uint32_t lastMs;
    static uint32_t wraps; // rounds of the millisecond counter seen so far
    static bool started;   // a first tick has been taken

    static void Tick();
    // Back to the program's start: no tick taken.
    static void Reset();
};
