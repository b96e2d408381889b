/*
 * Turns one pointer's press, drag and release into the position of a stick graphic, and reads that
 * position back as a deflection. The stick's transform is the only store of the deflection, so
 * whatever moves it also changes Horizontal() and Vertical(). onPointerDown() claims the pointer
 * through lastId, onDrag() places the stick, and onPointerUp() raises isFree, after which
 * onFrame() springs the stick back to DeathArea. onFirstFrame() has to find the canvas before a
 * drag can move the stick; the jump role needs no canvas.
 */
#include "Joystick/bl_Joystick.hpp"

#include "Joystick/JoystickTouch.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiRect.hpp"

#include <cmath>

namespace {

// Below this distance from the rest centre a released stick snaps onto it, canvas world units.
constexpr float snapDistance = 0.1f;

engine::Vec3 lerp3(engine::Vec3 a, engine::Vec3 b, float t) {
    return a + (b - a) * t;
}

float dot3(engine::Vec3 a, engine::Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A critically damped spring toward target that settles in about smoothTime seconds and never
// overshoots; velocity carries its state from one call to the next.
engine::Vec3 smoothDamp(engine::Vec3 current, engine::Vec3 target, engine::Vec3& velocity, float smoothTime,
                        float dt) {
    // The floor keeps omega finite: SmoothTime 1 makes smoothTime() 0, which becomes 0.0001 here
    // and gives omega 20000.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const engine::Vec3 change = current - target;
    const engine::Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * decay;
    engine::Vec3 output = target + (change + temp) * decay;
    // A positive product means the output lies beyond the target as seen from the current
    // position. It is then put on the target, which also makes the velocity zero.
    if (dot3(target - current, output - target) > 0) {
        output = target;
        velocity = (output - target) * (1 / dt);
    }
    return output;
}

} // namespace

// ---- Values -----------------------------------------------------------------------------------------

float bl_Joystick::Horizontal() const {
    // With Radio 5 a stick 10 units right of the centre reads 2, and one on the rim at 25 reads 5.
    // onFirstFrame() clamps the divisor to at least 1.
    return (stickPosition().x - DeathArea.x) / Radio;
}

float bl_Joystick::Vertical() const {
    return (stickPosition().y - DeathArea.y) / Radio;
}

float bl_Joystick::radio() const {
    // Compares distances from the world origin: with Radio 5, diff 100 and a centre now 103 away,
    // the radius is 25 + 3 = 28. Without a CenterReference the extra term is 0.
    const float centre = CenterReference ? CenterReference->transform().position().length() : diff;
    return Radio * 5 + std::fabs(diff - centre);
}

int bl_Joystick::GetTouchID() const {
    // Searched again on each call, because a touch's place in the list is not its finger id and
    // can change as other fingers come and go.
    if (const engine::Input* input = world().service<engine::Input>())
        for (int i = 0; i < input->touchCount(); ++i)
            if (input->touch(i).fingerId == lastId)
                return i;
    return -1;
}

void bl_Joystick::SetImage(JoystickImage img) {
    // Cleared first, so that only the Jump case sets it again. The role changes even when the
    // stick has no image to show it.
    isJumping = false;
    std::shared_ptr<const engine::Sprite> picture = StickImageDefault;
    switch (img) {
    case JoystickImage::Jump:
        isJumping = true;
        picture = StickImageJump;
        break;
    case JoystickImage::Vertical:
        picture = StickImageVertical;
        break;
    case JoystickImage::Horizontal:
        picture = StickImageHorizontal;
        break;
    case JoystickImage::Default:
        break;
    }
    if (engine::UiImage* image = stickGraphic())
        image->sprite = std::move(picture);
}

// ---- Hooks ------------------------------------------------------------------------------------------

void bl_Joystick::onFirstFrame() {
    // The lower limit of Radio keeps the deflections from dividing by zero.
    Radio = engine::clamp(Radio, 1, 15);
    SmoothTime = engine::clamp(SmoothTime, 0.01f, 1);
    OnPressScale = engine::clamp(OnPressScale, 0.5f, 4);
    Duration = engine::clamp(Duration, 0.1f, 5);

    if (!StickRect) {
        engine::log::error("Please add the stick for joystick work!.");
        setEnabled(false);
        return;
    }
    if (engine::UiImage* image = stickGraphic())
        image->sprite = StickImageDefault;

    // Climbs to the topmost object and searches down from there, so the canvas may sit in another
    // branch than the stick.
    engine::Object* root = &object();
    while (root->transform().parent())
        root = root->transform().parent();
    engine::Canvas* canvas = root->getInChildren<engine::Canvas>();
    if (!canvas) {
        engine::log::error("Required at lest one canvas for joystick work.!");
        setEnabled(false);
        return;
    }
    m_Canvas = canvas;

    // Without a CenterReference the rest centre is this object's own position, taken once. diff is
    // the baseline that radio() measures later movement against.
    DeathArea = CenterReference ? CenterReference->transform().position() : transform().position();
    diff = DeathArea.length();
    PressScaleVector = {OnPressScale, OnPressScale, OnPressScale};

    // Both images are stored before fadeTo(), which reads them.
    if (auto* back = object().get<engine::UiImage>()) {
        backImage = back;
        stickImage = stickGraphic();
        fadeTo(NormalColor, startFadeSeconds);
    }

    // Off phones keys and gamepads steer: the sticks are not drawn and read 0.
    const engine::Input* input = world().service<engine::Input>();
    if (!input || !input->isPhone())
        canvas->setEnabled(false);
}

void bl_Joystick::onFrame() {
    // Refreshed before the early return, so that readings and drags follow a moving centre while
    // the stick is held or at rest too.
    if (CenterReference)
        DeathArea = CenterReference->transform().position();
    if (!isFree || !StickRect)
        return;
    // A frame in which no time passed is skipped, since smoothDamp() computes 1 / dt.
    const float dt = world().time().deltaTime;
    if (dt <= 0)
        return;
    const engine::Vec3 moved = smoothDamp(stickPosition(), DeathArea, currentVelocity, smoothTime(), dt);
    setStickPosition(moved);
    // The spring only creeps up on its target. The snap ends the motion and makes both deflections
    // exactly 0.
    if ((moved - DeathArea).length() < snapDistance) {
        isFree = false;
        setStickPosition(DeathArea);
    }
}

// ---- Pointer events ---------------------------------------------------------------------------------

void bl_Joystick::onPointerDown(const engine::PointerEvent& data) {
    // While one pointer holds the stick, presses by others are ignored.
    if (lastId != noPointer || !StickRect)
        return;
    lastId = data.pointerId;
    // Stops a shrink still running from the last release; otherwise two routines would pull the
    // scale toward different targets.
    stopAllRoutines();
    if (!isJumping)
        startRoutine(ScaleJoysctick(true));
    // Taken before onDrag() moves the stick, because the jump pop is measured from here and
    // StopJump() returns to it.
    startPos = stickPosition();
    onDrag(data);
    if (backImage)
        fadeTo(PressColor, Duration);
}

void bl_Joystick::onDrag(const engine::PointerEvent& data) {
    if (data.pointerId != lastId || !StickRect)
        return;
    // Grabbing a stick that is still springing back ends the spring, which would otherwise fight
    // the finger each frame.
    isFree = false;
    if (isJumping) {
        // Measured from startPos and not from the current position, so repeated drag events do not
        // add up the height.
        setStickPosition(startPos + engine::Vec3{0, jumpPop, 0});
        startRoutine(StopJump());
        return;
    }
    if (!m_Canvas)
        return;

    // A finger is located through the touch list; a pointer without a touch (a desktop mouse) by
    // its own position.
    const int touch = GetTouchID();
    const engine::Vec3 p =
        touch >= 0 ? JoystickTouch::TouchPosition(*m_Canvas, touch) : m_Canvas->screenToWorld(data.position);
    // Only x and y decide whether the point is inside the rim; a difference in depth does not
    // count.
    const float planar = (p.xy() - DeathArea.xy()).length();
    if (planar < radio()) {
        setStickPosition(p);
        return;
    }
    // Past the rim the stick keeps the direction and stops at the radius: with radio() 25, a
    // finger 40 units to the right puts it 25 to the right. The length test avoids dividing by
    // zero.
    const engine::Vec3 toward = p - DeathArea;
    const float length = toward.length();
    const engine::Vec3 unit = length > 0.00001f ? toward * (1 / length) : engine::Vec3{};
    setStickPosition(DeathArea + unit * radio());
}

void bl_Joystick::onPointerUp(const engine::PointerEvent& data) {
    isFree = true;
    currentVelocity = {};
    if (data.pointerId != lastId)
        return;
    // Lets the next press claim the stick.
    lastId = noPointer;
    // This also cancels a waiting StopJump(). A jump stick released before its time is then
    // brought down by the spring, as isFree is already set.
    stopAllRoutines();
    startRoutine(ScaleJoysctick(false));
    if (backImage)
        fadeTo(NormalColor, Duration);
}

// ---- Routines and helpers ---------------------------------------------------------------------------

engine::Routine bl_Joystick::ScaleJoysctick(bool increase) {
    const engine::Vec3 target = increase ? PressScaleVector : engine::Vec3{1, 1, 1};
    float elapsed = 0;
    while (elapsed < Duration) {
        // Tested again after each wait, because the stick may have gone in the meantime.
        if (!StickRect)
            co_return;
        // Blending from the current scale each frame: quick at first, and it may end a little short.
        engine::Transform& stick = StickRect->transform();
        stick.setLocalScale(lerp3(stick.localScale(), target, engine::clamp(elapsed / Duration, 0, 1)));
        co_await engine::nextFrame();
        elapsed += world().time().deltaTime;
    }
}

engine::Routine bl_Joystick::StopJump() {
    co_await engine::wait(jumpPopSeconds);
    setStickPosition(startPos);
}

void bl_Joystick::fadeTo(engine::Color color, float seconds) {
    if (backImage)
        backImage->crossFadeColor(color, seconds, true, true);
    if (stickImage)
        stickImage->crossFadeColor(color, seconds, true, true);
}

engine::Vec3 bl_Joystick::stickPosition() const {
    // Without a stick the centre stands in, so both deflections read 0.
    return StickRect ? StickRect->transform().position() : DeathArea;
}

void bl_Joystick::setStickPosition(engine::Vec3 position) {
    if (StickRect)
        StickRect->transform().setPosition(position);
}

engine::UiImage* bl_Joystick::stickGraphic() const {
    return StickRect ? StickRect->object().get<engine::UiImage>() : nullptr;
}

// Only settings are registered; run-time state such as lastId, isFree and DeathArea is left out.
ENGINE_REGISTER(bl_Joystick) {
    t.field("Radio", &bl_Joystick::Radio);
    t.field("SmoothTime", &bl_Joystick::SmoothTime);
    t.field("OnPressScale", &bl_Joystick::OnPressScale);
    t.field("NormalColor", &bl_Joystick::NormalColor);
    t.field("PressColor", &bl_Joystick::PressColor);
    t.field("Duration", &bl_Joystick::Duration);
    t.field("StickRect", &bl_Joystick::StickRect);
    t.field("CenterReference", &bl_Joystick::CenterReference);
    t.field("StickImageDefault", &bl_Joystick::StickImageDefault);
    t.field("StickImageJump", &bl_Joystick::StickImageJump);
    t.field("StickImageVertical", &bl_Joystick::StickImageVertical);
    t.field("StickImageHorizontal", &bl_Joystick::StickImageHorizontal);
}
