#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Request header lines: name and value.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// How far a request has come.
enum class HttpOutcome {
    pending,         // still on its way
    connectionError, // no usable reply: refused, unreachable, TLS failure, timed out, garbled or too large
    reply,           // a reply came, whatever its status
};

// Limits and trust of one request.
struct HttpOptions {
    // CA certificates (PEM file) trusted instead of the system's; empty: the system's store.
    std::string caFile;
    long connectTimeoutSeconds = 15;
    // Whole-transfer limit in seconds; 0: none.
    long timeoutSeconds = 0;
    // A transfer that moves less than 1 byte per second for this long is dropped, so a stalled peer
    // cannot hold a request forever even without a whole-transfer limit. 0: never.
    long stallSeconds = 120;
    // Replies with a longer body are refused (a connection error), so a hostile peer cannot fill memory.
    std::size_t maxReplyBytes = 1 << 20;
};

// One request started by HttpClient. It completes only inside HttpClient::poll, on the caller's
// thread. Dropping the last reference to an unfinished request cancels it.
class HttpRequest {
public:
    // True once the outcome is no longer pending.
    bool done() const { return outcome_ != HttpOutcome::pending; }
    HttpOutcome outcome() const { return outcome_; }
    // The reply's HTTP status (200, 404...); 0 unless outcome() is reply.
    long status() const { return status_; }
    // The reply's body, bytes as received (often UTF-8 text); empty unless outcome() is reply.
    const std::string& body() const { return body_; }
    // Why a connection error happened, for the log; empty otherwise.
    const std::string& error() const { return error_; }

private:
    friend class HttpClient;
    HttpOutcome outcome_ = HttpOutcome::pending;
    long status_ = 0;
    std::string body_;
    std::string error_;
};

// An HTTP(S) client that never blocks: requests run inside poll(), which does what the sockets allow
// and returns at once (names are resolved on libcurl's own resolver threads).
//
// Contract: start requests with get/postJson, call poll() once per frame (HttpSystem does), read a
// request's outcome once done() holds. Only http:// and https:// addresses are fetched, redirects are
// not followed, server certificates and host names are always verified, and loopback addresses never
// go through a proxy. One thread: start, poll and read on the same one.
class HttpClient {
public:
    HttpClient();
    // Pending requests end as connection errors.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET with these headers. A request that cannot start (bad address or header) is
    // returned already done, as a connection error.
    std::shared_ptr<const HttpRequest> get(std::string_view url, const HttpHeaders& headers = {},
                                           const HttpOptions& options = {});
    // Starts a POST of a JSON text (content type application/json, its byte count as length).
    std::shared_ptr<const HttpRequest> postJson(std::string_view url, std::string_view json,
                                                const HttpHeaders& headers = {},
                                                const HttpOptions& options = {});

    // Moves every transfer on as far as it can go without waiting and completes the finished ones.
    // Unfinished requests nobody holds any more are cancelled here.
    void poll();
    // Requests started and not yet completed or cancelled.
    std::size_t pendingCount() const { return transfers_.size(); }

private:
    struct Transfer;
    std::shared_ptr<const HttpRequest> start(std::string_view method, std::string_view url,
                                             const HttpHeaders& headers, std::string_view body,
                                             const HttpOptions& options);
    void finish(Transfer& transfer, int code);
    void drop(void* easy);

    void* multi_ = nullptr;
    std::unordered_map<void*, std::unique_ptr<Transfer>> transfers_;
};

} // namespace engine
