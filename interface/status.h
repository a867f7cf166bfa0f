// The result codes of the components below the Direct3D 12 entries.
#pragma once

#include "interface/result.h"

namespace qor {

enum class [[nodiscard]] Status : u32{
    Ok = 0,       Failed = 1,      OutOfMemory = 2,      NoCompiler = 4, CompilationFailed = 5, InvalidShader = 6,
    Invalid7 = 7, ForeignBlob = 8, InvalidArgument = 10, Invalid11 = 11, Unsupported = 12,
};

// What the runtime gets for an unsupported format or combination. It is not a failure code.
inline constexpr HResult kFormatNotSupported{50};

constexpr HResult ResultToHresult(Status status) {
  switch (status) {
    case Status::Ok: return HResult::Ok;
    case Status::OutOfMemory: return HResult::OutOfMemory;
    case Status::InvalidShader:
    case Status::Invalid7:
    case Status::ForeignBlob:
    case Status::InvalidArgument:
    case Status::Invalid11: return HResult::InvalidArg;
    case Status::Unsupported: return kFormatNotSupported;
    default: return HResult::Fail;
  }
}

}  // namespace qor
