/*
 * Turns result codes into exceptions whose text names the call, the code and any detail.
 */
#include "host/runtime/error.h"

#include <cstdio>

namespace qor::host {

std::string Describe(HResult result) {
  switch (result) {
    case HResult::Fail: return "E_FAIL";
    case HResult::OutOfMemory: return "E_OUTOFMEMORY";
    case HResult::InvalidArg: return "E_INVALIDARG";
    case HResult::NotImplemented: return "E_NOTIMPL";
    default: break;
  }
  // A code of 0x10 gives "0x00000010", ten characters and a terminator, so 16 bytes are enough for
  // a 32-bit code.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", ToUnderlying(result));
  return text;
}

CallError::CallError(std::string_view call, HResult result, std::string_view detail)
    : Error(std::string(call) + " failed with " + Describe(result) + (detail.empty() ? "" : ": ") +
            std::string(detail)),
      result_(result) {}

void Check(std::string_view call, HResult result) {
  if (Failed(result)) throw CallError(call, result);
}

}  // namespace qor::host
