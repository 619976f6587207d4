// The package-kind mark. tools/mark_package_kind.py rewrites the letters after the prefix
// inside a built executable, so the bytes are kept in the binary and only read at run time.
// A build run from the tree can't replace itself, so it announces updates only ("DEV"); the
// packing step writes "APP" into the AppImage's copy.
#include <cstddef>

namespace corvel::updater::detail {

extern const volatile char kPackageKindMark[32];
[[gnu::used]] const volatile char kPackageKindMark[32] =
    "CORVEL_PACKAGE_KIND_MARK"
    "DEV";

}  // namespace corvel::updater::detail
