#pragma once
// The update status the pages follow, and the build's package kind.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvel::updater {

struct UpdateStatus {
  std::string state;  // "", "checking", "current", "downloading", "ready", "installing", "error"
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<double> progress;
  bool needs_admin = false;
  bool manual_only = false;
  std::optional<std::string> error;
};

// {"state","version","notes","progress","needsAdmin","manualOnly","error"}, nulls written.
nlohmann::ordered_json to_json(const UpdateStatus& status);

// Exactly one field is true.
struct InstallKind {
  bool self_install = false;
  bool needs_admin = false;
  bool manual_only = false;
};

// The 24-byte prefix of the package-kind mark; the packaging step writes the kind after it.
inline constexpr std::string_view kPackageKindPrefix = "CORVEL_PACKAGE_KIND_MARK";

// Reads the mark from the executable's own bytes; the same answer for the life of the process.
InstallKind install_kind();

// The answer for a given mark text (prefix and kind).
InstallKind install_kind_of(std::string_view mark);

}  // namespace corvel::updater
