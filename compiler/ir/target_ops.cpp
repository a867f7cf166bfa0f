// The table of machine opcodes and hardware flags.
#include "compiler/ir/target_ops.h"

#include "compiler/machine/ir/opcodes.h"

namespace qor::sc {

// Builds a table with one entry per IR opcode from the rows of an included list; the empty entry
// here fills the gaps and answers for opcodes past the end.
constexpr TargetOpInfo kNoTargetOp{{}, SelectionClass::Plain, MachineOp::None, MachineOp::None};

namespace {

constexpr std::array<TargetOpInfo, kNumIrOps> MakeTargetOpInfos() {
  using enum TargetOpFlag;
  std::array<TargetOpInfo, kNumIrOps> infos;
  // The fill comes before the rows, so an opcode without a row keeps MachineOp::None.
  infos.fill(kNoTargetOp);
#define QOR_TARGET_OP(op, selectionClass, machineOp, alternativeOp, ...) \
  infos[ToUnderlying(IrOp::op)] = {                                      \
      {__VA_ARGS__}, SelectionClass::selectionClass, MachineOp::machineOp, MachineOp::alternativeOp};
#include "compiler/ir/target_ops.def"
#undef QOR_TARGET_OP
  return infos;
}

}  // namespace

constexpr std::array<TargetOpInfo, kNumIrOps> kTargetOpInfos = MakeTargetOpInfos();

}  // namespace qor::sc
