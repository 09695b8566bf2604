// The exceptions that the system calls and the form library throw.
#pragma once

#include <stdexcept>
#include <string>

// The base of every such exception. Message() is what the standard error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public Exception {
  using Exception::Exception;
};
class EFCreateError : public Exception {
  using Exception::Exception;
};
class EInOutError : public Exception {
  using Exception::Exception;
};
class EOutOfResources : public Exception {
  using Exception::Exception;
};
class EIniFileException : public Exception {
  using Exception::Exception;
};
class EMCIDeviceError : public Exception {
  using Exception::Exception;
};
// The silent exception: it ends the handler like any other, but no error box is shown.
class EAbort : public Exception {
  using Exception::Exception;
};
// Throws EAbort.
[[noreturn]] inline void Abort() {
  throw EAbort("Operation aborted");
}
