#pragma once
// Links of the program's own schemes: the ones given at launch, and a second launch's,
// announced to the pages as deep-link://new-url. The schemes are the add-on's settings:
// {"desktop": {"schemes": [...]}}.
#include <span>
#include <string>
#include <vector>

#include "deep-link/links.hpp"
#include "shell/shell.hpp"

namespace shell {

class DeepLinkAddon final : public Addon {
 public:
  std::string_view name() const override { return "deep-link"; }
  std::span<const Command> commands() const override;
  void setup(App& app) override;

  // Picks the links out of a second launch's arguments and announces them; nothing else
  // of the arguments is used.
  void handle_args(const std::vector<std::string>& argv);

  void get_current(const Call& call);

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> current_;
};

}  // namespace shell
