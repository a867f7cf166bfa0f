// The result codes that cross the boundary between the runtime, the driver and the kernel-mode driver.
#pragma once

#include "common/types.h"

namespace qor {

// An HRESULT. Callbacks may answer values beyond the named ones.
enum class [[nodiscard]] HResult : u32{
    Ok = 0,
    False = 1,
    Pending = 0x8000000A,
    NotImplemented = 0x80004001,
    NoInterface = 0x80004002,
    Pointer = 0x80004003,
    Fail = 0x80004005,
    Unexpected = 0x8000FFFF,
    AccessDenied = 0x80070005,
    OutOfMemory = 0x8007000E,
    InvalidArg = 0x80070057,
    WasStillDrawing = 0x8876021C,
    MoreData = 0x887A0003,
    Unsupported = 0x887B0002,
};

constexpr bool Failed(HResult result) { return ToUnderlying(result) >> 31 != 0; }
constexpr bool Succeeded(HResult result) { return !Failed(result); }

}  // namespace qor

// Returns the result of `call` from the enclosing function unless it is the zero (success) value of its type.
#define QOR_TRY(call)                                                                        \
  do {                                                                                       \
    if (const auto tryResult = (call); tryResult != decltype(tryResult){}) return tryResult; \
  } while (false)
