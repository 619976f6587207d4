/*
 * Checks which web addresses and file paths a permission lets through, how an address is split
 * into the parts those rules compare, and which addresses may be opened outside. In both scope
 * tests a denied entry beats an allowed one that matches the same target.
 */
#include <gtest/gtest.h>

#include <string>

#include "scope/scope.hpp"

namespace shell {
namespace {

TEST(HttpScope, DeniedEntriesWinAndPartsAreCompared) {
  Permission p;
  p.allow_scope = {Json{{"url", "https://*"}}, Json{{"url", "http://host:8080/api/*"}}};
  // The entry has no path, yet it covers "/" and "/page" alike, and the host is compared without
  // regard to case.
  p.deny_scope = {Json{{"url", "https://bad.example"}}};
  EXPECT_FALSE(url_in_scope(p, "https://bad.example/"));
  EXPECT_FALSE(url_in_scope(p, "https://BAD.example/page"));
  EXPECT_TRUE(url_in_scope(p, "https://bad.example:8443/"));  // the denied entry names port 443
  EXPECT_TRUE(url_in_scope(p, "https://good.example/"));
  EXPECT_TRUE(url_in_scope(p, "http://host:8080/api/x"));
  EXPECT_FALSE(url_in_scope(p, "http://host:8080/other"));
  // Without a port the address means 80, and the allowed entry names 8080.
  EXPECT_FALSE(url_in_scope(p, "http://host/api/x"));
  // An empty permission admits nothing.
  EXPECT_FALSE(url_in_scope(Permission{}, "https://example.com/"));
}

TEST(ParseUrl, SplitsTheParts) {
  // Scheme and host come out in lower case; the user information keeps its case.
  auto u = parse_url("HTTP://User:Pw@Example.COM:8080/a/b?q#f");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "http");
  EXPECT_EQ(u->userinfo, "User:Pw");
  EXPECT_EQ(u->host, "example.com");
  EXPECT_EQ(u->port, 8080);
  EXPECT_EQ(u->path, "/a/b");
  auto v = parse_url("https://[::1]/x");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->host, "[::1]");
  // The address names no port, so the scheme supplies it.
  EXPECT_EQ(v->effective_port(), 443);
  EXPECT_FALSE(parse_url("mailto:a@b"));
  EXPECT_FALSE(parse_url("http://"));
  EXPECT_FALSE(parse_url("http://a b/"));
}

TEST(FsScope, DeniedPatternsWin) {
  Permission q;
  q.allow_scope = {Json{{"path", "/data/*"}}};
  // "/data/secret.txt" matches both patterns, so only the order of precedence refuses it.
  q.deny_scope = {Json{{"path", "/data/secret*"}}};
  EXPECT_TRUE(path_in_scope(q, "/data/a"));
  EXPECT_FALSE(path_in_scope(q, "/data/secret.txt"));
  EXPECT_FALSE(path_in_scope(q, "/etc/passwd"));
}

TEST(OpenPattern, AdmitsMailTelAndWebAddressesOnly) {
  // The pattern is strict from the first character: a leading space or an upper-case scheme is
  // refused, and so is a web host as short as "a".
  struct C {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com", true},
      {"http://example.com/x", true},
      {"mailto:someone@example.com", true},
      {"tel:12345", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"steam://run/10", false},
      {"https://", false},
      {"https://a", false},
      {"ftp://example.com", false},
      {" https://example.com", false},
      {"corvel://invite/x", false},
      {"HTTPS://example.com", false},
      {"https://-x.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(open_pattern_allows(c.url), c.allowed);
  }
}

}  // namespace
}  // namespace shell
