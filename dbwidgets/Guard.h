// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <utility>

#include "platform/Errors.h"
#include "platform/Messages.h"

namespace dbw {

// Runs an event handler so that no exception reaches Qt's event loop: an
// error goes to the application's one error report (the silent abort shows
// nothing). Returns false when the handler raised.
template <class F>
bool Guarded(F&& handler) noexcept {
  try {
    std::forward<F>(handler)();
    return true;
  } catch (const std::exception& error) {
    try {
      plat::ShowException(error);
    } catch (...) {
    }
  } catch (...) {
    try {
      plat::Messages().ShowError("Unknown error");
    } catch (...) {
    }
  }
  return false;
}

}  // namespace dbw
