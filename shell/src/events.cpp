/*
 * Tracks which window listens to which event and passes emitted events to those windows. The bus
 * keeps event names by window label and delivers through its deliver_ callback, with payloads as
 * JSON text. The add-on at the end offers the same operations to pages as "plugin:event|..."
 * commands, acting on the one bus it was given.
 */
#include "events.hpp"

namespace shell {

void EventBus::listen(const std::string& label, const std::string& name) {
  listeners_[label].insert(name);
}

// Erasing by iterator removes a single entry, not every equal one. A label left without names is
// dropped too, so the map holds only windows that listen.
void EventBus::unlisten(const std::string& label, const std::string& name) {
  auto it = listeners_.find(label);
  if (it == listeners_.end()) return;
  if (auto one = it->second.find(name); one != it->second.end()) it->second.erase(one);
  if (it->second.empty()) listeners_.erase(it);
}

// Drops all of a window's registrations at once, and does nothing for an unknown label.
void EventBus::forget(const std::string& label) {
  listeners_.erase(label);
}

bool EventBus::listens(const std::string& label, const std::string& name) const {
  auto it = listeners_.find(label);
  return it != listeners_.end() && it->second.contains(name);
}

std::vector<std::string> EventBus::labels_for(const std::string& name) const {
  std::vector<std::string> labels;
  for (const auto& [label, names] : listeners_)
    if (names.contains(name)) labels.push_back(label);
  return labels;
}

// The payload is turned into text once, and every listening window gets that same text.
void EventBus::emit(const std::string& name, const OrderedJson& payload) {
  emit_text(name, json_text(payload));
}

void EventBus::emit_text(const std::string& name, const std::string& text) {
  // Delivery may run page code that changes the listeners: pick the windows first.
  for (const auto& label : labels_for(name)) deliver_(label, name, text);
}

void EventBus::emit_to(const std::string& label, const std::string& name,
                       const OrderedJson& payload) {
  // A window that does not listen is passed over silently, before the payload is serialized.
  if (listens(label, name)) deliver_(label, name, json_text(payload));
}

namespace {

// Goes by way of text to get from one JSON type to the other.
OrderedJson ordered(const Json& v) {
  return OrderedJson::parse(v.dump());
}

class EventAddon final : public Addon {
 public:
  explicit EventAddon(EventBus& bus) : bus_(bus) {}
  std::string_view name() const override { return "event"; }
  // Defined below the class, because the command table takes the addresses of its methods.
  std::span<const Command> commands() const override;

  // Registers the calling window under its own label, then echoes the "handler" argument back, or
  // 0 when there is none.
  void listen(const Call& c) {
    auto event = this->event(c);
    // The helper has already rejected the call, so returning is enough; the other commands rely on
    // this too.
    if (!event) return;
    bus_.listen(c.label, *event);
    auto handler = c.args.json().find("handler");
    c.resolve(handler != c.args.json().end() ? ordered(*handler) : OrderedJson(0));
  }

  void unlisten(const Call& c) {
    auto event = this->event(c);
    if (!event) return;
    bus_.unlisten(c.label, *event);
    c.resolve(nullptr);
  }

  void emit(const Call& c) {
    auto event = this->event(c);
    if (!event) return;
    // Delivery is started before the caller gets its answer. The sender receives the event as well
    // if it listens.
    bus_.emit(*event, payload(c));
    c.resolve(nullptr);
  }

  void emit_to(const Call& c) {
    auto event = this->event(c);
    if (!event) return;
    auto target = c.args.get<std::string>("target");
    if (!target) return c.reject(c.args.invalid("event", "expected a string"));
    bus_.emit_to(*target, *event, payload(c));
    c.resolve(nullptr);
  }

 private:
  // The event name, or the call answered with the error.
  static std::optional<std::string> event(const Call& c) {
    auto name = c.args.get<std::string>("event");
    if (!name) c.reject(c.args.invalid("event", "expected a string"));
    return name;
  }
  // A missing payload becomes JSON null, so listeners still get a value.
  static OrderedJson payload(const Call& c) {
    auto it = c.args.json().find("payload");
    return it == c.args.json().end() ? OrderedJson() : ordered(*it);
  }

  // Borrowed, so the bus must outlive any command that runs.
  EventBus& bus_;
};

// The names are what follows the bar in a call. find_command scans from the top, so the order does
// not matter as long as names are unique.
constexpr Command kEventCommands[] = {
    {"emit", member<&EventAddon::emit>},
    {"emit_to", member<&EventAddon::emit_to>},
    {"listen", member<&EventAddon::listen>},
    {"unlisten", member<&EventAddon::unlisten>},
};

std::span<const Command> EventAddon::commands() const {
  return kEventCommands;
}

}  // namespace

std::unique_ptr<Addon> make_event_addon(EventBus& bus) {
  return std::make_unique<EventAddon>(bus);
}

}  // namespace shell
