// How the stand-ins report a failure to the test or tool that uses them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/message_text.h"
#include "interface/result.h"

namespace qor::host {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call into the driver that failed, with what the stand-ins found wrong with its arguments, if anything.
class CallError : public Error {
 public:
  CallError(std::string_view call, HResult result, std::string_view detail = {});
  HResult Result() const { return result_; }

 private:
  HResult result_;
};

// The name of a result code, or its number.
std::string Describe(HResult result);

// Throws CallError unless the result is a success.
void Check(std::string_view call, HResult result);

}  // namespace qor::host
