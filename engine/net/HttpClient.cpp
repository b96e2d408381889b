/*
 * Runs HTTP GET and JSON POST transfers side by side on one libcurl multi handle, without blocking
 * the caller. Starting a request validates it, configures an easy handle and hands back a shared
 * request object, which is also how failures are reported. Transfers then advance only while
 * poll() is called, which moves data, writes each finished result into its request and frees the
 * handle. The caller's pointer keeps a transfer alive: once it is dropped, the next poll() cancels
 * the transfer.
 */
#include "engine/net/HttpClient.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <curl/curl.h>

namespace engine {

namespace {

// Hosts that are never reached through a proxy: loopback, and whatever the user's NO_PROXY names
// (setting the option replaces the variable, so it is added here).
std::string noProxyHosts() {
    std::string hosts = "127.0.0.1,localhost,::1";
    // The first name that is set and not empty wins, so the lowercase variable hides the uppercase
    // one and the two are never merged.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* value = std::getenv(name); value && *value) {
            hosts += ",";
            hosts += value;
            break;
        }
    return hosts;
}

// How long the parsed CA store is kept for later transfers, so that reading it is not repeated inside
// every frame that starts a TLS handshake.
constexpr long caCacheSeconds = 24 * 60 * 60;

void initialiseCurl() {
    // A static local is initialised once, so libcurl's global setup runs a single time however
    // many clients are made.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

bool startsWithScheme(std::string_view url) {
    std::string head(url.substr(0, 8));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.starts_with("http://") || head.starts_with("https://");
}

// A header name is an HTTP token; a value holds no line breaks or NUL, which could smuggle in lines.
bool validHeader(const std::string& name, const std::string& value) {
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c <= 32 || c >= 127 || c == ':')
            return false;
    // The explicit length 3 is needed because the NUL would otherwise end the literal and drop out
    // of the set.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

} // namespace

// Everything one transfer needs until it ends. libcurl keeps pointers to the header list, the
// error buffer and this object itself, so it lives on the heap at a fixed address and must outlive
// its easy handle's use. Its destructor also cleans up after a start() that fails halfway.
struct HttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpRequest> request;
    std::string body;
    std::size_t maxReplyBytes = 0;
    bool tooLarge = false;
    std::array<char, CURL_ERROR_SIZE> errorText{};

    ~Transfer() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        // Checked before appending, so the body never exceeds the limit: with a limit of 10 and 8
        // bytes held, a chunk of 3 is refused whole. The flag lets finish() name the cause instead
        // of libcurl's general write error.
        if (self.body.size() + bytes > self.maxReplyBytes) {
            self.tooLarge = true;
            return 0; // anything but `bytes` ends the transfer with an error
        }
        self.body.append(data, bytes);
        return bytes;
    }
};

HttpClient::HttpClient() {
    initialiseCurl();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Requests still held by callers get a final outcome here, since no later poll() could give
    // them one. Easy handles leave the multi handle before either is cleaned up.
    for (auto& [easy, transfer] : transfers_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->request->outcome_ = HttpOutcome::connectionError;
        transfer->request->error_ = "the HTTP client was shut down";
    }
    transfers_.clear();
    curl_multi_cleanup(multi_);
}

std::shared_ptr<const HttpRequest> HttpClient::get(std::string_view url, const HttpHeaders& headers,
                                                   const HttpOptions& options) {
    return start("GET", url, headers, {}, options);
}

std::shared_ptr<const HttpRequest> HttpClient::postJson(std::string_view url, std::string_view json,
                                                        const HttpHeaders& headers,
                                                        const HttpOptions& options) {
    HttpHeaders all = headers;
    all.emplace_back("Content-Type", "application/json");
    return start("POST", url, all, json, options);
}

std::shared_ptr<const HttpRequest> HttpClient::start(std::string_view method, std::string_view url,
                                                     const HttpHeaders& headers, std::string_view body,
                                                     const HttpOptions& options) {
    // Each failure below is stored in this request, so callers get a non-null pointer and check
    // the outcome in one way.
    auto request = std::make_shared<HttpRequest>();
    auto fail = [&](std::string why) {
        request->outcome_ = HttpOutcome::connectionError;
        request->error_ = std::move(why);
        return request;
    };
    if (!multi_)
        return fail("libcurl could not be initialised");
    if (!startsWithScheme(url))
        return fail("only http:// and https:// addresses can be fetched");

    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (!transfer->easy)
        return fail("libcurl could not make a transfer");
    for (const auto& [name, value] : headers) {
        if (!validHeader(name, value))
            return fail("the header \"" + name + "\" is malformed");
        const std::string line = name + ": " + value;
        // On failure curl_slist_append returns null and leaves the old list intact, so the result
        // is kept apart until checked and the destructor can still free the list.
        curl_slist* grown = curl_slist_append(transfer->headers, line.c_str());
        if (!grown)
            return fail("out of memory for headers");
        transfer->headers = grown;
    }
    transfer->request = request;
    transfer->maxReplyBytes = options.maxReplyBytes;

    CURL* easy = transfer->easy;
    const std::string address(url);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: the 3xx status reaches the caller as an ordinary reply.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, caCacheSeconds);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxyHosts().c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, options.timeoutSeconds);
    // Gives up when the transfer stays below 1 byte per second for stallSeconds; zero or less
    // leaves this check off.
    if (options.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    }
    // Stops a reply early when the server announces too large a size; receive() enforces the limit
    // for replies that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxReplyBytes));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "eightworlds");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText.data());
    if (method == "POST") {
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once;
        // otherwise libcurl would measure the body up to its first NUL. The copy lets the
        // temporary string go.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, std::string(body).c_str());
    }
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
        return fail("libcurl refused the transfer");
    transfers_.emplace(easy, std::move(transfer));
    return request;
}

void HttpClient::poll() {
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        // A count of 1 means only the transfer still holds the request, so nobody can read the
        // result.
        if (it->second->request.use_count() == 1) {
            curl_multi_remove_handle(multi_, it->first);
            it = transfers_.erase(it);
        } else {
            ++it;
        }
    }
    if (transfers_.empty())
        return;
    int running = 0;
    // Does the work that is possible now and returns without waiting for the network.
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto it = transfers_.find(message->easy_handle);
        if (it == transfers_.end())
            continue;
        // The result is read before drop(), because removing the handle invalidates the message.
        finish(*it->second, message->data.result);
        drop(it->first);
    }
}

void HttpClient::finish(Transfer& transfer, int code) {
    HttpRequest& request = *transfer.request;
    const auto result = static_cast<CURLcode>(code);
    // CURLE_OK means a complete reply arrived, whatever its status: a 404 also ends as
    // HttpOutcome::reply, with its body.
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        request.status_ = status;
        request.body_ = std::move(transfer.body);
        request.outcome_ = HttpOutcome::reply;
        return;
    }
    request.outcome_ = HttpOutcome::connectionError;
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        request.error_ = "the reply is larger than " + std::to_string(transfer.maxReplyBytes) + " bytes";
    else if (transfer.errorText[0] != '\0')
        request.error_ = transfer.errorText.data();
    else
        request.error_ = curl_easy_strerror(result);
}

void HttpClient::drop(void* easy) {
    // Removal comes first because erasing destroys the Transfer, which cleans up the easy handle.
    curl_multi_remove_handle(multi_, easy);
    transfers_.erase(easy);
}

} // namespace engine
