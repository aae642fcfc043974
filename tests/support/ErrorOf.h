// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>

namespace testsupport {

// The message of the error a call raises, or "no error".
template <typename F>
std::string ErrorOf(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace testsupport
