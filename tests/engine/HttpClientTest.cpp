/*
 * Runs the HTTP client against servers on loopback in the same process, then checks the helpers
 * for Base64, GUIDs, device identifiers and opening web addresses. A request is started on the
 * test's thread, polled until it is done and then read for its outcome, status, body and error.
 * Servers answer on other threads and write into locals of the test, which are read only once the
 * request is done. Handlers therefore have to be set before the server starts, and the locals they
 * capture must stay alive while it serves.
 */
#include "engine/net/HttpClient.hpp"

#include "engine/net/Base64.hpp"
#include "engine/net/DeviceId.hpp"
#include "engine/net/Guid.hpp"
#include "engine/net/HttpSystem.hpp"
#include "engine/net/OpenAddress.hpp"
#include "support/TestWorld.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace engine;

namespace {

// A cpp-httplib server on a free loopback port, serving from a thread of its own until destroyed.
class TestServer {
public:
    // Takes over any httplib server, so the HTTPS test can pass one with a certificate.
    explicit TestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {}
    ~TestServer() { stop(); }
    httplib::Server& operator*() { return *server_; }
    httplib::Server* operator->() { return server_.get(); }

    // Binds and starts serving; the handlers must be set first.
    void start() {
        // Binding happens here and not on the thread, so the port is known when start() returns.
        // If it fails, no thread is made and stop() has nothing to join.
        port_ = server_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Without this wait, a stop() right after start() could come before the server runs and
        // have no effect, and join() would then wait for a server that keeps running.
        while (!server_->is_running())
            std::this_thread::yield();
    }
    void stop() {
        // A second call finds no thread to join, so a test may stop the server itself before the
        // destructor does.
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    std::string url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// Polls until the request is done, giving up after ten seconds so a fault fails instead of hanging.
bool pump(HttpClient& client, const HttpRequest& request) {
    // The steady clock isn't moved by changes to the system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.done() && std::chrono::steady_clock::now() < giveUp) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // False after a timeout, so callers assert the result before they read the reply.
    return request.done();
}

// A port on which nothing listens: one the system handed out and that was closed again.
int closedPort() {
    TestServer server;
    server.start();
    const int port = server.port();
    server.stop();
    return port;
}

} // namespace

TEST(HttpClient, GetSendsItsHeadersAndEveryStatusIsAReply) {
    TestServer server;
    std::string token, query;
    server->Get("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        token = req.get_header_value("UserToken");
        query = req.get_param_value("usertoken");
        // The query tells the handler which status and body to answer with, so one route serves
        // all the cases. A status is required, as stoi throws without a number.
        res.status = std::stoi(req.get_param_value("status"));
        res.set_content(req.get_param_value("body"), "text/plain");
    });
    // Bytes that are not UTF-8 text, with a NUL in them, come through as they are.
    const std::string garbled("\xff\xfe\x00garbled\x80", 11);
    server->Get("/garbled", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(garbled, "application/octet-stream");
    });
    server.start();

    HttpClient client;
    // Just a long header value here, which must arrive unchanged.
    const std::string sent = "WVdKalpHVm1aMmhwYW10c2JXNXZjSEZ5YzNSMWRuZDRlWHBCUWtORVJVWT0=";
    struct Case {
        int status;
        std::string body;
    };
    // The outcome tells whether an answer came at all, so 404 and 500 are replies like 200. The
    // 403 has an empty body, which is no error either.
    for (const Case& c : {Case{200, "fine"}, Case{404, "missing"}, Case{500, "broken"}, Case{403, ""}}) {
        auto request = client.get(
            server.url("/echo?usertoken=8472359473&status=" + std::to_string(c.status) + "&body=" + c.body),
            {{"UserToken", sent}});
        ASSERT_TRUE(pump(client, *request));
        EXPECT_EQ(request->outcome(), HttpOutcome::reply) << request->error();
        EXPECT_EQ(request->status(), c.status);
        EXPECT_EQ(request->body(), c.body);
        EXPECT_EQ(token, sent);
        EXPECT_EQ(query, "8472359473");
    }
    auto request = client.get(server.url("/garbled"));
    ASSERT_TRUE(pump(client, *request));
    EXPECT_EQ(request->outcome(), HttpOutcome::reply);
    EXPECT_EQ(request->body(), garbled);
    // Finished requests no longer count as pending, even while the test still holds them.
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST(HttpClient, PostSendsJson) {
    TestServer server;
    std::string method, type, body;
    server->Post("/post", [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        type = req.get_header_value("Content-Type");
        body = req.body;
        res.set_content("{\"ok\":true}", "application/json");
    });
    server.start();
    HttpClient client;
    // The name has a letter outside ASCII, so the check shows that the body's bytes are sent as
    // they are.
    const std::string json = "{\"name\":\"Zoë\",\"score\":12}";
    auto request = client.postJson(server.url("/post"), json);
    ASSERT_TRUE(pump(client, *request));
    EXPECT_EQ(request->outcome(), HttpOutcome::reply);
    EXPECT_EQ(request->body(), "{\"ok\":true}");
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(type, "application/json");
    EXPECT_EQ(body, json);
}

TEST(HttpClient, NoServerIsAConnectionError) {
    HttpClient client;
    auto request = client.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    ASSERT_TRUE(pump(client, *request));
    EXPECT_EQ(request->outcome(), HttpOutcome::connectionError);
    EXPECT_FALSE(request->error().empty());
    // Without a reply there is no status, which reads as 0.
    EXPECT_EQ(request->status(), 0);
}

TEST(HttpClient, LoopbackNeverGoesThroughAProxy) {
    TestServer server;
    server->Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("direct", "text/plain");
    });
    server.start();
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closedPort());
    // Set before the client is made, so it counts whether the environment is read then or at the
    // request. Through this proxy the request could only fail, as nothing listens there.
    setenv("http_proxy", deadProxy.c_str(), 1);
    // Names some other host, so loopback isn't exempted by the environment.
    setenv("no_proxy", "example.org", 1);
    HttpClient client;
    auto request = client.get(server.url("/"));
    const bool done = pump(client, *request);
    // Cleared before the assertion, which leaves the test when it fails and would pass the
    // variables on to later tests.
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    ASSERT_TRUE(done);
    EXPECT_EQ(request->outcome(), HttpOutcome::reply) << request->error();
    EXPECT_EQ(request->body(), "direct");
}

TEST(HttpClient, AGarbledOrOversizedReplyIsAConnectionError) {
    // A peer that answers with bytes that are not HTTP at all.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which lets the system choose a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    // Reads back the chosen port, in network byte order, hence the ntohs below.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Serves a single connection and ends, so it can be joined once the client has had its answer.
    std::thread junk([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        char request[1024];
        // The request is read first because closing a socket with unread data can reset the
        // connection, and the client might then never see the reply.
        [[maybe_unused]] auto got = read(peer, request, sizeof request);
        const char reply[] = "\x16\x03\x01 this is no HTTP \xff\xfe\r\n\r\n";
        // One byte less than the array, to leave out the terminating NUL.
        [[maybe_unused]] auto put = write(peer, reply, sizeof reply - 1);
        close(peer);
    });

    TestServer server;
    // 2 << 20 is 2097152 bytes, two mebibytes, which is more than the client accepts.
    const std::string big(2 << 20, 'x');
    server->Get("/big",
                [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    // Without a length in advance the limit is found while the body streams in.
    server->Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        // Called again and again with the offset reached so far. Pieces of 64 KiB divide the two
        // mebibytes into exactly 32, so no piece runs past the end of the text.
        res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= big.size())
                sink.done();
            else
                sink.write(big.data() + offset, 64 * 1024);
            return true;
        });
    });
    server.start();

    HttpClient client;
    auto garbled = client.get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    auto sized = client.get(server.url("/big"));
    auto streamed = client.get(server.url("/stream"));
    // All three were started before the first is pumped, and they share one client, so its polls
    // serve the others as well.
    for (const auto& request : {garbled, sized, streamed}) {
        ASSERT_TRUE(pump(client, *request));
        EXPECT_EQ(request->outcome(), HttpOutcome::connectionError);
        // A reply that breaks the limit leaves no partial body behind.
        EXPECT_TRUE(request->body().empty());
    }
    EXPECT_NE(sized->error().find("larger than"), std::string::npos) << sized->error();
    EXPECT_NE(streamed->error().find("larger than"), std::string::npos) << streamed->error();
    junk.join();
    close(listener);
}

TEST(HttpClient, PollNeverWaitsForASlowServer) {
    TestServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server->Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Bounded, so a client that blocked in poll() would see the reply at once and fail below.
        released.wait_for(std::chrono::seconds(10));
        res.set_content("late", "text/plain");
    });
    server.start();

    HttpClient client;
    auto request = client.get(server.url("/slow"));
    // Fifty polls with a millisecond between them, while the handler still holds its answer back.
    for (int i = 0; i < 50; ++i) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(request->done());
    EXPECT_EQ(client.pendingCount(), 1u);
    // Lets the handler answer, so the same request can finish.
    release.set_value();
    ASSERT_TRUE(pump(client, *request));
    EXPECT_EQ(request->body(), "late");
}

TEST(HttpClient, ADroppedRequestIsCancelled) {
    TestServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server->Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        released.wait_for(std::chrono::seconds(10));
        res.set_content("late", "text/plain");
    });
    server.start();
    HttpClient client;
    auto request = client.get(server.url("/slow"));
    client.poll();
    // This was the test's only handle. Giving it up is the whole cancellation, and the next poll()
    // must drop the request.
    request.reset();
    client.poll();
    EXPECT_EQ(client.pendingCount(), 0u);
    // Lets the handler return at once, so stopping the server doesn't have to wait out its ten
    // seconds.
    release.set_value();
}

TEST(HttpClient, BadAddressesAndHeadersFailAtOnce) {
    HttpClient client;
    // Schemes other than HTTP, an address without a scheme, a header value whose line break would
    // start another header, and a header name with a space.
    const std::vector<std::pair<std::string, HttpHeaders>> cases{
        {"file:///etc/passwd", {}},
        {"ftp://127.0.0.1/", {}},
        {"127.0.0.1:8765/", {}},
        {"http://127.0.0.1:1/", {{"UserToken", "abc\r\nX-Injected: 1"}}},
        {"http://127.0.0.1:1/", {{"Bad Name", "x"}}},
    };
    for (const auto& [url, headers] : cases) {
        auto request = client.get(url, headers);
        // Done without a single poll(): the request is refused before it becomes pending.
        EXPECT_TRUE(request->done()) << url;
        EXPECT_EQ(request->outcome(), HttpOutcome::connectionError) << url;
    }
    EXPECT_EQ(client.pendingCount(), 0u);
}

namespace {

// A self-signed certificate for 127.0.0.1 and localhost, made in memory, and its PEM file.
struct TestCertificate {
    TestCertificate() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The field counts from zero, so 2 means version 3, the version that has extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until a day from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs.
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The extensions are made with the certificate as both issuer and subject.
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // The client compares the host in the address with the alternative names, so both the IP
        // address and the name are listed. CA:TRUE lets the certificate vouch for itself when it
        // is given as the CA file.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(cert, extension, -1);
            // Adding stores a copy, so this one is still ours to free.
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers everything set above.
        X509_sign(cert, key, EVP_sha256());
        // The process id keeps test programs running side by side from sharing a file.
        file = std::filesystem::temp_directory_path() / ("ew-cert-" + std::to_string(getpid()) + ".pem");
        FILE* out = std::fopen(file.c_str(), "w");
        PEM_write_X509(out, cert);
        std::fclose(out);
    }
    ~TestCertificate() {
        X509_free(cert);
        // The certificate holds its own reference to the key, so both are released here.
        EVP_PKEY_free(key);
        std::filesystem::remove(file);
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::filesystem::path file;
};

} // namespace

TEST(HttpClient, ASelfSignedServerIsTrustedOnlyThroughTheCaFile) {
    // Declared before the server and so destroyed after it. Its file also stays in place while the
    // client reads it.
    TestCertificate certificate;
    ASSERT_TRUE(certificate.key && certificate.cert);
    TestServer server(std::make_unique<httplib::SSLServer>(certificate.cert, certificate.key));
    ASSERT_TRUE(server->is_valid());
    server->Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secure", "text/plain");
    });
    server.start();

    HttpClient client;
    // The default options know nothing of this certificate, so the handshake fails and no reply is
    // reported.
    auto untrusted = client.get(server.url("/", "https"));
    ASSERT_TRUE(pump(client, *untrusted));
    EXPECT_EQ(untrusted->outcome(), HttpOutcome::connectionError);

    HttpOptions trusting;
    trusting.caFile = certificate.file.string();
    // One certificate must match both ways of naming the host.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        auto trusted =
            client.get("https://" + host + ":" + std::to_string(server.port()) + "/", {}, trusting);
        ASSERT_TRUE(pump(client, *trusted));
        EXPECT_EQ(trusted->outcome(), HttpOutcome::reply) << host << ": " << trusted->error();
        EXPECT_EQ(trusted->body(), "secure");
    }
}

namespace {

// Waits in a routine for a request started through the HTTP service, as game scripts do.
class Fetcher : public Script {
public:
    std::string url;
    std::string body;
    std::uint64_t doneFrame = 0;

protected:
    // Runs in the first frame, by which time the test has filled in the address.
    void onFirstFrame() override { startRoutine(fetch()); }

private:
    Routine fetch() {
        // This local lives in the coroutine's frame while it waits, which keeps the request from
        // being dropped and so cancelled.
        auto request = world().service<HttpClient>()->get(url);
        // Named first: g++ 12 destroys a capturing lambda written inside a co_await expression twice.
        const auto replied = [request] { return request->done(); };
        co_await waitUntil(replied);
        body = request->body();
        doneFrame = world().time().frameCount;
    }
};

} // namespace

TEST(HttpSystem, ARoutineWaitsForItsReplyWhileFramesRun) {
    TestServer server;
    server->Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("table", "text/plain"); });
    server.start();

    World world;
    // The test never polls the client itself. The system has to do that as frames run.
    world.addSystem<HttpSystem>(world);
    ASSERT_NE(world.service<HttpClient>(), nullptr);
    auto& fetcher = world.create("fetcher").add<Fetcher>();
    fetcher.url = server.url("/");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The routine starts only in the first frame. Before that its count is 0 as well, so without
    // the second condition the loop would end at once.
    while (fetcher.routineCount() > 0 || world.time().frameCount == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        testing_support::runFrames(world, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(fetcher.body, "table");
    // The reply can't be in by the frame that asks for it, so the routine must have waited for a
    // later one.
    EXPECT_GT(fetcher.doneFrame, 1u);
}

TEST(NetText, Base64MatchesTheRfcVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors{
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\x00", 3), "+/8A"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
    // Wrong lengths, misplaced or missing padding, white space, a character of the URL alphabet
    // and two texts in a row. "Zh==" is refused because its unused bits aren't zero: it would
    // decode to "f", which is written "Zg==", and each value may have one spelling only.
    for (const char* bad :
         {"Zg", "Zg=", "Z===", "====", "Zm9v\n", "Zm 9", "Zm9-", "Zh==", "Zm9=", "=Zm9", "Zg==Zg=="})
        EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}

TEST(NetText, GuidText) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(formatGuid(bytes), "00112233-4455-6677-8899-aabbccddeeff");

    // The 4 is the version of a random GUID. The digit from 8 to b carries the two fixed variant
    // bits.
    const std::regex version4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string first = newGuid(), second = newGuid();
    EXPECT_TRUE(std::regex_match(first, version4)) << first;
    EXPECT_TRUE(std::regex_match(second, version4)) << second;
    EXPECT_NE(first, second);
}

TEST(NetText, DeviceIdentifierIsAKeyedHashOfTheMachineId) {
    const std::string machine = "0123456789abcdef0123456789abcdef";
    // Pinned: changing the derivation would give every device a new identity on the board.
    EXPECT_EQ(deviceIdentifierFromMachineId(machine), "a29f73745b0a40b47dcee4add629bf5a");
    // Upper-case digits must give the same identifier, while one changed digit below must give
    // another.
    EXPECT_EQ(deviceIdentifierFromMachineId("0123456789ABCDEF0123456789ABCDEF"),
              "a29f73745b0a40b47dcee4add629bf5a");
    EXPECT_NE(deviceIdentifierFromMachineId("1123456789abcdef0123456789abcdef"),
              "a29f73745b0a40b47dcee4add629bf5a");
    // An empty text, 31 digits, 33 digits, and 32 characters of which the last is no hex digit.
    for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdefa",
                            "0123456789abcdef0123456789abcdeg"})
        EXPECT_EQ(deviceIdentifierFromMachineId(bad), "") << bad;

    testing_support::TempAssets folder;
    // The line end after the id must not count as part of it.
    folder.write("machine-id", machine + "\n");
    // 64 digits: too long an id is refused, not cut to its first 32.
    folder.write("long-id", machine + machine + "\n");
    EXPECT_EQ(deviceIdentifierFromMachineIdFile(folder.root() / "machine-id"),
              "a29f73745b0a40b47dcee4add629bf5a");
    EXPECT_EQ(deviceIdentifierFromMachineIdFile(folder.root() / "long-id"), "");
    EXPECT_EQ(deviceIdentifierFromMachineIdFile(folder.root() / "missing"), "");
}

TEST(OpenAddress, OnlyWebAddressesAreOpenedAndNoShellSeesThem) {
    // The scheme may be in capitals, and characters with a meaning to a shell are allowed, since
    // the address is passed on as one argument.
    for (const char* good : {"https://example.com/eightworlds/store", "HTTP://127.0.0.1:8765/x?a=1&b=$(id)"})
        EXPECT_TRUE(isWebAddress(good)) << good;
    // No host, other schemes, a leading dash that could be read as an option, and white space.
    for (const char* bad : {"", "https://", "https:///path", "file:///etc/passwd", "javascript:alert(1)",
                            "-https://example.com", "https://example.com/a b", "https://example.com/\n"})
        EXPECT_FALSE(isWebAddress(bad)) << bad;

    // A stand-in for xdg-open first on the PATH writes down the arguments it was given.
    testing_support::TempAssets folder;
    const auto seen = folder.root() / "seen";
    // The script writes to another name and renames the file when it is complete, so the wait
    // below can't find it half written.
    folder.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + seen.string() +
                                     ".part\"\nmv \"" + seen.string() + ".part\" \"" + seen.string() +
                                     "\"\n");
    std::filesystem::permissions(folder.root() / "bin/xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes in front of the old path and doesn't replace it, because the script still
    // has to find mv.
    setenv("PATH", ((folder.root() / "bin").string() + ":" + oldPath).c_str(), 1);

    // Refused before anything is started. A launch would have written this address to the same
    // file.
    EXPECT_FALSE(openAddress("file:///etc/passwd"));
    const std::string address =
        "https://example.com/?q=$(touch${IFS}" + (folder.root() / "pwned").string() + ");x";
    EXPECT_TRUE(openAddress(address));
    setenv("PATH", oldPath.c_str(), 1);

    // The address may still be on its way when openAddress returns, so the test waits for the
    // file.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(seen);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    // The whole address must arrive as a single argument, with nothing split off or added.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, address);
    EXPECT_FALSE(std::filesystem::exists(folder.root() / "pwned"));
}
