// The compile entry: the floating-point environment, and the loop over attempts.
#include <cfenv>

#include "compiler/core/compiler.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/pipeline.h"

namespace qor::sc {
namespace {

// Folding constants divides by zero and overflows, and must round the same way whatever the application has set.
class DefaultFloatEnvironment {
 public:
  DefaultFloatEnvironment() {
    std::fegetenv(&callers_);
    std::fesetenv(FE_DFL_ENV);
  }
  DefaultFloatEnvironment(const DefaultFloatEnvironment&) = delete;
  ~DefaultFloatEnvironment() { std::fesetenv(&callers_); }

 private:
  std::fenv_t callers_;
};

// Read while the failed attempt's IR still exists; a unit that instruction selection has released tells nothing.
SCAttemptChanges ChangesOf(const SCCompiler& compiler) {
  const SCShaderUnit* unit = compiler.shader.unit;
  return {.unrolledLoops = unit && unit->Has(UnitFlag::LoopsUnrolled),
          .inlinedSubroutines = unit && unit->Has(UnitFlag::SubroutinesInlined)};
}

}  // namespace

SCError SCCompiler::Compile(const SCCompileInput& input, SCShaderResult& result) {
  const DefaultFloatEnvironment floatEnvironment;
  BeginCompile(input, result);

  SCError error;
  bool retries;
  do {
    BeginAttempt();
    error = Try([this] {
      CreateArenas();
      RunPipeline(*this);
    });
    // A restart comes from the strategy itself, which has already chosen the next attempt's settings.
    retries = error == SCError::Restart || (error != SCError::None && retry_.PrepareRetry(error, ChangesOf(*this)));
    EndAttempt();
  } while (retries);

  input_ = nullptr;
  result_ = nullptr;
  return error;
}

}  // namespace qor::sc
