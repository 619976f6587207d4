#pragma once
#include <atomic>

namespace corvel {

// Desktop switches: written only on the main thread, read anywhere.
inline std::atomic<bool> CLOSE_TO_TRAY{false};
inline std::atomic<bool> START_MINIMIZED{false};
inline std::atomic<bool> TRAY_CREATED{false};

}  // namespace corvel
