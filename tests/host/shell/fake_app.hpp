#pragma once
// An application without a display, for the shell's display-free parts, and a recorded answer.
#include <cstdlib>
#include <memory>
#include <mutex>

#include "shell/shell.hpp"

namespace shell {

class FakeApp final : public App {
 public:
  Context ctx;

  void add(std::unique_ptr<Addon> a) { addons_.push_back(std::move(a)); }

  [[noreturn]] void run() override { std::abort(); }
  Window* window(std::string_view) override { return nullptr; }
  std::expected<Window*, std::string> create_window(const WindowConfig&) override {
    return std::unexpected("no display");
  }
  std::vector<Window*> windows() override { return {}; }
  Addon* addon(std::string_view name) override {
    for (auto& a : addons_)
      if (a->name() == name) return a.get();
    return nullptr;
  }
  const Context& context() const override { return ctx; }
  WebKitWebContext* web_context() override { return nullptr; }

 private:
  std::vector<std::unique_ptr<Addon>> addons_;
};

// What a call's responder finished with.
class Answer {
 public:
  Responder responder() {
    return Responder([state = state_](int status, std::string body) {
      std::lock_guard lock(state->mu);
      ++state->finished;
      state->status = status;
      state->body = std::move(body);
    });
  }
  int finished() const {
    std::lock_guard lock(state_->mu);
    return state_->finished;
  }
  int status() const {
    std::lock_guard lock(state_->mu);
    return state_->status;
  }
  // The body as the page reads it; a body that is not JSON fails the test here.
  OrderedJson body() const {
    std::lock_guard lock(state_->mu);
    return OrderedJson::parse(state_->body);
  }

 private:
  struct State {
    std::mutex mu;
    int finished = 0, status = 0;
    std::string body;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace shell
