#include "compiler/middle/alpha_inputs.h"

#include "compiler/ir/component_sources.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

class AlphaWalk {
 public:
  explicit AlphaWalk(SCShaderUnit& unit)
      : usage_(unit.Compiler().Result().usage),
        queued_(unit.Compiler().PassArena(), unit.NumInstIds() * kNumChannels),
        queue_(unit.Compiler().PassArena()) {}

  void Run(SCShaderUnit& unit) {
    for (const SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->IsOutputWrite() && inst->DstType() == RegType::Color && inst->mask.Writes(kW)) {
          Queue(inst, kW);
        }
      }
    }
    while (!queue_.empty()) {
      const auto [inst, channel] = queue_.pop_back();
      Visit(inst, channel);
    }
  }

 private:
  struct Item {
    SCInst* inst;
    u32 channel;
  };

  static bool IsMemoryAccess(const SCInst* inst) {
    return inst->Has(OpTrait::MemoryLoad) || inst->GetEffectiveCategory() == OpCategory::MemoryStore;
  }

  // Values pass through phis, computations and the memory of arrays; the data share and the global data share keep
  // what they are given from one thread to be read by another, which is no part of this thread's colour.
  static bool PassesValuesOn(const SCInst* inst) {
    if (inst->IsPhi() || IsMemoryAccess(inst)) return true;
    return inst->Has(OpTrait::AluClass) && !inst->Has(OpTrait::Lds) && !inst->Has(OpTrait::Gds);
  }

  void Visit(SCInst* inst, u32 channel) {
    if (inst->Has(OpTrait::InputDeclaration)) usage_.alphaInputs.Set(inst->Io().index);
    if (!PassesValuesOn(inst)) return;
    // An access to memory passes on only the value that it stores or loads.
    const u32 first = inst->Has(OpTrait::ChannelSelect) ? 2 : 1;
    const u32 last = IsMemoryAccess(inst) ? 1 : inst->GetNumSrcsBeforeExtra();
    for (u32 k = first; k <= last; ++k) {
      for (const u32 read : ChannelsFollowed(inst, k, channel)) Reach(inst->GetSrcDef(k), read);
    }
  }

  // The channels of source k that channel `channel` of the result is computed from: all that a reduction reads; of a
  // double, the channels past the low word of its first value (past its whole first value for the conversions that
  // give one); the one channel that a scalar operation reads; otherwise the channel read in the result's place.
  static ChannelSet ChannelsFollowed(const SCInst* inst, u32 k, u32 channel) {
    const Swizzle swizzle = inst->GetSwizzle(k);
    switch (inst->Info().category) {
      case OpCategory::Dot2Add:
      case OpCategory::Xyz:
      case OpCategory::Dot4: return swizzle.ChannelsRead();
      case OpCategory::Double:
        if (inst->Is(IrOp::Op358)) return swizzle.ChannelsRead();
        return swizzle.ChannelsRead(inst->Is(IrOp::FToD, IrOp::IToD, IrOp::UToD, IrOp::Op684, IrOp::Op685)
                                        ? kChannelsZW
                                        : ChannelSet::Of(kY, kZ, kW));
      default: break;
    }
    if (inst->HasScalarLayout()) {
      const i32 uniform = swizzle.UniformSelector();
      return uniform >= 0 ? ChannelSet::Of(u32(uniform)) : inst->GetSrcRegChannelsRead(k, ChannelSet::Of(channel));
    }
    return swizzle.ChannelsRead(ChannelSet::Of(channel));
  }

  // The instruction that computes the channel of a value: past the writes that keep it, and the moves that are gone.
  void Reach(SCInst* def, u32 channel) {
    while (def && channel < kNumChannels) {
      if (!def->mask.Writes(channel)) {
        def = GetKeptValueDef(def);
      } else if (def->IsLive()) {
        return Queue(def, channel);
      } else if (def->Has(OpTrait::MoveLike)) {
        channel = def->GetSwizzle(1)[channel];
        def = def->GetSrcDef(1);
      } else {
        return;
      }
    }
  }

  void Queue(SCInst* inst, u32 channel) {
    if (queued_.Insert(inst->Id() * kNumChannels + channel)) queue_.push_back({inst, channel});
  }

  SCRegisterUsage& usage_;
  SCBitVector queued_;
  SCArenaVector<Item> queue_;
};

}  // namespace

void MarkAlphaDependencies(SCShaderUnit& unit) { AlphaWalk(unit).Run(unit); }

}  // namespace qor::sc
