// The check-and-download pass against the loopback update server.
#include <gtest/gtest.h>

#include "support.hpp"
#include "updater/updater.hpp"

namespace corvel::updater::test {
namespace {

using Strings = std::vector<std::string>;

// The tests build on one order of calls: publish a release or set raw routes, make an app, run a
// pass, then compare the recorded events, the stderr text and the kept package. Routes have to be
// in place before the pass, because the pass fetches the manifest straight away. Loops over cases
// clear the events first, since the recorder is shared between cases.
class PassTest : public ServerTest {
 protected:
  // One pass; the stderr it wrote.
  std::string pass(const std::shared_ptr<App>& app) {
    // Descriptor 2 has to be captured before the pass starts, or a line printed early would be
    // lost. The text is read while the capture is still alive. An empty result therefore means
    // that the pass reported no failure.
    Capture err(2);
    run_task(check_for_update_now(app));
    return err.text();
  }
  // Takes the lock itself, so don't call it while holding pending_lock. It tells whether a package
  // is kept, not whether that package has any bytes.
  bool pending(const std::shared_ptr<App>& app) {
    std::lock_guard lock(app->state.pending_lock);
    return app->state.pending.has_value();
  }
};

// With 200,000 bytes in pieces of 2,000 there are 100 pieces, yet progress may be reported in
// steps of 2 % at the least. That leaves about 50 reports, which is what the bound further down
// checks.
TEST_F(PassTest, NewerVersionIsDownloadedVerifiedAndKept) {
  Release release;
  release.package = std::string(200'000, 'x');
  // Pieces of 1 % each, with a pause so they arrive one by one.
  release.package_route = {{"chunk_size", 2'000}, {"chunk_delay_ms", 2}};
  publish(*server, release);
  auto app = make_app();

  EXPECT_EQ(pass(app), "");
  // Several events carry "downloading" here, but the list names it once: states() gives the
  // sequence of states with repeats merged, while all() keeps each event.
  EXPECT_EQ(events.states(), (Strings{"checking", "downloading", "ready"}));
  const auto all = events.all();
  EXPECT_EQ(all[1]["progress"], 0.0);
  EXPECT_EQ(all[1]["version"], "1.8.0");
  EXPECT_EQ(all[1]["notes"], "Faster start");
  double last = 0.0;
  int rises = 0;
  // Index 0 is "checking", index 1 the opening "downloading" at 0.0, and the last one "ready", so
  // the loop covers the reports between. Writing i + 1 < size avoids the unsigned wrap that size()
  // - 1 would give on an empty list.
  for (std::size_t i = 2; i + 1 < all.size(); ++i) {
    const double p = all[i]["progress"];
    SCOPED_TRACE(p);
    EXPECT_EQ(all[i]["state"], "downloading");
    // The final report may follow the one before by less than 2 %, since 1.0 must be sent in any
    // case. Other reports need the full step.
    EXPECT_TRUE(p == 1.0 || p - last >= 0.02);
    last = p;
    ++rises;
  }
  EXPECT_EQ(last, 1.0);
  // Fifty steps of 0.02 lead from 0.0 to 1.0, and one more is allowed for a short final step.
  EXPECT_LE(rises, 51);
  // Comparing the dumped text pins the order of the keys and the explicit nulls as well as the
  // values. Progress goes back to null once the package is ready.
  EXPECT_EQ(all.back().dump(),
            R"({"state":"ready","version":"1.8.0","notes":"Faster start","progress":null,)"
            R"("needsAdmin":false,"manualOnly":false,"error":null})");
  std::lock_guard lock(app->state.pending_lock);
  ASSERT_TRUE(app->state.pending);
  EXPECT_EQ(app->state.pending->bytes, release.package);
  EXPECT_EQ(app->state.pending->update.version, "1.8.0");
}

// A chunked answer announces no length, and an announced length of 0 can't be divided by. In both
// cases the opening 0.0 is the sole progress value and "ready" follows directly.
TEST_F(PassTest, WithoutAUsableLengthNoProgressIsReported) {
  for (const nlohmann::json& route : {nlohmann::json{{"chunked", true}, {"chunk_size", 1000}},
                                      nlohmann::json{{"content_length", 0}}}) {
    SCOPED_TRACE(route.dump());
    events.clear();
    Release release;
    // The body has to agree with the route: 50,000 bytes for the chunked answer, and none where
    // the length is given as 0. An empty package that verifies is kept like any other.
    release.package = route.contains("chunked") ? std::string(50'000, 'y') : "";
    release.package_route = route;
    publish(*server, release);
    auto app = make_app();
    EXPECT_EQ(pass(app), "");
    const auto all = events.all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]["state"], "downloading");
    EXPECT_EQ(all[1]["progress"], 0.0);
    EXPECT_EQ(all[2]["state"], "ready");
    EXPECT_TRUE(pending(app));
  }
}

// The first report may already be the last: the body is small enough to arrive whole, so progress
// goes from 0.0 to 1.0 with nothing between. The events are checking, downloading at 0.0,
// downloading at 1.0 and ready.
TEST_F(PassTest, OnePieceWithTheRightTotalReportsOnceThenReady) {
  Release release;
  release.package = std::string(3'000, 'z');
  publish(*server, release);
  auto app = make_app();
  pass(app);
  const auto all = events.all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2]["progress"], 1.0);
  EXPECT_EQ(all[3]["state"], "ready");
}

TEST_F(PassTest, SameOrOlderVersionIsCurrentWithoutTouchingThePackage) {
  // Compared with 1.7.21, the first is equal, the second is lower because 3 is less than 21 as a
  // number (as text it would sort higher), and the third is a prerelease, which ranks below its
  // own release.
  for (const char* version : {"1.7.21", "1.7.3", "1.7.21-beta.1"}) {
    SCOPED_TRACE(version);
    events.clear();
    Release release;
    release.version = version;
    publish(*server, release);
    auto app = make_app();
    // A stale offer shown before must not survive "current".
    set_status(*app, [](UpdateStatus& s) {
      s.version = "9.9.9";
      s.notes = "old";
    });
    EXPECT_EQ(pass(app), "");
    const auto all = events.all();
    // The set_status call above sends an event of its own, so "checking" is at index 1 and
    // "current" at index 2.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]["state"], "checking");
    EXPECT_EQ(all[1]["version"], "9.9.9");  // checking keeps what was shown
    EXPECT_EQ(all[2].dump(), R"({"state":"current","version":null,"notes":null,"progress":null,)"
                             R"("needsAdmin":false,"manualOnly":false,"error":null})");
  }
  EXPECT_EQ(server->count("/pkg.bin"), 0);
}

// Every way a package can fail ends in "error" with the line on stderr and nothing kept.
TEST_F(PassTest, BadPackagesEndInErrorWithNothingPending) {
  struct Case {
    std::string name;
    Release release;
    // The start of the message. What follows a colon is the underlying cause, which the test
    // leaves open.
    std::string error;
  };
  std::vector<Case> cases;
  {
    Release r;
    r.tamper = true;
    cases.push_back({"tampered", r, "The update package's signature is not valid: "});
  }
  {
    // The package is intact but signed with a key other than the one the app is configured with,
    // so the check must fail just as it does for changed bytes.
    Release r;
    r.key = "updater-other";
    cases.push_back({"wrong key", r, "The update package's signature is not valid: "});
  }
  {
    // The signature itself verifies here. The refusal comes from comparing the version in the
    // signed comment with the version offered, so an old package can't pass under a new number.
    Release r;
    r.trusted = "version:1.7.0";  // an older signed package offered as 1.8.0
    cases.push_back(
        {"other version signed", r, "The update package is not signed for version 1.8.0."});
  }
  {
    // A signed comment that names no version counts as a mismatch, not as permission to skip the
    // comparison.
    Release r;
    r.trusted = "timestamp:1700000000 file:pkg.bin";
    cases.push_back(
        {"no version signed", r, "The update package is not signed for version 1.8.0."});
  }
  {
    // The server promises 20,000 bytes and sends 10,000, so the transfer has to be judged by the
    // announced length and not by the connection closing.
    Release r;
    r.package = std::string(10'000, 'q');
    r.package_route = {{"content_length", 20'000}};
    cases.push_back({"truncated", r, "Failed to download the update package: "});
  }
  {
    Release r;
    r.package_route = {{"status", 404}};
    cases.push_back({"not found", r,
                     "Failed to download the update package: the server answered with status "
                     "404"});
  }
  {
    // With an empty body no piece of data arrives, so the status has to be noticed without one.
    Release r;
    r.package_route = {{"status", 503}, {"body", ""}};
    cases.push_back({"unavailable, empty body", r,
                     "Failed to download the update package: the server answered with status "
                     "503"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    publish(*server, c.release);
    auto app = make_app();
    const std::string err = pass(app);
    // "downloading" is announced before the server has answered, so it appears even when the
    // answer is a 404.
    EXPECT_EQ(events.states(), (Strings{"checking", "downloading", "error"}));
    const auto last = events.all().back();
    const std::string text = last["error"];
    EXPECT_TRUE(text.starts_with(c.error)) << text;
    EXPECT_EQ(last["version"], "1.8.0");  // the offer stays shown
    EXPECT_EQ(last["progress"], nullptr);
    // The event and the stderr line carry the same message, so the expected line is built from the
    // event's own text.
    EXPECT_EQ(err, "[Updater] Background update failed: " + text + "\n");
    EXPECT_FALSE(pending(app));
  }
}

TEST_F(PassTest, ManifestFailuresEndInError) {
  struct Case {
    std::string name;
    nlohmann::json route;
    std::string detail;
  };
  // Each entry is refused for one reason. The oversized body is valid JSON followed by 1,048,576
  // spaces, so its size alone is wrong. The NUL is appended as a character because a plain literal
  // would end there, and a parser that stopped at it would accept the object before it. The
  // redirect is refused for its protocol, before a connection to port 1 is tried.
  const Case cases[] = {
      {"server error", {{"status", 500}}, "the server answered with status 500"},
      {"not json", {{"body", "<html>"}}, "the answer is not JSON"},
      {"no version", {{"body", R"({"notes":"x"})"}}, "no version"},
      {"bad version", {{"body", R"({"version":"next"})"}}, "the version is not a semantic version"},
      {"no platform",
       {{"body", R"({"version":"1.8.0","platforms":{"windows-x86_64":{}}})"}},
       "no package for linux-x86_64"},
      {"larger than 1 MiB",
       {{"body", R"({"version":"1.8.0"})" + std::string(1024 * 1024, ' ')}},
       "the release JSON is too large"},
      {"nested too deep",
       {{"body", R"({"version":"1.8.0","x":)" + std::string(40, '[') + std::string(40, ']') + "}"}},
       "the answer is not JSON"},
      {"NUL after the object",
       {{"body", std::string(R"({"version":"1.8.0"})") + '\0' + "x"}},
       "the answer is not JSON"},
      // "\u00ff" is two bytes above 0x7F, which a lax decoder reads as "//".
      {"signature with bytes outside base64",
       {{"body",
         R"({"version":"1.8.0","platforms":{"linux-x86_64":{"url":"https://x/p","signature":"QU\u00ff"}}})"}},
       "the signature is not base64"},
      {"redirect to http",
       {{"status", 302}, {"location", "http://127.0.0.1:1/update.json"}},
       "Protocol \"http\" not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    // The routes are set directly instead of through publish, so the manifest is exactly the
    // case's answer.
    server->set_routes({{kManifestPath, c.route}});
    auto app = make_app();
    const std::string err = pass(app);
    // No "downloading" in between: a manifest that can't be used ends the pass before a package is
    // asked for.
    EXPECT_EQ(events.states(), (Strings{"checking", "error"}));
    const std::string text = events.all().back()["error"];
    EXPECT_TRUE(text.starts_with("Could not fetch a valid release JSON from the remote: "));
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
    EXPECT_EQ(err, "[Updater] Background update failed: " + text + "\n");
  }
}

// The manifest's bound and depth leave room for any real one: 1 MiB exactly, nested 32 deep.
TEST_F(PassTest, ManifestAtItsBoundsIsRead) {
  // The version equals the running one, so the pass ends as "current" and the manifest needs no
  // platforms entry.
  std::string body =
      R"({"version":"1.7.21","x":)" + std::string(30, '[') + std::string(30, ']') + "}";
  // The body is 85 bytes so far, so 1,048,491 spaces bring it to exactly 1,048,576. One more byte
  // would be over the bound.
  body += std::string(1024 * 1024 - body.size(), ' ');
  server->set_routes({{kManifestPath, {{"body", body}}}});
  auto app = make_app();
  EXPECT_EQ(pass(app), "");
  EXPECT_EQ(events.states(), (Strings{"checking", "current"}));
}

TEST_F(PassTest, OnlyHttpsWithATrustedCertificate) {
  publish(*server, Release{});
  UpdateServer plain(home->path() / "srv", /*tls=*/false);
  struct Case {
    std::string name;
    std::string endpoint;
    std::string cert;
  };
  // One thing is wrong in each case: the first has a matching certificate but no TLS, the second
  // has TLS but a certificate that doesn't vouch for the server.
  const Case cases[] = {
      {"plain http", plain.manifest_url(), "server-cert.pem"},
      {"untrusted certificate", server->manifest_url(), "other-cert.pem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    ::setenv("SSL_CERT_FILE", (kSource / "tests/updater-server" / c.cert).c_str(), 1);
    auto app = make_app();
    app->config.endpoint = c.endpoint;
    pass(app);
    EXPECT_EQ(events.states(), (Strings{"checking", "error"}));
  }
  // Neither server sees a request: the scheme is refused up front, and the TLS handshake fails
  // before HTTP begins.
  EXPECT_EQ(server->count(kManifestPath) + plain.count(kManifestPath), 0);
}

#ifdef CORVEL_TEST_HOOKS
// A test build trusts the local update server's authority at the address it is given, and
// only there: the system's trust (here an unrelated certificate) holds everywhere else.
TEST_F(PassTest, TestTrustHoldsForItsOriginAlone) {
  publish(*server, Release{});
  ::setenv("SSL_CERT_FILE", (kSource / "tests/updater-server/other-cert.pem").c_str(), 1);
  const std::string pem = read_text(kSource / "tests/updater-server/server-cert.pem");
  const std::string base = server->base();
  struct Case {
    std::string name;
    std::string origin;
    std::string end;
  };
  // For a server on port 40123 the second origin ends in 4012 and the third in 401230. A plain
  // prefix comparison of the address would accept the second, so the whole port has to match.
  const Case cases[] = {
      {"the server's own origin", base, "ready"},
      {"an origin whose port the server's only begins with", base.substr(0, base.size() - 1),
       "error"},
      {"another port", base + "0", "error"},
      {"none", "", "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    trust_certificate_for(c.origin, pem);
    auto app = make_app();
    pass(app);
    ASSERT_FALSE(events.all().empty());
    EXPECT_EQ(events.all().back()["state"], c.end);
  }
  // The trust belongs to the process and not to an app, so it has to be cleared or later tests
  // would inherit it.
  trust_certificate_for("", "");
}
#endif

TEST_F(PassTest, ProxyVariablesAndTheCgiRule) {
  publish(*server, Release{});
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::string end;
  };
  // Port 1 on loopback refuses connections: a request that goes to the proxy fails.
  const Case cases[] = {
      {{{"HTTPS_PROXY", "http://127.0.0.1:1"}}, "error"},
      {{{"ALL_PROXY", "http://127.0.0.1:1"}}, "error"},
      {{{"HTTPS_PROXY", "http://127.0.0.1:1"}, {"NO_PROXY", "127.0.0.1"}}, "ready"},
      {{{"HTTPS_PROXY", "http://127.0.0.1:1"}, {"REQUEST_METHOD", "GET"}}, "ready"},
  };
  for (const auto& c : cases) {
    events.clear();
    // The variables are set before the app is made and the pass runs, so they are in place
    // whenever they are read.
    for (auto [k, v] : c.env) ::setenv(k, v, 1);
    auto app = make_app();
    pass(app);
    // Unset before the assertions: a failing ASSERT leaves the function at once and would hand the
    // proxy settings on to later tests.
    for (auto [k, v] : c.env) ::unsetenv(k);
    SCOPED_TRACE(c.env.front().first + std::string(" ") + c.env.back().first);
    ASSERT_FALSE(events.all().empty());
    EXPECT_EQ(events.all().back()["state"], c.end);
  }
}

TEST_F(PassTest, PackagesOverTheLimitAreRefused) {
  struct Case {
    std::string name;
    nlohmann::json route;
  };
  // The first case can be refused from the announced length. The second announces none, so the
  // bytes have to be counted: 16 pieces of 65,536 reach the limit exactly, and the one byte after
  // them exceeds it.
  const Case cases[] = {
      {"announced length", nlohmann::json::object()},
      {"bytes received", {{"chunked", true}, {"chunk_size", 65'536}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    Release release;
    release.package = std::string((1u << 20) + 1, 'L');
    release.package_route = c.route;
    publish(*server, release);
    auto app = make_app();
    app->config.max_package_bytes = 1u << 20;
    pass(app);
    EXPECT_EQ(events.all().back()["error"], "The update package is larger than the 1 MiB limit.");
    EXPECT_FALSE(pending(app));
  }
}

// "checking" is sent before the updater is built, so a bad configuration still shows as a pass
// that ended in "error". The config is changed after make_app has filled it with working values.
TEST_F(PassTest, BuildFailuresEndInError) {
  struct Case {
    std::string name;
    std::function<void(SelfUpdateConfig&)> change;
    std::string error;
  };
  const Case cases[] = {
      {"no endpoint", [](SelfUpdateConfig& c) { c.endpoint.clear(); },
       "Updater does not have any endpoints set."},
      {"bad key", [](SelfUpdateConfig& c) { c.pubkey = "not a key"; },
       "The update public key is not valid: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    auto app = make_app();
    c.change(app->config);
    pass(app);
    EXPECT_EQ(events.states(), (Strings{"checking", "error"}));
    EXPECT_TRUE(events.all().back()["error"].get<std::string>().starts_with(c.error));
  }
  // Both faults are found while building, so the server isn't contacted at all.
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace corvel::updater::test
