// What the parts of the kernel stand-in share: one numbering of handles and one list of errors.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interface/handles.h"
#include "interface/result.h"

namespace qor::host {

class KernelLog {
 public:
  // No handle is used twice or for two kinds of object, so a stale or mistaken one is always noticed.
  KernelHandle NewHandle() { return ++lastHandle_; }

  void Report(std::string message) { errors_.push_back(std::move(message)); }
  void NoteMisuse(const std::string& message) { Report("kernel: " + message); }
  void NoteUnknown(const char* kind, u64 handle) {
    NoteMisuse(std::string("no ") + kind + " has the handle " + std::to_string(handle));
  }

  // The same, with the answer for the callback.
  HResult Misuse(const std::string& message) {
    NoteMisuse(message);
    return HResult::InvalidArg;
  }
  HResult Unknown(const char* kind, u64 handle) {
    NoteUnknown(kind, handle);
    return HResult::InvalidArg;
  }

  std::vector<std::string> TakeErrors() { return std::exchange(errors_, {}); }

 private:
  KernelHandle lastHandle_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace qor::host
