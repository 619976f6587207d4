// Reports per second and p50/p99 latency of the GSI receiver on loopback with 1, 8 and 64
// keep-alive clients, next to a minimal Asio HTTP responder measured the same way, and the
// memory each idle connection costs, after the CPU that route + event_text take per report.
// Prints figures; judges nothing.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "integrations/gsi.hpp"
#include "integrations/integrations.hpp"
#include "integrations/io_threads.hpp"

using namespace corvel::integrations;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Size of the pools behind the receiver's accept strand and the reference server. The receiver's
// connections run on the loops from IoThreads instead, so this number does not bound them.
constexpr unsigned kServerThreads = 4;
constexpr unsigned kClientThreads = 4;
constexpr auto kRunTime = std::chrono::seconds(3);
constexpr int kIdleConnections = 1000;

// One io_context run by n threads. The members are built in declaration order, so io and guard
// exist before the constructor body starts a thread on them, and they are destroyed after the
// destructor has joined the threads.
struct Pool {
  explicit Pool(unsigned n) {
    // run() would return at once on a context with no work. The guard keeps it waiting until
    // something is spawned or posted.
    for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { io.run(); });
  }
  ~Pool() {
    // Dropping the guard alone would let run() return only when the pending work ends, which an
    // accept loop does not do. stop() makes it return without waiting for that work, so the joins
    // below can finish.
    guard.reset();
    io.stop();
    for (auto& t : threads) t.join();
  }
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  std::vector<std::thread> threads;
};

// The reference: reads a head and its Content-Length body, answers a fixed 200.
asio::awaitable<void> reference_connection(tcp::socket socket) {
  // Static, so the bytes outlive the asynchronous writes and are shared by the connections. With
  // Content-Length 0 the head is the whole answer, which lets load() stop reading at the blank
  // line.
  static const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n";
  std::string buf;
  // The loop has no exit of its own: a closed or failed connection throws out of a co_await, the
  // catch swallows it, and the socket closes with the coroutine frame.
  try {
    for (;;) {
      // The result counts the bytes up to and including the blank line, but buf may already hold
      // more, since the read can take in part of the body.
      std::size_t end = co_await asio::async_read_until(socket, asio::dynamic_buffer(buf),
                                                        "\r\n\r\n", asio::use_awaitable);
      std::size_t length = 0;
      // A match is taken only inside the head, so a body with the same text cannot set the length.
      // The name and its space are 16 characters, and stoul stops at the carriage return. Without
      // the header the length stays 0.
      if (auto at = buf.find("Content-Length: "); at != std::string::npos && at < end) {
        length = std::stoul(buf.substr(at + 16));
      }
      if (buf.size() < end + length) {
        // Reads only what is still missing: with a 100-byte head, a 700-byte body and 500 bytes in
        // buf, 300 are read.
        co_await asio::async_read(socket, asio::dynamic_buffer(buf),
                                  asio::transfer_exactly(end + length - buf.size()),
                                  asio::use_awaitable);
      }
      // Removes this one request and keeps bytes of a following one that arrived with it.
      buf.erase(0, end + length);
      co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
    }
  } catch (...) {
  }
}

// The acceptor and each accepted socket are moved into the coroutine frames, so they live as long
// as their loop runs. A connection has one operation outstanding at a time, so it needs no strand
// even though several threads run the pool.
asio::awaitable<void> reference_server(tcp::acceptor acceptor, asio::any_io_executor conns) {
  for (;;) {
    auto socket = co_await acceptor.async_accept(conns, asio::use_awaitable);
    asio::co_spawn(conns, reference_connection(std::move(socket)), asio::detached);
  }
}

// per_second is an average over kRunTime; both latencies are in microseconds, from the start of
// the write to the end of the answer's head.
struct Figures {
  double per_second;
  double p50_us;
  double p99_us;
};

// `clients` keep-alive connections posting back to back for kRunTime.
Figures load(std::uint16_t port, int clients, const std::string& request) {
  Pool pool(kClientThreads);
  // One vector per client, written by that client's coroutine alone, so the samples need no lock.
  // They are merged once done shows that the clients have finished.
  std::vector<std::vector<double>> samples(static_cast<std::size_t>(clients));
  std::atomic<int> done{0};
  // Taken before the clients connect, so connecting uses up part of the run. A round begun before
  // this moment is still finished and counted.
  const auto until = Clock::now() + kRunTime;
  for (int c = 0; c < clients; ++c) {
    asio::co_spawn(
        asio::make_strand(pool.io),
        [&, c]() -> asio::awaitable<void> {
          tcp::socket socket(co_await asio::this_coro::executor);
          co_await socket.async_connect({asio::ip::address_v4::loopback(), port},
                                        asio::use_awaitable);
          // Kept across rounds, because a read may bring in more than the head that is erased
          // after it.
          std::string buf;
          auto& mine = samples[static_cast<std::size_t>(c)];
          while (Clock::now() < until) {
            auto start = Clock::now();
            co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);
            std::size_t n = co_await asio::async_read_until(socket, asio::dynamic_buffer(buf),
                                                            "\r\n\r\n", asio::use_awaitable);
            buf.erase(0, n);
            mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
          }
          // A client must be counted exactly once, or the wait below would hang or end early. A
          // client that runs to the deadline is counted here, after its last use of samples; one
          // that throws is counted in the completion handler and keeps the samples it already
          // took.
          ++done;
        },
        [&](std::exception_ptr e) {
          if (e) ++done;
        });
  }
  while (done < clients) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<double> all;
  for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
  std::sort(all.begin(), all.end());
  // Without samples, size() - 1 in pct would wrap around and index past the end.
  if (all.empty()) return {0, 0, 0};
  // Rounds down to an index of the sorted samples: with 201 samples p50 is index 100 and p99 is
  // index 198.
  auto pct = [&](double p) { return all[static_cast<std::size_t>(p * (all.size() - 1))]; };
  return {all.size() / std::chrono::duration<double>(kRunTime).count(), pct(0.50), pct(0.99)};
}

// Resident memory of this process in KiB. stol skips the blanks after the colon and stops before
// the unit. The result is 0 if the file or the field cannot be found.
long rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Memory per idle connection: RSS growth over kIdleConnections silent connections.
double idle_kib(std::uint16_t port) {
  // Never run: the connects below are synchronous and the sockets only have to stay open.
  asio::io_context io;
  std::vector<tcp::socket> sockets;
  // Sized before the first reading, so the vector does not reallocate within the measured span.
  sockets.reserve(kIdleConnections);
  const long before = rss_kib();
  for (int i = 0; i < kIdleConnections; ++i) {
    sockets.emplace_back(io);
    sockets.back().connect({asio::ip::address_v4::loopback(), port});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the server accept all
  // A growth of 12000 KiB over 1000 connections gives 12.0. The difference is signed, so a
  // shrinking process shows as a negative figure. The sockets close on return.
  return static_cast<double>(rss_kib() - before) / kIdleConnections;
}

// CPU time of the calling thread, so work on other threads does not enter the figure.
double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// CPU per report of the check and the event text alone, on one thread, with the report of
// bench/gsi/gsi.mjs (about 460 bytes).
void route_cpu(const std::string& token) {
  const std::string body =
      R"({"provider":{"name":"Game","appid":730,"version":14000,"steamid":"76561190000000000","timestamp":1700000000},)"
      R"("map":{"mode":"competitive","name":"de_dust2","phase":"live","round":7,"team_ct":{"score":4},"team_t":{"score":3}},)"
      R"("player":{"steamid":"76561190000000000","name":"player","team":"CT","activity":"playing","state":{"health":100,"armor":100,"money":4750}},)"
      R"("auth":{"token":")" +
      token + R"("}})";
  std::string refused = body;
  // The body ends in a quote and two braces, so this is the second-last character of the token.
  // Flipping one bit keeps the length, which makes the two runs comparable.
  refused[refused.size() - 5] ^= 1;
  constexpr int kRounds = 200000;
  for (auto [kind, text] : {std::pair{"accepted", &body}, {"refused", &refused}}) {
    std::size_t bytes = 0;
    const double start = thread_cpu_us();
    for (int i = 0; i < kRounds; ++i) {
      // Fresh in each round, so a report accepted earlier cannot be counted again.
      std::optional<gsi::Report> accepted;
      gsi::route("POST", "/gsi/cs2", *text, accepted);
      // The sum gives the average output size printed below and keeps the result of event_text in
      // use.
      if (accepted) bytes += gsi::event_text(*accepted).size();
    }
    std::printf("route + event_text, %zu-byte %s report: %.2f us CPU each (%zu bytes out)\n",
                text->size(), kind, (thread_cpu_us() - start) / kRounds, bytes / kRounds);
  }
}

}  // namespace

// With "route", only the single-thread CPU figure of route + event_text.
int main(int argc, char** argv) {
  // The receiver, with one installed integration.
  const std::string token = random_token();
  {
    // config goes out of scope with this block, before route_cpu and the receiver run.
    auto config = CONFIG.lock();
    config->token = token;
    config->installed["cs2"] = {"730", "/nonexistent", {{"provider"}, 0.1f, 0, 30, 5}};
  }
  route_cpu(token);
  if (argc > 1 && std::string_view(argv[1]) == "route") return 0;
  // The hand-over's batches run on a thread of their own, as on the main thread.
  Pool main_stand_in(1);
  Pool receiver_pool(kServerThreads);
  auto strand = asio::make_strand(receiver_pool.io);
  // Port 0 asks the system for a free one; the clients take the actual number from receiver->port.
  auto receiver = gsi::bind(strand, 0);
  if (!receiver) return std::fprintf(stderr, "cannot bind the receiver\n"), 1;
  // Atomic because emit may be called on another thread than the one that prints the total.
  std::atomic<long> events{0};
  Host host;
  host.emit = [&](std::string_view, const std::string&) { ++events; };
  host.post = [&](std::function<void()> fn) { asio::post(main_stand_in.io, std::move(fn)); };
  // Connections on loops of their own, as in the program.
  IoThreads loops(IoThreads::default_count());
  asio::co_spawn(strand,
                 gsi::serve(std::move(receiver->acceptor), gsi::delivery_to(host),
                            ReceiverLimits{}, [&] { return loops.next(); }),
                 asio::detached);

  Pool reference_pool(kServerThreads);
  tcp::acceptor ref(reference_pool.io, {asio::ip::address_v4::loopback(), 0});
  // Must be read before ref is moved into the server coroutine below.
  const std::uint16_t ref_port = ref.local_endpoint().port();
  asio::co_spawn(reference_pool.io,
                 reference_server(std::move(ref), reference_pool.io.get_executor()),
                 asio::detached);

  // A report of typical size (about 700 bytes).
  std::string body =
      R"({"provider":{"name":"Game","appid":730,"version":14000,"steamid":"76561190000000000","timestamp":1700000000},)"
      R"("map":{"mode":"competitive","name":"de_dust2","phase":"live","round":7,"team_ct":{"score":4},"team_t":{"score":3}},)"
      R"("player":{"steamid":"76561190000000000","name":"player","team":"CT","activity":"playing",)"
      R"("state":{"health":100,"armor":100,"helmet":true,"money":4750,"round_kills":1,"round_killhs":1,"equip_value":4100},)"
      R"("match_stats":{"kills":9,"assists":2,"deaths":5,"mvps":2,"score":24}},)"
      R"("round":{"phase":"live"},"auth":{"token":")" +
      token + R"("}})";
  // Built once and only read by the clients. The spelling of the Content-Length header has to
  // match what reference_connection searches for.
  const std::string request =
      "POST /gsi/cs2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
      "application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;

  std::printf(
      "GSI receiver on loopback: %u server threads, %u client threads, %lld s per run, "
      "%zu-byte reports\n",
      kServerThreads, kClientThreads, static_cast<long long>(kRunTime.count()), body.size());
  std::printf("%-8s %-10s %12s %10s %10s\n", "clients", "server", "reports/s", "p50 us", "p99 us");
  // Six runs of kRunTime each, one after the other, so the two servers are not under load at the
  // same time.
  for (int clients : {1, 8, 64}) {
    for (auto [name, port] : {std::pair{"receiver", receiver->port}, {"reference", ref_port}}) {
      Figures f = load(port, clients, request);
      std::printf("%-8d %-10s %12.0f %10.1f %10.1f\n", clients, name, f.per_second, f.p50_us,
                  f.p99_us);
      std::fflush(stdout);
    }
  }
  std::printf("events emitted by the receiver: %ld\n", events.load());
  std::printf(
      "memory per idle connection (%d connections): receiver %.1f KiB, reference %.1f KiB\n",
      kIdleConnections, idle_kib(receiver->port), idle_kib(ref_port));
  // Connections still wait on the loops and the hand-over; like the program, end without
  // tearing the loops down under them.
  std::fflush(stdout);
  // Ends without running destructors or flushing stdio, hence the fflush before it.
  std::_Exit(0);
}
