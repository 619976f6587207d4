// The package-kind mark. tools/mark_package_kind.py rewrites the letters after the prefix
// inside a built executable, so the bytes are kept in the binary and only read at run time.
#include <cstddef>

namespace corvel::updater::detail {

extern const volatile char kPackageKindMark[32];
[[gnu::used]] const volatile char kPackageKindMark[32] =
    "CORVEL_PACKAGE_KIND_MARK"
    "APP";

}  // namespace corvel::updater::detail
