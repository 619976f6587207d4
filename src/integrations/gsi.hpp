#pragma once
// The GSI receiver: the loopback HTTP endpoint games post their state to. Every report is
// checked and turned into the event integration://gsi {integrationId, payload}.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include "integrations/delivery_queue.hpp"
#include "integrations/http_head.hpp"
#include "integrations/integrations.hpp"

namespace corvel::integrations::gsi {

inline constexpr std::array<std::uint16_t, 4> FALLBACK_PORTS{38291, 29391, 21891, 33891};
inline constexpr std::size_t kHeadReadBytes = 4096;
inline constexpr std::size_t kMaxHeadBytes = 8192;
inline constexpr std::uint64_t kMaxBodyBytes = 65536;
inline constexpr std::size_t kBodyReadBytes = 8192;
inline constexpr std::size_t kMaxJsonDepth = 128;
inline constexpr std::size_t kMaxConnections = 256;

// An accepted report: the id and the body without its top-level "auth", as compact JSON
// with each object's members in byte order of their names.
struct Report {
  std::string integration_id;
  std::string payload;
};

// The configured port and its next four (up to 65535), the fallbacks, then 0 (any port).
std::vector<std::uint16_t> port_candidates(std::uint16_t configured);

struct Listener {
  asio::ip::tcp::acceptor acceptor;
  std::uint16_t port;
};
// A socket listening on 127.0.0.1 at the first candidate that binds.
std::optional<Listener> bind(const asio::any_io_executor& executor, std::uint16_t configured);

// Checks one report: 200, 400, 401, 404 or 405. On 200 `accepted` holds the report.
std::uint16_t route(std::string_view method, std::string_view path, std::string_view body,
                    std::optional<Report>& accepted);

// The payload of integration://gsi, {integrationId, payload}, as compact JSON.
std::string event_text(const Report& report);

// The hand-over to the pages through `host`: each report its own integration://gsi event.
std::shared_ptr<DeliveryQueue> delivery_to(const Host& host);

// The status line and headers of an answer (no body).
std::string response_text(std::uint16_t status, bool keep_alive);
asio::awaitable<std::error_code> respond(asio::ip::tcp::socket& socket, std::uint16_t status,
                                         bool keep_alive);

// One connection's request loop; returns once the connection is closed. An accepted report
// is answered only once `queue` has taken it. The socket's handlers must never run at once
// (a strand, or a loop run by one thread).
asio::awaitable<void> handle(asio::ip::tcp::socket socket, std::shared_ptr<DeliveryQueue> queue,
                             ReceiverLimits limits);

// Accepts loopback peers forever, at most kMaxConnections open at once. Each connection
// runs where `place` says.
asio::awaitable<void> serve(asio::ip::tcp::acceptor acceptor, std::shared_ptr<DeliveryQueue> queue,
                            ReceiverLimits limits,
                            std::function<asio::any_io_executor()> place);

// The receiver task: port choice, the port move, then serve(). Ends only when no port binds.
asio::awaitable<void> run_receiver(Host host);

}  // namespace corvel::integrations::gsi
