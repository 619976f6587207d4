// Runs the fuzz bodies over random and mutated inputs in the normal test run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz_bodies.hpp"

namespace corvel::integrations::fuzz {
namespace {

// Every input starts as a copy of one seed and gets one to eight random single-byte edits. The
// generator starts from a fixed number, so each run makes the same inputs and a failure can be
// repeated. The seed list must not be empty, because its size is used as a divisor.
std::vector<std::string> mutations(const std::vector<std::string>& seeds, int count) {
  std::mt19937 rng(7);
  const std::string alphabet = "{}\"\\/ \t\r\n:+-0123456789abcACzZ\xC2\xA0\xFF";
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s = seeds[rng() % seeds.size()];
    for (int edits = 1 + static_cast<int>(rng() % 8); edits > 0; --edits) {
      // The position may equal the length, which lets an insertion append. Erasing and overwriting
      // need an existing byte, so they skip that position and the edit is spent without effect.
      std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
      switch (rng() % 3) {
        case 0:
          s.insert(at, 1, alphabet[rng() % alphabet.size()]);
          break;
        case 1:
          if (at < s.size()) s.erase(at, 1);
          break;
        default:
          if (at < s.size()) s[at] = static_cast<char>(rng());
          break;
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Calls the body 20000 times in a row and drops what it returns.
template <typename Body>
void run(Body body, const std::vector<std::string>& seeds) {
  for (const auto& input : mutations(seeds, 20000)) {
    body(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
}

TEST(FuzzSmoke, KeyValues) {
  run(keyvalues, {R"("libraryfolders" { "0" { "path" "/x" "apps" { "730" "1" } } })", "a { b } c d",
                  "// c\nk \"v\\n\" #x [y]", "{{{{"});
}

TEST(FuzzSmoke, RequestHead) {
  run(request_head, {"POST /gsi/x HTTP/1.1\r\nContent-Length: 10\r\nConnection: close",
                     "GET / HTTP/1.0\r\nconnection:keep-alive", "+18446744073709551615"});
}

TEST(FuzzSmoke, GsiReport) {
  run(gsi_report,
      {R"({"auth":{"token":"tok"},"b":[1,-0,1e2,"\u00e9\ud83d\ude00"],"a":{"x":1,"x":2}})",
       R"({"\u0061uth":{"token":"tok"},"n":18446744073709551616})", R"([[[["\\\/\n"]]]])"});
}

}  // namespace
}  // namespace corvel::integrations::fuzz
