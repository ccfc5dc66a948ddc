// The free camera on the scripted machine: keys and time come from the script.
#include "input/Camera.h"
#include "platform/script/script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

// The direction from the start-up position (0, 255, 120) to the view point
// (0, 0, 0), scaled to one unit.
const float kLength = std::sqrt(255.0f * 255.0f + 120.0f * 120.0f);
const Vector3 kForward{0, -255 / kLength, -120 / kLength};

void ExpectNear(Vector3 got, Vector3 want, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

Vector3 Plus(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Times(Vector3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}

class CameraTest : public ::testing::Test {
protected:
    Camera camera;

    void SetUp() override {
        plat::script::Reset();
        CameraClock::Reset();
        camera.SetVectors(0, 255, 120, 0, 0, 0, 0, 1, 0);
    }
    void TearDown() override { plat::script::Reset(); }

    // Two updates with no key held, `ms` apart: the next update's step is
    // speed x ms / 1000.
    void Prime(uint32_t ms) {
        plat::script::SetTime(5000);
        camera.Update();
        plat::script::AdvanceTime(ms);
        camera.Update();
    }
    void Hold(std::initializer_list<int> keys, bool down = true) {
        for (int key : keys) plat::script::SetKey(key, down);
    }
};

TEST(Vector3Test, Arithmetic) {
    const Vector3 a{1, 2, 3}, b{4, 5, 6};
    ExpectNear(a.Cross(b), {-3, 6, -3}, "cross");
    ExpectNear(b.Cross(a), {3, -6, 3}, "cross, other way");
    ExpectNear(a - b, {-3, -3, -3}, "minus");
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).Length(), 13);
    ExpectNear(Vector3(0, 3, 4).Normalized(), {0, 0.6f, 0.8f}, "normalized");
    ExpectNear(Vector3(), {0, 0, 0}, "default");
}

TEST_F(CameraTest, FirstUpdateFromTheStartUpVectorsStrafesAlongX) {
    plat::script::SetTime(5000);
    camera.Update();
    ExpectNear(camera.strafe, {1, 0, 0}, "strafe");
    ExpectNear(camera.position, {0, 255, 120}, "position");
    ExpectNear(camera.view, {0, 0, 0}, "view");
}

// One update at 20 ms moves 50 x 0.02 = 1 unit.
TEST_F(CameraTest, KeysMoveOneUnitAt20Milliseconds) {
    using namespace plat;
    const Vector3 right{1, 0, 0}, none{0, 0, 0};
    const struct {
        const char* name;
        std::initializer_list<int> keys;
        Vector3 motion;
    } cases[] = {
        {"up arrow", {KEY_UP}, kForward},
        {"W", {KEY_W}, kForward},
        {"up arrow and W move once", {KEY_UP, KEY_W}, kForward},
        {"down arrow", {KEY_DOWN}, Times(kForward, -1)},
        {"S and down arrow", {KEY_S, KEY_DOWN}, Times(kForward, -1)},
        {"left arrow", {KEY_LEFT}, Times(right, -1)},
        {"A", {KEY_A}, Times(right, -1)},
        {"right arrow", {KEY_RIGHT}, right},
        {"D", {KEY_D}, right},
        {"left and right cancel", {KEY_LEFT, KEY_RIGHT}, none},
        {"A and D cancel", {KEY_A, KEY_D}, none},
        {"up and down cancel", {KEY_UP, KEY_DOWN}, none},
        {"forward and right", {KEY_W, KEY_D}, Plus(kForward, right)},
        {"no key", {}, none},
    };
    for (const auto& c : cases) {
        SetUp();
        Prime(20);
        Hold(c.keys);
        camera.Update();
        ExpectNear(camera.position, Plus(Vector3{0, 255, 120}, c.motion), c.name);
        ExpectNear(camera.view, c.motion, c.name);
    }
    ExpectNear(kForward, {0, -0.9048f, -0.4258f}, "forward", 1e-4f);
}

TEST_F(CameraTest, StrafeStaysInTheHorizontalPlane) {
    // Looking along x with a tilted up vector: strafe is (0, -1, 1) / sqrt 2.
    camera.SetVectors(0, 0, 0, 1, 0, 0, 0, 1, 1);
    Prime(20);
    Hold({plat::KEY_D});
    camera.Update();
    const float k = 1 / std::sqrt(2.0f);
    ExpectNear(camera.strafe, {0, -k, k}, "strafe");
    ExpectNear(camera.position, {0, 0, k}, "position");
    ExpectNear(camera.view, {1, 0, k}, "view");
}

TEST_F(CameraTest, StepsStartAtTheFirstUpdateNotAtTheCountersStart) {
    // Uptime of an hour: the first two updates move nothing, then each step is
    // the interval between the two updates before it.
    Hold({plat::KEY_UP});
    plat::script::SetTime(3600000);
    camera.Update();
    ExpectNear(camera.position, {0, 255, 120}, "first update");
    plat::script::AdvanceTime(40);
    camera.Update();
    ExpectNear(camera.position, {0, 255, 120}, "second update");
    EXPECT_NEAR(CameraClock::delta, 0.04f, 1e-6f);
    plat::script::AdvanceTime(10);
    camera.Update(); // moves by 50 x 0.04
    ExpectNear(camera.position, Plus({0, 255, 120}, Times(kForward, 2)), "third update");
    plat::script::AdvanceTime(10);
    camera.Update(); // by 50 x 0.01
    ExpectNear(camera.position, Plus({0, 255, 120}, Times(kForward, 2.5f)), "fourth update");
}

TEST(CameraClockTest, DeltaIsTheExactIntervalAtAnyUptimeAndAcrossTheWrap) {
    const struct {
        const char* name;
        uint32_t startMs, stepMs;
    } cases[] = {
        {"start", 1000, 16},
        {"a day", 86400000, 16}, // seconds in a float step by 1/128 here
        {"before the wrap", 4294967000u, 16},
        {"across the wrap", 4294967286u, 20},
        {"at the wrap", 4294967295u, 1},
    };
    for (const auto& c : cases) {
        plat::script::Reset();
        CameraClock::Reset();
        plat::script::SetTime(c.startMs);
        CameraClock::Tick();
        EXPECT_EQ(CameraClock::delta, 0) << c.name;
        EXPECT_NEAR(CameraClock::now, c.startMs * 0.001, c.startMs * 1e-7) << c.name;
        const float before = CameraClock::now;
        for (int i = 0; i < 3; ++i) {
            plat::script::AdvanceTime(c.stepMs);
            CameraClock::Tick();
            EXPECT_NEAR(CameraClock::delta, c.stepMs * 0.001f, 1e-6f) << c.name << " tick " << i;
        }
        // Time keeps going forwards past the wrap.
        EXPECT_GE(CameraClock::now, before) << c.name;
    }
    plat::script::Reset();
}

} // namespace
