// libFuzzer target for the GSI request-head parser.
#include "fuzz_bodies.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return corvel::integrations::fuzz::request_head(data, size);
}
