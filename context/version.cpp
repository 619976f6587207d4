/*
 * Fixes the reported version text at compile time, from CORVEL_VERSION.
 */
#include "version.hpp"

#ifndef CORVEL_VERSION
#error "CORVEL_VERSION must be set by the build"
#endif

namespace corvel {

const char* version_text() {
  return CORVEL_VERSION;
}

}  // namespace corvel
