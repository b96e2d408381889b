#pragma once

#include "engine/core/World.hpp"
#include "engine/net/HttpClient.hpp"

namespace engine {

// Owns the world's HTTP client, offers it as the HttpClient service and polls it once per frame, in
// the input step, so a routine waiting on a request sees its reply in the same frame:
//     auto request = world().service<HttpClient>()->get(url);
//     const auto replied = [request] { return request->done(); };
//     co_await waitUntil(replied);
// Name the lambda before the co_await: g++ 12 destroys a capturing lambda written inside a co_await
// expression twice.
class HttpSystem : public System {
public:
    explicit HttpSystem(World& world);
    // Withdraws the service; pending requests end as connection errors.
    ~HttpSystem() override;
    HttpSystem(const HttpSystem&) = delete;
    HttpSystem& operator=(const HttpSystem&) = delete;

    void input() override { client_.poll(); }
    HttpClient& client() { return client_; }

private:
    World& world_;
    HttpClient client_;
};

} // namespace engine
