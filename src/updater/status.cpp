/*
 * Writes the update status as JSON and works out from the mark in the binary how this build can be
 * updated. install_kind copies the mark out and leaves the decision to install_kind_of, which
 * works on plain text.
 */
#include "updater/status.hpp"

#include <array>

namespace corvel::updater {

namespace detail {
extern const volatile char kPackageKindMark[32];
}

namespace {

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const UpdateStatus& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["state"] = s.state;
  j["version"] = or_null(s.version);
  j["notes"] = or_null(s.notes);
  j["progress"] = or_null(s.progress);
  j["needsAdmin"] = s.needs_admin;
  j["manualOnly"] = s.manual_only;
  j["error"] = or_null(s.error);
  return j;
}

InstallKind install_kind_of(std::string_view mark) {
  InstallKind kind;
  // The length must be exactly 24 + 3 = 27, so a missing or longer kind only announces updates.
  if (mark.size() != kPackageKindPrefix.size() + 3 || !mark.starts_with(kPackageKindPrefix)) {
    kind.manual_only = true;
    return kind;
  }
  const std::string_view letters = mark.substr(kPackageKindPrefix.size());
  if (letters == "DEB" || letters == "RPM" || letters == "MSI") {
    kind.needs_admin = true;
  } else if (letters == "APP" || letters == "NSS") {
    kind.self_install = true;
  } else {
    // "DEV" and unknown letters end here, so an unrecognised build does not try to replace itself.
    kind.manual_only = true;
  }
  return kind;
}

InstallKind install_kind() {
  // Volatile reads: the compiler must not fold the mark as built, since packaging patches it.
  std::array<char, sizeof detail::kPackageKindMark> bytes{};
  // Stops at the terminating zero, which is not counted.
  std::size_t len = 0;
  while (len < bytes.size() && (bytes[len] = detail::kPackageKindMark[len]) != '\0') ++len;
  return install_kind_of(std::string_view(bytes.data(), len));
}

}  // namespace corvel::updater
