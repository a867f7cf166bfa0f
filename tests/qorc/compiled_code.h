// The code that an offline compiler makes of a shader, for the tests of qorc.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tools/qorc/offline_compiler.h"

namespace qor::qorc {

// The bytes of `il`'s code, or none, with a failure, where the compile fails.
inline std::vector<u8> CodeOf(OfflineCompiler& compiler, const TranslatedIl& il, const InventedBindings& bindings) {
  if (!compiler.Compile(il.tokens, bindings)) {
    ADD_FAILURE() << compiler.DescribeFailure();
    return {};
  }
  const auto* const code = static_cast<const u8*>(compiler.Result().code);
  return {code, code + compiler.Result().codeSize};
}

}  // namespace qor::qorc
