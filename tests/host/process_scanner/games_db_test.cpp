/*
 * Feeds JSON texts to load_db and inspects the resulting Db: apps by id, and exe by platform, then
 * program name, then a list of pattern and app id pairs. Loading is all or nothing, so a fault in
 * one row also discards the good rows. Unknown members and repeated map names are tolerated and
 * tested apart from the faults.
 */
#include <gtest/gtest.h>

#include "process_scanner/games_db.hpp"

namespace corvel::process_scanner {
namespace {

// load_db gives no separate error, so a fault is recognised by both maps being empty.
bool empty(const Db& db) {
  return db.apps.empty() && db.exe.empty();
}

TEST(LoadDb, ReadsAppsAndTables) {
  // In the raw string \t and \" reach the parser as JSON escapes, so the stored values hold a real
  // tab and real quotes.
  const Db db = load_db(R"({
    "apps": {
      "1000000000000000001": {"n": "Mega Quest", "i": "0123456789abcdef0123456789abcdef", "c": null, "s": "4242"},
      "1000000000000000002": {"n": "Tab \"Game\"", "i": null, "s": "12345\t", "extra": [1, {"x": 2}]}
    },
    "future": {"anything": [true, 1.5, null]},
    "exe": {
      "win32": {"megaquest.exe": [["mega quest/megaquest.exe", "1000000000000000001"], [">megaquest.exe", "1000000000000000001"]]},
      "linux": {"tabgame": [["tabgame", "1000000000000000002"]]}
    }
  })");
  ASSERT_EQ(db.apps.size(), 2u);
  const App& mega = db.apps.at("1000000000000000001");
  EXPECT_EQ(mega.n, "Mega Quest");
  EXPECT_EQ(mega.i, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(mega.c, std::nullopt);
  EXPECT_EQ(mega.s, "4242");
  const App& tab = db.apps.at("1000000000000000002");
  EXPECT_EQ(tab.n, "Tab \"Game\"");
  EXPECT_EQ(tab.i, std::nullopt);  // null
  EXPECT_EQ(tab.c, std::nullopt);  // missing
  EXPECT_EQ(tab.s, "12345\t");     // kept as stored

  const auto& entries = db.exe.at("win32").at("megaquest.exe");
  ASSERT_EQ(entries.size(), 2u);
  // The list keeps the order of the text, which matters because find_games takes the first entry
  // it accepts.
  EXPECT_EQ(entries[0], ExeEntry("mega quest/megaquest.exe", "1000000000000000001"));
  EXPECT_EQ(entries[1], ExeEntry(">megaquest.exe", "1000000000000000001"));
  EXPECT_EQ(db.exe.at("linux").at("tabgame").size(), 1u);
}

TEST(LoadDb, ARepeatedNameInsideAMapKeepsTheLastValue) {
  // A repeat replaces the earlier value and is not merged with it: "a" ends with the two pairs of
  // its second list, not three, and the second win32 table drops old.exe.
  const Db db = load_db(R"({"exe": {
      "linux": {"a": [["a", "1"]], "a": [["x/a", "2"], ["a", "3"]]},
      "win32": {"old.exe": []}, "win32": {"new.exe": [["new.exe", "1"]]}},
    "apps": {"1": {"n": "First"}, "1": {"n": "Second"}, "2": {"n": "B"}, "3": {"n": "C"}}})");
  ASSERT_FALSE(empty(db));
  EXPECT_EQ(db.apps.at("1").n, "Second");
  const auto& a = db.exe.at("linux").at("a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].first, "x/a");
  EXPECT_FALSE(db.exe.at("win32").contains("old.exe"));
  EXPECT_TRUE(db.exe.at("win32").contains("new.exe"));
}

TEST(LoadDb, AnyFaultGivesAnEmptyDatabase) {
  // The rows cover a wrong outer shape, missing or repeated fixed members, text after the end,
  // wrong value types, pairs that do not have exactly two strings, a trailing comma and a byte
  // that is not UTF-8. Fixed members such as "n" may not repeat, unlike the ids and names used as
  // map keys.
  const char* invalid[] = {
      "",
      "[]",
      R"({"apps": {}})",
      R"({"exe": {}})",
      R"({"apps": {}, "exe": {}, "apps": {}})",
      R"({"apps": {}, "exe": {}} x)",
      R"({"apps": {}, "exe": {}} {})",
      R"({"apps": [], "exe": {}})",
      R"({"apps": {}, "exe": null})",
      R"({"apps": {"1": {"i": null}}, "exe": {}})",
      R"({"apps": {"1": {"n": null}}, "exe": {}})",
      R"({"apps": {"1": {"n": "A", "s": 730}}, "exe": {}})",
      R"({"apps": {"1": {"n": "A", "i": false}}, "exe": {}})",
      R"({"apps": {"1": {"n": "A", "n": "B"}}, "exe": {}})",
      R"({"apps": {"1": {"n": "A", "c": null, "c": "x"}}, "exe": {}})",
      R"({"apps": {"1": "A"}, "exe": {}})",
      R"({"apps": {}, "exe": {"linux": []}})",
      R"({"apps": {}, "exe": {"linux": {"a": {}}}})",
      R"({"apps": {}, "exe": {"linux": {"a": ["a", "1"]}}})",
      R"({"apps": {}, "exe": {"linux": {"a": [["a"]]}}})",
      R"({"apps": {}, "exe": {"linux": {"a": [["a", "1", "2"]]}}})",
      R"({"apps": {}, "exe": {"linux": {"a": [["a", 1]]}}})",
      R"({"apps": {}, "exe": {"linux": {"a": [[]]}}})",
      R"({"apps": {"1": {"n": "A"},}, "exe": {}})",
      "{\"apps\": {\"1\": {\"n\": \"\xFF\"}}, \"exe\": {}}",
  };
  // Both checks share this valid exe part, so only the second app decides: without its "n"
  // everything goes, with it everything stays.
  const std::string good_tail = R"(, "exe": {"linux": {"a": [["a", "1"]]}}})";
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(empty(load_db(text)));
  }
  // The same faults next to valid rows still discard everything.
  EXPECT_TRUE(empty(load_db(R"({"apps": {"1": {"n": "A"}, "2": {"s": "1"}})" + good_tail)));
  EXPECT_FALSE(empty(load_db(R"({"apps": {"1": {"n": "A"}, "2": {"n": "B"}})" + good_tail)));
}

TEST(LoadDb, IgnoresUnknownMembersWhateverTheirShape) {
  // The "n" inside "z" and the "apps" inside "y" sit deeper than the real ones and must not be
  // taken for them. An unknown name may also repeat, as "x" does.
  const Db db = load_db(R"({"x": 1, "apps": {"1": {"z": {"n": 5}, "n": "A", "q": [[1]], "w": null}},
                            "y": [{"apps": 3}], "exe": {}, "x": "again"})");
  ASSERT_EQ(db.apps.size(), 1u);
  EXPECT_EQ(db.apps.at("1").n, "A");
}

}  // namespace
}  // namespace corvel::process_scanner
