#pragma once
// Glob patterns matched against a whole text: the window labels of the permission tables and
// the paths of the add-ons' scopes.
#include <expected>
#include <string>
#include <string_view>

namespace shell {

enum class GlobSyntax {
  star,   // `*` any run of characters, the empty one too; any other character stands for itself
  label,  // also `?` one character, and `[abc]`, `[a-z]`, `[!a]` or `[^a]` one of a set
};

bool glob_match(std::string_view pattern, std::string_view text, GlobSyntax syntax);

// An error text when a label pattern is malformed (an unclosed class).
std::expected<void, std::string> validate_glob(std::string_view pattern);

}  // namespace shell
