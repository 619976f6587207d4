// Where a followed link goes: our pages stay, our own blobs download, the rest leave.
#include <gtest/gtest.h>

#include "navigation_rules.hpp"

namespace shell {
namespace {

TEST(FollowedLink, OnlyBlobsOfOurOwnOriginDownload) {
  struct Case {
    const char* uri;
    const char* dev_server;
    LinkVerdict want;
  };
  const Case cases[] = {
      {"app://localhost/index.html", "", LinkVerdict::follow},
      {"blob:app://localhost/6f1c2b0e-4d1a-4c51-9b7e-0d2f7e3a9c11", "", LinkVerdict::download},
      // Another origin's blob, or a name that only starts like ours, is not our file.
      {"blob:https://example.com/6f1c2b0e-4d1a-4c51-9b7e-0d2f7e3a9c11", "",
       LinkVerdict::open_outside},
      {"blob:app://localhost.example.com/6f1c2b0e", "", LinkVerdict::open_outside},
      {"blob:app://localhost", "", LinkVerdict::open_outside},
      {"app://localhostx/index.html", "", LinkVerdict::open_outside},
      {"https://corvel.example/terms", "", LinkVerdict::open_outside},
      {"data:text/plain,hi", "", LinkVerdict::open_outside},
      // A development build's server counts as ours, for pages and blobs alike.
      {"http://127.0.0.1:4500/index.html", "http://127.0.0.1:4500", LinkVerdict::follow},
      {"blob:http://127.0.0.1:4500/6f1c2b0e", "http://127.0.0.1:4500", LinkVerdict::download},
      {"blob:http://127.0.0.1:4500/6f1c2b0e", "", LinkVerdict::open_outside},
  };
  for (const auto& c : cases)
    EXPECT_EQ(followed_link_verdict(c.uri, c.dev_server), c.want) << c.uri;
}

}  // namespace
}  // namespace shell
