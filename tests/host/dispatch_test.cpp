/*
 * Runs a Dispatcher over a four-row table to pin down name lookup, argument errors and the split
 * between sync and async rows. The second constructor argument is the function that receives async
 * work, so each test chooses whether that work runs at once or waits in a queue. A shared counter
 * tells whether a command body was reached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dispatch.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

// A small table shaped like the program's: sync and async rows with typed arguments.
std::vector<CommandRow> rows(std::atomic<int>* ran) {
  // The handlers keep the raw counter pointer, so the counter must outlive the dispatcher.
  // SHELL_TRY leaves the handler on a bad argument, before the increment, so the counter moves
  // only once the arguments have been read. The whoami row does not count.
  return {
      {"set_close_to_tray", false,
       [ran](const CallContext& c) -> Result {
         SHELL_TRY(enabled, c.args.required<bool>("enabled"));
         ++*ran;
         return OrderedJson(enabled);
       }},
      {"show_overlay", true,
       [ran](const CallContext& c) -> Result {
         // A missing key and an explicit null both give an empty optional, which the fallback
         // below makes visible as "absent".
         SHELL_TRY(position, c.args.optional<std::string>("position"));
         ++*ran;
         return OrderedJson(position.value_or("absent"));
       }},
      {"chat_overlay_hotkey_set", false,
       [ran](const CallContext& c) -> Result {
         // vk is read before mods, so {"vk":"a"} is answered with the type error for vk and not
         // with the missing mods.
         SHELL_TRY(vk, c.args.required<std::uint32_t>("vk"));
         SHELL_TRY(mods, c.args.required<std::uint32_t>("mods"));
         (void)vk, (void)mods;
         // Counted before the error is returned: a command that fails by itself still ran, unlike
         // one whose arguments were refused.
         ++*ran;
         return std::unexpected("the keyboard hook is Windows-only");
       }},
      {"whoami", false, [](const CallContext& c) -> Result { return OrderedJson(c.label); }},
  };
}

// Keeps an unknown name (found is false) apart from a known command that answered with an error.
struct Outcome {
  bool found;
  Result result;
};

// Works only with a dispatcher that runs async work inline: the callback refers to a local
// variable that is read as soon as dispatch returns. The preset "no answer" shows up if the
// callback was never called. A null args_json passes a JSON null instead of an object.
Outcome call(const Dispatcher& d, std::string_view name, const char* args_json) {
  Result got = std::unexpected("no answer");
  Json args = args_json ? Json::parse(args_json) : Json();
  bool found = d.dispatch(name, args, "main", [&](Result r) { got = std::move(r); });
  return {found, got};
}

TEST(Dispatcher, RejectsMissingOrMistypedArgumentsBeforeTheBodyRuns) {
  // Five calls reach a counted body: set_close_to_tray with an extra key, the three readable
  // show_overlay calls, and the hotkey call with both numbers.
  std::atomic<int> ran{0};
  Dispatcher d(rows(&ran), [](std::function<void()> f) { f(); });
  struct Case {
    const char* name;
    const char* args;
    const char* error;  // nullptr: resolves
    const char* value;
  } cases[] = {
      {"set_close_to_tray", "{}", "command set_close_to_tray missing required key enabled", nullptr},
      {"set_close_to_tray", R"({"enabled":null})",
       "invalid args `enabled` for command `set_close_to_tray`: invalid type: null, expected a boolean",
       nullptr},
      {"set_close_to_tray", R"({"enabled":"true"})",
       "invalid args `enabled` for command `set_close_to_tray`: invalid type: string \"true\", "
       "expected a boolean",
       nullptr},
      {"set_close_to_tray", R"({"enabled":true,"extra":[1]})", nullptr, "true"},
      {"show_overlay", nullptr, nullptr, "\"absent\""},
      {"show_overlay", R"({"position":null})", nullptr, "\"absent\""},
      {"show_overlay", R"({"position":"top-left"})", nullptr, "\"top-left\""},
      {"show_overlay", R"({"position":3})",
       "invalid args `position` for command `show_overlay`: invalid type: integer `3`, expected a "
       "string",
       nullptr},
      {"chat_overlay_hotkey_set", R"({"vk":65,"mods":0})", "the keyboard hook is Windows-only", nullptr},
      {"chat_overlay_hotkey_set", R"({"vk":65})", "command chat_overlay_hotkey_set missing required key mods",
       nullptr},
      {"chat_overlay_hotkey_set", R"({"vk":-1,"mods":0})",
       "invalid args `vk` for command `chat_overlay_hotkey_set`: invalid value: integer `-1`, expected u32",
       nullptr},
      {"chat_overlay_hotkey_set", R"({"vk":1.5,"mods":0})",
       "invalid args `vk` for command `chat_overlay_hotkey_set`: invalid type: floating point `1.5`, "
       "expected u32",
       nullptr},
      {"chat_overlay_hotkey_set", R"({"vk":4294967296,"mods":0})",
       "invalid args `vk` for command `chat_overlay_hotkey_set`: invalid value: integer `4294967296`, "
       "expected u32",
       nullptr},
      // The first failing argument answers, in parameter order.
      {"chat_overlay_hotkey_set", R"({"vk":"a"})",
       "invalid args `vk` for command `chat_overlay_hotkey_set`: invalid type: string \"a\", expected u32",
       nullptr},
      {"whoami", "{}", nullptr, "\"main\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.args ? c.args : "(none)"));
    auto out = call(d, c.name, c.args);
    ASSERT_TRUE(out.found);
    // Values are compared as dumped JSON, which is why expected strings carry their own quotes.
    if (c.error) {
      ASSERT_FALSE(out.result.has_value());
      EXPECT_EQ(out.result.error(), c.error);
    } else {
      ASSERT_TRUE(out.result.has_value()) << out.result.error();
      EXPECT_EQ(out.result->dump(), c.value);
    }
  }
  // Only the calls whose arguments all read ran the command body.
  EXPECT_EQ(ran.load(), 5);
}

TEST(Dispatcher, LooksUpExactNamesOnly) {
  std::atomic<int> ran{0};
  Dispatcher d(rows(&ran), [](std::function<void()> f) { f(); });
  // Names are matched as they stand, with no trimming or case folding.
  for (const char* name : {"Set_close_to_tray", " set_close_to_tray", "set_close_to_tray ", "greet", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call(d, name, "{}").found);
  }
  EXPECT_EQ(ran.load(), 0);
}

TEST(Dispatcher, AsyncRowsReadArgumentsInsideTheTask) {
  std::atomic<int> ran{0};
  std::vector<std::function<void()>> queued;
  Dispatcher d(rows(&ran), [&](std::function<void()> f) { queued.push_back(std::move(f)); });
  bool answered = false;
  // Dispatch returns true although the argument is bad, since the name is known and the error
  // appears only when the task runs. The parsed JSON is a temporary that is gone by then, so the
  // queued task must hold its own arguments.
  ASSERT_TRUE(d.dispatch("show_overlay", Json::parse(R"({"position":5})"), "main",
                         [&](Result r) {
                           answered = true;
                           EXPECT_FALSE(r.has_value());
                         }));
  EXPECT_FALSE(answered);  // handed to a task, not answered inline
  ASSERT_EQ(queued.size(), 1u);
  // Joining before the flag is read makes the plain bool written on the other thread visible here
  // without a data race.
  std::thread(queued.front()).join();
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace corvel
