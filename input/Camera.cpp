/*
 * Moves a viewpoint and its look-at point together from polled key state, scaled by elapsed time.
 * Update applies the keys with the interval measured at the end of the previous update, then ticks
 * the clock. That clock is static state shared by every Camera, so a second Update in the same
 * turn measures only the time since the first.
 */
#include "input/Camera.h"

#include "platform/platform.h"

#include <cmath>

Vector3 Vector3::Cross(Vector3 b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
}

float Vector3::Length() const {
    return std::sqrt((x * x + y * y) + z * z);
}

Vector3 Vector3::Normalized() const {
    const float r = 1.0f / Length();
    return {x * r, y * r, z * r};
}

Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

void Camera::SetVectors(float px, float py, float pz, float vx, float vy, float vz, float ux,
                        float uy, float uz) {
    position = {px, py, pz};
    view = {vx, vy, vz};
    up = {ux, uy, uz};
}

namespace {
bool KeyDown(int virtualKey) {
    return plat::GetKeyState(virtualKey) & 0x80;
}
} // namespace

void Camera::Update() {
    // Direction cross up points right: (0,1,0) and (0,0,1) give (1,0,0). The direction must be
    // neither zero nor parallel to up.
    strafe = (view - position).Cross(up).Normalized();

    // The step uses the clock as the previous update left it. Within a pair
    // the arrow wins, so holding both keys of a pair moves once.
    const float step = CameraClock::delta * speed;
    if (KeyDown(plat::VK_UP) || KeyDown(plat::VK_W)) Move(step);
    if (KeyDown(plat::VK_DOWN) || KeyDown(plat::VK_S)) Move(-step);
    if (KeyDown(plat::VK_LEFT) || KeyDown(plat::VK_A)) Strafe(-step);
    if (KeyDown(plat::VK_RIGHT) || KeyDown(plat::VK_D)) Strafe(step);

    CameraClock::Tick();
}

void Camera::Move(float amount) {
    // Both points shift equally, so the direction and the distance between them stay the same.
    const Vector3 d = (view - position).Normalized();
    position.x += d.x * amount;
    position.y += d.y * amount;
    position.z += d.z * amount;
    view.x += d.x * amount;
    view.y += d.y * amount;
    view.z += d.z * amount;
}

void Camera::Strafe(float amount) {
    position.x += strafe.x * amount;
    position.z += strafe.z * amount;
    view.x += strafe.x * amount;
    view.z += strafe.z * amount;
}

float CameraClock::delta = 0;
float CameraClock::now = 0;
uint32_t CameraClock::lastMs = 0;
uint32_t CameraClock::wraps = 0;
bool CameraClock::started = false;

void CameraClock::Tick() {
    const uint32_t ms = plat::TimeGetTime();
    if (!started) {
        // Nothing to measure from yet: only the time is recorded.
        started = true;
        lastMs = ms;
        delta = 0;
        now = float(double(ms) * 0.001);
        return;
    }
    // From 4294967290 to 10 the difference is 16 ms, a delta of 0.016.
    const uint32_t elapsedMs = ms - lastMs; // modulo 2^32: right across the wrap
    if (ms < lastMs) ++wraps;
    lastMs = ms;
    delta = float(double(elapsedMs) * 0.001);
    // Summed in double because a float holds whole milliseconds exactly only up to 2^24.
    now = float((double(wraps) * 4294967296.0 + double(ms)) * 0.001);
}

void CameraClock::Reset() {
    delta = 0;
    now = 0;
    lastMs = 0;
    wraps = 0;
    started = false;
}
