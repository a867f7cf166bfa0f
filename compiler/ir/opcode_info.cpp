// The table of the middle-IR opcodes.
#include "compiler/ir/opcode_info.h"

#include "compiler/core/arena.h"

namespace qor::sc {
namespace {

constexpr std::array<SCOpcodeInfo, kNumIrOps> MakeOpcodeInfos() {
  using enum OpLayout;
  using enum OpTrait;
  // Numbers that opcodes.def does not mention keep the default row, whose null name is what
  // HasDescriptor tests.
  std::array<SCOpcodeInfo, kNumIrOps> infos;
#define QOR_IR_OP(name, number, category, sources, layout, visit, ...) \
  infos[number] = {#name, OpCategory::category, sources, layout, OpVisit::visit, {__VA_ARGS__}};
#include "compiler/ir/opcodes.def"
#undef QOR_IR_OP
  return infos;
}

}  // namespace

constexpr std::array<SCOpcodeInfo, kNumIrOps> kOpcodeInfos = MakeOpcodeInfos();

SCOpcodeInfo* SCOpcodeDescriptors::Get(IrOp op) {
  SCOpcodeInfo*& descriptor = descriptors_[ToUnderlying(op)];
  // The reference to the slot makes this assignment fill the cache, so later calls return the same
  // pointer.
  if (!descriptor && HasDescriptor(op)) descriptor = arena_.New<SCOpcodeInfo>(InfoOf(op));
  return descriptor;
}

IrOp GetReducedOpcode(IrOp op) {
  using enum IrOp;
  // An opcode without a case, SampleL among them, gives SampleLz, so the result does not tell
  // whether the opcode had an explicit level.
  switch (op) {
    case SampleLExtra: return SampleLzExtra;
    case SampleLIndexed: return SampleLzIndexed;
    case SampleCLPacked: return SampleCLzPacked;
    case SampleCLExtra: return SampleCLzExtra;
    case SampleCLPackedIndexed: return SampleCLzPackedIndexed;
    case SampleCL: return SampleCLz;
    case SampleCLIndexed: return SampleCLzIndexed;
    default: return SampleLz;
  }
}

// Reads the constant rows, so a descriptor adjusted during the compile does not change the answer.
bool DropsThirdChannel(IrOp op) {
  return InfoOf(op).Has(OpTrait::ExplicitLod) && InfoOf(op).Has(OpTrait::DepthCompare);
}

}  // namespace qor::sc
