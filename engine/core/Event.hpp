#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// A parameterless callback list: listeners are called in the order they subscribed, and raise()
// returns the last listener's result (R{} when there is none). Main thread only.
//
// A listener may subscribe or unsubscribe listeners (itself included) while the event is raised: one
// removed during a raise is not called after that, one added during a raise waits for the next.
template <class R> class Event {
public:
    using Listener = std::function<R()>;
    // Names one subscription, to end it alone; never 0.
    using Token = std::uint64_t;

    // Adds a listener at the end of the list.
    Token subscribe(Listener listener) {
        const Token token = nextToken_++;
        listeners_.push_back({token, std::move(listener)});
        return token;
    }
    // Ends one subscription; an unknown or ended token does nothing.
    void unsubscribe(Token token) {
        std::erase_if(listeners_, [token](const Entry& e) { return e.token == token; });
    }
    // Ends every subscription.
    void removeAll() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }
    bool empty() const { return listeners_.empty(); }

    // Calls every listener; the result of the last one called.
    R raise() {
        std::vector<Token> order;
        order.reserve(listeners_.size());
        for (const Entry& e : listeners_)
            order.push_back(e.token);
        if constexpr (std::is_void_v<R>) {
            for (Token token : order)
                if (Listener listener = find(token))
                    listener();
        } else {
            R result{};
            for (Token token : order)
                if (Listener listener = find(token))
                    result = listener();
            return result;
        }
    }

private:
    struct Entry {
        Token token;
        Listener listener;
    };
    // A copy, so a listener that unsubscribes itself keeps running.
    Listener find(Token token) const {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [token](const Entry& e) { return e.token == token; });
        return it == listeners_.end() ? Listener{} : it->listener;
    }

    std::vector<Entry> listeners_;
    Token nextToken_ = 1;
};

} // namespace engine
