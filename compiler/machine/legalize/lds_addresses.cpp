// Finds LDS addresses of the form register + constant, and repeats their computation.
#include "compiler/machine/legalize/lds_addresses.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// In instructions between two uses.
constexpr u32 kLongestLiveGap = 256;

bool IsVirtualValue(const SCMachineOperand* operand) {
  return operand && operand->def &&
         (operand->kind == OperandKind::VirtualVgpr || operand->kind == OperandKind::VirtualSgpr);
}

// Looks through a single move, so a register loaded with 16 counts as the constant 16; a chain of
// moves is not followed.
std::optional<u32> ConstantIn(const SCMachineOperand* operand) {
  if (IsVirtualValue(operand) && operand->def->Is(VMovB32, SMovB32)) operand = operand->def->GetSrc(0);
  return operand && operand->IsImmediate() ? std::optional(operand->Imm32()) : std::nullopt;
}

}  // namespace

std::optional<SCLdsAddressRematerializer::Sum> SCLdsAddressRematerializer::Analyze(const SCMachineInst& def) {
  if (!def.Is(VAddU32, VAddCoU32, VMovB32)) return std::nullopt;
  Sum sum;
  // A plain move counts as base + 0, so it is accepted without a constant source.
  bool hasConstant = def.Is(VMovB32);
  // An add of v1 and 16 gives base v1 and constant 16. Two registers leave hasConstant false and
  // two constants leave the base empty, so both are rejected, as is a move of a constant.
  for (const SCMachineSrcSlot& slot : def.Srcs()) {
    if (const std::optional<u32> constant = ConstantIn(slot.operand)) {
      sum.constant = *constant;
      hasConstant = true;
    } else if (IsVirtualValue(slot.operand)) {
      sum.base = slot;
    }
  }
  return hasConstant && sum.base.operand ? std::optional(sum) : std::nullopt;
}

void SCLdsAddressRematerializer::Recompute(SCMachineInstDs& access, const SCMachineInst& def, const Sum& sum) {
  MachineBuilder b = MachineBuilder::Before(&access);
  SCMachineInst* address = nullptr;
  if (def.Is(VMovB32)) {
    address = b.Emit(VMovB32, sum.base);
  } else if (sum.base.operand->IsSgpr() && !access.Compiler().Isa().IsInlineConstant32(sum.constant)) {
    address = b.Emit(def.Opcode(), sum.base, b.Emit(VMovB32, sum.constant));
  } else {
    address = b.Emit(def.Opcode(), sum.constant, sum.base);
  }
  // The copy must compute what the original does, a clamped sum too.
  address->flags = def.flags;
  if (const SCMachineInstValu* const modes = def.AsValu()) address->AsValu()->CopyModesFrom(*modes);
  // Only this access switches to the new address; other users of the original keep reading it.
  access.SetSrc(0, address->GetDst());
}

void SCLdsAddressRematerializer::NoteAccess(SCMachineInstDs& access, u32 position) {
  const SCCompiler& compiler = access.Compiler();
  // Where the constant can move into the access's offset field, there is no separate sum worth
  // repeating.
  if (compiler.Isa().AllowsLdsAddressFold(access.Opcode(), access.gds)) return;
  if (compiler.IsOptionEnabled(Option::FoldLdsOffsets) || !IsVirtualValue(access.GetSrc(0))) return;
  const SCMachineInst* const def = access.GetSrcDef(0);
  // The table is emptied at each block's end, so distances are measured only between uses in the
  // block that also defines the address.
  if (def->Block() != access.Block()) return;

  if (!sums_.Contains(def)) {
    const std::optional<Sum> found = Analyze(*def);
    if (!found) return;
    // If the base is itself a recorded sum, this address depends on it and keeps it live.
    // Repeating that inner sum would then free no register, so it is marked as not worth
    // recomputing.
    if (const SCMachineInst* const inner = found->base.operand->def; sums_.Contains(inner)) {
      sums_[inner].isBaseOfOther = true;
    }
    sums_.Insert(def, *found);
  }
  Sum& sum = sums_[def];
  // The first use has lastUse 0 and is never recomputed. After a use at 10, one at 266 still
  // shares the register, since 10 + 256 is not less than 266, while one at 267 gets its own sum.
  if (!sum.isBaseOfOther && sum.lastUse != 0 && sum.lastUse + kLongestLiveGap < position) Recompute(access, *def, sum);
  sum.lastUse = position;
}

}  // namespace qor::sc
