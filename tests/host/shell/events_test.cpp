// The event bus and the page-side commands over it.
#include <gtest/gtest.h>

#include "bridge_rules.hpp"
#include "events.hpp"
#include "fake_app.hpp"

namespace shell {
namespace {

// The payload is kept parsed, so deliveries compare by value and not by their JSON text. The
// defaulted operator lets whole vectors be compared, which makes the order of deliveries part of
// the expectation.
struct Delivery {
  std::string label, name;
  Json payload;
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// Connects a real bus to the event add-on and records each delivery. Tests act on the bus
// directly, or through call as a page would.
class Events : public testing::Test {
 protected:
  void SetUp() override {
    app_.add(make_event_addon(bus_));
    // Everything is granted, so a refusal in these tests comes from the command itself and not
    // from permissions.
    app_.ctx.permissions = [](std::string_view, std::string_view, bool) {
      return Permission{true, {}, {}};
    };
  }

  // Adds the add-on prefix to the short command name. With that prefix the call never needs a
  // program handler, hence the nullptr.
  Answer call(std::string command, Json args, std::string label = "main") {
    Answer got;
    {
      Invocation inv{"plugin:event|" + command, std::move(args), std::move(label), got.responder()};
      route_call(app_, inv, true, nullptr);
    }
    return got;
  }

  // The order of these members matters: the bus callback writes to seen_, and the add-on in app_
  // is built on bus_. Members are destroyed in reverse, so each goes before the one it uses.
  std::vector<Delivery> seen_;
  EventBus bus_{
      [this](const std::string& label, const std::string& name, const std::string& payload) {
        seen_.push_back({label, name, Json::parse(payload)});
      }};
  FakeApp app_;
};

// Both emit and emit_to deliver only where that window listens for that very event. An event
// without listeners, or a window the bus does not know, is passed over without an error.
TEST_F(Events, ReachOnlyTheWindowsThatListen) {
  bus_.listen("main", "ready");
  bus_.listen("overlay", "ready");
  bus_.listen("overlay", "other");
  bus_.emit("ready", {{"n", 1}});
  bus_.emit("nobody", {{"n", 2}});
  bus_.emit_to("main", "other", {{"n", 3}});  // main does not listen for it
  bus_.emit_to("overlay", "other", {{"n", 4}});
  bus_.emit_to("gone", "ready", {{"n", 5}});
  const std::vector<Delivery> want = {{"main", "ready", {{"n", 1}}},
                                      {"overlay", "ready", {{"n", 1}}},
                                      {"overlay", "other", {{"n", 4}}}};
  EXPECT_EQ(seen_, want);
}

// Registrations are counted for each window and event: after two listens, the first unlisten
// leaves the window listening and the second ends it. forget drops all events of a window at once,
// as a newly loaded page needs.
TEST_F(Events, AnUnlistenTakesBackOneRegistrationAndANewPageNone) {
  bus_.listen("main", "ready");
  bus_.listen("main", "ready");  // two listeners in one page
  bus_.unlisten("main", "ready");
  EXPECT_TRUE(bus_.listens("main", "ready"));
  bus_.unlisten("main", "ready");
  EXPECT_FALSE(bus_.listens("main", "ready"));
  bus_.unlisten("main", "ready");  // more than were registered changes nothing
  bus_.listen("main", "a");
  bus_.listen("main", "b");
  bus_.forget("main");
  EXPECT_FALSE(bus_.listens("main", "a") || bus_.listens("main", "b"));
}

// listen answers with the handler number it was given, or 0 without one. A missing payload is
// delivered as null. Once overlay has stopped listening, the last emit reaches main alone, so
// there are four deliveries and not five.
TEST_F(Events, PageCommandsRegisterAndEmit) {
  EXPECT_EQ(call("listen", {{"event", "ready"}, {"handler", 12}}).body(), 12);
  EXPECT_EQ(call("listen", {{"event", "ready"}}, "overlay").body(), 0);
  EXPECT_EQ(call("emit", {{"event", "ready"}, {"payload", {{"from", "page"}}}}).status(), 200);
  EXPECT_EQ(call("emit_to", {{"event", "ready"}, {"target", "overlay"}}).status(), 200);
  EXPECT_EQ(call("unlisten", {{"event", "ready"}}, "overlay").status(), 200);
  EXPECT_EQ(call("emit", {{"event", "ready"}}).status(), 200);
  const std::vector<Delivery> want = {{"main", "ready", {{"from", "page"}}},
                                      {"overlay", "ready", {{"from", "page"}}},
                                      {"overlay", "ready", nullptr},
                                      {"main", "ready", nullptr}};
  EXPECT_EQ(seen_, want);
}

TEST_F(Events, PageCommandsNameTheirBadArgument) {
  struct Case {
    std::string command;
    Json args;
  } cases[] = {
      {"listen", Json::object()},         {"listen", {{"event", 1}}},
      {"unlisten", {{"event", nullptr}}}, {"emit", {{"payload", 1}}},
      {"emit_to", {{"target", "main"}}},  {"emit_to", {{"event", "ready"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    Answer got = call(c.command, c.args);
    EXPECT_EQ(got.status(), 400);
    // One expected text serves all rows: an emit_to that has its event but no target is reported
    // under `event` as well.
    EXPECT_EQ(got.body(),
              "invalid args `event` for command `" + c.command + "`: expected a string");
  }
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace shell
