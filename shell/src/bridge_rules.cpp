#include "bridge_rules.hpp"

#include <atomic>
#include <exception>

namespace shell {
namespace {

constexpr std::string_view kIpcPrefix = "ipc://localhost/";

// Returns the raw value of the first match, still percent-encoded: "a=1&k=xy" with "k" gives "xy".
// Pairs without "=" are skipped, and a missing name gives an empty view.
std::string_view query_param(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// Gathers the differences of all bytes, so the time taken does not show where the first mismatch
// lies.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void run_guarded(const Responder& responder, const auto& fn) {
  // An exception must not unwind into the main loop; the caller hears it instead.
  try {
    fn();
  } catch (const std::exception& e) {
    // If the command had already answered before it threw, this second answer is dropped.
    responder.reject(e.what());
  }
}

}  // namespace

std::expected<std::string, Refusal> accept_call(const BridgeRequest& r,
                                                std::string_view dev_server) {
  if (r.method != "POST") return std::unexpected(Refusal::method);
  if (!r.origin || !(*r.origin == kAppOrigin || (!dev_server.empty() && *r.origin == dev_server)))
    return std::unexpected(Refusal::origin);
  if (!r.view_key) return std::unexpected(Refusal::view);
  if (!r.uri.starts_with(kIpcPrefix)) return std::unexpected(Refusal::address);
  std::string_view rest = r.uri.substr(kIpcPrefix.size());
  // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto q = rest.find('?');
  const std::string_view path = rest.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? "" : rest.substr(q + 1);
  if (!constant_time_equal(percent_decode(query_param(query, "k")), *r.view_key))
    return std::unexpected(Refusal::key);
  // Decoded only after the split, so an escaped "?" stays part of the name.
  // "plugin%3Aevent%7Clisten" becomes "plugin:event|listen".
  return percent_decode(path);
}

std::expected<Json, std::string> call_arguments(std::string_view body) {
  if (body.empty()) return Json::object();
  // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded())
    return std::unexpected("invalid args: the argument object is not JSON");
  if (parsed.is_null()) return Json::object();
  if (!parsed.is_object()) return std::unexpected("invalid args: expected an argument object");
  return parsed;
}

const Command* find_command(std::span<const Command> table, std::string_view name) {
  for (const Command& c : table)
    if (c.name == name) return &c;
  return nullptr;
}

void route_call(App& app, Invocation& call, bool local_page, const InvokeHandler& program) {
  const std::string name = call.command;  // the program's handler may take the call apart
  const Responder responder = call.responder;
  if (!name.starts_with("plugin:")) {
    run_guarded(responder, [&] {
      // A handler returns false for a name it does not know; an empty handler knows none.
      if (!program || !program(app, call)) responder.reject("Command " + name + " not found");
    });
    return;
  }
  const PermissionCheck& check = app.context().permissions;
  // Checked before the add-on is looked up, so a disallowed name gets the same answer whether or
  // not it exists. Without a check, a default Permission decides.
  const Permission perm = check ? check(name, call.label, local_page) : Permission{};
  if (!perm.allowed) return responder.reject("Command " + name + " not allowed by ACL");
  // Skips the seven characters of "plugin:". "plugin:event|listen" then splits into the add-on
  // "event" and the command "listen"; without a bar the command is empty.
  const std::string_view rest = std::string_view(name).substr(7);
  const auto bar = rest.find('|');
  const std::string_view command = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
  Addon* addon = app.addon(rest.substr(0, bar));
  const Command* row = addon ? find_command(addon->commands(), command) : nullptr;
  if (!row) return responder.reject("Command " + name + " not found");
  // The command is a view into the local name, valid only until this function returns.
  const ArgReader args(call.args, command);
  run_guarded(responder, [&] { row->run(Call{app, *addon, args, call.label, responder, perm}); });
}

// ---- Responder ---------------------------------------------------------------------------

struct Responder::State {
  Finish finish;
  std::atomic<bool> done{false};
  explicit State(Finish f) : finish(std::move(f)) {}
  void answer(int status, std::string body) {
    // The exchange is atomic, so when two threads answer at once exactly one reaches finish.
    if (done.exchange(true)) return;
    finish(status, std::move(body));
  }
  // Runs when the last Responder copy is gone, so a command that forgets to answer still settles
  // the page's promise.
  ~State() {
    if (!done) answer(400, json_text(OrderedJson("the command ended without an answer")));
  }
};

Responder::Responder(Finish finish) : state_(std::make_shared<State>(std::move(finish))) {}
void Responder::resolve(OrderedJson value) const {
  state_->answer(200, json_text(value));
}
void Responder::reject(std::string error) const {
  state_->answer(400, json_text(OrderedJson(std::move(error))));
}

}  // namespace shell
