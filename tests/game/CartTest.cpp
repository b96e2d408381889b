#include "Scripts/Levels/Cart.hpp"

#include "StoryTestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using story_test::StoryWorld;

namespace {

// A cart at x 0: a weightless 2 x 1 body with a seat (a trigger area above it), a music player, and a
// stand-in player far away. ride() puts the player in the seat before every frame, as if he stood in
// the moving cart.
struct CartRide : ::testing::Test {
    CartRide() {
        music = &stage.music();
        Object& o = stage.world->create("Cart");
        body = &o.add<Rigidbody>();
        body->setGravityScale(0);
        body->setFreezeRotation(true);
        o.add<BoxCollider>().setSize({2, 1});
        auto& seat = o.add<BoxCollider>();
        seat.setSize({2, 2});
        seat.setOffset({0, 1.5f});
        seat.setTrigger(true);
        cart = &o.add<Cart>();
        boy = &stage.standIn({-50, 0});
        stage.frames(2);
    }
    void ride(int frames) {
        for (int i = 0; i < frames; ++i) {
            const Vec3 at = body->object().transform().position();
            boy->transform().setPosition({at.x, at.y + 1.5f, 0});
            stage.frames(1);
        }
    }
    void getOff() {
        boy->transform().setPosition({-50, 0, 0});
        stage.frames(2);
    }

    StoryWorld stage;
    LevelMusic* music = nullptr;
    Rigidbody* body = nullptr;
    Cart* cart = nullptr;
    Player* boy = nullptr;
};

TEST_F(CartRide, ParkedUntilBoardedThenFastRidingSlowEmptyAndTheMusicStartsOnce) {
    stage.frames(5);
    EXPECT_EQ(body->velocity().x, 0);
    EXPECT_EQ(stage.playing(), "MainAudio");

    ride(3);
    EXPECT_TRUE(cart->start);
    EXPECT_TRUE(cart->ride);
    EXPECT_FLOAT_EQ(body->velocity().x, Cart::rideSpeed);
    EXPECT_EQ(stage.playing(), "Level1_1");

    getOff();
    EXPECT_FALSE(cart->ride);
    EXPECT_FLOAT_EQ(body->velocity().x, Cart::rollSpeed);
    EXPECT_TRUE(stage.world->find<Cart>()) << "leaving the cart elsewhere keeps it";

    // Another clip plays by now; getting back on speeds the cart up without starting the stage music.
    music->PlayFindLina();
    ride(3);
    EXPECT_FLOAT_EQ(body->velocity().x, Cart::rideSpeed);
    EXPECT_EQ(stage.playing(), "FindLina");
}

TEST_F(CartRide, GravityStillActsOnTheCart) {
    body->setGravityScale(1);
    ride(10);
    EXPECT_FLOAT_EQ(body->velocity().x, Cart::rideSpeed);
    EXPECT_LT(body->velocity().y, -1);
}

TEST_F(CartRide, LeftInADestroyAreaTheCartGoes) {
    stage.box("End", "VichelsDestroy", {20, 0}, {6, 8}, true);
    ride(3);
    while (body->object().transform().position().x < 19)
        ride(1);
    EXPECT_TRUE(stage.world->find<Cart>());
    getOff();
    EXPECT_FALSE(stage.world->find<Cart>());
}

TEST_F(CartRide, OtherThingsInTheSeatDoNotStartIt) {
    stage.mover("Crate", {0, 1.5f});
    stage.frames(5);
    EXPECT_FALSE(cart->start);
    EXPECT_EQ(body->velocity().x, 0);
}

} // namespace
