/*
 * Runs builders through create_context: one throws, in the child process of a death test, and one
 * needs a very large stack frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app_context.hpp"
#include "startup.hpp"

namespace corvel {
namespace {

TEST(ContextStepDeathTest, AFailingBuilderExitsWith101) {
  EXPECT_EXIT(create_context([]() -> AppContext { throw std::runtime_error("bad pattern"); }),
              testing::ExitedWithCode(101), "panicked during creation: bad pattern");
}

TEST(ContextStep, RunsTheBuilderOnAnEightMebibyteStack) {
  AppContext ctx = create_context([] {
    volatile char big[6 * 1024 * 1024];  // more than a default 2 MiB thread could hold
    // Volatile writes at both ends touch the array's full extent, so a smaller stack would crash
    // here.
    big[0] = 1;
    big[sizeof big - 1] = big[0];
    return build_app_context({}, permission_tables());
  });
  EXPECT_EQ(ctx.identifier, "com.corvel.app");
}

}  // namespace
}  // namespace corvel
