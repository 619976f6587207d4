// The scopes the permission tables give, read through the shell's matchers.
#include <gtest/gtest.h>

#include <string>

#include "authority.hpp"
#include "scope/scope.hpp"

namespace corvel {
namespace {

using shell::Permission;
using test::check_permission;

TEST(HttpGrant, LoopbackAndHttpsOnly) {
  Permission p = check_permission("plugin:http|fetch", "main", true);
  struct C {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/", true},
      {"https://example.com", true},
      {"https://example.com:8443/x?y=1", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"http://localhost:4600/api", true},
      {"http://localhost/", true},  // a `*` port includes the default one
      {"http://127.0.0.1:1/", true},
      {"http://127.0.0.1/", true},
      {"http://LOCALHOST:9/", true},
      {"http://example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1.nip.io/", false},
      {"http://127.0.0.2/", false},
      {"http://localhost:1@example.com/", false},
      {"https://user:pw@example.com/", false},
      {"http://localhost@example.com/", false},
      {"http://localhost\\@example.com/", false},
      {"ws://localhost:4600/", false},
      {"ftp://localhost/", false},
      {"localhost:4600", false},
      {"", false},
      {"http://localhost:99999/", false},
      {"http://localhost:80x/", false},
      {"http://[::1]:80/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(shell::url_in_scope(p, c.url), c.allowed);
  }
}

// Being granted the command gives no path with it: root, absolute, empty, relative and home-style
// paths are all out of scope.
TEST(FsGrant, NoPathIsInScope) {
  Permission p = check_permission("plugin:fs|exists", "main", true);
  for (const char* path : {"/", "/tmp/x", "", ".", "~/.config", "$HOME/a"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(shell::path_in_scope(p, path));
  }
}

}  // namespace
}  // namespace corvel
