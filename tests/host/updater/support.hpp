#pragma once
// Shared pieces of the updater tests: the loopback update server, releases signed with the
// minisign tool, an event recorder, captured output and child processes.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "shell/runtime.hpp"
#include "updater/updater.hpp"

namespace corvel::updater::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const fs::path kSource = CORVEL_SOURCE_DIR;
inline const std::string kManifestPath = "/update/stable/linux-x86_64.json";

std::string read_text(const fs::path& path);
void write_text(const fs::path& path, std::string_view text);
std::string base64(std::string_view bytes);

// The 152-character setting for a key in tests/keys ("updater", "updater-other").
std::string pubkey_setting(const std::string& key = "updater");

// A fresh folder, also used as HOME and the XDG folders of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output, when captured
};
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env_extra = {},
            bool capture = true);
std::string read_all(int fd);
int wait_exit(pid_t pid);  // exit status, or 128 + signal
// Runs to completion: exit status and standard output.
std::pair<int, std::string> run(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env_extra = {});

// tests/updater-server/server.py on a free loopback port.
class UpdateServer {
 public:
  explicit UpdateServer(fs::path root, bool tls = true);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string base() const;
  std::string manifest_url() const { return base() + kManifestPath; }
  const fs::path& root() const { return root_; }
  void set_routes(const nlohmann::json& routes) const;
  std::vector<std::string> requests() const;  // "GET /path", in order
  int count(const std::string& path) const;

 private:
  fs::path root_;
  bool tls_;
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Release {
  std::string version = "1.8.0";
  std::optional<std::string> notes = "Faster start";
  std::string package = "#!/bin/sh\necho new\n";
  std::string key = "updater";
  std::optional<std::string> trusted;  // the trusted comment; "version:<version>" if unset
  bool tamper = false;                 // change the package after signing
  nlohmann::json package_route = nlohmann::json::object();  // extra route fields
};

// Signs the package with the minisign tool, writes manifest and package, sets the routes.
void publish(const UpdateServer& server, const Release& release);

// Collects update-status payloads.
class Events {
 public:
  Emitter emitter();
  std::vector<nlohmann::ordered_json> all() const;
  std::vector<std::string> states() const;
  std::size_t size() const;
  void clear();
  // Waits (up to 20 s) until `done` holds for the events so far.
  bool wait(const std::function<bool(const std::vector<nlohmann::ordered_json>&)>& done) const;
  bool wait_state(const std::string& state) const;

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<nlohmann::ordered_json> list_;
};

// Redirects a descriptor (1 or 2) into a file for the life of the object.
class Capture {
 public:
  explicit Capture(int fd);
  ~Capture();
  std::string text() const;

 private:
  int fd_;
  int saved_;
  fs::path file_;
};

template <class T>
T run_task(asio::awaitable<T> task) {
  return asio::co_spawn(shell::runtime(), std::move(task), asio::use_future).get();
}

// A fixture with a temp HOME, the trusted test certificate and a running server.
class ServerTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<App> make_app(RestartFn restart = nullptr);

  std::optional<TempDir> home;
  std::optional<UpdateServer> server;
  Events events;
  std::vector<std::string> restarts;  // what each restart call was handed
  std::mutex restart_lock;
};

}  // namespace corvel::updater::test
