#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"
#include "engine/ui/PointerTarget.hpp"

#include <memory>

namespace engine {
class Canvas;
class UiImage;
class UiRect;
struct Sprite;
} // namespace engine

// An on-screen stick on a canvas: a round base (this object, with its image) and a movable stick
// (StickRect). The stick follows its finger inside a radius, springs back to the centre when
// released, grows while pressed and fades between two tints. In the jump role (SetImage(Jump)) a
// press does not drag the stick but pops it up for 0.5 s, which the player reads as an up request.
//
// Works in the canvas's world coordinates: deflections are in units of Radio, -5..5 at the rim.
// Off phones the sticks' canvas is not drawn (keys and gamepads steer); the sticks then read 0.
class bl_Joystick : public engine::Script, public engine::PointerTarget {
public:
    // The four pictures of the stick.
    enum class JoystickImage { Default = 0, Jump = 1, Vertical = 2, Horizontal = 3 };

    // ---- Fields, in declaration order ------------------------------------------------------------
    // Radius unit (1..15): the stick travels up to 5 x Radio; deflections are divided by it.
    float Radio = 5;
    // Return speed (0.01..1): the spring-back smoothing time is 1 - SmoothTime seconds.
    float SmoothTime = 0.5f;
    // Stick scale while pressed (0.5..4).
    float OnPressScale = 1.5f;
    // Tints when idle and while pressed.
    engine::Color NormalColor{1, 1, 1, 1};
    engine::Color PressColor{1, 1, 1, 1};
    // Seconds (0.1..5) of the press-scale animation and of the tint fades.
    float Duration = 1;
    // The movable stick, and the mark of its rest centre.
    engine::Ref<engine::UiRect> StickRect;
    engine::Ref<engine::UiRect> CenterReference;
    // Stick pictures for each JoystickImage.
    std::shared_ptr<const engine::Sprite> StickImageDefault;
    std::shared_ptr<const engine::Sprite> StickImageJump;
    std::shared_ptr<const engine::Sprite> StickImageVertical;
    std::shared_ptr<const engine::Sprite> StickImageHorizontal;
    // World position of the rest centre, refreshed every frame.
    engine::Vec3 DeathArea;
    // State of the spring-back smoothing.
    engine::Vec3 currentVelocity;
    // Released and springing back.
    bool isFree = false;
    // Pointer id of the finger holding the stick; noPointer when none.
    int lastId = noPointer;
    // The stick's and the base's images (null without a base image: then no tint fades).
    engine::Ref<engine::UiImage> stickImage;
    engine::Ref<engine::UiImage> backImage;
    // The canvas the stick lives on.
    engine::Ref<engine::Canvas> m_Canvas;
    // Distance of the rest centre from the world origin on the first frame.
    float diff = 0;
    // (OnPressScale, OnPressScale, OnPressScale).
    engine::Vec3 PressScaleVector;
    // Stick position when the finger went down.
    engine::Vec3 startPos;
    // Jump role: set by SetImage(Jump), cleared by any other image.
    bool isJumping = false;

    // lastId when no finger holds the stick (pointer ids of fingers are 0 or more, the mouse's -1).
    static constexpr int noPointer = -2;
    // How far a press pops the stick up in the jump role, and for how long (seconds).
    static constexpr float jumpPop = 2;
    static constexpr double jumpPopSeconds = 0.5;
    // Seconds of the fade to NormalColor on the first frame.
    static constexpr float startFadeSeconds = 0.1f;

    // ---- Values and operations -------------------------------------------------------------------
    // Deflection from the rest centre in units of Radio; -5..5 while the canvas stays put.
    float Horizontal() const;
    float Vertical() const;
    // Shows a picture and sets the role: Jump makes this the jump stick, any other value ends it.
    void SetImage(JoystickImage img);

    // The travel radius: 5 x Radio, plus how far the rest centre moved away from where it was.
    float radio() const;
    // 1 - SmoothTime: the smoothing time of the spring-back, seconds.
    float smoothTime() const { return 1 - SmoothTime; }
    // The index in the platform's touch list of the finger holding the stick; -1 when none.
    int GetTouchID() const;

    void onPointerDown(const engine::PointerEvent& data) override;
    void onDrag(const engine::PointerEvent& data) override;
    void onPointerUp(const engine::PointerEvent& data) override;

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    // Grows the stick toward PressScaleVector (increase) or shrinks it toward 1, over Duration.
    engine::Routine ScaleJoysctick(bool increase);
    // Puts a popped stick back where the finger went down, after jumpPopSeconds.
    engine::Routine StopJump();
    // Fades base and stick to a tint over unscaled seconds.
    void fadeTo(engine::Color color, float seconds);
    engine::Vec3 stickPosition() const;
    void setStickPosition(engine::Vec3 position);
    // The stick's own image (found on StickRect's object), or null.
    engine::UiImage* stickGraphic() const;
};
