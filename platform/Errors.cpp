// SPDX-License-Identifier: MIT
#include "platform/Errors.h"

#include <cstdio>
#include <new>
#include <vector>

#include "platform/Fault.h"

namespace plat {

std::string FormatV(const char* format, std::va_list args) {
  // A message's text takes memory too: a made fault fails it as the heap
  // would, so that a failure found on one thread can be failed in turn.
  if (FaultDue(TFault::Allocation)) throw std::bad_alloc();
  std::va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

std::string ComponentMessage(const std::string& component_name, const std::string& message) {
  if (component_name.empty()) return message;
  return component_name + ": " + message;
}

void DatabaseError(const std::string& message, const std::string& component_name) {
  throw EDatabaseError(ComponentMessage(component_name, message));
}

}  // namespace plat
