/*
 * Matches text against shell-style patterns, where `*` stands for any run of characters, even an
 * empty one. The label syntax adds `?` and bracket classes; otherwise both are plain characters.
 * validate_glob reports an unclosed class, while glob_match just treats it as a mismatch.
 */
#include "shell/glob.hpp"

namespace shell {
namespace {

bool class_match(std::string_view set, char c) {
  bool negate = !set.empty() && (set.front() == '!' || set.front() == '^');
  if (negate) set.remove_prefix(1);
  bool hit = false;
  for (size_t i = 0; i < set.size(); ++i) {
    // A dash is a range only with a character on both sides: "a-c" takes b, while in "a-" the dash
    // is literal.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      hit |= set[i] <= c && c <= set[i + 2];
      i += 2;
    } else {
      hit |= set[i] == c;
    }
  }
  return hit != negate;
}

}  // namespace

std::expected<void, std::string> validate_glob(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '[') continue;
    // The search skips one character after the bracket, so "[]]" is a class holding "]".
    auto close = pattern.find(']', i + 2);
    if (close == std::string_view::npos)
      return std::unexpected("unclosed character class in label pattern `" + std::string(pattern) +
                             "`");
    i = close;
  }
  return {};
}

bool glob_match(std::string_view p, std::string_view t, GlobSyntax syntax) {
  const bool label = syntax == GlobSyntax::label;
  // Iterative match with one backtrack point for the last `*`.
  size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ti;
      continue;
    }
    if (pi < p.size()) {
      if (label && p[pi] == '?') {
        ++pi, ++ti;
        continue;
      }
      if (label && p[pi] == '[') {
        auto close = p.find(']', pi + 2);
        if (close != std::string_view::npos &&
            class_match(p.substr(pi + 1, close - pi - 1), t[ti])) {
          pi = close + 1, ++ti;
          continue;
        }
      } else if (p[pi] == t[ti]) {
        ++pi, ++ti;
        continue;
      }
    }
    // On a mismatch the last star swallows one more character and matching resumes after it. For
    // "a*bc" on "abbc", c fails against the second b, so the star takes the first b and "bc" then
    // fits.
    if (star == std::string_view::npos) return false;
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace shell
