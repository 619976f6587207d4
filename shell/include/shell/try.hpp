#pragma once
// Passing an std::expected's error on to the caller, for functions that answer with one.
//
//   SHELL_TRY(name, expr);  // binds the value of expr to a new variable `name`
//   SHELL_TRY(expr);        // for std::expected<void, E>, or when the value is not needed
//
// On an error the enclosing function returns std::unexpected(error). Not for coroutines,
// which need co_return.
#include <expected>
#include <utility>

#define SHELL_TRY(...) SHELL_TRY_PICK_(__VA_ARGS__, SHELL_TRY_BIND_, SHELL_TRY_PASS_, )(__VA_ARGS__)

#define SHELL_TRY_PICK_(a, b, name, ...) name

#define SHELL_TRY_BIND_(var, expr)                                                  \
  auto var##_expected_ = (expr);                                                    \
  if (!var##_expected_) return std::unexpected(std::move(var##_expected_).error()); \
  auto var = std::move(*var##_expected_)

#define SHELL_TRY_PASS_(expr)                                \
  do {                                                       \
    if (auto shell_try_ = (expr); !shell_try_)               \
      return std::unexpected(std::move(shell_try_).error()); \
  } while (false)
