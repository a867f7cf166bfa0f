// Branches on a constant-buffer element compared with zero: the stage's result names the element and the kind of
// the compare, so that the client may know the branch's outcome before the program runs.
#include <optional>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/usage_recording.h"

namespace qor::sc {
namespace {

// How the element is compared with zero.
enum class ZeroTest : u8 { Equality = 1, AtLeastOrBelow = 2, AboveOrAtMost = 3 };

std::optional<ZeroTest> ZeroTestOf(Condition condition) {
  switch (condition) {
    case Condition::IEq:
    case Condition::INe: return ZeroTest::Equality;
    case Condition::IGe:
    case Condition::ILt:
    case Condition::UGe:
    case Condition::ULt: return ZeroTest::AtLeastOrBelow;
    case Condition::IGt:
    case Condition::ILe:
    case Condition::UGt:
    case Condition::ULe: return ZeroTest::AboveOrAtMost;
    default: return std::nullopt;
  }
}

std::optional<ZeroTest> ZeroTestOf(IrOp compare) {
  switch (compare) {
    case IrOp::IEq:
    case IrOp::INe: return ZeroTest::Equality;
    case IrOp::IGe:
    case IrOp::UGe: return ZeroTest::AtLeastOrBelow;
    case IrOp::IGt:
    case IrOp::UGt: return ZeroTest::AboveOrAtMost;
    default: return std::nullopt;
  }
}

// Every channel that operand `k` reads is a defined literal 0.
bool ReadsZero(const SCInst& inst, u32 k) {
  const SCInst* const literal = inst.GetSrcDef(k);
  if (!literal || !literal->IsLiteral()) return false;
  const Swizzle swizzle = inst.GetSwizzle(k);
  for (u32 position = 0; position < kNumChannels; ++position) {
    const u32 channel = swizzle[position];
    if (channel >= kNumChannels) continue;
    if (!literal->IsDeclChannelSet(channel) || literal->Literal().components[channel].value != 0) return false;
  }
  return true;
}

// The constant-cache read and its one channel that operand `k` reads, if it reads nothing else.
std::optional<std::pair<const SCInst*, u32>> ConstantElementOf(const SCInst& inst, u32 k) {
  const SCInst* const def = inst.GetSrcDef(k);
  const i32 channel = inst.GetSwizzle(k).UniformSelector();
  if (!def || !IsConstantDeclaration(*def) || channel < 0 || u32(channel) >= kNumChannels) return std::nullopt;
  return std::pair{def, u32(channel)};
}

}  // namespace

void RecordConstantBranch(const SCIfHeaderBlock& header, SCCompiler& compiler) {
  const SCInst* const branch = header.condition;
  if (!branch) return;
  std::optional<ZeroTest> test;
  std::optional<std::pair<const SCInst*, u32>> element;
  if (branch->Is(IrOp::IfCompare)) {
    if (!ReadsZero(*branch, 2)) return;
    element = ConstantElementOf(*branch, 1);
    test = ZeroTestOf(branch->Branch().condition);
  } else if (branch->Is(IrOp::IfTest)) {
    const SCInst* const compare = branch->GetSrcDef(1);
    if (!compare || !ReadsZero(*compare, 2)) return;
    test = ZeroTestOf(compare->Opcode());
    element = ConstantElementOf(*compare, 1);
  }
  if (!test || !element) return;
  const ConstantCachePayload& constant = element->first->ConstantCache();
  AddStageBindingEntry(
      compiler.Result().usage,
      {.slot = constant.buffer, .index = constant.index, .select = element->second, .flag = u32(*test)});
}

}  // namespace qor::sc
