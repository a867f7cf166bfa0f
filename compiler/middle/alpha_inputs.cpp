#include "compiler/middle/alpha_inputs.h"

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
    if (IsMemoryAccess(inst)) {
      const u32 selector = inst->GetSwizzle(1)[channel];
      if (selector < kNumChannels) Reach(inst->GetSrcDef(1), selector);
      return;
    }
    const u32 first = inst->Has(OpTrait::ChannelSelect) ? 2 : 1;
    for (u32 k = first; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
      for (const u32 read : inst->GetSrcRegChannelsRead(k, ChannelSet::Of(channel))) Reach(inst->GetSrcDef(k), read);
    }
  }

  // The instruction that computes the channel of a value: past the writes that keep it, and the moves that are gone.
  void Reach(SCInst* def, u32 channel) {
    while (def && channel < kNumChannels) {
      if (!def->mask.Writes(channel)) {
        def = def->GetExtraSrcDef();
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
