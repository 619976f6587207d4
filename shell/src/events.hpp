#pragma once
// The event bus without a display: which window's page listens for which event, and emitted
// events handed on as JSON text. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace shell {

class EventBus {
 public:
  // Hands one event to the page of the window with that label.
  using Deliver = std::function<void(const std::string& label, const std::string& name,
                                     const std::string& payload)>;
  explicit EventBus(Deliver deliver) : deliver_(std::move(deliver)) {}

  void listen(const std::string& label, const std::string& name);
  // Takes back one registration of the name.
  void unlisten(const std::string& label, const std::string& name);
  // The window's page is gone or replaced: none of its listeners stay.
  void forget(const std::string& label);
  bool listens(const std::string& label, const std::string& name) const;
  // The windows whose page listens for the name.
  std::vector<std::string> labels_for(const std::string& name) const;

  // To every window whose page listens for the name.
  void emit(const std::string& name, const OrderedJson& payload);
  // The same with the payload already JSON text.
  void emit_text(const std::string& name, const std::string& text);
  void emit_to(const std::string& label, const std::string& name, const OrderedJson& payload);

 private:
  Deliver deliver_;
  std::map<std::string, std::multiset<std::string>, std::less<>> listeners_;
};

// plugin:event|listen, unlisten, emit, emit_to over the bus.
std::unique_ptr<Addon> make_event_addon(EventBus& bus);

}  // namespace shell
