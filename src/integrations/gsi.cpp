#include "integrations/gsi.hpp"

namespace corvel::integrations {

// The receiver itself is not built yet: nothing is started, so RECEIVER_RUNNING stays false.
void ensure_receiver(const Host&) {}

}  // namespace corvel::integrations
