/*
 * Tests the HTTP receiver for game reports, first its port choice, head parsing and answer text as
 * plain functions, then the whole receiver over loopback sockets. The fixture fills the shared
 * CONFIG, starts the receiver on an io_context run by four threads, and sends raw bytes through
 * blocking clients. Accepted reports reach the Host callback, which records them for the tests to
 * compare. Configuration and running state are global, so every fixture test resets them before
 * and after, and two of them must not run at once in one process.
 */
#include "integrations/gsi.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>

#include <asio/executor_work_guard.hpp>
#include <thread>

#include "helpers.hpp"
#include "integrations/commands.hpp"
#include "integrations/game_cfg.hpp"
#include "integrations/io_threads.hpp"

namespace corvel::integrations {
namespace {
using namespace testing;
using namespace std::chrono_literals;

// --- plain blocking clients --------------------------------------------------------------

// Connects to 127.0.0.1:port, from `from` when given. -1 when it cannot.
int connect_to(std::uint16_t port, const char* from = nullptr) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (from) {
    sockaddr_in src{};
    src.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &src.sin_addr);
    // The comma operator closes the socket and then yields -1, so a failed call leaves no
    // descriptor open. The source port stays zero, which lets the system pick one.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) return ::close(fd), -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // This succeeds as soon as the kernel has queued the connection in the listen backlog. It does
  // not prove that the receiver has accepted it, a difference the connection cap test depends on.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return ::close(fd), -1;
  return fd;
}

// A send may take just part of the bytes, so the loop goes on with the rest. It stops quietly on
// an error, because some tests write to a receiver that may already have closed. MSG_NOSIGNAL
// turns a write to a closed connection into an error return instead of a SIGPIPE that would end
// the test program.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the peer sends until `answers` complete answers arrived, it closed, or `wait` passed
// without data. `closed` tells whether it closed.
struct Received {
  std::string bytes;
  bool closed = false;
};
// The limit `wait` starts anew with each piece of data, so it bounds silence and not the whole
// call. `linger` is how long to watch for a close after the last answer; zero skips that.
Received receive(int fd, int answers, std::chrono::milliseconds wait = 3000ms,
                 std::chrono::milliseconds linger = 200ms) {
  Received r;
  // The receiver's answers have no body, so each blank line ends one answer. The search moves on
  // by four bytes so that it does not find the same terminator again.
  auto count = [&] {
    int n = 0;
    for (auto p = r.bytes.find("\r\n\r\n"); p != std::string::npos;
         p = r.bytes.find("\r\n\r\n", p + 4))
      ++n;
    return n;
  };
  while (count() < answers) {
    pollfd p{fd, POLLIN, 0};
    // Silence or a poll error returns what has arrived so far with `closed` still false.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return r;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero is an orderly close and a negative result an error such as a reset; both count as
    // closed.
    if (n <= 0) {
      r.closed = true;
      return r;
    }
    r.bytes.append(buf, static_cast<std::size_t>(n));
  }
  // Closed right after the answer?
  pollfd p{fd, POLLIN, 0};
  if (linger.count() > 0 && ::poll(&p, 1, static_cast<int>(linger.count())) > 0) {
    char c;
    // Peeking leaves a byte that did arrive in the socket for the next receive() on the same
    // connection. A result of zero alone means the end of the stream; more data does not.
    r.closed = ::recv(fd, &c, 1, MSG_PEEK) == 0;
  }
  return r;
}

// Binds to port zero, asks which port the system chose, and closes the socket again. Nothing
// reserves the number afterwards, so it is meant for use soon after the call.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // getsockname() reads the buffer size from this variable before writing the real length to it,
  // so it has to be set first.
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Listens on 127.0.0.1:port; invalid when the port is in use already.
struct Holder {
  explicit Holder(std::uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
      ::close(fd);
      // Marks the holder as invalid and keeps the destructor from closing the descriptor a second
      // time.
      fd = -1;
    }
  }
  ~Holder() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

// `extra` must consist of complete header lines, each with its own "\r\n", because Content-Length
// follows directly after it.
std::string post(std::string_view path, std::string_view body, std::string_view extra = "") {
  return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extra) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Without a line end this returns the whole text, so an empty answer gives an empty string and the
// comparison in the test fails plainly.
std::string status_line(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

// --- pure parts ----------------------------------------------------------------------------

TEST(GsiPorts, CandidatesInOrder) {
  using V = std::vector<std::uint16_t>;
  // The list holds the configured port and up to four after it, then four fixed ports, then 0,
  // with which the system picks one. From 65534 just 65535 can follow, since port numbers end
  // there.
  EXPECT_EQ(gsi::port_candidates(65534), (V{65534, 65535, 38291, 29391, 21891, 33891, 0}));
  // 38291 is also one of the fixed ports and stays in the list twice.
  EXPECT_EQ(gsi::port_candidates(38291),
            (V{38291, 38292, 38293, 38294, 38295, 38291, 29391, 21891, 33891, 0}));
}

// Occupies each candidate, then expects bind() to fall through to the final 0 and get a port
// outside the list.
TEST(GsiPorts, EveryCandidateTakenLetsTheSystemChoose) {
  asio::io_context io;
  for (int round = 0;; ++round) {
    const std::uint16_t configured = free_port();
    const auto candidates = gsi::port_candidates(configured);
    // Declared inside the loop, so every round frees its ports before the next one chooses a new
    // configured port.
    std::vector<std::unique_ptr<Holder>> held;
    // The final 0 is skipped, since holding it would just take some unrelated port.
    for (auto port : candidates)
      if (port) held.push_back(std::make_unique<Holder>(port));  // in use by others counts too
    auto listener = gsi::bind(io.get_executor(), configured);
    ASSERT_TRUE(listener);
    // A candidate that another test's connection had for a moment may be free again by now.
    const bool candidate = std::count(candidates.begin(), candidates.end(), listener->port) > 0;
    // Tries again while a candidate was still obtained, up to 20 rounds; after that the check
    // below fails instead of looping forever.
    if (candidate && round < 20) continue;
    EXPECT_FALSE(candidate) << listener->port;
    EXPECT_EQ(listener->acceptor.local_endpoint().address().to_string(), "127.0.0.1");
    break;
  }
}

// The end of the first line decides the default: it must end in HTTP/1.1 to keep the connection
// open, so one trailing space is enough to lose it. A later Connection or Content-Length line
// replaces an earlier one, and a name with a space before its colon does not count.
TEST(GsiHead, ParsingRules) {
  struct Case {
    const char* head;
    const char* method;
    const char* path;
    bool keep_alive;
    std::uint64_t length;
  };
  // A length that cannot be read gives the largest 64-bit value, the same as a real
  // 18446744073709551615. Any size limit then refuses both without a separate error flag.
  constexpr auto kBad = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"POST /gsi/x HTTP/1.1", "POST", "/gsi/x", true, 0},
      {"POST /gsi/x HTTP/1.0", "POST", "/gsi/x", false, 0},
      {"POST /gsi/x HTTP/1.1 ", "POST", "/gsi/x", false, 0},
      {"POST", "POST", "", false, 0},
      {"", "", "", false, 0},
      {"  POST \t /a  extra words HTTP/1.1", "POST", "/a", true, 0},
      {"POST /a HTTP/1.0\r\nConnection: keep-alive", "POST", "/a", true, 0},
      {"POST /a HTTP/1.0\r\nconnection:anything", "POST", "/a", true, 0},
      {"POST /a HTTP/1.1\r\nConnection: Close", "POST", "/a", false, 0},
      {"POST /a HTTP/1.1\r\nConnection: close\r\nConnection: keep-alive", "POST", "/a", true, 0},
      {"POST /a HTTP/1.1\r\nContent-Length: 10", "POST", "/a", true, 10},
      {"POST /a HTTP/1.1\r\ncontent-LENGTH:\t+10 ", "POST", "/a", true, 10},
      {"POST /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 7", "POST", "/a", true, 7},
      {"POST /a HTTP/1.1\r\nContent-Length : 5", "POST", "/a", true, 0},
      {"POST /a HTTP/1.1\r\n Content-Length: 5", "POST", "/a", true, 0},
      {"POST /a HTTP/1.1\r\nContent-Length: -1", "POST", "/a", true, kBad},
      {"POST /a HTTP/1.1\r\nContent-Length: 1a", "POST", "/a", true, kBad},
      {"POST /a HTTP/1.1\r\nContent-Length:", "POST", "/a", true, kBad},
      {"POST /a HTTP/1.1\r\nContent-Length: +", "POST", "/a", true, kBad},
      {"POST /a HTTP/1.1\r\nContent-Length: 18446744073709551615", "POST", "/a", true, kBad},
      {"POST /a HTTP/1.1\r\nContent-Length: 18446744073709551616", "POST", "/a", true, kBad},
      {"POST /a HTTP/1.1\r\nContent-Length: 00000000000000000000012", "POST", "/a", true, 12},
      {"POST /a HTTP/1.1\r\nno colon line\r\nContent-Length: 3", "POST", "/a", true, 3},
      {"POST /\xFF HTTP/1.1", "POST", "/\xEF\xBF\xBD", true, 0},
      {"POST\xC2\xA0/u HTTP/1.1", "POST", "/u", true, 0},  // U+00A0 separates words
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    auto head = gsi::parse_head(c.head);
    EXPECT_EQ(head.method, c.method);
    // The byte 0xFF is not valid UTF-8, so the path holds the replacement character EF BF BD in
    // its place.
    EXPECT_EQ(head.path, c.path);
    EXPECT_EQ(head.keep_alive, c.keep_alive);
    EXPECT_EQ(head.content_length, c.length);
  }
}

TEST(GsiRespond, ExactBytes) {
  EXPECT_EQ(gsi::response_text(200, true),
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
  EXPECT_EQ(gsi::response_text(431, false),
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: "
            "close\r\n\r\n");
  // 500 has no reason text of its own here and gets "Error". The first 19 characters run up to and
  // including the carriage return.
  EXPECT_EQ(gsi::response_text(500, true).substr(0, 19), "HTTP/1.1 500 Error\r");
}

// --- the running receiver ----------------------------------------------------------------

class Receiver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test in the same process may have left before the new settings go in.
    reset_for_tests();
    token = random_token();
    fs::create_directories(game_dir());
    auto config = CONFIG.lock();
    config->port = free_port();
    config->token = token;
    config->installed["cs2"] = {"730", (game_dir() / cfg_file_name("cs2")).string(), spec};
    // The question mark in this id lets a test show that a query is not cut off the path but
    // belongs to the id.
    config->installed["x?a=1"] = {"1", "/nowhere", spec};
  }
  // The order matters: dropping the guard and stopping the io_context lets the threads leave
  // run(), and joining them comes before the global state is reset, so no handler is still using
  // that state or the fixture's members.
  void TearDown() override {
    guard.reset();
    io.stop();
    for (auto& t : threads) t.join();
    reset_for_tests();
  }

  fs::path game_dir() const { return dir.path() / "game/cfg"; }
  // Reads the current setting each time, because the receiver changes it when it has to move to
  // another port.
  std::uint16_t port() { return CONFIG.lock()->port; }

  // Starts the receiver and waits until it accepts on the configured port. The default limits
  // are far beyond receive()'s linger, so a loaded machine never turns an open connection into
  // one the idle limit closed; tests of the limits set their own.
  void start(ReceiverLimits limits = {5000ms, 5000ms}) {
    host.limits = limits;
    ensure_receiver(host);
    // Four threads run the same io_context, so handlers of different connections can run at the
    // same time.
    for (int i = 0; i < 4; ++i) threads.emplace_back([this] { io.run(); });
    wait_until_listening();
  }
  void wait_until_listening() {
    // Tries for about five seconds. Each try is a real connection that closes without sending
    // anything, so the receiver has seen at least one such client before a test begins.
    for (int i = 0; i < 500; ++i) {
      if (int fd = connect_to(port()); fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    // FAIL() leaves this helper but not the test that called it, so the test goes on and reports
    // further failures.
    FAIL() << "receiver did not listen";
  }

  // One request on a new connection.
  Received ask(std::string_view request, int answers = 1, const char* from = nullptr) {
    int fd = connect_to(port(), from);
    EXPECT_GE(fd, 0);
    send_all(fd, request);
    // Waits for the given number of answers and then for a close, so `closed` in the result tells
    // whether the receiver ended the connection.
    auto r = receive(fd, answers);
    ::close(fd);
    return r;
  }

  std::string good_body() const { return R"({"auth":{"token":")" + token + R"("},"x":1})"; }

  std::vector<std::string> events() {
    // The callback appends from other threads, so the list is copied under the lock and the caller
    // can compare it afterwards without one.
    std::lock_guard lock(events_mutex);
    return recorded;
  }

  TempDir dir;
  // good_body() puts this value in its report, so it has to match the token in CONFIG. A test that
  // gets a new configuration must copy the new token here.
  std::string token;
  GsiSpec spec{{"provider"}, 0.1f, 0.0f, 30.0f, 5.0f};
  asio::io_context io;
  // Keeps run() from returning while no work is queued. Without it a thread could finish before
  // the receiver has anything to wait for.
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  std::vector<std::thread> threads;
  std::mutex events_mutex;
  std::vector<std::string> recorded;
  // Declared last because its initializer uses the temporary folder and the io_context, and
  // members are built in the order of their declaration.
  Host host = host_in(
      dir.path() / "config",
      [this](std::string_view name, const std::string& payload) {
        // Each record is the event name, a space and the payload, the form the expected strings
        // below are written in.
        std::lock_guard lock(events_mutex);
        recorded.push_back(std::string(name) + " " + payload);
      },
      io.get_executor());
};

// Follows one report to its event. The top-level "auth" is gone, the one inside "a" stays, the
// second "b" replaces the first, and the members come out sorted.
TEST_F(Receiver, AcceptedReportBecomesTheExactEvent) {
  start();
  const std::string body =
      R"({"auth":{"token":")" + token + R"("},"b":1,"a":{"auth":{"keep":true},"z":[1,2]},"b":2})";
  auto r = ask(post("/gsi/cs2", body));
  EXPECT_EQ(r.bytes, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
  EXPECT_FALSE(r.closed);
  EXPECT_EQ(
      events(),
      std::vector<std::string>{
          R"(integration://gsi {"integrationId":"cs2","payload":{"a":{"auth":{"keep":true},"z":[1,2]},"b":2}})"});
  // Nothing was written: the configured port was free.
  EXPECT_FALSE(fs::exists(dir.path() / "config/integrations.json"));
  EXPECT_FALSE(fs::exists(game_dir() / cfg_file_name("cs2")));
}

// The cases also fix the order of the checks: a wrong method gives 405 even for an unknown id, an
// unknown id gives 404 even with a bad body, and invalid JSON gives 400 before the token matters.
// The connection stays open after all of these; in this table it closes after 413 and 431.
TEST_F(Receiver, EveryRefusal) {
  start();
  const std::string t = token;
  // Takes raw JSON and adds no quotes, so a case can pass a number as the token.
  auto auth = [](std::string token_json) { return R"({"auth":{"token":)" + token_json + "}}"; };
  std::string flipped = t;
  // Swaps one character for a different one whatever it was, so the length stays the same and just
  // the content is wrong.
  flipped[10] = flipped[10] == 'a' ? 'b' : 'a';
  std::string upper = t;
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  // Trailing spaces are valid after a JSON value, so the body reaches exactly 65536 bytes and
  // still parses. The case with a Content-Length of 65537 is the first size refused.
  const std::string padded_65536 = good_body() + std::string(65536 - good_body().size(), ' ');
  // The 127 arrays and the outer object make 128 levels, the deepest body accepted; the next one
  // has a single array more.
  const std::string deep_128 = R"({"auth":{"token":")" + t + R"("},"d":)" + std::string(127, '[') +
                               std::string(127, ']') + "}";
  const std::string deep_129 = R"({"auth":{"token":")" + t + R"("},"d":)" + std::string(128, '[') +
                               std::string(128, ']') + "}";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
    bool closes;
  };
  const Case cases[] = {
      {"GET", "GET /gsi/cs2 HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
      {"GET of an unknown id", "GET /gsi/none HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed",
       false},
      {"lower-case method", "post /gsi/cs2 HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed",
       false},
      {"/gsi", post("/gsi", good_body()), "HTTP/1.1 404 Not Found", false},
      {"/GSI/cs2", post("/GSI/cs2", good_body()), "HTTP/1.1 404 Not Found", false},
      {"/gsi/", post("/gsi/", good_body()), "HTTP/1.1 404 Not Found", false},
      {"unknown id", post("/gsi/dota", good_body()), "HTTP/1.1 404 Not Found", false},
      {"encoded id", post("/gsi/cs%32", good_body()), "HTTP/1.1 404 Not Found", false},
      {"unknown id, bad body", post("/gsi/dota", "{"), "HTTP/1.1 404 Not Found", false},
      {"trailing slash", post("/gsi/cs2/", good_body()), "HTTP/1.1 200 OK", false},
      {"two trailing slashes", post("/gsi/cs2//", good_body()), "HTTP/1.1 200 OK", false},
      {"query is part of the id", post("/gsi/x?a=1", good_body()), "HTTP/1.1 200 OK", false},
      {"no body", "POST /gsi/cs2 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
      {"invalid JSON", post("/gsi/cs2", "{\"auth\":"), "HTTP/1.1 400 Bad Request", false},
      {"text after the value", post("/gsi/cs2", good_body() + " x"), "HTTP/1.1 400 Bad Request",
       false},
      {"nested 129 levels", post("/gsi/cs2", deep_129), "HTTP/1.1 400 Bad Request", false},
      {"nested 128 levels", post("/gsi/cs2", deep_128), "HTTP/1.1 200 OK", false},
      {"array body", post("/gsi/cs2", "[1]"), "HTTP/1.1 401 Unauthorized", false},
      {"number body", post("/gsi/cs2", " 5 "), "HTTP/1.1 401 Unauthorized", false},
      {"no auth", post("/gsi/cs2", R"({"x":1})"), "HTTP/1.1 401 Unauthorized", false},
      {"auth not an object", post("/gsi/cs2", R"({"auth":"x"})"), "HTTP/1.1 401 Unauthorized",
       false},
      {"one byte differs", post("/gsi/cs2", auth("\"" + flipped + "\"")),
       "HTTP/1.1 401 Unauthorized", false},
      {"other letter case", post("/gsi/cs2", auth("\"" + upper + "\"")),
       "HTTP/1.1 401 Unauthorized", false},
      {"one byte more", post("/gsi/cs2", auth("\"" + t + "0\"")), "HTTP/1.1 401 Unauthorized",
       false},
      {"token as number", post("/gsi/cs2", auth("12")), "HTTP/1.1 401 Unauthorized", false},
      {"body of 65536", post("/gsi/cs2", padded_65536), "HTTP/1.1 200 OK", false},
      {"Content-Length 65537", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length: 65537\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large", true},
      {"Content-Length with letters", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length: 1a\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large", true},
      {"Content-Length negative", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large", true},
      {"Content-Length empty", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length:\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large", true},
      {"Content-Length +10", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length: +10\r\n\r\n{\"a\":1234}",
       "HTTP/1.1 401 Unauthorized", false},
      {"space before the colon", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length : 2\r\n\r\n",
       "HTTP/1.1 400 Bad Request", false},
      {"head of 8000 bytes",
       post("/gsi/cs2", good_body(), "X-Pad: " + std::string(7900, 'p') + "\r\n"),
       "HTTP/1.1 200 OK", false},
      {"bare line feeds beyond 8192", "POST /gsi/cs2 HTTP/1.1\n" + std::string(8200, 'h') + "\n\n",
       "HTTP/1.1 431 Request Header Fields Too Large", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a connection of its own, so a leftover of one request cannot be read as the
    // start of the next.
    auto r = ask(c.request);
    EXPECT_EQ(status_line(r.bytes), c.status);
    EXPECT_EQ(r.closed, c.closes);
    EXPECT_NE(r.bytes.find(c.closes ? "Connection: close\r\n" : "Connection: keep-alive\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(events().size(), 6u);  // the six accepted reports only
}

TEST_F(Receiver, KeepAliveRulesAndPipelining) {
  start();
  // HTTP/1.0 without a Connection line: answered "close" and closed.
  auto r = ask("POST /gsi/cs2 HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_NE(r.bytes.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(r.closed);
  // HTTP/1.0 asking for keep-alive stays open for a second request.
  const std::string keep = "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
  // Both requests go out in one write, so the second is already waiting when the first is
  // answered.
  r = ask(keep + keep, 2);
  EXPECT_EQ(r.bytes, gsi::response_text(405, true) + gsi::response_text(405, true));
  EXPECT_FALSE(r.closed);
  // HTTP/1.1 with Connection: Close.
  r = ask("GET /a HTTP/1.1\r\nConnection: Close\r\n\r\n");
  EXPECT_EQ(r.bytes, gsi::response_text(405, false));
  EXPECT_TRUE(r.closed);
  // Two requests in one write: two answers in order.
  r = ask("GET /gsi/cs2 HTTP/1.1\r\n\r\n" + post("/gsi/cs2", good_body()), 2);
  // The refused GET must not use up any bytes of the POST behind it, or the second answer would
  // not be 200.
  EXPECT_EQ(r.bytes, gsi::response_text(405, true) + gsi::response_text(200, true));
}

// The pages fall behind: the connection is answered only for the reports the hand-over took,
// reads no more while it is full, and goes on once it drains; nothing is lost or reordered.
TEST_F(Receiver, AFullHandOverHoldsTheSenderUntilThePagesCatchUp) {
  MainStandIn main(false);
  host.post = main.poster();
  // The third limit is the number of reports the hand-over holds. With 4 and twelve reports sent,
  // four are answered and eight must wait.
  start({2000ms, 2000ms, 4});
  int fd = connect_to(port());
  ASSERT_GE(fd, 0);
  std::string flood;
  for (int i = 0; i < 12; ++i) {
    flood +=
        post("/gsi/cs2", R"({"auth":{"token":")" + token + R"("},"n":)" + std::to_string(i) + "}");
  }
  send_all(fd, flood);
  auto answers = [](const Received& r) {
    int n = 0;
    for (auto p = r.bytes.find("200 OK"); p != std::string::npos; p = r.bytes.find("200 OK", p + 1))
      ++n;
    return n;
  };
  // Asks for twelve answers but returns after 300 ms of silence, which comes once the hand-over is
  // full.
  auto held = receive(fd, 12, 300ms);
  EXPECT_EQ(answers(held), 4);
  EXPECT_TRUE(events().empty());
  main.open();
  // Asks for exactly the eight still owed. Too few would mean a lost report or a connection that
  // did not resume.
  auto rest = receive(fd, 8);
  EXPECT_EQ(answers(rest), 8);
  EXPECT_FALSE(rest.closed);
  ::close(fd);
  // The last report may be answered before its batch runs.
  for (int i = 0; i < 300 && events().size() < 12; ++i) std::this_thread::sleep_for(10ms);
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    expected.push_back(R"(integration://gsi {"integrationId":"cs2","payload":{"n":)" +
                       std::to_string(i) + "}}");
  }
  // Comparing the whole list catches a lost, repeated or reordered report at once.
  EXPECT_EQ(events(), expected);
}

// Connections spread over loops of their own: the bound holds across them, each sender's
// reports arrive once and in its order, and a silent client is still cut off.
TEST_F(Receiver, ConnectionsOnTheirOwnLoopsKeepTheHandOverRules) {
  MainStandIn main(false);
  IoThreads loops(3);
  host.post = main.poster();
  // Set before start(), so that connections are handed to the three loops in turn instead of
  // staying on the fixture's io_context.
  host.connection_executor = [&loops] { return loops.next(); };
  // The bound of 8 applies to all connections together, while the five senders offer 200 reports.
  start({400ms, 400ms, 8});
  constexpr int kSenders = 5;
  constexpr int kEach = 40;
  std::vector<int> fds;
  for (int c = 0; c < kSenders; ++c) {
    fds.push_back(connect_to(port()));
    ASSERT_GE(fds.back(), 0);
    std::string flood;
    for (int n = 0; n < kEach; ++n) {
      flood += post("/gsi/cs2", R"({"auth":{"token":")" + token + R"("},"c":)" +
                                    std::to_string(c) + R"(,"n":)" + std::to_string(n) + "}");
    }
    send_all(fds.back(), flood);
  }
  const int silent = connect_to(port());
  // An unfinished head followed by silence. This client must be cut off by the 400 ms limit even
  // while the hand-over is full.
  send_all(silent, "POST /gsi/cs2 HTTP/1.1\r\n");
  auto oks = [](const std::string& bytes) {
    int n = 0;
    for (auto p = bytes.find("200 OK"); p != std::string::npos; p = bytes.find("200 OK", p + 1))
      ++n;
    return n;
  };
  std::vector<std::string> got(kSenders);
  int held = 0;
  for (int c = 0; c < kSenders; ++c) {
    // The five senders are read one after the other, each until 150 ms pass in silence. They are
    // held for longer than the 400 ms limit altogether and must still be open later, so waiting
    // for the hand-over may not count as idling.
    got[c] = receive(fds[c], kEach, 150ms, 0ms).bytes;
    held += oks(got[c]);
  }
  EXPECT_EQ(held, 8);  // answered exactly as far as the hand-over took
  EXPECT_TRUE(events().empty());
  auto cut = receive(silent, 1, 2000ms);
  EXPECT_TRUE(cut.closed);
  EXPECT_EQ(cut.bytes, "");
  ::close(silent);
  main.open();
  for (int c = 0; c < kSenders; ++c) {
    // Reads just what each sender is still owed; a sender that has all 40 answers already would
    // return at once.
    got[c] += receive(fds[c], kEach - oks(got[c]), 3000ms, 0ms).bytes;
    EXPECT_EQ(oks(got[c]), kEach) << "sender " << c;
    ::close(fds[c]);
  }
  for (int i = 0; i < 300 && events().size() < kSenders * kEach; ++i)
    std::this_thread::sleep_for(10ms);
  const auto all = events();
  ASSERT_EQ(all.size(), std::size_t{kSenders * kEach});
  // Reports of different senders may mix freely. This holds the number expected next from each
  // sender, so a gap, a repeat or a swap within one sender fails.
  std::vector<int> next(kSenders, 0);
  for (const auto& e : all) {
    // Starting at -1 lets the range check below catch a sender number that was never filled in.
    int c = -1;
    int n = -1;
    ASSERT_EQ(std::sscanf(e.c_str(),
                          R"(integration://gsi {"integrationId":"cs2","payload":{"c":%d,"n":%d}})",
                          &c, &n),
              2)
        << e;
    ASSERT_TRUE(c >= 0 && c < kSenders) << e;
    EXPECT_EQ(n, next[c]++) << e;
  }
}

TEST_F(Receiver, SlowAndSilentClientsAreCutOffUnanswered) {
  // The clients then wait up to two seconds, well beyond the 300 ms limits, so a slow machine does
  // not make the cut look missing.
  start({300ms, 300ms});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"silent", ""},
      {"head never ends", "POST /gsi/cs2 HTTP/1.1\r\nHost: x\r\n"},
      {"exactly 8192 bytes without terminator", std::string(8192, 'h')},
      {"bare line feeds", "POST /gsi/cs2 HTTP/1.1\nContent-Length: 0\n\n"},
      {"body never completes", "POST /gsi/cs2 HTTP/1.1\r\nContent-Length: 10\r\n\r\n{\"a\""},
  };
  // An unfinished request is closed without any answer. Exactly 8192 bytes is still within the
  // head limit, so that case ends by time and not with 431. Bare line feeds do not end a head, so
  // that one waits for more as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connect_to(port());
    send_all(fd, c.bytes);
    auto r = receive(fd, 1, 2000ms);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.bytes, "");
    ::close(fd);
  }
}

TEST_F(Receiver, BodyDeadlineAtItsRealLength) {
  start(ReceiverLimits{});  // 60 s for a head read, 10 s for a body read
  int fd = connect_to(port());
  send_all(fd, "POST /gsi/cs2 HTTP/1.1\r\nContent-Length: 10\r\n\r\n{");
  // The body limit is 10 s. Eight seconds of silence must leave the connection open, and the next
  // five reach second 13, by which time it must have closed. The test therefore takes about ten
  // seconds.
  auto early = receive(fd, 1, 8000ms);
  EXPECT_FALSE(early.closed);  // still waiting for the body after 8 s
  auto late = receive(fd, 1, 5000ms);
  EXPECT_TRUE(late.closed);
  EXPECT_EQ(early.bytes + late.bytes, "");
  ::close(fd);
}

TEST_F(Receiver, AtTheConnectionCapNewcomersWaitUntilOneCloses) {
  // The limits are long so that none of the idle connections times out and frees a place while the
  // cap is being tested.
  start({60s, 60s});
  std::vector<int> idle;
  // Client and receiver live in the same process, so each connection takes two descriptors.
  // Raising the cap raises what this test needs from the system's limit on open files.
  for (std::size_t i = 0; i < gsi::kMaxConnections; ++i) {
    idle.push_back(connect_to(port()));
    ASSERT_GE(idle.back(), 0);
  }
  // Make sure all of them were accepted: each answers a request.
  for (std::size_t i = 0; i < idle.size(); ++i) {
    send_all(idle[i], "GET / HTTP/1.1\r\n\r\n");
    // A linger of zero avoids waiting 200 ms for a close on every one of these connections.
    ASSERT_EQ(status_line(receive(idle[i], 1, 3000ms, 0ms).bytes),
              "HTTP/1.1 405 Method Not Allowed")
        << i;
  }
  int late = connect_to(port());  // waits in the listen backlog
  ASSERT_GE(late, 0);
  send_all(late, post("/gsi/cs2", good_body()));
  // The connection and its bytes have reached the kernel, but no answer may come while the cap is
  // reached.
  EXPECT_EQ(receive(late, 1, 500ms).bytes, "");
  ::close(idle.back());
  idle.pop_back();
  // The request was sent before a place became free, so this shows that the waiting connection is
  // accepted later with its data intact.
  EXPECT_EQ(status_line(receive(late, 1).bytes), "HTTP/1.1 200 OK");
  ::close(late);
  for (int fd : idle) ::close(fd);
}

TEST_F(Receiver, PeerOnAnotherLoopbackAddressIsServed) {
  start();
  auto r = ask(post("/gsi/cs2", good_body()), 1, "127.0.0.2");
  EXPECT_EQ(status_line(r.bytes), "HTTP/1.1 200 OK");
}

TEST_F(Receiver, TakenPortMovesAndRewritesOurFiles) {
  const std::uint16_t configured = port();
  // Takes the port before the receiver starts, so its first choice fails and it has to move.
  Holder held(configured);
  ASSERT_GE(held.fd, 0);
  // One of ours, and a hand-edited entry whose file name is not ours (left alone).
  write_text(game_dir() / cfg_file_name("cs2"), "old");
  write_text(game_dir() / "autoexec.cfg", "mine");
  CONFIG.lock()->installed["odd"] = {"2", (game_dir() / "autoexec.cfg").string(), spec};
  ::testing::internal::CaptureStdout();
  // start() would not do here: its wait connects to the configured port, where the holder is
  // listening, and would succeed before the receiver has moved.
  ensure_receiver(host);
  for (int i = 0; i < 4; ++i) threads.emplace_back([this] { io.run(); });
  // The changed port in CONFIG is the first sign of the move; waiting for it stops after about
  // five seconds.
  for (int i = 0; i < 500 && port() == configured; ++i) std::this_thread::sleep_for(10ms);
  const std::uint16_t moved = port();
  ASSERT_NE(moved, configured);
  wait_until_listening();
  // Answered only once serve() runs: after the files, the save and both messages.
  EXPECT_EQ(status_line(ask(post("/gsi/cs2", good_body())).bytes), "HTTP/1.1 200 OK");
  // Taken after the first answer, since reading the output earlier could miss the second message.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[Integrations] port " + std::to_string(configured) + " was taken; moved to " +
                     std::to_string(moved) + " and rewrote the game configs\n" +
                     "[Integrations] GSI receiver on 127.0.0.1:" + std::to_string(moved) + "\n");
  // The file must name the new port, because the game would go on sending its reports to the old
  // one otherwise.
  EXPECT_EQ(read_text(game_dir() / cfg_file_name("cs2")), cfg_text("cs2", moved, token, spec));
  EXPECT_EQ(read_text(game_dir() / "autoexec.cfg"), "mine");
  auto saved = parse_config(read_text(dir.path() / "config/integrations.json"));
  ASSERT_TRUE(saved);
  // The new port must also be in the saved file and in the state shown to the pages, so that all
  // three agree.
  EXPECT_EQ(saved->port, moved);
  EXPECT_EQ(integrations_state()["port"], moved);
}

TEST_F(Receiver, StartsOnceAndInitStartsItWhenSomethingIsInstalled) {
  const std::uint16_t configured = port();
  // Copies the settings before the reset clears them. From then on the file is the one place
  // init() can get them from.
  Config config = *CONFIG.lock();
  write_text(dir.path() / "config/integrations.json", render_config(config));
  reset_for_tests();
  init(host);
  // Already true although no thread runs the io_context yet, so the flag is set during init()
  // itself and not in a later handler.
  EXPECT_TRUE(RECEIVER_RUNNING.load());
  ensure_receiver(host);  // already started: nothing more
  for (int i = 0; i < 4; ++i) threads.emplace_back([this] { io.run(); });
  wait_until_listening();
  EXPECT_EQ(port(), configured);
  EXPECT_EQ(status_line(ask(post("/gsi/cs2", good_body())).bytes), "HTTP/1.1 200 OK");
}

TEST_F(Receiver, AnInstallStartsTheReceiver) {
  // Drops the entries made by SetUp, so init() finds nothing installed and has no reason to start
  // the receiver.
  reset_for_tests();
  const fs::path root = dir.path() / "home/.local/share/Steam";
  // A minimal Steam library: the manifest names the game's folder "cs", and the folder with its
  // cfg directory must exist for the install to have a place to write to.
  write_text(root / "steamapps/appmanifest_730.acf", R"("AppState" { "installdir" "cs" })");
  fs::create_directories(root / "steamapps/common/cs/cfg");
  // Points HOME at the made-up library before init() and the install run, so they do not look at
  // the real user's games.
  ScopedEnv home("HOME", (dir.path() / "home").string());
  init(host);
  // Changed before the install, which starts the receiver, so the test does not depend on a
  // default port being free.
  CONFIG.lock()->port = free_port();
  for (int i = 0; i < 4; ++i) threads.emplace_back([this] { io.run(); });
  EXPECT_EQ(integrations_state()["receiverRunning"], false);
  InstallGsiRequest req{"cs2", "730", "cfg", {"provider"}, 1, 1, 30, 5};
  auto result = integration_install_gsi(host, req);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(integrations_state()["receiverRunning"], true);
  wait_until_listening();
  // The reset dropped the token from SetUp, so the current one is copied for good_body(); the old
  // one would be answered with 401.
  token = CONFIG.lock()->token;
  EXPECT_EQ(status_line(ask(post("/gsi/cs2", good_body())).bytes), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace corvel::integrations
