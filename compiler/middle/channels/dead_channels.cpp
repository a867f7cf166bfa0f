// Works out which channels of each value are needed, and drops the rest.
//
// A value is a chain of partial writes, linked by their extra sources; the pieces of a split phi form such a chain too.
// Each link knows who writes each channel at or before it, so no chain is ever walked.
#include <bit>

#include "compiler/ir/component_sources.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/channel_passes.h"
#include "compiler/middle/channels/tracked_channels.h"
#include "compiler/middle/channels/trivial_phis.h"

namespace qor::sc {
namespace {

bool IsSpecialOutput(const StageOutputs& outputs, const SCInst* write) {
  const auto special = {
      outputs.color,    outputs.depth,     outputs.sampleMask, outputs.stencil,           outputs.stencilOp,
      outputs.position, outputs.pointSize, outputs.edgeFlag,   outputs.renderTargetIndex, outputs.viewportIndex};
  return std::find(special.begin(), special.end(), write) != special.end();
}

void DropIfEmptyOutput(SCShaderUnit& unit, SCInst* inst) {
  if (!inst->IsOutputWrite() || !inst->WrittenChannels().Empty() || IsSpecialOutput(unit.outputs, inst)) return;
  inst->Clear(InstFlag::Held);
  unit.EraseInstFromSet(inst);
}

// A move of 0 or 1 over channels that a buffer load fills with just these is a copy of the load.
void FoldRedundantConstantMove(SCInst* move) {
  SCInst* const load = move->Has(OpTrait::MoveLike) ? move->GetExtraSrcDef() : nullptr;
  if (!load || !load->Has(OpTrait::BufResource) || !load->WrittenChannels().HasAll(move->WrittenChannels())) return;
  const std::optional<ConstantVector> constants = move->GetSrcLiteralValues(1, move->WrittenChannels());
  if (!constants || constants->known != move->WrittenChannels() || !move->IsPlainMove()) return;
  for (const u32 channel : constants->known) {
    const u32 fill = load->GetResultSwizzle()[channel], bits = constants->values[channel];
    if (!(fill == Swizzle::kZero && bits == 0) && !(fill == Swizzle::kOne && bits == FloatBits(1.0f))) return;
  }
  move->RemoveExtraSrc();
  move->SetOperandFrom(1, {.def = load});
  move->mask = ChannelMask::All();
}

void DropUndefinedW(SCInst* inst) {
  if (!inst->Has(OpTrait::TexResource) || inst->GetResourceNumber() < 0) return;
  const ResourceDimension dimension = inst->GetResourceDimension();
  if (dimension != ResourceDimension::Tex2DPlusW && dimension != ResourceDimension::CubePlusW) return;
  const SCInst* const writer = FindComponentSource(inst->GetSrcDef(1), inst->GetSwizzle(1)[kW]).def;
  if (writer && writer->Is(IrOp::Undefined)) inst->Operand(1).swizzle.Set(kW, Swizzle::kUnused);
}

// Under extended caching a view read of its components in order fetches two or four of them, up to the last that it
// writes, and its address counts in units of that many dwords: narrowing it would read the wrong dwords.
bool FetchesAWholeUnit(const SCInst* inst) {
  if (!inst->Is(IrOp::UavLoad) || !inst->Uav().selectsInOrder) return false;
  if (!inst->Unit().Compiler().IsOptionEnabled(Option::UavExtendedCaching)) return false;
  const u32 reached = u32(std::bit_width(inst->WrittenChannels().Bits()));
  return reached == 2 || reached == 4;
}

// Literals are shared with later readers, and the channels of a 64-bit value come together. On the scalar/vector
// generations a sample and a fragment-mask load write all their channels.
bool KeepsItsMask(const SCInst* inst) {
  if (inst->IsLiteral() || FetchesAWholeUnit(inst)) return true;
  if (inst->Is(IrOp::Sample, IrOp::FragmentMaskLoad)) return inst->Unit().Compiler().UsesScalarVectorBackend();
  if (inst->Is(IrOp::RegisterInput)) return inst->Unit().Has(UnitFlag::KeepsInputChannels);
  if (inst->Is(IrOp::SecondaryResult)) return !inst->GetSrcDef(1) || !HasChannelTrackedDst(inst->GetSrcDef(1));
  const OpCategory category = inst->Info().category;
  return TargetInfoOf(inst->Opcode()).Is64Bit() || category == OpCategory::Lds64 || category == OpCategory::Gds64;
}

SCInst* PreviousLink(const SCInst* inst) { return inst->IsPhi() ? inst->Phi().previousPiece : inst->GetExtraSrcDef(); }

class ChannelDemand {
 public:
  explicit ChannelDemand(SCShaderUnit& unit)
      : unit_(unit), links_(unit.Compiler().PassArena(), unit.NumInstIds()), pending_(links_.Arena()) {}

  void Run() {
    // Preparing an instruction decides whether it is a root, and touches no other's link.
    ForEachInst([&](SCInst* inst) {
      Prepare(inst);
      if (inst->Has(InstFlag::Root)) Use(inst, inst->WrittenChannels());
    });
    while (!pending_.empty()) DemandSrcs(pending_.pop_back());
    ForEachInst([&](SCInst* inst) { Rewire(inst); });
    for (SCInst* const inst : unsplit_) SplitOffExtraState(inst);

    // The counts start again from the lists that the rewiring made. The use epoch stays: only the construction of SSA
    // form and the removal of dead instructions move it.
    unit_.flags.Set(UnitFlag::KeepsUses | UnitFlag::DeadChannelsEliminated);
    ForEachInst([](SCInst* inst) { inst->SetUseCount(0); });
    ForEachInst([](SCInst* inst) { inst->AddSrcUses(); });
  }

 private:
  struct Link {
    std::array<SCInst*, kNumChannels> writers{};
    SCInst* mergedInto = nullptr;  // Of a piece of a phi.
    u32 depth = 0;                 // In its chain.
    bool isTracked = false;
    bool isNeeded = false;
    ChannelSet used;    // Of those that it writes.
    ChannelSet passed;  // What its readers want of the previous value.
  };

  template <typename Visit>
  void ForEachInst(Visit visit) {
    for (const SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) visit(inst);
    }
  }

  Link& LinkOf(const SCInst* inst) { return links_[inst->Id()]; }

  // A whole value ends its chain.
  void Prepare(SCInst* inst) {
    DropIfEmptyOutput(unit_, inst);
    FoldRedundantConstantMove(inst);
    DropUndefinedW(inst);
    if (inst->IsLiteral()) inst->mask = ChannelMask::All();
    inst->users.Clear();

    Link& link = LinkOf(inst);
    link.isTracked = HasChannelTrackedDst(inst);
    if (const SCInst* const previous = link.isTracked ? PreviousLink(inst) : nullptr) {
      link.writers = LinkOf(previous).writers;
      link.depth = LinkOf(previous).depth + 1;
    }
    for (const u32 channel : link.isTracked ? inst->WrittenChannels() : kAllChannels) link.writers[channel] = inst;
  }

  SCInst* Representative(SCInst* piece) {
    while (LinkOf(piece).mergedInto) piece = LinkOf(piece).mergedInto;
    return piece;
  }

  // The last instruction of the chain up to `def` that writes any of the channels, or null.
  SCInst* FindLastWriter(const SCInst* def, ChannelSet channels) {
    SCInst* last = nullptr;
    for (const u32 channel : channels) {
      SCInst* const writer = LinkOf(def).writers[channel];
      if (writer && (!last || LinkOf(writer).depth > LinkOf(last).depth)) last = writer;
    }
    return last ? Representative(last) : nullptr;
  }

  void Use(SCInst* inst, ChannelSet channels) {
    Link& link = LinkOf(inst);
    if (!link.isTracked || KeepsItsMask(inst)) channels = inst->WrittenChannels();
    if (std::exchange(link.isNeeded, true) && link.used.HasAll(channels)) return;
    link.used |= channels;
    pending_.push_back(inst);
  }

  // A phi has no previous value, so one piece has to take over all the channels that are read together.
  void UsePhi(SCInst* keeper, const SCInst* def, ChannelSet channels) {
    ChannelSet merged = channels;
    for (const u32 channel : channels) {
      SCInst* const piece = Representative(LinkOf(def).writers[channel]);
      if (piece == keeper) continue;
      merged |= std::exchange(LinkOf(piece).used, {});
      LinkOf(piece).mergedInto = keeper;
    }
    keeper->mask.Add(merged);
    Use(keeper, merged);
  }

  void Demand(SCInst* def, ChannelSet channels) {
    SCInst* writer = FindLastWriter(def, channels);
    if (!writer) return Use(def, {});
    while (writer) {
      Link& link = LinkOf(writer);
      if (!link.isTracked) return Use(writer, {});
      if (writer->IsPhi()) return UsePhi(writer, def, channels);
      Use(writer, channels & writer->WrittenChannels());

      // An indexed write may or may not have hit this register.
      if (!writer->ReadsIndexedOutput()) channels -= writer->WrittenChannels();
      def = writer->GetExtraSrcDef();
      if (!def || link.passed.HasAll(channels)) return;
      channels = link.passed |= channels;
      writer = FindLastWriter(def, channels);
    }
  }

  u32 NumValueSrcs(const SCInst* inst) {
    return LinkOf(inst).isTracked ? inst->GetNumSrcsBeforeExtra() : inst->numSrcs;
  }

  // The positions at which the instruction reads source k, of its used channels, and the channels of the definition
  // that they select. A source past the fixed ones is read whole.
  struct SrcRead {
    ChannelSet positions;
    ChannelSet channels;
  };

  SrcRead ReadOf(const SCInst* inst, u32 k, u32 numFixedSrcs) {
    if (k > numFixedSrcs) return {kAllChannels, kAllChannels};
    const ChannelSet positions = inst->GetSrcChannelUsage(k, inst->mask.RestrictedTo(LinkOf(inst).used));
    return {positions, inst->GetSwizzle(k).ChannelsRead(positions)};
  }

  void DemandSrcs(const SCInst* inst) {
    if (LinkOf(inst).mergedInto) return;
    const u32 numFixedSrcs = inst->GetNumFixedSrcs();
    for (const u32 k : OperandIndices{1, NumValueSrcs(inst)}) {
      if (SCInst* const def = inst->GetSrcDef(k)) Demand(def, ReadOf(inst, k, numFixedSrcs).channels);
    }
  }

  // Two 16-bit transcendentals or dot products of partner channels, the second over the first, are to become one
  // packed instruction: the second keeps the first as its previous value, and a read of either channel takes the
  // second.
  bool KeepsPairLink(const SCInst* second) {
    const SCInst* const first = second->GetExtraSrcDef();
    if (!first || !first->Is(second->Opcode()) || !second->Is(IrOp::HSin, IrOp::HCos, IrOp::HDot4, IrOp::HDot3)) {
      return false;
    }
    const ChannelSet upper = LinkOf(second).used, lower = LinkOf(first).used;
    return LinkOf(second).isTracked && !LinkOf(second).mergedInto && upper.Count() == 1 && lower.Count() == 1 &&
           (upper.First() ^ lower.First()) == 1;
  }

  void RewireSrc(SCInst* inst, u32 k, u32 numFixedSrcs) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!def || !LinkOf(def).isTracked) return;
    const SrcRead read = ReadOf(inst, k, numFixedSrcs);
    const bool readsPair =
        KeepsPairLink(def) && (LinkOf(def).used | LinkOf(def->GetExtraSrcDef()).used).HasAll(read.channels);
    SCInst* const writer = readsPair ? def : FindLastWriter(def, read.channels);
    SCInst* const rewired = writer ? writer : Representative(def);
    inst->SetOperandDef(k, rewired);
    // Of the definition, only its type tells where a source is read: one that stands for a whole array is read in x.
    const ChannelSet positions =
        rewired->DstType() == def->DstType() ? read.positions : ReadOf(inst, k, numFixedSrcs).positions;
    inst->SetSwizzle(k, inst->GetSwizzle(k).RestrictedTo(positions));
    if (writer && writer->Is(IrOp::FMulLegacy) && !inst->Is(IrOp::FAdd)) writer->Set(InstFlag::MulWithOtherUse);
  }

  void RewirePreviousValue(SCInst* inst) {
    const ChannelSet passed = LinkOf(inst).passed;
    SCInst* const previous = FindLastWriter(inst->GetExtraSrcDef(), passed);
    if (!previous) return inst->RemoveExtraSrc();
    inst->RestoreExtraSrc({.def = previous, .swizzle = Swizzle::IdentityOn(passed)});
    previous->Set(InstFlag::IsPreviousValue);
  }

  void Rewire(SCInst* inst) {
    const Link& link = LinkOf(inst);
    if (link.isNeeded && !link.mergedInto) {
      const u32 numFixedSrcs = inst->GetNumFixedSrcs();
      for (const u32 k : OperandIndices{1, NumValueSrcs(inst)}) RewireSrc(inst, k, numFixedSrcs);
    }
    if (!link.isTracked || inst->IsLiteral()) return;

    if (KeepsPairLink(inst)) {
      SCInst* const first = inst->GetExtraSrcDef();
      inst->RestoreExtraSrc({.def = first, .swizzle = Swizzle::IdentityOn(LinkOf(first).used)});
      first->Set(InstFlag::IsPreviousValue);
    } else if (inst->HasExtraSrc()) {
      RewirePreviousValue(inst);
    }
    const SCCompiler& compiler = unit_.Compiler();
    const bool writesInPart = !compiler.HasTarget() || compiler.StageTarget().AllowsPartialWrite(*inst);
    const ChannelMask mask = writesInPart ? inst->mask.RestrictedTo(link.used) : inst->mask;
    if (mask != inst->mask) unit_.debugInfo.RemoveRecordsOfChannels(inst->Id(), (~link.used).Bits());
    inst->mask = mask;
    if (!link.used.Empty()) CanonicalizeSrcOrder(inst);
    if (!writesInPart && inst->HasExtraState() && inst->HasExtraSrc()) unsplit_.push_back(inst);
  }

  // An instruction that may not keep the channels it does not write, but clamps or scales what it does, computes
  // into a value of its own, and a move puts that over the previous value: the instruction's readers read the move.
  void SplitOffExtraState(SCInst* inst) {
    SCInst* const computed = inst->Clone();
    computed->RemoveExtraSrc();
    computed->SetDstToOwnTemp();
    inst->Block()->InsertBefore(inst, computed);
    inst->SetOperandFrom(1, {.def = computed, .swizzle = Swizzle::IdentityOn(inst->WrittenChannels())});
    inst->ReduceToMoveOfSrc(1, true);
    inst->Clear(InstFlag::Clamp);
    inst->outputScale = 0;
    inst->modes = ResultModes();
  }

  SCShaderUnit& unit_;
  SCArenaVector<Link> links_;  // By instruction id.
  SCArenaVector<SCInst*> pending_;
  SCArenaVector<SCInst*> unsplit_{links_.Arena()};
};

}  // namespace

void EliminateDeadChannels(SCShaderUnit& unit) {
  ChannelDemand(unit).Run();
  BypassTrivialPhis(unit);
}

}  // namespace qor::sc
