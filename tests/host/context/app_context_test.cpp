/*
 * Pins the values that the built application context carries, from names, version and main window
 * to security, add-on settings and icon, and checks which version strings the parser takes. The
 * context is built from an empty first argument and the program's own permission tables.
 */
#include <gtest/gtest.h>

#include "app_context.hpp"

namespace corvel {
namespace {

TEST(AppContext, HoldsTheProgramsIdentityAndDeclaredWindow) {
  AppContext ctx = build_app_context({}, permission_tables());
  EXPECT_EQ(ctx.product_name, "Corvel");
  EXPECT_EQ(ctx.main_binary_name, "corvel");
  EXPECT_EQ(ctx.identifier, "com.corvel.app");
  EXPECT_EQ(ctx.version_text, "1.7.21");
  EXPECT_EQ(ctx.package.version, (SemVer{1, 7, 21, "", ""}));
  EXPECT_EQ(ctx.package.description, "Corvel - A modern communication platform");
  EXPECT_EQ(ctx.package.crate_name, "corvel");
  EXPECT_EQ(ctx.dev_url, "http://127.0.0.1:4500");

  const DeclaredWindow& w = ctx.main_window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Corvel");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1280, 720));
  EXPECT_EQ(std::pair(w.min_width, w.min_height), std::pair(800, 600));
  // One expectation covers the whole group: it fails as soon as one of these optional limits or
  // positions is set.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_TRUE(w.create && w.center && w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.visible || w.decorations || w.transparent || w.fullscreen || w.maximized);
  EXPECT_FALSE(w.drag_drop_enabled || w.incognito || w.zoom_hotkeys_enabled);
  EXPECT_EQ(w.theme, "dark");
  EXPECT_EQ(w.background_color.r, 0x1B);
  EXPECT_EQ(w.background_color.g, 0x0B);
  EXPECT_EQ(w.background_color.b, 0x18);
  EXPECT_EQ(w.background_color.a, 0xFF);

  EXPECT_FALSE(ctx.security.csp.has_value());
  EXPECT_EQ(ctx.security.pattern, "direct");
  EXPECT_FALSE(ctx.security.with_global_bridge);

  // The endpoint and key are read from the context itself, so this comparison pins the other
  // values and the order of the keys. Parsing and dumping the expected text gives both sides the
  // same formatting. The endpoint's ending and the key's length are checked separately below.
  EXPECT_EQ(ctx.addon_settings.dump(),
            nlohmann::ordered_json::parse(
                R"({"deep-link":{"desktop":{"schemes":["corvel"]}},"updater":{"endpoints":[")" +
                std::string(ctx.addon_settings["updater"]["endpoints"][0]) + R"("],"pubkey":")" +
                std::string(ctx.addon_settings["updater"]["pubkey"]) +
                R"(","windows":{"installMode":"passive"}}})")
                .dump());
  EXPECT_TRUE(std::string(ctx.addon_settings["updater"]["endpoints"][0])
                  .ends_with("/update/stable/{{target}}-{{arch}}.json"));
  EXPECT_EQ(std::string(ctx.addon_settings["updater"]["pubkey"]).size(), 152u);

  EXPECT_EQ(ctx.default_icon.width, 32);
  EXPECT_EQ(ctx.default_icon.height, 32);
  // 32 by 32 pixels at four bytes each make 4096 bytes.
  EXPECT_EQ(default_icon_rgba().size(), 4096u);
}

TEST(SemVer, ParsesStrictly) {
  EXPECT_EQ(*parse_semver("1.7.21"), (SemVer{1, 7, 21, "", ""}));
  // The part after the hyphen and the part after the plus sign are stored without those signs.
  EXPECT_EQ(*parse_semver("2.0.0-rc.1+build.5"), (SemVer{2, 0, 0, "rc.1", "build.5"}));
  // In order: empty, too few numbers, too many, a leading zero, a letter for a number, an empty
  // pre-release, a numeric pre-release with a leading zero, and a prefix.
  for (const char* bad : {"", "1.7", "1.7.21.0", "01.7.21", "1.x.2", "1.7.21-", "1.7.21-01", "v1.7.21"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_semver(bad));
  }
}

}  // namespace
}  // namespace corvel
