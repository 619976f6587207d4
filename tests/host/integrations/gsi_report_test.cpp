// The one-pass report reader against the JSON document it replaces: same status, same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_bodies.hpp"
#include "integrations/gsi.hpp"

namespace corvel::integrations::gsi {
namespace {

using fuzz::report_by_document;
using fuzz::report_in_one_pass;
using fuzz::ReportOutcome;

// Both readers must stop at the same nesting depth. With different limits they would disagree on a
// body such as one with 129 levels, and the comparisons below would fail for that reason alone.
static_assert(fuzz::kReportDepth == kMaxJsonDepth);

// The hand-written and the random bodies spell this same text, some of them through escapes, so
// changing it here means changing them too.
constexpr std::string_view kToken = "tok";

// Turns control bytes, DEL and everything outside ASCII into \xNN, so a failure message can show a
// NUL or broken UTF-8. The loop variable is unsigned because a negative char would be widened by
// the call and print as more than two hex digits.
std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// nested(2) gives [[1]]. The number inside adds no level, so the depth is exactly the count of
// brackets on one side.
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + "1" +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Puts the members after a valid token, so a case can concentrate on one detail. With no members
// the comma is left out too, since a trailing comma would make the body invalid. The object itself
// is one level: nested(127) inside it reaches 128.
std::string report(std::string_view members) {
  return R"({"auth":{"token":"tok"})" + std::string(members.empty() ? "" : ",") +
         std::string(members) + "}";
}

// An accepted case with an empty payload leaves the expected bytes open: the two readers are still
// compared with each other, but the table does not say what they must produce.
struct Case {
  std::string body;
  int status;
  std::string payload;  // for 200
};

// The table also fixes which refusal wins. A body that does not parse gets 400 even when its token
// is right, as with text after the closing brace, while valid JSON without the token, such as [1]
// or null, gets 401. An array of 129 levels is therefore 400 and one of 128 levels is 401.
TEST(GsiReport, AgreesWithTheDocumentOnHandPickedBodies) {
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      // The token: the last "auth" and the last "token" count, names compared decoded.
      {report(""), 200, "{}"},
      {R"({"auth":{"token":"x"},"auth":{"token":"tok"},"a":1})", 200, R"({"a":1})"},
      {R"({"auth":{"token":"tok"},"auth":{"token":"x"}})", 401, ""},
      {R"({"auth":{"token":"tok"},"auth":7})", 401, ""},
      {R"({"auth":{"token":"tok","token":"x"}})", 401, ""},
      {R"({"auth":{"token":"x","token":"tok"}})", 200, "{}"},
      {R"({"\u0061uth":{"t\u006fken":"t\u006Fk"}})", 200, "{}"},
      {R"({"auth":{"token":"tok"},"\u0061uth":{"token":"x"}})", 401, ""},
      {R"({"auth":{"token":"tok\u0000"}})", 401, ""},
      {R"({"auth":{"token":["tok"]}})", 401, ""},
      {R"({"auth":"tok"})", 401, ""},
      {R"("tok")", 401, ""},
      {"[1]", 401, ""},
      {"7", 401, ""},
      {"null", 401, ""},
      // Members once each, the later duplicate whole, in byte order at every level; only the
      // top-level "auth" goes.
      {report(R"("b":1,"a":{"z":1,"auth":{"keep":true},"z":[2,{"y":1,"x":2,"y":3}]},"b":2)"), 200,
       R"({"a":{"auth":{"keep":true},"z":[2,{"x":2,"y":3}]},"b":2})"},
      {report(R"("k":{"a":1},"k":"s")"), 200, R"({"k":"s"})"},
      {report(R"("k":"s","k":{"a":1,"a":2})"), 200, R"({"k":{"a":2}})"},
      {report(R"("\u00e9":1,"z":2,"Z":3,"\u0000":4,"é":5,"a\u0000":6,"a":7)"), 200, ""},
      {report(R"("\ud83d\ude00":1,"\uffff":2,"\u007f":3)"), 200, ""},
      {report(R"("x":[],"y":{},"z":[[],{}])"), 200, R"({"x":[],"y":{},"z":[[],{}]})"},
      // Strings: decoded, then escaped as dump() escapes.
      {report(R"("s":"\"\\\/\b\f\n\r\t\u0001\u001F\u007f\u0080\u20AC\uD834\uDD1E/")"), 200, ""},
      {report(R"("s":"a\u0000b","t":"é€😀")"), 200, ""},
      {report(R"("s":"\ud800")"), 400, ""},
      {report(R"("s":"\udc00")"), 400, ""},
      {report(R"("s":"\ud800\u0041")"), 400, ""},
      {report(R"("s":"\ud800\udbff")"), 400, ""},
      {report(R"("s":"\ud800x")"), 400, ""},
      {report(R"("s":"\u12")"), 400, ""},
      {report(R"("s":"\u12G4")"), 400, ""},
      {report(R"("s":"\x")"), 400, ""},
      {report(R"("s":"\)"), 400, ""},
      {report("\"s\":\"a\tb\""), 400, ""},
      {report("\"s\":\"a\x1F\""), 400, ""},
      {report("\"s\":\"a\x7F\""), 200, "{\"s\":\"a\x7F\"}"},
      // UTF-8 as the library checks it.
      {report("\"s\":"
              "\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF"
              "\xBF\""),
       200, ""},
      {report("\"s\":\"\xC0\xAF\""), 400, ""},
      {report("\"s\":\"\xC1\xBF\""), 400, ""},
      {report("\"s\":\"\xE0\x80\xAF\""), 400, ""},
      {report("\"s\":\"\xED\xA0\x80\""), 400, ""},
      {report("\"s\":\"\xF0\x80\x80\xAF\""), 400, ""},
      {report("\"s\":\"\xF4\x90\x80\x80\""), 400, ""},
      {report("\"s\":\"\xF5\x80\x80\x80\""), 400, ""},
      {report("\"s\":\"\xFF\""), 400, ""},
      {report("\"s\":\"\x80\""), 400, ""},
      {report("\"s\":\"\xC3\""), 400, ""},
      {report("\"s\":\"\xE2\x82\""), 400, ""},
      {"{\"auth\":{\"token\":\"tok\"},\"s\":\"\xE2\x82", 400, ""},
      {report("\"\xC3\x28\":1"), 400, ""},
      // Numbers as the library keeps them.
      {report(R"("n":-0)"), 200, R"({"n":0})"},
      {report(R"("n":-0.0)"), 200, R"({"n":-0.0})"},
      {report(R"("n":1E2)"), 200, R"({"n":100.0})"},
      {report(R"("n":1e+2)"), 200, R"({"n":100.0})"},
      {report(R"("n":0.1)"), 200, R"({"n":0.1})"},
      {report(R"("n":1.5e-7)"), 200, ""},
      {report(R"("n":1e-400)"), 200, ""},
      {report(R"("n":4.9e-324)"), 200, ""},
      {report(R"("n":2.4e-320)"), 200, ""},
      {report(R"("n":1.7976931348623157e308)"), 200, ""},
      {report(R"("n":1e999)"), 400, ""},
      {report(R"("n":-1e999)"), 400, ""},
      {report(R"("n":1.8e308)"), 400, ""},
      {report(R"("n":18446744073709551615)"), 200, R"({"n":18446744073709551615})"},
      {report(R"("n":18446744073709551616)"), 200, ""},
      {report(R"("n":99999999999999999999)"), 200, ""},
      {report(R"("n":-9223372036854775808)"), 200, R"({"n":-9223372036854775808})"},
      {report(R"("n":-9223372036854775809)"), 200, ""},
      {report(R"("n":-18446744073709551615)"), 200, ""},
      {report(R"("n":)" + std::string(400, '9')), 400, ""},
      {report(R"("n":0)"), 200, R"({"n":0})"},
      {report(R"("n":01)"), 400, ""},
      {report(R"("n":-01)"), 400, ""},
      {report(R"("n":1.)"), 400, ""},
      {report(R"("n":.5)"), 400, ""},
      {report(R"("n":+1)"), 400, ""},
      {report(R"("n":1e)"), 400, ""},
      {report(R"("n":-)"), 400, ""},
      {report(R"("n":0x1)"), 400, ""},
      {report(R"("n":1e5.5)"), 400, ""},
      // Literals, white space, trailing text, the byte-order mark and NUL.
      {report(R"("t":true,"f":false,"n":null)"), 200, R"({"f":false,"n":null,"t":true})"},
      {report(R"("t":tru)"), 400, ""},
      {report(R"("t":True)"), 400, ""},
      {" \t\r\n" + report("") + " \t\r\n", 200, "{}"},
      {"\f" + report(""), 400, ""},
      {report("") + "\v", 400, ""},
      {report("") + " x", 400, ""},
      {report("") + report(""), 400, ""},
      {report("") + ",", 400, ""},
      {"\xEF\xBB\xBF" + report(""), 400, ""},
      {report("") + "\0"s, 400, ""},
      {"{\"auth\":{\"token\":\"tok\"},\"s\":\"a\0b\"}"s, 400, ""},
      {"", 400, ""},
      {" ", 400, ""},
      {"{", 400, ""},
      {R"({"a":1,})", 400, ""},
      {R"({"a" 1})", 400, ""},
      {R"({1:1})", 400, ""},
      {R"([1,])", 400, ""},
      {R"([1 2])", 400, ""},
      {"{'a':1}", 400, ""},
      // Nesting up to 128 levels, object and array alike.
      {report(R"("d":)" + nested(127)), 200, R"({"d":)" + nested(127) + "}"},
      {report(R"("d":)" + nested(128)), 400, ""},
      {nested(128), 401, ""},
      {nested(129), 400, ""},
  };
  // One reader serves the whole table, so anything it kept from an earlier body, a refused one
  // included, would show up as a wrong answer in a later case.
  ReportBody reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.body));
    const ReportOutcome before = report_by_document(c.body, kToken);
    const ReportOutcome now = report_in_one_pass(reader, c.body, kToken);
    // The document reader is held to the table and the one-pass reader to the document reader. A
    // failure here points at the table or the document side, a failure of the later checks at a
    // difference between the two.
    EXPECT_EQ(before.status, c.status);
    if (!c.payload.empty()) EXPECT_EQ(before.payload, c.payload);
    EXPECT_EQ(now.status, before.status);
    EXPECT_EQ(printable(now.payload), printable(before.payload));
  }
}

// Random reports built from pieces the readers may treat differently, then the same bytes
// mutated.
class Bodies {
 public:
  explicit Bodies(unsigned seed) : rng_(seed) {}

  // Writes an object of one to six ordinary members and, nine times in ten, one token member.
  // Before each ordinary member the token has one chance in n + 1 to be placed; if it never is, it
  // goes last. Since key() can also give "auth", a later member may replace the token, which
  // yields refusals without any mutation.
  std::string report() {
    std::string out = "{";
    const int n = pick(6);
    bool auth = chance(9, 10);
    for (int i = 0; i <= n; ++i) {
      if (i) out += ',';
      if (auth && pick(n + 1) == 0) {
        out += token_member();
        // Clearing the flag keeps the token member from being placed a second time, here or after
        // the loop.
        auth = false;
        out += ',';
      }
      // C++ leaves the order in which these calls run to the compiler, so the same seed may give
      // different bodies under another one. Checks on the random bodies should therefore not count
      // on particular texts.
      out += space() + key() + space() + ":" + space() + value(1) + space();
    }
    if (auth) out += "," + token_member();
    return out + "}";
  }

  // Works on its own copy and makes one to four edits: insert a listed byte, erase, overwrite with
  // a listed byte, or overwrite with an arbitrary one. An edit can land past the end and do
  // nothing, so the result may equal the input.
  std::string mutate(std::string s) {
    // Mostly JSON punctuation, number characters and bytes that start, continue or break UTF-8
    // sequences. NUL needs a string built with a length, because a plain literal would end at it.
    static const std::string bytes =
        std::string("{}[]\":,\\/ \tu0aeE+-.9\x7F\x80\xBF\xC0\xC2\xE0\xED\xF0\xF4\xFF", 31) +
        std::string(1, '\0');
    for (int edits = 1 + pick(4); edits > 0; --edits) {
      const std::size_t at = s.empty() ? 0 : rng_() % (s.size() + 1);
      switch (pick(4)) {
        case 0:
          s.insert(at, 1, bytes[rng_() % bytes.size()]);
          break;
        case 1:
          if (at < s.size()) s.erase(at, 1);
          break;
        case 2:
          if (at < s.size()) s[at] = bytes[rng_() % bytes.size()];
          break;
        default:
          if (at < s.size()) s[at] = static_cast<char>(rng_());
          break;
      }
    }
    return s;
  }

 private:
  // Gives 0 to n - 1, so n must be above zero. The callers that index a table pass its length as a
  // number, which has to change together with the table.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  // True for k of the `of` possible draws: chance(9, 10) holds for 0 to 8 and fails for 9.
  bool chance(int k, int of) { return pick(of) < k; }

  // Three of the seven entries are empty, so compact and spaced bodies both come up often. The
  // others are the four characters JSON accepts as white space.
  std::string space() {
    static const char* const spaces[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
    return spaces[pick(7)];
  }

  // Five of the six forms carry the right token, two of them through an escape and one after a
  // wrong duplicate. The last carries a wrong one, so a body can be valid JSON and still be
  // refused.
  std::string token_member() {
    static const char* const members[] = {
        R"("auth":{"token":"tok"})",       R"("auth":{"token":"t\u006fk"})",
        R"("\u0061uth":{"token":"tok"})",  R"("auth":{"token":"x","token":"tok"})",
        R"("auth":{"token":"tok","k":1})", R"("auth":{"token":"no"})"};
    return members[pick(6)];
  }

  std::string key() {
    static const char* const keys[] = {
        R"("a")",  R"("b")",  R"("auth")",   R"("token")",        R"("\u0061")",
        R"("A")",  R"("é")",  R"("\u00e9")", R"("\u0000")",       R"("a\u0000")",
        R"("")",   R"("ab")", R"("\/")",     R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\"",
        R"("\"")", R"("z")",  R"("\t")"};
    return keys[pick(18)];
  }

  // Joins up to five pieces, each valid by itself, so this string never makes the body invalid.
  // Broken escapes and broken UTF-8 are left to mutate().
  std::string string_value() {
    static const char* const pieces[] = {"x",        "\\\"",         "\\\\",
                                         "\\/",      "\\b",          "\\f",
                                         "\\n",      "\\r",          "\\t",
                                         "\\u0000",  "\\u001f",      "\\u007F",
                                         "\\u00e9",  "\\u20ac",      "\\ud83d\\ude00",
                                         "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                         "/",        "\x7F",         " "};
    std::string out = "\"";
    for (int k = pick(6); k > 0; --k) out += pieces[pick(21)];
    return out + "\"";
  }

  // Two times in three this picks a number from the table, which sits around the limits of 64-bit
  // integers and doubles. Otherwise it builds one from random digits.
  std::string number() {
    static const char* const numbers[] = {"0",
                                          "-0",
                                          "1",
                                          "-1",
                                          "0.5",
                                          "-0.0",
                                          "1e2",
                                          "1E-2",
                                          "1.25e+3",
                                          "1e999",
                                          "1e-999",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "-9223372036854775808",
                                          "-9223372036854775809",
                                          "9223372036854775807",
                                          "123456789012345678901234567890",
                                          "3.141592653589793238",
                                          "2.2250738585072014e-308",
                                          "5e-324",
                                          "1.7976931348623157e308"};
    if (chance(1, 3)) {
      std::string out = chance(1, 2) ? "-" : "";
      // The first digit is 1 to 9, since JSON allows no leading zero.
      out += static_cast<char>('1' + pick(9));
      // Up to 21 digits follow, for 22 at most. The largest unsigned 64-bit number has 20, so the
      // built integers fall on both sides of that limit.
      for (int k = pick(22); k > 0; --k) out += static_cast<char>('0' + pick(10));
      if (chance(1, 3)) out += "." + std::to_string(pick(1000));
      // The exponent runs from -20 to 19.
      if (chance(1, 4)) out += "e" + std::to_string(pick(40) - 20);
      return out;
    }
    return numbers[pick(21)];
  }

  // The depth is the number of arrays and objects already open around the value. Beyond 6 the draw
  // leaves out arrays and objects, which ends the recursion.
  std::string value(int depth) {
    const int kind = depth > 6 ? pick(4) : pick(7);
    switch (kind) {
      case 0:
        return string_value();
      case 1:
        return number();
      case 2: {
        static const char* const literals[] = {"true", "false", "null"};
        return literals[pick(3)];
      }
      case 3:
        // About once in thirty this gives 126 to 129 levels. Directly inside the report object,
        // 127 make 128 in total and pass, while 128 make 129 and are refused. Further in, the
        // levels already open count as well.
        return chance(1, 30) ? nested(126 + pick(4)) : number();
      case 4: {
        std::string out = "[";
        // The counter runs down, so the comma is left out at 1, after the last element.
        for (int k = pick(4); k > 0; --k) out += value(depth + 1) + (k > 1 ? "," : "");
        return out + "]";
      }
      default: {
        std::string out = "{";
        for (int k = pick(5); k > 0; --k) {
          out += key() + ":" + value(depth + 1) + (k > 1 ? "," : "");
        }
        return out + "}";
      }
    }
  }

  // Every choice draws from this one sequence. Adding or removing a draw anywhere changes the
  // bodies that follow, and with them the counts the random test checks.
  std::mt19937 rng_;
};

TEST(GsiReport, AgreesWithTheDocumentOnRandomAndMutatedBodies) {
  Bodies bodies(20261217);
  ReportBody reader;
  int seen[3] = {0, 0, 0};  // 200, 400, 401
  for (int i = 0; i < 4000; ++i) {
    std::string body = bodies.report();
    // Each round compares the body as built and one mutated copy, which makes 8000 comparisons.
    // The untouched bodies supply many of the accepted ones, the mutated ones many of the syntax
    // errors.
    for (const std::string& b : {body, bodies.mutate(body)}) {
      const ReportOutcome before = report_by_document(b, kToken);
      const ReportOutcome now = report_in_one_pass(reader, b, kToken);
      // Compares status and payload together and stops at the first difference, printing both
      // outcomes with the body that caused them.
      ASSERT_EQ(now, before) << printable(b) << "\n now: " << now.status << " "
                             << printable(now.payload) << "\n was: " << before.status << " "
                             << printable(before.payload);
      // Counts by the document reader's answer, which equals the other one's once the assertion
      // above has passed.
      ++seen[before.status == 200 ? 0 : before.status == 400 ? 1 : 2];
    }
  }
  // The bodies reach every answer often enough to mean something.
  EXPECT_GT(seen[0], 1500);
  EXPECT_GT(seen[1], 1500);
  EXPECT_GT(seen[2], 300);
}

// A reader that has grown on a large body must still give right answers after trim(), with nothing
// of the large body showing in the small one's payload.
TEST(GsiReport, ALargeBodyThenASmallOneAfterTrim) {
  std::string big = R"({"auth":{"token":"tok"},"a":[)";
  // Multiples of 7 are written negative, so 6, -7 and 8 follow each other and both signs are read.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i % 7 ? i : -i) + ",";
  // The escaped name decodes to "b", so this object holds a duplicate at the very end of the body,
  // where the later value 0 counts.
  big += R"({"\u0062":"\n","b":0}]})";
  ReportBody reader;
  EXPECT_EQ(report_in_one_pass(reader, big, kToken), report_by_document(big, kToken));
  reader.trim();
  // The members come in reverse order to show that sorting still works after the trim.
  const std::string small = report(R"("z":1,"y":[true])");
  EXPECT_EQ(report_in_one_pass(reader, small, kToken),
            (ReportOutcome{200, R"({"y":[true],"z":1})"}));
}

}  // namespace
}  // namespace corvel::integrations::gsi
