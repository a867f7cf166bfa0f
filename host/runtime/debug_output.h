// The driver's debug output, as a debugger of the process would read it: the runtime's entries answer a code alone,
// and the driver says why it refused a call there.
#pragma once

#include <cstdio>
#include <string>

namespace qor::host {

// Takes what the process writes to its standard error, the debug output of a process without a debugger, while it
// lives; what it took goes on to the standard error when it ends, unless it was taken.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
  ~DebugOutputCapture();

  // Ends the capture. The last line, which is the reason for a refusal that the call answered, comes back; the lines
  // before it go on to the standard error.
  std::string TakeLastLine();

 private:
  void Stop();

  int savedError_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace qor::host
