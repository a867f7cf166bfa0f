// The stack pseudos become scalar arithmetic on the wave offsets of the frames, once their registers are final. The
// stack begins after all the scratch memory that the shader uses otherwise.
#include "common/bits.h"
#include "compiler/backend/calls/call_graph.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kStackAlignment = 16;

struct StackPlacement {
  u32 firstByte;  // Of each lane, where the stack begins.
  u64 bytes;      // Of each lane, that the stack takes.
};

// Whichever pseudo sets it, the shader's own stack base is where the stack begins.
bool IsMainBase(const SCMachineInst* inst) {
  return inst->Block()->IsMainEntry() && inst->Cast<SCMachineInstStackAlloc>().level == ToUnderlying(StackLevel::Frame);
}

// With a stricter alignment than the stack's, r = ((base + amount) + m) & ~m, all in the destination's register.
void LowerOne(SCMachineInst* inst, const StackPlacement& stack, u32 waveSize) {
  auto& alloc = inst->Cast<SCMachineInstStackAlloc>();
  SCMachineOperand* const dst = inst->GetDst();
  const MachineReg reg{dst->kind, dst->reg, dst->size};
  MachineBuilder b = MachineBuilder::After(inst);
  const bool isMainBase = IsMainBase(inst);
  if (isMainBase && stack.bytes != 0) {
    inst->SetSrcImm32(1, waveSize * stack.firstByte);
    alloc.alignment = kStackAlignment;
  }

  SCMachineInst* last = nullptr;
  if (isMainBase && stack.bytes == 0) {
    last = b.EmitTo(reg, Op::SMovB32, 0u);
  } else if (const u64 amount = inst->GetSrc(1)->value; amount == 0) {
    last = b.EmitTo(reg, Op::SMovB32, inst->GetSrcSlot(0));
  } else {
    last = b.EmitTo(reg, inst->Is(Op::StackAlloc) ? Op::SAddU32 : Op::SSubU32, inst->GetSrcSlot(0), u32(amount));
  }
  if (inst->Is(Op::StackAlloc) && alloc.alignment > kStackAlignment && !(isMainBase && stack.bytes == 0)) {
    const u32 mask = alloc.alignment * waveSize - 1;
    last = b.EmitTo(reg, Op::SAddU32, last, mask);
    last = b.EmitTo(reg, Op::SAndn2B32, last, mask);
  }
  last->SetDstOperand(0, dst);
  inst->Unlink();
}

}  // namespace

bool LowerStackAllocs(SCCfg& cfg) {
  SCCompiler& compiler = cfg.Compiler();
  const u32 waveSize = compiler.Isa().GetWaveSize();
  SCCallGraph graph(cfg);
  graph.Build();
  graph.SetFrameSizes();
  const u64 bytes = graph.MaxStackDepth();

  SCShaderResultBuilder& builder = compiler.Builder();
  const StackPlacement stack{AlignUp(4 * builder.ScratchEnd(), kStackAlignment), bytes};
  if (bytes != 0) {
    builder.AddScratchSegment(u32(bytes / 4) & ((1u << 30) - 1), 1);
  } else {
    cfg.needsNoStack = true;
  }

  bool changed = false;
  for (SCFunctionRegion* function : cfg.functions) {
    for (SCMachineBlock* block : {function->exit, function->header}) {
      for (SCMachineInst* inst : block->Insts()) {
        if (!inst->Is(Op::StackAlloc, Op::StackDealloc)) continue;
        LowerOne(inst, stack, waveSize);
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace qor::sc
