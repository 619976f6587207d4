/*
 * Gives the updater tests real surroundings: child processes, an update server run by python3,
 * releases signed with minisign, and recorders for events and output. A test and its server meet
 * in the server's root folder, where publish puts the package, signature, manifest and routes and
 * where the request log is read back. ServerTest sets the environment before it starts the server,
 * because the child gets a copy of it. Events may be filled from another thread, so its list is
 * guarded by a mutex.
 */
#include "support.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace corvel::updater::test {
namespace {

// Root ignores folder permissions; without these capabilities a read-only folder is
// read-only for the tests too. Done before any thread exists, so every thread inherits it.
[[maybe_unused]] const bool kDacDropped = [] {
  if (::geteuid() != 0) return false;
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of this interface passes 64 capability bits as two 32-bit elements, so the kernel
  // expects room for both.
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &head, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // The number picks a word and a bit: CAP_FOWNER is 3, so it is bit 3 of data[0]. Only the
    // effective set is cleared.
    data[cap / 32].effective &= ~(1u << (cap % 32));
  }
  return ::syscall(SYS_capset, &head, data) == 0;
}();

}  // namespace

// A file that can't be opened reads as an empty string, so a missing request log gives no requests
// instead of an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string base64(std::string_view bytes) {
  // The length from sodium counts the terminating NUL: 3 bytes need 5 here and leave 4 characters
  // after the resize.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string pubkey_setting(const std::string& key) {
  return base64(read_text(kSource / "tests/keys" / (key + ".pub")));
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real folder
  // name afterwards.
  std::string tmpl = (fs::temp_directory_path() / "corvel-updater-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders a test made read-only must become writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // This happens before increment steps into the folder; without the permissions its contents
    // could not be listed or removed.
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
  }
  fs::remove_all(path_, ec);
}

// The caller owns the result: it must reap pid with wait_exit and, when capturing, close out,
// which read_all does.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env_extra,
            bool capture) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& extra : env_extra) {
    // The name keeps its '=', so "PATH=/x" replaces "PATH=..." but leaves "PATHS=..." alone. For a
    // repeated name the last entry wins.
    const auto name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& v) { return v.starts_with(name); });
    env.push_back(extra);
  }
  // These arrays point into the strings of argv and env, so neither may change until the spawn
  // call returns.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int pipefd[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    // Close-on-exec keeps the pipe's own descriptors out of children. The copy that dup2 makes as
    // descriptor 1 lacks the flag and survives.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, read_all would never see end of file.
  if (capture) ::close(pipefd[1]);
  if (rc != 0) throw std::runtime_error("spawn failed: " + argv[0]);
  return {pid, capture ? pipefd[0] : -1};
}

// Reads until every write end is closed, then closes fd. A read error other than EINTR ends the
// loop and returns what arrived so far.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// An exit status of 3 returns 3, death by SIGTERM (15) returns 143, and a failed waitpid returns
// -1.
int wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::pair<int, std::string> run(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env_extra) {
  Child child = spawn(argv, env_extra);
  // Output is drained before waiting: a child that filled the pipe would block in its write and
  // never exit.
  std::string out = read_all(child.out);
  return {wait_exit(child.pid), std::move(out)};
}

UpdateServer::UpdateServer(fs::path root, bool tls) : root_(std::move(root)), tls_(tls) {
  std::vector<std::string> argv = {"python3", (kSource / "tests/updater-server/server.py").string(),
                                   "--root", root_.string()};
  if (tls) {
    argv.insert(argv.end(), {"--cert", (kSource / "tests/updater-server/server-cert.pem").string(),
                             "--key", (kSource / "tests/updater-server/server-key.pem").string()});
  }
  Child child = spawn(argv);
  pid_ = child.pid;
  std::string line;
  pollfd p{child.out, POLLIN, 0};
  // The 60 seconds apply to each wait for data, not to the whole start. A server that exits early
  // gives end of file, and the check below throws.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 60'000) > 0) {
    char buf[64];
    const ssize_t n = ::read(child.out, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(child.out);
  if (!line.starts_with("PORT ")) throw std::runtime_error("the update server did not start");
  // For "PORT 8123" the digits start at index 5, and stoi stops at the newline.
  port_ = std::stoi(line.substr(5));
}

UpdateServer::~UpdateServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child, so the server is gone before its root folder may be deleted.
    wait_exit(pid_);
  }
}

std::string UpdateServer::base() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void UpdateServer::set_routes(const nlohmann::json& routes) const {
  // Whole file through a rename: the server reads it on every request.
  write_text(root_ / "routes.json.part", routes.dump());
  fs::rename(root_ / "routes.json.part", root_ / "routes.json");
}

std::vector<std::string> UpdateServer::requests() const {
  std::vector<std::string> lines;
  std::istringstream in(read_text(root_ / "requests.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int UpdateServer::count(const std::string& path) const {
  int n = 0;
  // The whole line must match, so a longer path with the same beginning is not counted.
  for (const auto& r : requests()) n += r == "GET " + path;
  return n;
}

void publish(const UpdateServer& server, const Release& release) {
  const fs::path package = server.root() / "pkg.bin";
  const fs::path sig = server.root() / "pkg.bin.minisig";
  write_text(package, release.package);
  fs::remove(sig);
  const std::string trusted = release.trusted.value_or("version:" + release.version);
  auto [rc, out] =
      run({"minisign", "-S", "-q", "-s", (kSource / "tests/keys" / (release.key + ".key")).string(),
           "-m", package.string(), "-x", sig.string(), "-t", trusted});
  if (rc != 0) throw std::runtime_error("minisign failed: " + out);
  // The signature was made over the original bytes, so it no longer matches the package being
  // served.
  if (release.tamper) write_text(package, release.package + "tampered");

  nlohmann::json manifest = {
      {"version", release.version},
      {"pub_date", "2025-06-01T12:00:00Z"},
      {"platforms",
       {{"linux-x86_64",
         {{"url", server.base() + "/pkg.bin"}, {"signature", base64(read_text(sig))}}}}}};
  // Without notes the key is absent from the manifest, not null.
  if (release.notes) manifest["notes"] = *release.notes;
  write_text(server.root() / "manifest.json", manifest.dump());

  nlohmann::json pkg_route = {{"file", "pkg.bin"}};
  // Fields from the release win over the default, even "file".
  pkg_route.update(release.package_route);
  // Routes are set last, so that they never name a file not yet written.
  server.set_routes({{kManifestPath, {{"file", "manifest.json"}}}, {"/pkg.bin", pkg_route}});
}

// The returned function holds a pointer to this object, which must outlive every copy of it.
Emitter Events::emitter() {
  return [this](std::string_view name, const nlohmann::ordered_json& payload) {
    EXPECT_EQ(name, "update-status");
    std::lock_guard lock(m_);
    list_.push_back(payload);
    cv_.notify_all();
  };
}

std::vector<nlohmann::ordered_json> Events::all() const {
  std::lock_guard lock(m_);
  return list_;
}

// A state that comes back later is listed again: A, A, B, A gives A, B, A.
std::vector<std::string> Events::states() const {
  std::vector<std::string> out;
  std::string last;
  // Progress events repeat "downloading"; one entry per run of the same state.
  for (const auto& e : all()) {
    const auto s = e["state"].get<std::string>();
    if (out.empty() || s != last) out.push_back(s);
    last = s;
  }
  return out;
}

std::size_t Events::size() const {
  std::lock_guard lock(m_);
  return list_.size();
}

void Events::clear() {
  std::lock_guard lock(m_);
  list_.clear();
}

// The condition is tested at once and then after each event, so earlier events count too. It runs
// with the mutex held and must use the list it is given; calling all() or size() there would
// deadlock. False means the time ran out.
bool Events::wait(
    const std::function<bool(const std::vector<nlohmann::ordered_json>&)>& done) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, 20s, [&] { return done(list_); });
}

// Only the newest event is compared, so a state already followed by another does not match.
bool Events::wait_state(const std::string& state) const {
  return wait([&](const auto& list) { return !list.empty() && list.back()["state"] == state; });
}

Capture::Capture(int fd) : fd_(fd), saved_(::dup(fd)) {
  static int n = 0;
  file_ = fs::temp_directory_path() /
          ("corvel-capture-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  // Text still buffered belongs to the old target and must leave before the descriptor is
  // switched.
  std::fflush(fd == 1 ? stdout : stderr);
  const int to = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(to, fd);
  ::close(to);
}

Capture::~Capture() {
  // Flushing before the descriptor is restored keeps captured text from reaching the original
  // output.
  std::fflush(fd_ == 1 ? stdout : stderr);
  ::dup2(saved_, fd_);
  ::close(saved_);
  std::error_code ec;
  fs::remove(file_, ec);
}

std::string Capture::text() const {
  std::fflush(fd_ == 1 ? stdout : stderr);
  return read_text(file_);
}

void ServerTest::SetUp() {
  home.emplace();
  const auto& h = home->path();
  ::setenv("HOME", h.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (h / ".config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (h / ".cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (h / ".local/share").c_str(), 1);
  ::setenv("SSL_CERT_FILE", (kSource / "tests/updater-server/server-cert.pem").c_str(), 1);
  // Values from the surrounding session would otherwise leak in; a proxy, for example, could
  // divert requests meant for the loopback server.
  for (const char* name : {"SSL_CERT_DIR", "APPIMAGE", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                           "all_proxy", "NO_PROXY", "no_proxy", "REQUEST_METHOD"}) {
    ::unsetenv(name);
  }
  fs::create_directories(h / "srv");
  server.emplace(h / "srv");
}

void ServerTest::TearDown() {
  // The server works inside the home folder, so it has to stop before that folder is removed.
  server.reset();
  home.reset();
}

std::shared_ptr<App> ServerTest::make_app(RestartFn restart) {
  // The default notes APPIMAGE, or an empty string if unset, and then reports failure, so the test
  // process carries on. It captures the fixture, which must outlive the app.
  if (!restart) {
    restart = [this]() -> std::expected<void, std::string> {
      std::lock_guard lock(restart_lock);
      restarts.push_back(std::getenv("APPIMAGE") ? std::getenv("APPIMAGE") : "");
      return std::unexpected(std::string("restart refused in tests"));
    };
  }
  // The server must be running, since the URL contains its port. Release defaults to 1.8.0, which
  // is newer than the version given here, and to the same key.
  SelfUpdateConfig config{server->manifest_url(), pubkey_setting(), "1.7.21", 1ull << 30};
  return std::make_shared<App>(events.emitter(), config, restart);
}

}  // namespace corvel::updater::test
