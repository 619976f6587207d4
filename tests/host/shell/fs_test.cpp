/*
 * Runs the private-folder, atomic-write and bounded-read helpers against the real file system.
 * Each test works in a fresh folder under /tmp that the fixture makes before the body and removes
 * after it. The folder tests also change environment variables; those belong to the whole process
 * and outlive the fixture, so each test sets or unsets the ones it depends on before calling in.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

#include "shell/fs.hpp"

namespace fs = std::filesystem;

namespace {

// Small enough for one case to sit exactly at the limit and another one byte over it. The expected
// text "larger than 64 bytes" repeats this number, so the two change together.
constexpr std::size_t kBound = 64;

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/corvel-fs-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  // remove_all deletes a symbolic link itself and not what it points to, so the link to /dev/zero
  // that one case leaves behind does no harm.
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Permission bits, including setuid, setgid and sticky, without the file type. stat follows links,
// so a link reports its target's mode. A path that cannot be examined leaves the zeroed struct and
// gives 0, which matches no expected mode here.
mode_t mode_of(const fs::path& p) {
  struct stat st{};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(TempDir, PrivateDirFollowsXdgAndIsCreated0700) {
  setenv("HOME", root_.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  // Each kind takes a different route: config has no variable and falls back to HOME, cache has an
  // absolute one and uses it, data has a relative one and falls back as if it were unset.
  setenv("XDG_CACHE_HOME", (root_ / "c").c_str(), 1);
  setenv("XDG_DATA_HOME", "relative/ignored", 1);  // only absolute paths count
  auto cfg = shell::private_dir(shell::DirKind::config, "org.example.app");
  auto cache = shell::private_dir(shell::DirKind::cache, "org.example.app");
  auto data = shell::private_dir(shell::DirKind::data, "org.example.app");
  ASSERT_TRUE(cfg && cache && data);
  EXPECT_EQ(*cfg, root_ / ".config/org.example.app");
  EXPECT_EQ(*cache, root_ / "c/org.example.app");
  EXPECT_EQ(*data, root_ / ".local/share/org.example.app");
  EXPECT_EQ(mode_of(*cfg), 0700u);
  // A parent folder created on the way down gets the same private mode as the last one.
  EXPECT_EQ(mode_of(root_ / ".local/share"), 0700u);

  ::chmod(cfg->c_str(), 0755);
  ASSERT_TRUE(shell::private_dir(shell::DirKind::config, "org.example.app"));
  EXPECT_EQ(mode_of(*cfg), 0700u);  // an existing folder of ours is tightened

  // The identifier has to be one plain folder name: "" and "." would mean the base folder itself,
  // ".." its parent, and "a/b" a path two levels deep.
  for (const char* bad : {"", ".", "..", "a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(shell::private_dir(shell::DirKind::config, bad));
  }
}

TEST_F(TempDir, RunTimeFolderFallsBackToAnOwnFolderInTemp) {
  setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  auto given = shell::private_dir(shell::DirKind::runtime, "org.example.app");
  ASSERT_TRUE(given);
  EXPECT_EQ(*given, root_ / "run/org.example.app");

  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", root_.c_str(), 1);
  // The user id in the name keeps users who share one temp folder apart; for uid 1000 this is
  // org.example.app-1000.
  const fs::path own = root_ / ("org.example.app-" + std::to_string(::getuid()));
  auto made = shell::private_dir(shell::DirKind::runtime, "org.example.app");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, own);
  EXPECT_EQ(mode_of(own), 0700u);

  // A name taken by a link (another user's, in a shared temp folder) is not ours to use.
  const fs::path taken = root_ / ("other.app-" + std::to_string(::getuid()));
  // The link leads to a real, usable folder, so the refusal below comes from the link itself and
  // not from a missing target.
  fs::create_directory(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", taken);
  EXPECT_FALSE(shell::private_dir(shell::DirKind::runtime, "other.app"));
  // A later test in this process would otherwise inherit a temp folder that TearDown is about to
  // delete.
  unsetenv("TMPDIR");
}

TEST_F(TempDir, AtomicWriteReplacesWholeAndLeavesNoTempFiles) {
  const fs::path p = root_ / "integrations.json";
  ASSERT_TRUE(shell::write_file_atomic(p, "first", 0600));
  ASSERT_TRUE(shell::write_file_atomic(p, "second", 0600));
  EXPECT_EQ(*shell::read_file(p, kBound), "second");
  EXPECT_EQ(mode_of(p), 0600u);
  // One entry means only integrations.json is there; a temporary file left by either write would
  // raise the count.
  size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(root_)) ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(TempDir, LinksAreFollowedOrReplacedAsAsked) {
  const fs::path target = root_ / "real.json", link = root_ / "settings.json";
  ASSERT_TRUE(shell::write_file_atomic(target, "old"));
  // A relative target is resolved from the folder that holds the link, not from the working
  // directory.
  fs::create_symlink("real.json", link);
  ASSERT_TRUE(shell::write_file_atomic(link, "through", 0644, shell::LinkPolicy::follow));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(*shell::read_file(target, kBound), "through");

  // Now the link's own name becomes a regular file, and the former target keeps "through" from the
  // step before.
  ASSERT_TRUE(shell::write_file_atomic(link, "replaced", 0644, shell::LinkPolicy::replace));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(*shell::read_file(link, kBound), "replaced");
  EXPECT_EQ(*shell::read_file(target, kBound), "through");
}

TEST_F(TempDir, AtomicWriteReportsAMissingFolder) {
  auto r = shell::write_file_atomic(root_ / "no/such/dir/file", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

// One row of the reader's table: make puts something at the path, and the read must then give
// either the content or the refusal. It also gets the root, for rows that need a second file
// beside the first.
struct AtName {
  const char* name;
  std::function<void(const fs::path& root, const fs::path& at)> make;
  std::optional<std::string> content;  // what is read, or nothing for a refusal
  const char* error_part;              // a piece of the refusal's text
};

// Whatever sits at the name, the reader answers at once and never reads past the bound.
TEST_F(TempDir, ReaderTakesOnlyARegularFileWithinItsBound) {
  // Builds a make step that writes the given text. The text is captured by value because the step
  // runs later, in the loop, when the argument no longer exists.
  auto file = [](std::string text) {
    return [text](const fs::path&, const fs::path& at) {
      ASSERT_TRUE(shell::write_file_atomic(at, text));
    };
  };
  // The explicit length keeps what follows the NUL: 10 bytes of JSON, the NUL and 4 bytes of
  // "tail" make 15. Without it the string would end at the NUL.
  const std::string json_then_nul = std::string("{\"a\":true}\0tail", 15);
  // /dev/zero has no end, and a plain open of a pipe without a writer blocks, so a reader that
  // skipped the type check could hang this test, which sets no time limit.
  const AtName cases[] = {
      {"regular file at the bound", file(std::string(kBound, 'x')), std::string(kBound, 'x'), ""},
      {"empty file", file(""), std::string(), ""},
      {"NUL bytes are kept for the parser to judge", file(json_then_nul), json_then_nul, ""},
      {"link to a regular file",
       [](const fs::path& root, const fs::path& at) {
         ASSERT_TRUE(shell::write_file_atomic(root / "real", "linked"));
         fs::create_symlink("real", at);
       },
       std::string("linked"), ""},
      {"one byte over the bound", file(std::string(kBound + 1, 'x')), std::nullopt,
       "larger than 64 bytes"},
      {"link to /dev/zero",
       [](const fs::path&, const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       std::nullopt, "a character device, not a regular file"},
      {"named pipe with no writer",
       [](const fs::path&, const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       std::nullopt, "a named pipe, not a regular file"},
      {"directory", [](const fs::path&, const fs::path& at) { fs::create_directory(at); },
       std::nullopt, "a directory, not a regular file"},
      {"dangling link",
       [](const fs::path&, const fs::path& at) { fs::create_symlink("nowhere", at); }, std::nullopt,
       "No such file or directory"},
      {"nothing", [](const fs::path&, const fs::path&) {}, std::nullopt,
       "No such file or directory"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one root, so the counter gives each its own name.
    const fs::path at = root_ / ("case" + std::to_string(n++));
    // A failed ASSERT inside make leaves only that lambda; the read below still runs.
    c.make(root_, at);
    auto got = shell::read_file(at, kBound);
    // An empty string is still a value, so the empty file is expected to be read; only nullopt
    // stands for a refusal.
    if (c.content) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.content);
    } else {
      ASSERT_FALSE(got);
      // The whole message is compared, path first, so the wording of the refusals is fixed here.
      EXPECT_EQ(got.error(), at.string() + ": " + c.error_part);
    }
  }
}

// Writing through a link is for a link to our file; a link to anything else is refused and
// leaves what it names alone.
TEST_F(TempDir, WriteThroughALinkToAFolderOrPipeIsRefused) {
  fs::create_directory(root_ / "folder");
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  for (const char* to : {"folder", "pipe"}) {
    SCOPED_TRACE(to);
    const fs::path link = root_ / (std::string(to) + ".json");
    fs::create_symlink(to, link);
    auto r = shell::write_file_atomic(link, "x", 0644, shell::LinkPolicy::follow);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("not a regular file"), std::string::npos) << r.error();
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_TRUE(fs::is_directory(root_ / "folder"));
  // Being empty also rules out a temporary file left inside the folder.
  EXPECT_TRUE(fs::is_empty(root_ / "folder"));
  EXPECT_TRUE(fs::is_fifo(root_ / "pipe"));
}

}  // namespace
