// Lets readers of a product of a pixel input and one read the input.
#include "compiler/middle/pixel_input_forwarding.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/trivial_phis.h"

namespace qor::sc {
namespace {

constexpr u32 kOne = 0x3F800000;

bool IsPixelInput(const SCInst* def) { return def && def->IsLive() && def->Has(OpTrait::InputDeclaration); }

// Source k gives each written channel the same channel of the input, unchanged.
bool ReadsInputAsItStands(const SCInst& inst, u32 k) {
  if (!IsPixelInput(inst.GetSrcDef(k)) || inst.HasSrcModifier(k)) return false;
  const ChannelSet written = inst.mask.Written();
  return inst.GetSwizzle(k).Covers(Swizzle::IdentityOn(written));
}

bool IsOneOnWrittenChannels(const SCInst& inst, u32 k) {
  const SCInst* const def = inst.GetSrcDef(k);
  if (!def || !def->IsLiteral() || inst.HasSrcModifier(k)) return false;
  const std::optional<LiteralComponent> value = inst.GetSrcLiteral(k, inst.mask.Written());
  return value && value->value == kOne;
}

// x * 1.0 is x, also for the earlier generations' multiply, which gives 0 for 0 times anything.
SCInst* InputOfProduct(const SCInst& inst) {
  if (!inst.Is(IrOp::FMulLegacy) || inst.HasExtraState() || inst.HasExtraSrc()) return nullptr;
  if (inst.mask.Computed() != inst.mask.Written()) return nullptr;  // A channel written with 0.0 or 1.0.
  for (const auto& [input, one] : {std::pair(1u, 2u), std::pair(2u, 1u)}) {
    if (ReadsInputAsItStands(inst, input) && IsOneOnWrittenChannels(inst, one)) return inst.GetSrcDef(input);
  }
  return nullptr;
}

}  // namespace

void ForwardPixelInputs(SCShaderUnit& unit) {
  if (unit.Compiler().Stage() != SCStage::Pixel) return;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      if (SCInst* const input = InputOfProduct(*inst)) ReplaceAllUsesWith(inst, input);
    }
  }
}

}  // namespace qor::sc
