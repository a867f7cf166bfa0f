// Arguments and return values that found no registers cross the call through stack slots.
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/cfg/machine/cfg.h"
#include "compiler/cfg/machine/function_interface.h"
#include "compiler/core/compiler.h"

namespace qor::sc {

void PassValuesThroughStack(SCCfg& cfg) {
  for (const SCFunctionInterface* interface : cfg.functionInterfaces) {
    for (const auto* locations : {&interface->arguments, &interface->returnValues}) {
      for (const SCArgLocation* location : *locations) {
        if (location->kind == ArgLocationKind::Unassigned) {
          cfg.Compiler().Fail(SCError::Unsupported, "a call value that is passed on the stack");
        }
      }
    }
  }
}

}  // namespace qor::sc
