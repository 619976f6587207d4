#pragma once
// Display-free checks the add-ons make against the scopes handed to them with a call.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace shell {

struct Url {
  std::string scheme;  // lower case
  std::string userinfo;
  std::string host;  // lower case, brackets kept for IPv6
  std::optional<int> port;
  std::string path;  // from the first `/` after the authority; may be empty
  int effective_port() const;
};

// Parses an absolute hierarchical URL (scheme://authority...).
std::expected<Url, std::string> parse_url(std::string_view text);

// An http scope entry {url: pattern} against a URL, compared as parts: scheme, host, port, path.
// In a pattern, a host `*` alone means any address; a port `*` any port (the default included);
// a missing port the scheme's default; a missing path any path. A URL with user information is
// never allowed.
bool url_in_scope(const Permission& scopes, std::string_view url);

// An fs scope entry {path: glob} against a path; a denied entry wins; no entries: nothing.
bool path_in_scope(const Permission& scopes, std::string_view path);

// The addresses plugin:shell|open admits: mailto:, tel:, http and https.
bool open_pattern_allows(std::string_view url);

}  // namespace shell
