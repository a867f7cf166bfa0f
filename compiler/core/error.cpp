// Names and texts of error codes, and the way from the compiler's codes to the client's.
#include "compiler/core/error.h"

#include "compiler/api/entry.h"

namespace qor::sc {

std::string_view NameOf(SCError error) {
  switch (error) {
#define QOR_ERROR(name, number, result) \
  case SCError::name:                   \
    return #name;
#include "compiler/core/errors.def"
#undef QOR_ERROR
  }
  return "Unknown";
}

SCResultCode SCMapResultCode(SCError error) {
  switch (error) {
#define QOR_ERROR(name, number, result) \
  case SCError::name:                   \
    return SCResultCode::result;
#include "compiler/core/errors.def"
#undef QOR_ERROR
  }
  return SCResultCode::Failed;
}

std::string_view SCDescribeResult(SCResultCode code) {
  switch (code) {
#define QOR_RESULT_CODE(name, code, text) \
  case SCResultCode::name:                \
    return text;
#include "compiler/api/result_codes.def"
#undef QOR_RESULT_CODE
  }
  return "unknown result code";
}

}  // namespace qor::sc
