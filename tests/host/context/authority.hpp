#pragma once
// The program's permission authority, built once for the test executable.
#include <string_view>

#include "permissions.hpp"

namespace corvel::test {

inline const PermissionAuthority& permission_authority() {
  static const PermissionAuthority authority = *build_permission_authority(permission_tables());
  return authority;
}

inline shell::Permission check_permission(std::string_view key, std::string_view label,
                                          bool local) {
  return permission_authority().check_window(key, label, local);
}

}  // namespace corvel::test
