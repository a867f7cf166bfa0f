// The compiler's own error codes.
#pragma once

#include <string_view>

#include "common/types.h"

namespace qor::sc {

enum class SCResultCode : u32;

enum class SCError : u32 {
#define QOR_ERROR(name, number, result) name = number,
#include "compiler/core/errors.def"
#undef QOR_ERROR
};

std::string_view NameOf(SCError error);
// A value that errors.def does not list maps to Failed here, and NameOf calls it "Unknown".
SCResultCode SCMapResultCode(SCError error);

}  // namespace qor::sc
