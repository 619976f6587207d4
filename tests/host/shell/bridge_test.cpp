// The bridge's rules: which requests are calls, what a body carries, and where a call goes.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>

#include "bridge_rules.hpp"
#include "events.hpp"
#include "fake_app.hpp"

namespace shell {
namespace {

// Each refused row changes one part of an acceptable call, so the expected Refusal shows which
// check stopped it. Give a new row a single fault as well, or its result will depend on the order
// of the checks.
TEST(BridgeDecision, AcceptsOnlyPostsFromTheAppWithTheViewsKey) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string ipc = "ipc://localhost/";
  struct Case {
    const char* what;
    std::string_view method;
    // nullopt means that the header is absent. That differs from the text "null", which browsers
    // send for an opaque origin; both are refused.
    std::optional<std::string_view> origin;
    std::string uri;
    bool from_view;
    std::string dev_server;
    std::expected<std::string, Refusal> want;
  };
  // Differs from key in the first character only, so a comparison of length or of the tail would
  // not be enough.
  const std::string other_key = "1123456789abcdef0123456789abcdef";
  // The command name is decoded once, and after the address has been split: %2F, %3F and %23
  // become part of the name instead of ending it, and %2525 gives %25, not a bare percent sign.
  // The key is looked for in the query only, so one behind "#" does not count.
  const Case cases[] = {
      {"plain call", "POST", "app://localhost", ipc + "greet?k=" + key, true, "", "greet"},
      {"encoded add-on command", "POST", "app://localhost",
       ipc + "plugin%3Awindow%7Cset_size?k=" + key, true, "", "plugin:window|set_size"},
      {"encoded separators stay in the name", "POST", "app://localhost",
       ipc + "a%2Fb%3Fc%23d%2525%20%C3%A9?k=" + key, true, "", "a/b?c#d%25 é"},
      {"key among other parameters", "POST", "app://localhost", ipc + "greet?x=1&k=" + key + "&y",
       true, "", "greet"},
      {"fragment after the key", "POST", "app://localhost", ipc + "greet?k=" + key + "#f", true, "",
       "greet"},
      {"dev server origin when one is set", "POST", "http://127.0.0.1:4500", ipc + "greet?k=" + key,
       true, "http://127.0.0.1:4500", "greet"},
      {"GET", "GET", "app://localhost", ipc + "greet?k=" + key, true, "",
       std::unexpected(Refusal::method)},
      {"lower-case post", "post", "app://localhost", ipc + "greet?k=" + key, true, "",
       std::unexpected(Refusal::method)},
      {"no method", "", "app://localhost", ipc + "greet?k=" + key, true, "",
       std::unexpected(Refusal::method)},
      {"no Origin header", "POST", std::nullopt, ipc + "greet?k=" + key, true, "",
       std::unexpected(Refusal::origin)},
      {"opaque origin of a data: frame", "POST", "null", ipc + "greet?k=" + key, true, "",
       std::unexpected(Refusal::origin)},
      {"lookalike origin", "POST", "app://localhost.example", ipc + "greet?k=" + key, true, "",
       std::unexpected(Refusal::origin)},
      {"dev server origin without a dev server", "POST", "http://127.0.0.1:4500",
       ipc + "greet?k=" + key, true, "", std::unexpected(Refusal::origin)},
      {"not from one of our views", "POST", "app://localhost", ipc + "greet?k=" + key, false, "",
       std::unexpected(Refusal::view)},
      {"other host", "POST", "app://localhost", "ipc://example/greet?k=" + key, true, "",
       std::unexpected(Refusal::address)},
      {"wrong key", "POST", "app://localhost", ipc + "greet?k=" + other_key, true, "",
       std::unexpected(Refusal::key)},
      {"key cut short", "POST", "app://localhost", ipc + "greet?k=" + key.substr(1), true, "",
       std::unexpected(Refusal::key)},
      {"empty key", "POST", "app://localhost", ipc + "greet?k=", true, "",
       std::unexpected(Refusal::key)},
      {"no key", "POST", "app://localhost", ipc + "greet", true, "", std::unexpected(Refusal::key)},
      {"key only in the fragment", "POST", "app://localhost", ipc + "greet#k=" + key, true, "",
       std::unexpected(Refusal::key)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A null key pointer stands for a request that did not come from one of the app's views. Such
    // a request is refused for its view even though its address carries the right key.
    BridgeRequest r{c.method, c.origin, c.uri, c.from_view ? &key : nullptr};
    EXPECT_EQ(accept_call(r, c.dev_server), c.want);
  }
}

// A command without arguments may send an empty body or null, and its handler still gets an
// object. Valid JSON of another kind and text that is not JSON get different messages. A second
// value after the first counts as not JSON, as does a string with invalid UTF-8.
TEST(BridgeArguments, EmptyOrNullIsAnEmptyObjectAndOnlyObjectsPass) {
  const std::string not_json = "invalid args: the argument object is not JSON";
  const std::string not_object = "invalid args: expected an argument object";
  struct Case {
    std::string body;
    std::expected<Json, std::string> want;
  } cases[] = {
      {"", Json::object()},
      {"null", Json::object()},
      {"{}", Json::object()},
      {R"({"name":"Ada","n":[1]})", Json{{"name", "Ada"}, {"n", {1}}}},
      {"[1]", std::unexpected(not_object)},
      {"3", std::unexpected(not_object)},
      {R"("s")", std::unexpected(not_object)},
      {"{", std::unexpected(not_json)},
      {"{} {}", std::unexpected(not_json)},
      {"{\"name\":\"\xff\"}", std::unexpected(not_json)},  // pages send UTF-8 only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(call_arguments(c.body), c.want);
  }
}

// ---- routing --------------------------------------------------------------------------

void echo(const Call& c) {
  // The arguments are Json and answers are OrderedJson, so the value is carried over as text.
  c.resolve({{"args", OrderedJson::parse(c.args.json().dump())}, {"label", c.label}});
}
void count(const Call& c) {
  auto n = c.args.required<std::uint32_t>("n");
  // Returning here keeps the call to one answer. The error from required already names the command
  // and the key, and is passed on unchanged.
  if (!n) return c.reject(n.error());
  c.resolve(*n);
}
// Stands for a handler that fails halfway: the exception must end in a refusal that carries its
// text, not leave route_call.
void throws(const Call&) {
  throw std::runtime_error("the handler failed");
}
// Never answers, so the call has to be settled without the handler; the page would otherwise wait
// for a reply that never comes.
void silent(const Call&) {}
// Makes the granted scope visible: the single entry set up by the fixture must come back as 1.
void scope_size(const Call& c) {
  c.resolve(c.scopes.allow_scope.size());
}

// commands() hands out a span over this table, so it has to outlive the add-on; at namespace scope
// it does.
constexpr Command kDemo[] = {
    {"count", count},   {"echo", echo},     {"scope_size", scope_size},
    {"silent", silent}, {"throws", throws},
};

// The name is the part between "plugin:" and "|" in a full command, as in "plugin:demo|echo".
class DemoAddon final : public Addon {
 public:
  std::string_view name() const override { return "demo"; }
  std::span<const Command> commands() const override { return kDemo; }
};

// Sends calls through route_call with one add-on, a permission rule and a small program handler,
// and collects what the page would receive. Commands that start with "plugin:" go to the add-on
// under the permission rule; other names go to program_.
class Routing : public testing::Test {
 protected:
  void SetUp() override {
    app_.add(std::make_unique<DemoAddon>());
    // Every plugin: call of the main window's own page is granted, with one scope entry.
    app_.ctx.permissions = [](std::string_view, std::string_view label, bool local) {
      Permission p;
      // Both conditions are needed: the table below has one row refused for its window label and
      // another for a page that is not local.
      p.allowed = label == "main" && local;
      p.allow_scope = {Json{{"url", "https://*"}}};
      return p;
    };
  }

  // Runs one command to its end and returns the answer. The defaults describe the case that is
  // granted, the main window showing its own page.
  Answer call(std::string command, Json args, std::string label = "main", bool local = true) {
    Answer got;
    {
      // The inner block destroys the invocation, and the responder it holds, before the answer is
      // read. The silent command depends on this, because its refusal can come only once nobody is
      // left to answer.
      Invocation inv{std::move(command), std::move(args), std::move(label), got.responder()};
      route_call(app_, inv, local, program_);
    }
    return got;
  }

  FakeApp app_;
  // Returning false means that the name is unknown here, and the page then gets "not found". A
  // handler that returns true has taken the call over. Tests may replace this member before they
  // call.
  InvokeHandler program_ = [](App&, Invocation& call) {
    if (call.command != "greet") return false;
    call.responder.resolve("Hello");
    return true;
  };
};

// A resolved call gives status 200 and a refused one 400, with the message as the body. Messages
// about routing quote the full name, those about arguments only the short one. Names are
// case-sensitive, and a plugin name without "|" or with nothing after it is not found.
TEST_F(Routing, EachNameGoesWhereItBelongsOrIsNotFound) {
  struct Case {
    std::string command;
    Json args;
    std::string label;
    bool local;
    int status;
    OrderedJson body;
  } cases[] = {
      {"greet", Json::object(), "main", true, 200, "Hello"},
      {"greet", Json::object(), "chat-overlay", false, 200, "Hello"},  // never gated
      {"Greet", Json::object(), "main", true, 400, "Command Greet not found"},
      {"plugin:demo|echo",
       {{"a", 1}},
       "main",
       true,
       200,
       {{"args", {{"a", 1}}}, {"label", "main"}}},
      {"plugin:demo|echo", Json::object(), "overlay", true, 400,
       "Command plugin:demo|echo not allowed by ACL"},
      {"plugin:demo|echo", Json::object(), "main", false, 400,
       "Command plugin:demo|echo not allowed by ACL"},
      {"plugin:demo|nothing", Json::object(), "main", true, 400,
       "Command plugin:demo|nothing not found"},
      {"plugin:demo|", Json::object(), "main", true, 400, "Command plugin:demo| not found"},
      {"plugin:demo", Json::object(), "main", true, 400, "Command plugin:demo not found"},
      {"plugin:ghost|echo", Json::object(), "main", true, 400,
       "Command plugin:ghost|echo not found"},
      // Rows read their arguments under their own short name.
      {"plugin:demo|count", {{"n", 7}}, "main", true, 200, 7},
      {"plugin:demo|count", Json::object(), "main", true, 400,
       "command count missing required key n"},
      {"plugin:demo|count",
       {{"n", "7"}},
       "main",
       true,
       400,
       "invalid args `n` for command `count`: invalid type: string \"7\", expected u32"},
      {"plugin:demo|scope_size", Json::object(), "main", true, 200, 1},
      {"plugin:demo|throws", Json::object(), "main", true, 400, "the handler failed"},
      {"plugin:demo|silent", Json::object(), "main", true, 400,
       "the command ended without an answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " from " + c.label);
    Answer got = call(c.command, c.args, c.label, c.local);
    // Exactly one answer must have arrived before status and body mean anything; a second answer
    // would show up here as well.
    ASSERT_EQ(got.finished(), 1);
    EXPECT_EQ(got.status(), c.status);
    EXPECT_EQ(got.body(), c.body);
  }
}

// Copies of a responder share one answer. Either thread may come first, so only the number of
// answers is checked, not which one won. The late resolve(3), and the end of the last copy when
// the block closes, must not add another.
TEST(Responder, AnswersOnceFromAnyThread) {
  Answer got;
  {
    Responder r = got.responder();
    std::thread t1([r] { r.resolve(1); });
    std::thread t2([r] { r.reject("second"); });
    t1.join();
    t2.join();
    r.resolve(3);
  }
  EXPECT_EQ(got.finished(), 1);
}

// Texts from the system are not always UTF-8: a file name, an error in another locale. They
// reach the page with U+FFFD instead of ending the program.
TEST_F(Routing, TextsThatAreNotUtf8ReachThePageAsJson) {
  // A lone E9 byte is é in Latin-1 but not valid UTF-8. Each of the two is replaced by one U+FFFD,
  // and the "t" between them survives.
  const std::string path = "/home/user/\xe9t\xe9/Corvel.AppImage";
  // Takes the place of the fixture's handler, so that the same path leaves once inside an error
  // text and once inside a JSON value.
  program_ = [&](App&, Invocation& call) {
    if (call.command == "install_update_now")
      call.responder.reject("Couldn't replace " + path + ": Permission denied");
    else
      call.responder.resolve({{"path", path}});
    return true;
  };
  const std::string shown = "/home/user/\uFFFDt\uFFFD/Corvel.AppImage";
  Answer refused = call("install_update_now", Json::object());
  EXPECT_EQ(refused.status(), 400);
  EXPECT_EQ(refused.body(), "Couldn't replace " + shown + ": Permission denied");
  Answer answered = call("pick_path", Json::object());
  EXPECT_EQ(answered.status(), 200);
  EXPECT_EQ(answered.body(), (OrderedJson{{"path", shown}}));

  std::vector<std::string> delivered;
  // The bus hands over payloads as finished JSON text, so the bad bytes must be replaced before
  // this callback runs.
  EventBus bus([&](const std::string&, const std::string&, const std::string& payload) {
    delivered.push_back(payload);
  });
  // Without this registration both emits below would reach nobody, and delivered would stay empty.
  bus.listen("main", "update-status");
  bus.emit("update-status", {{"state", "error"}, {"error", "Couldn't replace " + path}});
  bus.emit_to("main", "update-status", {{"state", "error"}, {"error", "\xc3("}});
  ASSERT_EQ(delivered.size(), 2u);
  // Comparing parsed values leaves the key order of the payload text open.
  EXPECT_EQ(Json::parse(delivered[0]),
            (Json{{"state", "error"}, {"error", "Couldn't replace " + shown}}));
  // C3 opens a two-byte sequence, but "(" cannot continue it: only the C3 byte is replaced and the
  // bracket stays.
  EXPECT_EQ(Json::parse(delivered[1])["error"], "\uFFFD(");
}

}  // namespace
}  // namespace shell
