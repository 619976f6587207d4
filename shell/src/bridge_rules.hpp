#pragma once
// The bridge's rules without a display: which ipc:// requests are calls, what their body
// carries, and where an accepted call goes.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace shell {

inline constexpr std::string_view kAppOrigin = "app://localhost";

struct BridgeRequest {
  std::string_view method;
  std::optional<std::string_view> origin;  // the Origin header; a missing one is foreign
  std::string_view uri;                    // ipc://localhost/<command>?k=<key>
  const std::string* view_key;             // the calling view's key; null: no view of ours
};

enum class Refusal { method, origin, view, address, key };

// The percent-decoded command of an accepted call, or why it is refused. `dev_server` is an
// origin that counts as the app's own, or empty.
std::expected<std::string, Refusal> accept_call(const BridgeRequest& request,
                                                std::string_view dev_server);

// The argument object of a call's body: empty or null is {}; anything but an object is refused.
std::expected<Json, std::string> call_arguments(std::string_view body);

// Runs an accepted call: a plugin: command after the permission check, by its add-on's row; any
// other name by the program's handler. An unknown name answers "Command <name> not found".
void route_call(App& app, Invocation& call, bool local_page, const InvokeHandler& program);

}  // namespace shell
