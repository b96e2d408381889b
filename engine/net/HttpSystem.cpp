/*
 * Registers the client on construction, and on destruction clears the service slot only if it
 * still holds this client.
 */
#include "engine/net/HttpSystem.hpp"

namespace engine {

HttpSystem::HttpSystem(World& world) : world_(world) {
    world_.setService<HttpClient>(&client_);
}

HttpSystem::~HttpSystem() {
    if (world_.service<HttpClient>() == &client_)
        world_.setService<HttpClient>(nullptr);
}

} // namespace engine
