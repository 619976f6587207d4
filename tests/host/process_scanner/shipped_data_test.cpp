// The data file in data/ keeps the conventions the matching relies on.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "process_scanner/games_db.hpp"
#include "process_scanner/text.hpp"

namespace corvel::process_scanner {
namespace {

// Both length bounds are inclusive, and only ASCII 0 to 9 count, whatever the locale.
bool digits(std::string_view s, size_t min, size_t max) {
  return s.size() >= min && s.size() <= max &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(ShippedData, FollowsTheDatabaseConventions) {
  std::ifstream in(CORVEL_SOURCE_DIR "/data/detectable_games.json", std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  const Db db = load_db(text);
  ASSERT_FALSE(db.apps.empty());

  // Every record carries n, i, c, s in that order.
  const auto doc = nlohmann::ordered_json::parse(text);
  // ordered_json keeps keys in file order, where plain json would sort them, so the vector
  // comparison checks the order as well as the set of keys.
  for (const auto& [id, app] : doc.at("apps").items()) {
    SCOPED_TRACE(id);
    std::vector<std::string> keys;
    for (const auto& [k, v] : app.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"n", "i", "c", "s"}));
  }

  for (const auto& [id, app] : db.apps) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(digits(id, 18, 19));
    EXPECT_FALSE(app.n.empty());
    if (app.s) {
      std::string_view s = *app.s;
      // One trailing tab is allowed in s and is cut off before the rest is checked, so "480\t"
      // passes as three digits; a second tab would fail.
      if (s.ends_with('\t')) s.remove_suffix(1);
      EXPECT_TRUE(digits(s, 2, 8));
    }
  }

  std::set<std::string> named;
  for (const auto& [platform, table] : db.exe) {
    EXPECT_TRUE(platform == "win32" || platform == "darwin" || platform == "linux") << platform;
    for (const auto& [name, entries] : table) {
      SCOPED_TRACE(platform + " " + name);
      EXPECT_EQ(to_lower(name), name);
      EXPECT_EQ(name.find_first_of("/\\"), std::string::npos);
      EXPECT_FALSE(entries.empty());
      for (const auto& [pattern, app_id] : entries) {
        SCOPED_TRACE(pattern);
        EXPECT_TRUE(db.apps.contains(app_id));
        named.insert(app_id);
        ASSERT_FALSE(pattern.empty());
        EXPECT_EQ(to_lower(pattern), pattern);
        EXPECT_EQ(pattern.find('\\'), std::string::npos);
        EXPECT_FALSE(pattern.starts_with('/') || pattern.ends_with('/'));
        // The added slashes let one search find a ".." component at the start, middle or end:
        // "../a" becomes "/../a/" and is caught, while "a..b" is not.
        EXPECT_EQ(("/" + pattern + "/").find("/../"), std::string::npos);
        // A pattern is either ">" plus the whole file name, or a path whose last component is that
        // name. Without a slash rfind gives npos, npos + 1 wraps to 0, and the whole pattern is
        // compared.
        if (pattern.starts_with('>'))
          EXPECT_EQ(pattern.substr(1), name);
        else
          EXPECT_EQ(pattern.substr(pattern.rfind('/') + 1), name);
      }
    }
  }
  // The ids in named were checked against db.apps above, so equal sizes mean that each app is
  // reached by at least one executable entry.
  EXPECT_EQ(named.size(), db.apps.size());
}

}  // namespace
}  // namespace corvel::process_scanner
