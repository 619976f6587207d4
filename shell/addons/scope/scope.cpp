/*
 * Decides whether a URL or path is covered by the scopes of a permission. parse_url splits a URL
 * into a Url with scheme and host in lower case; url_in_scope refuses what does not parse or
 * carries user information, then tries the deny entries before the allow entries, comparing part
 * by part in entry_matches_url. path_in_scope keeps the same order with a plain glob.
 * open_pattern_allows stands apart: it uses a fixed regular expression and no scopes.
 */
#include "scope/scope.hpp"

#include <algorithm>
#include <charconv>
#include <regex>

#include "shell/glob.hpp"

namespace shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  // No known default. A pattern and a URL of such a scheme, both without a port, still agree, as
  // both sides give -1.
  return -1;
}

bool entry_matches_url(const Json& entry, const Url& url) {
  if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) return false;
  std::string pattern = entry["url"].get<std::string>();
  auto sep = pattern.find("://");
  if (sep == std::string::npos) return false;
  if (lower(pattern.substr(0, sep)) != url.scheme) return false;
  std::string_view rest = std::string_view(pattern).substr(sep + 3);
  if (rest == "*") return true;
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  std::string_view host = authority, port;
  // A colon with a "]" after it belongs to an IPv6 address: "[::1]" has no port, while
  // "[::1]:8080" splits at its last colon.
  if (auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host != "*" && lower(host) != url.host) return false;
  if (port.empty()) {
    if (url.effective_port() != default_port(url.scheme)) return false;
  } else if (port != "*") {
    int want = 0;
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), want);
    // The number must fill the whole port text, so a pattern port such as "80x" matches nothing.
    if (ec != std::errc() || p != port.data() + port.size() || want != url.effective_port())
      return false;
  }
  if (path.empty()) return true;
  return glob_match(path, url.path.empty() ? "/" : url.path, GlobSyntax::star);
}

bool entry_matches_path(const Json& entry, std::string_view path) {
  if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return false;
  return glob_match(entry["path"].get<std::string>(), path, GlobSyntax::star);
}

}  // namespace

int Url::effective_port() const {
  return port ? *port : default_port(scheme);
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  auto fail = [&] { return std::unexpected("not an absolute URL: " + std::string(text)); };
  auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return fail();
  Url u;
  u.scheme = lower(text.substr(0, sep));
  for (char c : u.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return fail();
  std::string_view rest = text.substr(sep + 3);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (end != std::string_view::npos) {
    std::string_view tail = rest.substr(end);
    if (tail.front() == '/') u.path = std::string(tail.substr(0, tail.find_first_of("?#")));
  }
  // A backslash or whitespace in the authority is read differently by different parsers.
  if (authority.find_first_of("\\ \t\r\n") != std::string_view::npos) return fail();
  // The last "@" counts, so "a@b@host" gives the user information "a@b" and the host "host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    u.userinfo = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  // From here on authority is narrowed to ":port", or to nothing, while host takes the rest.
  std::string_view host = authority;
  if (host.starts_with('[')) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return fail();
    std::string_view after = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail();
      authority = after;  // ":port"
    } else {
      authority = {};
    }
  } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
    authority = host.substr(colon);
    host = host.substr(0, colon);
  } else {
    authority = {};
  }
  if (host.empty()) return fail();
  u.host = lower(host);
  if (!authority.empty()) {
    std::string_view port = authority.substr(1);
    if (!port.empty()) {
      int v = 0;
      auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), v);
      if (ec != std::errc() || p != port.data() + port.size() || v < 0 || v > 65535) return fail();
      u.port = v;
    }
  }
  return u;
}

bool url_in_scope(const Permission& scopes, std::string_view text) {
  auto url = parse_url(text);
  if (!url || !url->userinfo.empty()) return false;
  // A deny match ends the search, whatever the allow entries say. With no allow entry that
  // matches, the answer is no.
  for (const Json& e : scopes.deny_scope)
    if (entry_matches_url(e, *url)) return false;
  for (const Json& e : scopes.allow_scope)
    if (entry_matches_url(e, *url)) return true;
  return false;
}

bool path_in_scope(const Permission& scopes, std::string_view path) {
  for (const Json& e : scopes.deny_scope)
    if (entry_matches_path(e, path)) return false;
  for (const Json& e : scopes.allow_scope)
    if (entry_matches_path(e, path)) return true;
  return false;
}

bool open_pattern_allows(std::string_view url) {
  // Compiled once and case-sensitive. Both \w+ and .+ need a character of their own, so "tel:12"
  // passes and "tel:1" does not.
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(url.begin(), url.end(), pattern);
}

}  // namespace shell
