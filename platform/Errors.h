// SPDX-License-Identifier: MIT
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace plat {

// Base of every error this system raises on purpose. The message is a
// Windows-1251 text, as all texts below the Qt layers are.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
};

// Ends an operation without any message: every operation lets it pass and no
// error report shows it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// A dataset or table error. Raised for a named component it reads
// "<name>: <message>".
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A text or value that does not convert ("'%s' is not a valid integer value").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A variant that cannot take the type asked of it.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

// "Floating point division by zero": a non-zero number divided by zero.
class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception("Floating point division by zero") {}
};

// "Invalid floating point operation": zero divided by zero and the like.
class EInvalidOp : public Exception {
 public:
  EInvalidOp() : Exception("Invalid floating point operation") {}
};

// "Floating point overflow": a result too large for its format.
class EOverflow : public Exception {
 public:
  EOverflow() : Exception("Floating point overflow") {}
};

// "List index out of bounds (%d)".
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Stream and file errors: a short read ("Stream read error"), a short write
// ("Stream write error"), a file that cannot be opened or created.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, std::va_list args);

// "<component>: <message>", or the message alone when the component has no name.
std::string ComponentMessage(const std::string& component_name, const std::string& message);

// Raises EDatabaseError with the component's name in front when it has one.
[[noreturn]] void DatabaseError(const std::string& message, const std::string& component_name = {});

}  // namespace plat
