/*
 * Checks how a request path becomes an embedded asset with a content type. Paths are
 * percent-decoded, looked up as they are or as a page name without ".html", and otherwise answered
 * with the main page, so that router paths survive a reload. The tests run against a shared
 * fixture set, except the one for a missing main page, which builds a set of its own. Percent
 * decoding is also tested alone, because broken UTF-8 must be replaced there before any lookup.
 */
#include <gtest/gtest.h>

#include "shell/assets.hpp"

// Declared here without a header, so the signature must stay in step with the definition that is
// linked into the test program.
shell::AssetSet fixture_assets();

namespace {

struct Case {
  const char* path;
  const char* key;  // nullptr: the request fails
  const char* type;
};

// An unknown path still succeeds, but with the key and type of the main page, so a missing script
// is answered as text/html. The two mp3 rows show that the bytes can decide the type: the empty
// file becomes text/html in spite of its extension.
TEST(AssetResolver, ResolvesPathsAndTypes) {
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html/", "/index.html", "text/html"},
      {"/auth", "/auth.html", "text/html"},
      {"/src/overlay/overlay", "/src/overlay/overlay.html", "text/html"},
      {"/src/overlay/chat/chat.html", "/src/overlay/chat/chat.html", "text/html"},
      {"/src/overlay", "/index.html", "text/html"},  // a folder without its own index
      {"/servers/abc", "/index.html", "text/html"},  // a router path after a reload
      {"/sounds/voice-join.mp3", "/sounds/voice-join.mp3", "text/html"},  // empty: no bytes to sniff
      {"/sounds/ringtone.mp3", "/sounds/ringtone.mp3", "audio/mpeg"},
      {"/sounds/missing.mp3", "/index.html", "text/html"},
      {"/assets/rnnoise_simd-Zz9Yy8Xx.wasm", "/assets/rnnoise_simd-Zz9Yy8Xx.wasm", "application/wasm"},
      {"/assets/main-AbCd1234.js", "/assets/main-AbCd1234.js", "text/javascript"},
      {"/assets/main-AbCd1234.css", "/assets/main-AbCd1234.css", "text/css"},
      {"/assets/missing-00000000.js", "/index.html", "text/html"},
      {"/assets/unbounded-latin-wght-normal-12345678.woff2",
       "/assets/unbounded-latin-wght-normal-12345678.woff2", "application/font-woff"},
      {"/assets/KaTeX_Main-Regular-abcdefgh.ttf", "/assets/KaTeX_Main-Regular-abcdefgh.ttf",
       "application/font-sfnt"},
      {"/assets/raw.bin", "/assets/raw.bin", "application/octet-stream"},
      {"/images/corvel-mark.svg", "/images/corvel-mark.svg", "image/svg+xml"},
      {"/images/icon.png", "/images/icon.png", "image/png"},
      {"/images/tour/lounge%2Ejpg", "/images/tour/lounge.jpg", "image/jpeg"},
      {"/images%2Ftour%2Flounge.jpg", "/images/tour/lounge.jpg", "image/jpeg"},
      {"/i18n/en-source.json", "/i18n/en-source.json", "application/json"},
      {"/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
      {"/notes.txt", "/notes.txt", "text/plain"},
      {"/%ff%fe", "/index.html", "text/html"},  // not UTF-8: replaced, then the fallback
  };
  const auto set = fixture_assets();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto served = shell::serve_asset(set, c.path);
    // The assertion has to come before the value is used, since an expected that holds an error
    // has no key or type to read.
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->key, c.key);
    EXPECT_EQ(served->content_type, c.type);
  }
}

TEST(AssetResolver, ServesBytesUnchanged) {
  const auto set = fixture_assets();
  auto js = shell::serve_asset(set, "/assets/main-AbCd1234.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->bytes, "export const x = 1;\n");
  auto empty = shell::serve_asset(set, "/sounds/voice-join.mp3");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes.empty());
}

TEST(AssetResolver, FailsOnlyWithoutTheMainPage) {
  // C++ has no arrays of zero length, so one byte stands behind the entry.
  static const std::uint8_t none[] = {0};
  const shell::AssetEntry only[] = {{"/auth.html", none, 0, 0}};
  shell::AssetSet set({only, 1});
  auto r = shell::resolve_asset(set, "/servers/abc");
  ASSERT_FALSE(r);
  // The message carries the path without its leading slash. The error appears only because the
  // fallback page is missing too; "/auth" still resolves in the same set.
  EXPECT_EQ(r.error(), "asset not found: servers/abc");
  EXPECT_TRUE(shell::resolve_asset(set, "/auth"));
}

// Escapes are turned into bytes first and the result is then checked as UTF-8, so %e2%82%ac joins
// into one character while %ff becomes U+FFFD. A percent sign without two hex digits after it
// stays as written.
TEST(PercentDecode, ReplacesInvalidUtf8) {
  EXPECT_EQ(shell::percent_decode("a%2Eb"), "a.b");
  EXPECT_EQ(shell::percent_decode("%e2%82%ac"), "\xE2\x82\xAC");
  EXPECT_EQ(shell::percent_decode("%ff"), "\xEF\xBF\xBD");
  EXPECT_EQ(shell::percent_decode("%c0%af"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
  EXPECT_EQ(shell::percent_decode("100%"), "100%");
  EXPECT_EQ(shell::percent_decode("%zz"), "%zz");
}

}  // namespace
