/*
 * Presses, drags and lifts fingers on an on-screen stick and checks where its knob goes, which
 * axis values it gives and how it returns to rest. The fixture's helpers turn a canvas point into
 * screen pixels, put the touch into the stage's input and then call the stick's handler, so both
 * describe the same finger. Springing back, scaling and the jump return need the stage's clock to
 * be run on by frames or seconds. The set-up tests build stages of their own, because what they
 * vary must be in place before the first frame.
 */
#include "PlayerTestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;
using Image = bl_Joystick::JoystickImage;

namespace {

// One stick on an overlay canvas, rest centre at (200, 200) canvas world units (screen pixels, y up).
class Joystick : public ::testing::Test {
protected:
    // The stick is handed the canvas it is made under, so the canvas comes first. The closing
    // frame lets the stick set itself up before a test sends it an event.
    Joystick() {
        Object& canvas = stage.world->create("Joysticks");
        canvas.add<Canvas>();
        stick = &stage.stick(canvas, "Joystick", centre.xy(), images);
        stage.frames(1);
    }

    // Screen pixels (origin top-left, y down) of a canvas world point.
    Vec2 screen(Vec2 world) const {
        // Without the flip a finger above the centre would push the knob down. The x value passes
        // unchanged because one canvas unit is one pixel.
        return {world.x, static_cast<float>(stage.world->screen().height) - world.y};
    }

    // A finger goes down, moves or lifts at a canvas world point; the stick gets the pointer event.
    void down(int finger, Vec2 at) {
        // The touch goes in before the handler runs, so a lookup by finger id during the call
        // finds the same point that the event carries.
        stage.input.injectTouch(finger, TouchPhase::began, screen(at));
        stick->onPointerDown({PointerEvent::down, finger, screen(at), {}});
    }
    void drag(int finger, Vec2 at) {
        stage.input.injectTouch(finger, TouchPhase::moved, screen(at));
        stick->onDrag({PointerEvent::drag, finger, screen(at), {}});
    }
    void up(int finger, Vec2 at) {
        stage.input.injectTouch(finger, TouchPhase::ended, screen(at));
        stick->onPointerUp({PointerEvent::up, finger, screen(at), {}});
    }
    Vec3 knob() const { return stick->StickRect->transform().position(); }

    // Owns the world in which the stick lives; the stick pointer below merely refers into it.
    StageWorld stage;
    Sticks images;
    bl_Joystick* stick = nullptr;
    const Vec3 centre{200, 200, 0};
};

TEST_F(Joystick, FollowsTheFingerInsideTheRimAndStaysOnItOutside) {
    EXPECT_FLOAT_EQ(stick->radio(), 25);
    down(4, {210, 205});
    EXPECT_EQ(knob(), (Vec3{210, 205, 0}));
    // The axes run to 5 at the rim, so a value is the offset times 5 / 25: 10 units right gives 2,
    // and 5 units up gives 1.
    EXPECT_FLOAT_EQ(stick->Horizontal(), 2);
    EXPECT_FLOAT_EQ(stick->Vertical(), 1);

    // 200 units to the right is held at 25, which gives the full 5 on that axis.
    drag(4, {400, 200});
    EXPECT_FLOAT_EQ(stick->Horizontal(), 5);
    EXPECT_FLOAT_EQ(stick->Vertical(), 0);
    drag(4, {0, 200});
    EXPECT_FLOAT_EQ(stick->Horizontal(), -5);
    // The limit is on the length of the offset, not on each axis: (100, 100) becomes about (17.7,
    // 17.7), so both axes read about 3.5 rather than 5.
    drag(4, {300, 300});
    EXPECT_NEAR((knob() - centre).length(), 25, 1e-3);
    EXPECT_NEAR(stick->Horizontal(), stick->Vertical(), 1e-4);
}

TEST_F(Joystick, ReleasedItSpringsBackAndSnapsToTheCentre) {
    down(1, {220, 200});
    up(1, {220, 200});
    EXPECT_TRUE(stick->isFree);
    EXPECT_EQ(stick->lastId, bl_Joystick::noPointer);
    // One frame covers part of the way back, hence the open range between 200 and 220. The flag
    // means that the stick is on its way home: it goes false again once the knob has arrived
    // exactly at the centre.
    stage.frames(1);
    EXPECT_LT(knob().x, 220);
    EXPECT_GT(knob().x, 200);
    stage.seconds(3);
    EXPECT_FALSE(stick->isFree);
    EXPECT_EQ(knob(), centre);
}

TEST_F(Joystick, ASecondFingerIsIgnoredButItsLiftFreesTheStick) {
    // The first finger to press owns the stick through lastId, and the second finger's press and
    // drag leave both the id and the knob alone.
    down(1, {215, 200});
    down(2, {180, 190});
    EXPECT_EQ(stick->lastId, 1);
    EXPECT_EQ(knob(), (Vec3{215, 200, 0}));
    drag(2, {170, 200});
    EXPECT_EQ(knob(), (Vec3{215, 200, 0}));

    // A lift by the other finger starts the spring-back but leaves lastId at 1. That is why the
    // next drag of finger 1 is still accepted, stops the return and puts the knob under the finger
    // again.
    up(2, {170, 200});
    EXPECT_TRUE(stick->isFree);
    EXPECT_EQ(stick->lastId, 1);
    stage.frames(5);
    EXPECT_LT(knob().x, 215) << "springing back although the first finger is down";

    drag(1, {218, 200});
    EXPECT_FALSE(stick->isFree);
    EXPECT_EQ(knob(), (Vec3{218, 200, 0}));
}

TEST_F(Joystick, AMousePointerWithoutATouchIsLocatedByItsOwnPosition) {
    // No touch is injected here, so the event's own position is all there is to go by. The offset
    // (5, -10) lies inside the rim and is taken over unchanged.
    stick->onPointerDown({PointerEvent::down, mousePointerId, screen({205, 190}), {}});
    EXPECT_EQ(knob(), (Vec3{205, 190, 0}));
}

TEST_F(Joystick, APressGrowsTheStickAndAReleaseShrinksIt) {
    down(1, {200, 200});
    // Growing takes Duration seconds, and the extra 0.1 s lets it finish. The scale is checked
    // against bounds, not for an exact final value.
    stage.seconds(stick->Duration + 0.1);
    const float pressed = stick->StickRect->transform().localScale().x;
    EXPECT_GT(pressed, 1.3f);
    EXPECT_LE(pressed, stick->OnPressScale);
    up(1, {200, 200});
    stage.seconds(stick->Duration + 0.1);
    EXPECT_LT(stick->StickRect->transform().localScale().x, 1.1f);
}

TEST_F(Joystick, InTheJumpRoleAPressPopsTheStickForHalfASecond) {
    stick->SetImage(Image::Jump);
    EXPECT_EQ(stick->StickRect->object().get<UiImage>()->sprite, images.jumpImage);
    down(1, {230, 180});
    EXPECT_EQ(knob(), (centre + Vec3{0, 2, 0})) << "the stick pops; it does not follow the finger";
    // The pop lifts the knob 2 units, and 2 * 5 / 25 is 0.4, wherever the finger is.
    EXPECT_FLOAT_EQ(stick->Vertical(), 0.4f);

    stage.seconds(0.3);
    drag(1, {240, 170}); // pops again and starts another return, the first one still running
    // Now 0.56 s after the press. The return started by the press came at 0.5 s, while the one
    // started by the drag is not due until 0.8 s, so the centre seen here is the work of the
    // first.
    stage.seconds(0.26);
    EXPECT_EQ(knob(), centre) << "the first return comes 0.5 s after the press, finger still down";
    drag(1, {240, 170});
    EXPECT_EQ(knob(), (centre + Vec3{0, 2, 0}));
    EXPECT_FLOAT_EQ(stick->StickRect->transform().localScale().x, 1) << "no growing in the jump role";
    // Longer than the half second of the latest pop, so every return started so far has run out.
    stage.seconds(0.6);
    EXPECT_EQ(knob(), centre);
}

TEST_F(Joystick, ANewPictureEndsTheJumpRole) {
    stick->SetImage(Image::Jump);
    EXPECT_TRUE(stick->isJumping);
    stick->SetImage(Image::Vertical);
    EXPECT_FALSE(stick->isJumping);
    EXPECT_EQ(stick->StickRect->object().get<UiImage>()->sprite, images.verticalImage);
    // The knob follows the finger again: 15 units up give 15 * 5 / 25 = 3.
    down(1, {200, 215});
    EXPECT_FLOAT_EQ(stick->Vertical(), 3);

    stick->SetImage(Image::Horizontal);
    EXPECT_EQ(stick->StickRect->object().get<UiImage>()->sprite, images.horizontalImage);
    stick->SetImage(Image::Default);
    EXPECT_EQ(stick->StickRect->object().get<UiImage>()->sprite, images.defaultImage);
}

TEST_F(Joystick, FadesToTheTintsOnPressAndRelease) {
    stick->PressColor = {1, 0, 0, 0.5f};
    stick->Duration = 0.1f;
    down(1, {200, 200});
    EXPECT_TRUE(stick->backImage);
    // Moves the fade on by hand, by more than the Duration of 0.1 set above, so the colour has
    // reached its target.
    stick->backImage->advanceFade(0.2f, 0.2f);
    EXPECT_EQ(stick->backImage->fadeColor(), stick->PressColor);
    up(1, {200, 200});
    stick->stickImage->advanceFade(0.2f, 0.2f);
    EXPECT_EQ(stick->stickImage->fadeColor(), stick->NormalColor);
}

TEST(JoystickSetUp, AStickWithoutItsKnobOrCanvasSwitchesItselfOff) {
    StageWorld stage;
    Sticks images;
    Object& canvas = stage.world->create("Joysticks");
    canvas.add<Canvas>();
    bl_Joystick& noKnob = stage.stick(canvas, "NoKnob", {100, 100}, images);
    // Cleared before the first frame, in which the stick looks at its parts. The third stick,
    // complete and on the same canvas, shows that a neighbour's failure does not spread.
    noKnob.StickRect = nullptr;
    Object& bare = stage.world->create("NoCanvas");
    bl_Joystick& noCanvas = stage.stick(bare, "Joystick", {100, 100}, images);
    bl_Joystick& fine = stage.stick(canvas, "Fine", {300, 100}, images);
    stage.frames(1);
    EXPECT_FALSE(noKnob.enabled());
    EXPECT_FALSE(noCanvas.enabled());
    EXPECT_TRUE(fine.enabled());
}

TEST(JoystickSetUp, TheSticksShowOnlyOnPhones) {
    for (bool phone : {false, true}) {
        StageWorld stage;
        // Set before the stick is made and has its first frame. What is switched is the canvas
        // that draws the sticks, so that is what the test looks at.
        stage.input.setPhone(phone);
        Sticks images;
        Object& canvas = stage.world->create("Joysticks");
        auto& drawn = canvas.add<Canvas>();
        stage.stick(canvas, "Joystick", {100, 100}, images);
        stage.frames(1);
        EXPECT_EQ(drawn.enabled(), phone);
    }
}

} // namespace
