/*
 * Runs a small HTTP server on loopback that takes game reports and hands them to the pages.
 * ensure_receiver starts run_receiver once; that binds a port, rewrites the game files if the port
 * moved, and spawns serve, which spawns one handle per connection. There handle_requests reads a
 * request, route checks it, event_text wraps it, and the delivery queue takes it before respond
 * answers, so a full queue slows the sender down. The configuration is shared and read under its
 * lock, while a connection's state stays on its own executor.
 */
#include "integrations/gsi.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <nlohmann/json.hpp>

#include "integrations/game_cfg.hpp"
#include "integrations/gsi_report.hpp"
#include "utf8.hpp"

namespace corvel::integrations {
namespace gsi {
namespace {

using asio::ip::tcp;
// Awaits with this token give the error code as the first element of a tuple instead of throwing,
// so each caller has to look at it.
constexpr auto kNoThrow = asio::experimental::as_tuple(asio::use_awaitable);

const char* reason(std::uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

bool is_loopback(const asio::ip::address& a) {
  if (a.is_v4()) return a.to_v4().to_bytes()[0] == 127;
  return a.is_v6() && a.to_v6() == asio::ip::address_v6::loopback();
}

// Same time wherever the two differ once their lengths agree.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered over the whole length with no early exit, so the time taken does not
  // tell where the first wrong byte is.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  }
  return diff == 0;
}

using Clock = std::chrono::steady_clock;

// One connection: its socket and a watchdog timer, both on the connection's strand. A read
// only records its deadline; the watchdog wakes at least every `tick` (the shorter limit),
// so it never fires after a deadline, and reads cost no timer operations of their own.
struct Connection {
  Connection(tcp::socket s, ReceiverLimits limits)
      : socket(std::move(s)),
        watchdog(socket.get_executor()),
        tick(std::min(limits.head_read, limits.body_read)) {}
  tcp::socket socket;
  asio::steady_timer watchdog;
  std::chrono::milliseconds tick;
  // Holds a current value only while `reading` is true.
  Clock::time_point deadline;
  bool reading = false;
  // Set before the socket is cancelled, so a read that completes with data at that same moment
  // still counts as closed.
  bool timed_out = false;
  bool done = false;
};

// Each wait holds the shared_ptr, so the Connection outlives its coroutine until the last wait has
// run. With a tick of 2 s, a wake at 10 s during a read due at 11 s waits again until 11 s; with
// no read going on it waits until 12 s.
void arm(const std::shared_ptr<Connection>& c, Clock::time_point at) {
  c->watchdog.expires_at(at);
  c->watchdog.async_wait([c](std::error_code ec) {
    if (ec || c->done) return;
    const auto now = Clock::now();
    if (c->reading && now >= c->deadline) {
      c->timed_out = true;
      // The pending read completes with an error, and the coroutine then leaves through its normal
      // path.
      c->socket.cancel(ec);
      return;
    }
    arm(c, c->reading ? std::min(c->deadline, now + c->tick) : now + c->tick);
  });
}

enum class ReadResult { ok, closed };

// Appends at most `max` bytes to `buf` within `limit`.
asio::awaitable<ReadResult> read_some(Connection& c, std::string& buf, std::size_t max,
                                      std::chrono::milliseconds limit) {
  const std::size_t old = buf.size();
  // Grows the string without zeroing the new bytes. They hold nothing meaningful until the read
  // fills them, and the resize after the read cuts off what it did not fill.
  buf.resize_and_overwrite(old + max, [](char*, std::size_t n) { return n; });
  c.deadline = Clock::now() + limit;
  c.reading = true;
  auto [ec, n] = co_await c.socket.async_read_some(asio::buffer(buf.data() + old, max), kNoThrow);
  c.reading = false;
  buf.resize(old + n);
  // The end of the stream, an error and a timeout all look the same to the caller, which just
  // drops the connection.
  co_return ec || n == 0 || c.timed_out ? ReadResult::closed : ReadResult::ok;
}

void print_line(std::FILE* stream, const std::string& line) {
  std::fputs((line + "\n").c_str(), stream);
  std::fflush(stream);
}

// Rewrites our game-state files for the new port. A stored path whose name is not ours
// is left alone; a failed write is skipped.
void rewrite_game_files(const Config& copy) {
  for (const auto& [id, entry] : copy.installed) {
    std::filesystem::path path(entry.cfg_path);
    if (path.filename().string() != cfg_file_name(id)) continue;
    std::error_code ec;
    // A folder that is gone is not created again; the error code overload keeps a failed lookup
    // from throwing.
    if (!std::filesystem::is_directory(path.parent_path(), ec)) continue;
    (void)write_game_file(path, cfg_text(id, copy.port, copy.token, entry.spec));
  }
}

}  // namespace

// The sum is computed as unsigned int, so it cannot wrap before the test: 65533 gives 65533, 65534
// and 65535, then the fallbacks and 0.
std::vector<std::uint16_t> port_candidates(std::uint16_t configured) {
  std::vector<std::uint16_t> out;
  for (unsigned k = 0; k < 5; ++k) {
    if (configured + k <= 65535) out.push_back(static_cast<std::uint16_t>(configured + k));
  }
  out.insert(out.end(), FALLBACK_PORTS.begin(), FALLBACK_PORTS.end());
  out.push_back(0);
  return out;
}

// Each step runs only if the ones before it succeeded, and a failed acceptor is closed as it goes
// out of scope, before the next port is tried.
std::optional<Listener> bind(const asio::any_io_executor& executor, std::uint16_t configured) {
  for (std::uint16_t port : port_candidates(configured)) {
    tcp::acceptor acceptor(executor);
    std::error_code ec;
    const tcp::endpoint at(asio::ip::address_v4::loopback(), port);
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) continue;
    // Asked of the socket rather than taken from `port`, since for candidate 0 the system picks
    // the number.
    auto local = acceptor.local_endpoint(ec);
    if (ec) continue;
    return Listener{std::move(acceptor), local.port()};
  }
  return std::nullopt;
}

// The checks run from cheap to costly: method, path, known id, JSON, then the token, which can
// only be read from a parsed body. A report with an unknown id therefore gets 404 without being
// parsed. This must stay a plain function: a suspension in the middle would let another connection
// on the same thread reuse the reader.
std::uint16_t route(std::string_view method, std::string_view path, std::string_view body,
                    std::optional<Report>& accepted) {
  if (method != "POST") return 405;
  if (path.size() < 5 || !path.starts_with("/gsi/")) return 404;
  // "/gsi/abc" and "/gsi/abc/" both give the id "abc".
  std::string_view id = path.substr(5);
  while (id.ends_with('/')) id.remove_suffix(1);
  // Copied out so that the lock is not held while the body is parsed.
  std::string token;
  {
    auto config = CONFIG.lock();
    auto it = config->installed.find(std::string(id));
    if (it == config->installed.end()) return 404;
    token = config->token;
  }
  // Each thread reuses its reader's buffers from one report to the next.
  thread_local ReportBody reader;
  // Its destructor calls trim() on every way out below, the 400 and 401 returns included. By then
  // the payload has been copied into the report.
  struct Trim {
    ReportBody& r;
    ~Trim() { r.trim(); }
  } trim{reader};
  if (!reader.parse(body, kMaxJsonDepth)) return 400;
  if (!same_token(reader.token(), token)) return 401;
  Report report{std::string(id), {}};
  report.payload.reserve(body.size());
  reader.append_payload(report.payload);
  accepted.emplace(std::move(report));
  return 200;
}

// The payload is already compact JSON and goes in as it is; only the id needs quoting and
// escaping. The fixed text and the id's quotes come to 31 bytes, within the 40 reserved. Bytes in
// the id that are not UTF-8 are replaced instead of throwing.
std::string event_text(const Report& report) {
  constexpr auto replace = nlohmann::json::error_handler_t::replace;
  std::string text;
  text.reserve(report.integration_id.size() + report.payload.size() + 40);
  text += R"({"integrationId":)";
  text += nlohmann::json(report.integration_id).dump(-1, ' ', false, replace);
  text += R"(,"payload":)";
  text += report.payload;
  text += '}';
  return text;
}

std::shared_ptr<DeliveryQueue> delivery_to(const Host& host) {
  constexpr auto kName = "integration://gsi";
  DeliveryQueue::Later later = [ex = host.executor](std::function<void()> fn) {
    // The timer is captured by its own handler, which keeps it alive until it fires.
    auto timer = std::make_shared<asio::steady_timer>(ex, std::chrono::seconds(1));
    timer->async_wait([timer, fn = std::move(fn)](std::error_code) { fn(); });
  };
  if (host.emit_batch) {
    return DeliveryQueue::create(
        host.limits.delivery_bound, host.post,
        [emit = host.emit_batch](std::vector<std::string>& batch, DeliveryQueue::Done done) {
          emit(kName, batch, std::move(done));
        },
        std::move(later));
  }
  return DeliveryQueue::create(host.limits.delivery_bound, host.post,
                               [emit = host.emit](std::vector<std::string>& batch,
                                                  DeliveryQueue::Done done) {
                                 for (const auto& event : batch) {
                                   // Without an emit function the events are dropped, but done()
                                   // below still runs, so the batch's room comes back.
                                   if (!emit) break;
                                   try {
                                     emit(kName, event);
                                   } catch (...) {
                                     // A failed emission changes nothing for the others.
                                   }
                                 }
                                 done();
                               },
                               std::move(later));
}

// The zero Content-Length tells a client on a kept connection where the answer ends.
std::string response_text(std::uint16_t status, bool keep_alive) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
         "\r\nContent-Length: 0\r\nConnection: " + (keep_alive ? "keep-alive" : "close") +
         "\r\n\r\n";
}

asio::awaitable<std::error_code> respond(tcp::socket& socket, std::uint16_t status,
                                         bool keep_alive) {
  // The answers are few and fixed: built once, each a single write.
  static const auto texts = [] {
    std::array<std::pair<std::uint16_t, std::array<std::string, 2>>, 7> t;
    std::size_t i = 0;
    for (std::uint16_t st : {200, 400, 401, 404, 405, 413, 431}) {
      t[i++] = {st, {response_text(st, false), response_text(st, true)}};
    }
    return t;
  }();
  // Owns the text of a status outside the table. It lives in the coroutine's frame because `text`
  // points into it across the await below.
  std::string other;
  std::string_view text;
  for (const auto& [st, pair] : texts) {
    if (st == status) text = pair[keep_alive ? 1 : 0];
  }
  if (text.empty()) text = other = response_text(status, keep_alive);
  // A non-blocking write first: an answer this small nearly always fits in the socket at
  // once, which spares a trip through the runtime; the rest, if any, goes the usual way.
  std::error_code ec;
  std::size_t n = 0;
  // On a blocking socket this write could hold up the whole thread, so it is tried only in
  // non-blocking mode.
  if (socket.non_blocking()) {
    n = socket.write_some(asio::buffer(text), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) ec = {}, n = 0;
    if (ec) co_return ec;
  }
  // If 20 of 60 bytes went out, the remaining 40 are sent from offset 20.
  if (n < text.size()) {
    auto [wec, m] = co_await asio::async_write(socket, asio::buffer(text.substr(n)), kNoThrow);
    if (!wec && m != text.size() - n) wec = asio::error::eof;
    ec = wec;
  }
  co_return ec;
}

namespace {

// One pass of the outer loop serves one request. Bytes read past its end stay at the front of
// `buf`, so the search for a head comes before any read and a request already received is served
// without waiting for the socket.
asio::awaitable<void> handle_requests(Connection& c, DeliveryQueue& queue, ReceiverLimits limits) {
  std::string buf;
  buf.reserve(kHeadReadBytes);
  for (;;) {
    std::size_t terminator;
    for (;;) {
      if (buf.size() >= 4) {
        terminator = buf.find("\r\n\r\n");
        if (terminator != std::string::npos) break;
        // Tested only when no terminator was found. A head read thus starts with at most 8192
        // bytes held and leaves at most 12288.
        if (buf.size() > kMaxHeadBytes) {
          co_await respond(c.socket, 431, false);
          co_return;
        }
      }
      if (co_await read_some(c, buf, kHeadReadBytes, limits.head_read) != ReadResult::ok) {
        co_return;
      }
    }
    Head head = parse_head(std::string_view(buf).substr(0, terminator));
    // Compared at full width before the cast and the sum below, which therefore cannot overflow.
    // The connection must close here: the unread body would otherwise be taken for the next
    // request.
    if (head.content_length > kMaxBodyBytes) {
      co_await respond(c.socket, 413, false);
      co_return;
    }
    // With the terminator at 100 and a length of 50, the body is bytes 104 to 153 and the next
    // request starts at 154.
    const std::size_t body_start = terminator + 4;
    const std::size_t body_end = body_start + static_cast<std::size_t>(head.content_length);
    while (buf.size() < body_end) {
      if (co_await read_some(c, buf, kBodyReadBytes, limits.body_read) != ReadResult::ok) {
        co_return;
      }
    }
    std::optional<Report> accepted;
    const std::uint16_t status = route(
        head.method, head.path, std::string_view(buf).substr(body_start, body_end - body_start),
        accepted);
    // The accepted report owns its strings, so the body's bytes are no longer needed.
    buf.erase(0, body_end);
    if (accepted) {
      std::string event = event_text(*accepted);
      // The event holds its own copy of the payload, so this one is freed before what may be a
      // long wait.
      accepted.reset();
      if (const auto wait = queue.pace(); wait.count() > 0) {
        asio::steady_timer paced(c.socket.get_executor(), wait);
        co_await paced.async_wait(kNoThrow);
      }
      // No room: this connection reads nothing more until the pages catch up.
      while (!queue.try_push(event)) co_await queue.async_wait_room(asio::use_awaitable);
    }
    // Reached only after the push, so a 200 means the queue has the report. A true error code
    // means the answer could not be sent.
    if (co_await respond(c.socket, status, head.keep_alive) || !head.keep_alive) co_return;
  }
}

}  // namespace

asio::awaitable<void> handle(tcp::socket socket, std::shared_ptr<DeliveryQueue> queue,
                             ReceiverLimits limits) {
  auto c = std::make_shared<Connection>(std::move(socket), limits);
  std::error_code nb;
  // Lets respond() try its direct write. A failure here is harmless, as respond() checks the mode
  // itself.
  c->socket.non_blocking(true, nb);
  arm(c, Clock::now() + c->tick);
  try {
    co_await handle_requests(*c, *queue, limits);
  } catch (...) {
    // Out of memory and the like: the connection is dropped, the watchdog stopped below.
  }
  // Both steps are needed: cancel() ends a pending wait, while `done` stops a handler that was
  // already due from arming the timer again.
  c->done = true;
  c->watchdog.cancel();
}

asio::awaitable<void> serve(tcp::acceptor acceptor, std::shared_ptr<DeliveryQueue> queue,
                            ReceiverLimits limits,
                            std::function<asio::any_io_executor()> place) {
  // The count and the wake-up timer live on this coroutine's strand.
  auto strand = co_await asio::this_coro::executor;
  // Shared with the completion handlers below.
  auto open = std::make_shared<std::size_t>(0);
  auto wake = std::make_shared<asio::steady_timer>(strand);
  for (;;) {
    while (*open >= kMaxConnections) {
      // New connections wait in the listen backlog until one closes.
      wake->expires_at(asio::steady_timer::time_point::max());
      co_await wake->async_wait(kNoThrow);
    }
    auto [ec, socket] = co_await acceptor.async_accept(place(), kNoThrow);
    if (ec) {
      // Out of descriptors and the like: pause rather than spin.
      asio::steady_timer pause(strand, std::chrono::milliseconds(50));
      co_await pause.async_wait(kNoThrow);
      continue;
    }
    std::error_code peer_ec;
    auto peer = socket.remote_endpoint(peer_ec);
    if (peer_ec || !is_loopback(peer.address())) {
      socket.close(peer_ec);
      continue;
    }
    // Counted on the strand before the spawn, and lowered by a handler posted back to the strand,
    // so the counter needs no lock.
    ++*open;
    auto executor = socket.get_executor();
    asio::co_spawn(executor, handle(std::move(socket), queue, limits),
                   [strand, open, wake](std::exception_ptr) {
                     asio::post(strand, [open, wake] {
                       --*open;
                       // Wakes the loop if it is waiting at the limit; it then tests the count
                       // again.
                       wake->cancel();
                     });
                   });
  }
}

// Takes the host by value because the coroutine runs on after its caller has returned.
asio::awaitable<void> run_receiver(Host host) {
  const std::uint16_t configured = CONFIG.lock()->port;
  auto strand = asio::make_strand(host.executor);
  auto listener = bind(strand, configured);
  if (!listener) {
    print_line(stderr, "[Integrations] no free loopback port near " + std::to_string(configured) +
                           "; receiver not started");
    // Cleared so that a later ensure_receiver() can try again.
    RECEIVER_RUNNING.store(false, std::memory_order_seq_cst);
    co_return;
  }
  if (listener->port != configured) {
    // The port is changed and the configuration copied under the lock; the slower file writes then
    // work from the copy with the lock released.
    Config copy;
    {
      auto config = CONFIG.lock();
      config->port = listener->port;
      copy = config.snapshot();
    }
    rewrite_game_files(copy);
    save(host, copy);
    print_line(stdout, "[Integrations] port " + std::to_string(configured) +
                           " was taken; moved to " + std::to_string(listener->port) +
                           " and rewrote the game configs");
  }
  print_line(stdout, "[Integrations] GSI receiver on 127.0.0.1:" + std::to_string(listener->port));
  auto place = host.connection_executor;
  if (!place) {
    // Each connection on its own strand: its reads, writes and watchdog never overlap.
    place = [ex = host.executor]() -> asio::any_io_executor { return asio::make_strand(ex); };
  }
  // serve() runs as a coroutine of its own, so this one finishes here while RECEIVER_RUNNING stays
  // set.
  asio::co_spawn(strand,
                 serve(std::move(listener->acceptor), delivery_to(host), host.limits,
                       std::move(place)),
                 asio::detached);
}

}  // namespace gsi

void ensure_receiver(const Host& host) {
  // The exchange reads and sets in one step, so of several callers at once only one sees false and
  // starts the receiver.
  if (RECEIVER_RUNNING.exchange(true, std::memory_order_seq_cst)) return;
  asio::co_spawn(host.executor, gsi::run_receiver(host), asio::detached);
}

}  // namespace corvel::integrations
