/*
 * Checks that an event calls its listeners in order of subscription, returns the last result, and
 * allows its list to change while it is being raised.
 */
#include "engine/core/Event.hpp"

#include <gtest/gtest.h>
#include <string>

using engine::Event;

TEST(Event, RaiseCallsInOrderAndReturnsTheLastResult) {
    Event<int> event;
    EXPECT_EQ(event.raise(), 0) << "no listener: the default";
    std::string order;
    event.subscribe([&] {
        order += "a";
        return 1;
    });
    const auto b = event.subscribe([&] {
        order += "b";
        return 2;
    });
    event.subscribe([&] {
        order += "c";
        return 3;
    });
    EXPECT_EQ(event.raise(), 3);
    EXPECT_EQ(order, "abc");
    event.unsubscribe(b);
    // Removing a token twice does no harm: a and c remain.
    event.unsubscribe(b);
    EXPECT_EQ(event.size(), 2u);
    event.removeAll();
    EXPECT_TRUE(event.empty());
}

TEST(Event, ListenersMayChangeTheListWhileItIsRaised) {
    Event<void> event;
    std::string order;
    // Declared ahead because the first listener captures both by reference, before the second has
    // its token.
    Event<void>::Token self = 0, later = 0;
    self = event.subscribe([&] {
        order += "a";
        event.unsubscribe(self); // keeps running
        event.unsubscribe(later);
        event.subscribe([&] { order += "new"; });
        order += "!";
    });
    later = event.subscribe([&] { order += "removed"; });
    event.raise();
    EXPECT_EQ(order, "a!") << "a removed listener is skipped, an added one waits";
    // Only the listener added during the first raise is left.
    event.raise();
    EXPECT_EQ(order, "a!new");
}
