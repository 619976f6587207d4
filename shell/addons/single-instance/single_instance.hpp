#pragma once
// One running instance per user session: the first launch offers ExecuteCallback on the
// session bus; a later launch hands its arguments over and ends.
#include <functional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace shell {

// The bus name and object path are the program's (Context::single_instance).
inline constexpr const char* kSingleInstanceInterface = "org.SingleInstance.DBus";

using SecondInstanceCallback =
    std::function<void(App&, std::vector<std::string> argv, std::string cwd)>;

class SingleInstanceAddon final : public Addon {
 public:
  explicit SingleInstanceAddon(SecondInstanceCallback cb) : callback_(std::move(cb)) {}
  std::string_view name() const override { return "single-instance"; }
  void on_build(const Context& ctx) override;
  // Runs before the declared windows exist: claims the name, and a second launch ends here.
  void setup(App& app) override;
  // Gives the name back before the process ends, so a launch right after finds it free.
  void on_exit(App& app) override;

  void deliver(App& app, std::vector<std::string> argv, std::string cwd) {
    if (callback_) callback_(app, std::move(argv), std::move(cwd));
  }

 private:
  struct Claim {
    GDBusConnection* bus = nullptr;
    bool owner = false;
    std::string error;  // no bus, or no answer to the name request
  };
  static Claim claim(SingleInstanceAddon* self);

  SecondInstanceCallback callback_;
  bool built_ = false;
  GDBusConnection* bus_ = nullptr;
  SingleInstanceNames names_;
  bool owner_ = false;
};

}  // namespace shell
