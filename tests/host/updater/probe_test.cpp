// Whole processes: copies patched with another package kind, the exec restart into an
// installed package, and the background loop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sstream>
#include <thread>

#include "support.hpp"

namespace corvel::updater::test {
namespace {

using Strings = std::vector<std::string>;

// What the probe printed, sorted by the word each line starts with. The install answer has no
// field of its own and is found in last.
struct ProbeOutput {
  Strings events;  // the JSON of each event line
  std::optional<std::string> status;
  std::string last;  // the last line
};

// The prefixes are cut off, 6 characters for "event " and 7 for "status ", which leaves bare JSON.
// Other lines survive only as the last line, and empty output leaves last empty.
ProbeOutput parse(const std::string& out) {
  ProbeOutput p;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("event ")) p.events.push_back(line.substr(6));
    if (line.starts_with("status ")) p.status = line.substr(7);
    p.last = line;
  }
  return p;
}

// These tests need separate processes because the package kind is patched into the binary, an
// install replaces the running program, and the loop ends by exiting.
class ProbeTest : public ServerTest {
 public:
  // A copy of the probe with the kind written in by the packaging tool.
  fs::path marked_probe(const std::string& kind) {
    const fs::path copy = home->path() / ("probe-" + kind);
    // The tool writes into the file it is given, so it works on a copy in the test's own directory
    // and the built probe stays as it was.
    fs::copy_file(UPDATER_PROBE, copy, fs::copy_options::overwrite_existing);
    auto [rc, out] =
        run({"python3", (kSource / "tools/mark_package_kind.py").string(), copy.string(), kind});
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(rc, 0) << out;
    return copy;
  }
  std::vector<std::string> update_args(const fs::path& probe) {
    return {probe.string(), "update", server->manifest_url(), pubkey_setting()};
  }
};

TEST_F(ProbeTest, ThePatchedKindShowsInTheStatusAndEveryEvent) {
  struct Case {
    std::string kind;
    bool admin, manual;
  };
  // Unknown kinds and kinds that aren't three letters long fall back to manual-only, which
  // promises the least.
  const Case cases[] = {
      {"APP", false, false}, {"NSS", false, false}, {"DEB", true, false}, {"RPM", true, false},
      {"MSI", true, false},  {"ZZZ", false, true},  {"RP", false, true},  {"RPMX", false, true},
  };
  // The two keys stand next to each other in the JSON, so one piece of text checks both.
  const auto flags = [](bool admin, bool manual) {
    return std::string(R"("needsAdmin":)") + (admin ? "true" : "false") + R"(,"manualOnly":)" +
           (manual ? "true" : "false");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto [rc, out] = run({marked_probe(c.kind).string(), "status"});
    ASSERT_EQ(rc, 0);
    const ProbeOutput p = parse(out);
    ASSERT_TRUE(p.status);
    EXPECT_EQ(*p.status, R"({"state":"","version":null,"notes":null,"progress":null,)" +
                             flags(c.admin, c.manual) + R"(,"error":null})");
    // In status mode the probe prints the untouched status first and then makes a single change,
    // hence one event.
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_NE(p.events[0].find(flags(c.admin, c.manual)), std::string::npos);
  }
}

TEST_F(ProbeTest, TheToolWantsExactlyOneMark) {
  const fs::path plain = home->path() / "plain";
  write_text(plain, "no mark in here");
  auto [rc, out] =
      run({"python3", (kSource / "tools/mark_package_kind.py").string(), plain.string(), "RPM"});
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(read_text(plain), "no mark in here");
}

// The pass stops at "ready" with the new version but keeps no package, so the install that follows
// has nothing to work on. The probe exits with 0 even so, because it prints an install error
// instead of failing.
TEST_F(ProbeTest, AManualOnlyCopyAnnouncesWithoutDownloading) {
  publish(*server, Release{});
  auto [rc, out] = run(update_args(marked_probe("ZZZ")));
  ASSERT_EQ(rc, 0) << out;
  const ProbeOutput p = parse(out);
  ASSERT_EQ(p.events.size(), 2u);
  EXPECT_NE(p.events[0].find(R"("state":"checking")"), std::string::npos);
  EXPECT_EQ(p.events[1],
            R"({"state":"ready","version":"1.8.0","notes":"Faster start","progress":null,)"
            R"("needsAdmin":false,"manualOnly":true,"error":null})");
  EXPECT_EQ(p.last, "install error No update has been downloaded yet.");
  EXPECT_EQ(server->count("/pkg.bin"), 0);
}

TEST_F(ProbeTest, ASystemPackageCopyDownloadsButCannotInstall) {
  publish(*server, Release{});
  auto [rc, out] = run(update_args(marked_probe("RPM")));
  ASSERT_EQ(rc, 0) << out;
  const ProbeOutput p = parse(out);
  ASSERT_GE(p.events.size(), 4u);
  for (const auto& e : p.events) EXPECT_NE(e.find(R"("needsAdmin":true)"), std::string::npos) << e;
  // "ready" is third from the end, as the refused install sends two more events after it.
  EXPECT_NE(p.events[p.events.size() - 3].find(R"("state":"ready")"), std::string::npos);
  EXPECT_EQ(p.last,
            "install error This copy of Corvel isn't an AppImage, so it can't install updates "
            "itself.");
  EXPECT_EQ(server->count("/pkg.bin"), 1);
}

TEST_F(ProbeTest, TheInstalledProgramComesUpInTheSameProcessAndStays) {
  const fs::path appimage = home->path() / "apps/Corvel.AppImage";
  const fs::path marker = home->path() / "started";
  fs::create_directories(appimage.parent_path());
  write_text(appimage, "#!/bin/sh\necho old\n");
  ::chmod(appimage.c_str(), 0750);
  Release release;
  // The script writes its process id and path to a temporary name and then renames it, so the
  // marker never appears half written. The final exec keeps the same process alive for 30 seconds.
  release.package =
      "#!/bin/sh\necho \"started $$ $0\" > \"$CORVEL_TEST_MARKER.part\"\n"
      "mv \"$CORVEL_TEST_MARKER.part\" \"$CORVEL_TEST_MARKER\"\nexec sleep 30\n";
  publish(*server, release);

  Child child = spawn(update_args(marked_probe("APP")),
                      {"APPIMAGE=" + appimage.string(), "CORVEL_TEST_MARKER=" + marker.string()});
  // Waits up to 20 seconds, 200 times 100 ms, for the check, download, install and restart.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(marker));
  // The id matches the spawned child, which shows that the new program took over the process by
  // exec and wasn't started beside it.
  EXPECT_EQ(read_text(marker),
            "started " + std::to_string(child.pid) + " " + appimage.string() + "\n");
  std::this_thread::sleep_for(500ms);
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running. Had the program ended, it
  // would return the child's id.
  EXPECT_EQ(::waitpid(child.pid, &status, WNOHANG), 0) << "the new program ended";
  ::kill(child.pid, SIGTERM);
  wait_exit(child.pid);
  EXPECT_EQ(read_all(child.out).find("install error"), std::string::npos);

  EXPECT_EQ(read_text(appimage), release.package);
  struct stat st {};
  ASSERT_EQ(::stat(appimage.c_str(), &st), 0);
  // The replaced file keeps the 0750 set on the old one, so the update neither drops the execute
  // bits nor widens access.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The offered version equals the probe's own, so a pass ends in "current". The probe exits with 0
// at the second "current" and returns 1 if that hasn't come within 20 seconds, so the exit code
// alone shows that the loop repeated.
TEST_F(ProbeTest, TheBackgroundLoopPassesAtOnceThenEveryInterval) {
  publish(*server, Release{.version = "1.7.21"});
  auto [rc, out] = run({UPDATER_PROBE, "loop", server->manifest_url(), pubkey_setting()});
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(server->count(kManifestPath), 2);
  const ProbeOutput p = parse(out);
  ASSERT_EQ(p.events.size(), 4u);  // checking, current, checking, current
}

}  // namespace
}  // namespace corvel::updater::test
