// The chips whose data shares take a fetch word for each access (generations 5 and 6) write a share location in one
// word for all its parts, and read an address once for all the channels wanted from it. The optimiser merges the
// partial writes of one location and the equal reads, and marks the reads whose address the hardware may treat as
// that of all lanes, or as a lane's number times an odd stride.
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/trivial_phis.h"

namespace qor::sc {
namespace {

// The odd stride is that of an address masked to its low two bits.
constexpr u32 kLowTwoBits = 3;

bool IsLiteralHolder(const SCInst* inst, u32 component) {
  return inst && inst->IsLiteral() && inst->Literal().defined.Has(component);
}

// Channel `selector` of source k of `inst`, followed to the instruction that computes it.
struct ComponentDef {
  SCInst* def;
  u32 component;
};

ComponentDef FollowSource(const SCInst* inst, u32 k, u32 selector) {
  u32 component = selector;
  SCInst* const def = SCTargetClassic::FollowComponentDef(inst->GetSrcDef(k), component);
  return {def, component};
}

u32 OtherSource(u32 k) { return k == 1 ? 2 : 1; }

// Links of an address chain: plain integer operations that do not count up from lane to lane.
bool IsChainLink(const SCInst* inst, std::initializer_list<IrOp> ops) {
  if (!inst || !inst->IsPlainMove() || inst->Has(InstFlag::LaneSequential)) return false;
  for (const IrOp op : ops) {
    if (inst->Is(op)) return true;
  }
  return false;
}

// Lets every reader of `old` read `replacement`, with or without the unit's user lists.
void PointReadersAt(SCShaderUnit& unit, SCInst* old, SCInst* replacement) {
  if (unit.KeepsUses()) return ReplaceAllUsesWith(old, replacement);
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        if (inst->GetSrcDef(k) == old) inst->SetSrcDef(k, replacement);
      }
    }
  }
  replacement->SetUseCount(replacement->GetUseCount() + old->GetUseCount());
  old->SetUseCount(0);
}

void Discard(SCShaderUnit& unit, SCInst* inst) {
  if (inst->Has(InstFlag::Root)) unit.EraseInstFromSet(inst);
  inst->Remove();
}

class ShareMerging {
 public:
  explicit ShareMerging(SCShaderUnit& unit)
      : unit_(unit), examining_(unit.NewVisitMark()), accepted_(unit.NewVisitMark()) {}

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      SCInst* candidate = nullptr;
      for (SCInst* inst = block->EndMarker()->Prev(); inst && inst != block->BeginMarker();) {
        if (inst->HasUses()) {
          if (inst->Is(IrOp::ShareWrite)) MergeWriteChain(inst);
          if (inst->Is(IrOp::ShareRead)) candidate = VisitRead(inst, candidate);
        }
        inst = inst->Prev();
      }
    }
  }

  bool IsUniform(SCInst* inst, u32 component) {
    if (!inst || component >= kNumChannels) return false;
    SCInst* const def = SCTargetClassic::FollowComponentDef(inst, component);
    if (!def) return false;
    // A definition met again while it is examined is refused: a cycle is no proof.
    if (def->passStamp >= examining_) return def->passStamp == accepted_;
    def->passStamp = examining_;
    if (def->IsLiteral() || def->Is(IrOp::LoadIndexedConstant, IrOp::LoadConstant)) return Accept(def);
    if (!def->Has(TargetOpFlag::Integer) || !def->IsPlainMove() || def->numSrcs == 0) return false;
    for (const u32 k : def->Srcs()) {
      const Swizzle swizzle = def->GetSwizzle(k);
      const i32 selector = def->HasScalarLayout() ? swizzle.UniformSelector() : i32(swizzle[component]);
      if (!IsUniform(def->GetSrcDef(k), u32(selector))) return false;
    }
    return Accept(def);
  }

 private:
  bool Accept(SCInst* def) {
    def->passStamp = accepted_;
    return true;
  }

  // Writes of one location that only the next one keeps become that one: it writes all their parts, which moves
  // gather in front of it.
  void MergeWriteChain(SCInst* write) {
    constexpr u32 kKept = 2;
    const u32 location = write->Share().dwordOffset;
    for (SCInst* kept = write->GetSrcDef(kKept);
         kept && kept->Is(IrOp::ShareWrite) && kept->Share().dwordOffset == location && kept->GetUseCount() == 1 &&
         kept->IsPlainMove();
         kept = write->GetSrcDef(kKept)) {
      SCInst* const gather = MakeMove(write->mask, write->GetSrcDef(1), write->GetSwizzle(1));
      const ChannelSet keptOnly = kept->WrittenChannels() - write->WrittenChannels();
      if (!keptOnly.Empty()) {
        SCInst* const earlier = MakeMove(kept->mask, kept->GetSrcDef(1), kept->GetSwizzle(1));
        write->Block()->InsertBefore(write, earlier);
        gather->AddExtraSrc(earlier);
        gather->SetSwizzle(gather->numSrcs, Swizzle::IdentityOn(keptOnly));
      }
      write->Block()->InsertBefore(write, gather);
      write->mask.Add(kept->WrittenChannels());
      write->SetSrcDef(1, gather);
      write->SetSwizzle(1, Swizzle::IdentityOn(write->WrittenChannels()));
      write->SetSrcDef(kKept, kept->GetSrcDef(kKept));
      write->SetSwizzle(kKept, kept->GetSwizzle(kKept));
      Discard(unit_, kept);
    }
  }

  // An unlinked move of `value` into a temporary of its own.
  SCInst* MakeMove(ChannelMask mask, SCInst* value, Swizzle swizzle) {
    SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->mask = mask;
    move->SetSrcDef(1, value);
    move->SetSwizzle(1, swizzle);
    return move;
  }

  // The read after `read` in the block that merging may join it with. The new candidate.
  SCInst* VisitRead(SCInst* read, SCInst* later) {
    if (later && ReadsSameAddress(read, later)) {
      read->mask.Add(later->WrittenChannels());
      read->Share().uniformAddress = later->Share().uniformAddress;
      read->Share().oddStride = later->Share().oddStride;
      PointReadersAt(unit_, later, read);
      later->Remove();
      return read;
    }
    constexpr u32 kAddress = 2;
    if (read->Share().mayBeUniform && IsUniform(read->GetSrcDef(kAddress), read->GetSwizzle(kAddress)[kX])) {
      read->Share().uniformAddress = true;
    }
    if (HasOddStride(read)) read->Share().oddStride = true;
    return read;
  }

  // The two address channels are compared; the memory and the address must be the same values.
  static bool ReadsSameAddress(const SCInst* a, const SCInst* b) {
    const Swizzle x = a->GetSwizzle(2), y = b->GetSwizzle(2);
    return a->GetSrcDef(1) == b->GetSrcDef(1) && a->GetSrcDef(2) == b->GetSrcDef(2) && x[kX] == y[kX] && x[kY] == y[kY];
  }

  // (uniform ± ... ± lane × c1 × c2 ...) & 3, with the product of the constants odd.
  bool HasOddStride(const SCInst* read) {
    ComponentDef mask = FollowSource(read, 2, read->GetSwizzle(2)[kX]);
    if (!mask.def || !mask.def->Is(IrOp::And) || !mask.def->IsPlainMove()) return false;
    const SCInst* const masked = mask.def;
    u32 bankSource = 0;
    for (const u32 k : {1u, 2u}) {
      const ComponentDef e = FollowSource(masked, k, masked->GetSwizzle(k)[mask.component]);
      if (IsLiteralHolder(e.def, e.component) && e.def->Literal().components[e.component].value == kLowTwoBits) {
        bankSource = k;
        break;
      }
    }
    if (bankSource == 0) return false;
    const u32 other = OtherSource(bankSource);
    ComponentDef link = FollowSource(masked, other, masked->GetSwizzle(other)[mask.component]);

    while (IsChainLink(link.def, {IrOp::IAdd, IrOp::ISub})) {
      const SCInst* const sum = link.def;
      const auto uniform = [&](u32 k) {
        const ComponentDef term = FollowSource(sum, k, sum->GetSwizzle(k)[link.component]);
        return IsUniform(term.def, term.component);
      };
      const u32 k = uniform(1) ? 1 : uniform(2) ? 2 : 0;
      if (k == 0) break;
      link = FollowSource(sum, OtherSource(k), sum->GetSwizzle(OtherSource(k))[link.component]);
    }

    u32 product = 1;
    while (IsChainLink(link.def, {IrOp::IMul})) {
      const SCInst* const factor = link.def;
      const auto literal = [&](u32 k) -> std::optional<u32> {
        const ComponentDef term = FollowSource(factor, k, u32(factor->GetSwizzle(k).UniformSelector()));
        if (!IsLiteralHolder(term.def, term.component)) return std::nullopt;
        return term.def->Literal().components[term.component].value;
      };
      std::optional<u32> value = literal(1);
      u32 k = 1;
      if (!value) {
        value = literal(2);
        k = 2;
      }
      if (!value) break;
      product *= *value;
      const u32 rest = OtherSource(k);
      link = FollowSource(factor, rest, u32(factor->GetSwizzle(rest).UniformSelector()));
    }
    return link.def && link.def->Has(InstFlag::LaneSequential) && product % 2 == 1;
  }

  SCShaderUnit& unit_;
  const u32 examining_;
  const u32 accepted_;
};

}  // namespace

SCInst* SCTargetClassic::FollowComponentDef(SCInst* inst, u32& component) {
  while (inst && component < kNumChannels) {
    switch (inst->mask[component]) {
      case ChannelWrite::Computed:
        if (inst->Is(IrOp::FToI) && inst->IsPlainMove()) {
          // Only a channel that every used position reads is followed.
          component = u32(inst->GetSwizzle(1).UniformSelector());
        } else if (inst->IsForwardableMove()) {
          component = inst->GetSwizzle(1)[component];
        } else {
          return inst;
        }
        inst = inst->GetSrcDef(1);
        break;
      case ChannelWrite::Unwritten:
        if (!inst->HasExtraSrc()) return nullptr;
        component = inst->GetSwizzle(inst->numSrcs)[component];
        inst = inst->GetLastSrcDef();
        break;
      default: return nullptr;  // A constant written in place: no definition holds it.
    }
  }
  return nullptr;
}

bool SCTargetClassic::IsComponentUniformSource(SCShaderUnit& unit, SCInst* inst, u32 component) {
  return ShareMerging(unit).IsUniform(inst, component);
}

void SCTargetClassic::SinkCopies(SCShaderUnit& unit) const {
  if (!HasFeatureF()) return;
  ShareMerging(unit).Run();
}

}  // namespace qor::sc
