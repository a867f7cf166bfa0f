// Any bytes must be refused or become well-formed QORIL. Seed it with the containers of tests/jobs.
#include <cstdio>
#include <cstdlib>

#include "common/il/printer.h"
#include "tests/fuzz/dxbc_input.h"
#include "tests/support/il_check.h"
#include "tools/qorc/invented_bindings.h"

namespace qor {
namespace {

// A refusal is an accepted answer, so nothing is checked after it. For accepted input, the fault
// and the whole printed program go to stderr before the abort, which would otherwise end the run
// without them.
void Translate(const TranslatorInput& input) {
  TranslatedIl il;
  if (TranslateDxbcToIl(input, il) != TranslateResult::Ok) return;
  if (const std::string fault = test::FindIlFault(il.tokens); !fault.empty()) {
    std::fprintf(stderr, "%s\n%s", fault.c_str(), il::PrintProgram(il.tokens).c_str());
    std::abort();
  }
}

void Fuzz(std::span<const u8> bytes) {
  const dxbc::Container container = test::ReadFuzzedShader(bytes);
  const qorc::InventedBindings bindings(container.program, container.inputs);
  TranslatorInput input = bindings.InputFor(container.program);
  input.options.Set(TranslatorOption::MinPrecision);
  Translate(input);

  // Assignment replaces the whole option set, so MinPrecision of the first pass does not carry
  // over, nor does Multiply24 into the last. The bindings are the same in all three passes.
  input.options = TranslatorOption::Multiply24;
  input.constantBuffers = ConstantBufferMode::StructuredLoads;
  input.vertexFetch = VertexFetchMode::UavLoads;
  Translate(input);

  input.options = TranslatorOption::ExtendedShaderModel;
  input.constantBuffers = ConstantBufferMode::Registers;
  input.vertexFetch = VertexFetchMode::None;
  Translate(input);
}

}  // namespace
}  // namespace qor

extern "C" int LLVMFuzzerTestOneInput(const qor::u8* data, size_t size) {
  qor::Fuzz({data, size});
  return 0;
}
