// The context builder with its permission tables, and what the shell is told from it.
#include <gtest/gtest.h>

#include "app_context.hpp"
#include "startup.hpp"

namespace corvel {
namespace {

// The program's tables with one label pattern replaced.
PermissionTables with_pattern(std::size_t set, std::string pattern) {
  // Works on a copy, so other tests keep the real tables. `at` throws for a set that doesn't
  // exist, and only the last window pattern of the set is replaced.
  PermissionTables t = permission_tables();
  t.grants.at(set).windows.back() = std::move(pattern);
  return t;
}

TEST(ContextBuilder, AMalformedLabelPatternFailsTheBuild) {
  // Both sets are tried, so a bad pattern is caught wherever it stands. The closed class "[l]"
  // builds without error, which shows that the missing bracket is the cause and not the use of
  // brackets.
  for (std::size_t set : {0u, 1u}) {
    SCOPED_TRACE(set);
    PermissionTables bad = with_pattern(set, "over[lay");
    EXPECT_THROW(build_app_context({}, bad), std::runtime_error);
    EXPECT_NO_THROW(build_app_context({}, with_pattern(set, "over[l]ay")));
  }
}

TEST(ContextBuilderDeathTest, AMalformedLabelPatternExitsWith101AndSaysWhich) {
  const PermissionTables bad = with_pattern(1, "over[lay");
  // The statement runs in a child process, so its exit doesn't end the test run. The last argument
  // is a regular expression matched against standard error, which is why the bracket is escaped.
  EXPECT_EXIT(create_context([&] { return build_app_context({}, bad); }),
              testing::ExitedWithCode(101),
              "panicked during creation: permission tables: unclosed character class in label "
              "pattern `over\\[lay`");
}

TEST(ShellContext, CarriesTheProgramsNamesAndItsPermissionCheck) {
  const AppContext ctx = build_app_context({}, permission_tables());
  const shell::Context s = shell_context(ctx);
  EXPECT_EQ(s.identifier, "com.corvel.app");
  EXPECT_EQ(s.product_name, "Corvel");
  EXPECT_EQ(s.version, "1.7.21");
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0].label, "main");
  EXPECT_EQ(s.windows[0].url, "index.html");
  EXPECT_FALSE(s.windows[0].visible);
  // Empty although the application context built from the same arguments does carry a dev_url.
  EXPECT_TRUE(s.dev_server.empty());
  EXPECT_EQ(s.reserved_labels,
            (std::vector<std::string>{"main", "overlay", "chat-overlay", "updater"}));
  EXPECT_EQ(s.automation_window, "main");
  EXPECT_EQ(s.single_instance.bus_name, "com.corvel.app.SingleInstance");
  EXPECT_EQ(s.single_instance.object_path, "/com/corvel/app/SingleInstance");
  EXPECT_EQ(s.page_global, "__CORVEL_HOST__");
  EXPECT_EQ(s.addon_settings, ctx.addon_settings);
  // The braced single string makes a JSON array, so this expects a list with one scheme, not a
  // bare string.
  EXPECT_EQ(s.addon_settings["deep-link"]["desktop"]["schemes"], (nlohmann::json{"corvel"}));

  struct Case {
    const char* key;
    const char* label;
    bool local;
    bool allowed;
  } cases[] = {
      {"plugin:window|set_size", "overlay", true, true},
      {"plugin:window|set_size", "chat-overlay", true, false},
      {"plugin:window|set_size", "overlay", false, false},
      {"plugin:event|listen", "chat-overlay", true, true},
      {"plugin:app|version", "updater", true, false},
      {"greet", "updater", false, true},
  };
  // Asks through the callback stored in the shell context, which shows that it is wired to the
  // program's tables. "greet" has no "plugin:" prefix, so it passes even for the updater window
  // and a remote page.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + c.label);
    EXPECT_EQ(s.permissions(c.key, c.label, c.local).allowed, c.allowed);
  }
}

}  // namespace
}  // namespace corvel
