// Pairing of LDS accesses. Two loads that read the same memory state, or two stores of which the second follows the
// first directly, through one base register at offsets that the two 8-bit fields of a pair form can count, become one
// instruction. Loads pair where the first stood and stores where the second stands, so every value that the pair reads
// is defined there already.
#include "compiler/backend/passes/lds_pairing.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kPairOffsetLimit = 256;  // The offset fields of a pair form are 8 bits wide.
constexpr u32 kStride64ScaleLog2 = 6;  // The stride-64 forms count in units 64 times larger.
constexpr u32 kLargestSafeConstant = 0xFFFF0000;

// Loads: the address, the token, then M0. Stores: the address, the data, the token, then M0.
constexpr u32 kLoadTokenSrc = 1, kLoadM0Src = 2;
constexpr u32 kStoreTokenSrc = 2, kStoreM0Src = 3;

u32 TokenSrcOf(const SCMachineInst& access) { return access.IsLoad() ? kLoadTokenSrc : kStoreTokenSrc; }
u32 M0SrcOf(const SCMachineInst& access) { return access.IsLoad() ? kLoadM0Src : kStoreM0Src; }

bool IsPairedToken(const SCMachineOperand* operand) {
  return operand && (operand->kind == OperandKind::LdsToken || operand->kind == OperandKind::GdsToken);
}

// An instruction's place in its block, counted from 0, as the sweep before the pairing found it.
struct SCDsPosition {
  u32 index = 0;
};

const SCDsPosition* PositionOf(const SCMachineInst& inst) { return static_cast<const SCDsPosition*>(inst.passData); }

bool IsDsPairForm(const SCMachineInst& inst) {
  return inst.Is(DsRead2B32, DsRead2B64, DsRead2st64B32, DsRead2st64B64, DsWrite2B32, DsWrite2B64, DsWrite2st64B32,
                 DsWrite2st64B64);
}

// An access whose memory words the selector filled (a scope or an ordering) keeps its own instruction.
bool IsCandidate(const SCMachineInst& inst) {
  const auto* const access = inst.As<SCMachineInstDs>();
  return access && (inst.IsLoad() || inst.IsStore()) && !IsDsPairForm(inst) && access->scope == MemoryScope::None &&
         access->ordering == MemoryOrdering::None;
}

}  // namespace

bool DsOffsetsFit(u32 a, u32 b, u32 scaleLog2) {
  const u32 s = scaleLog2 % 32;
  const u32 unit = 1u << s;
  return a % unit == 0 && b % unit == 0 && (a >> s) < kPairOffsetLimit && (b >> s) < kPairOffsetLimit;
}

MachineOp GetDsPairOpcode(MachineOp single) {
  switch (single) {
    case DsReadB32: return DsRead2B32;
    case DsReadB64: return DsRead2B64;
    case DsWriteB32: return DsWrite2B32;
    case DsWriteB64: return DsWrite2B64;
    default: return ScOpUnknown;
  }
}

MachineOp GetDsStride64Opcode(MachineOp pair) {
  switch (pair) {
    case DsRead2B32: return DsRead2st64B32;
    case DsRead2B64: return DsRead2st64B64;
    case DsWrite2B32: return DsWrite2st64B32;
    case DsWrite2B64: return DsWrite2st64B64;
    default: return ScOpUnknown;
  }
}

// The address that a pair uses, and the byte offsets of its two accesses from it.
struct SCDsPairOpt::Placement {
  SCDsAddressKey address;
  u32 first = 0;
  u32 second = 0;
};

SCDsPairOpt::SCDsPairOpt(SCCompiler& compiler)
    : compiler_(compiler),
      safeBases_(compiler.PassArena()),
      aliases_(compiler.PassArena()),
      candidates_(compiler.PassArena()),
      tokenReads_(compiler.PassArena()) {}

SCDsAddressKey SCDsPairOpt::ResolveAddress(const SCMachineInst& access, u32* offset) {
  SCDsAddressKey key = SCDsAddressKey::FromSrc(&access, data_share_src::kAddress);
  u32 sum = 0;
  for (;;) {
    const SCOffsetKey step = SCOffsetKey::Split(key);
    if (step.base == key) break;
    sum += step.addend;
    key = step.base;
  }
  if (offset) *offset = sum;
  return key;
}

void SCDsPairOpt::RecordAlias(const SCDsAddressKey& base, u32 offset, const SCDsAddressKey& alias) {
  const std::span<const SCDsAlias> group = aliases_.Find(base);
  if (std::ranges::any_of(group, [&](const SCDsAlias& entry) { return entry.alias == alias; })) return;
  aliases_.Insert(base, {offset, alias});
}

void SCDsPairOpt::Prepare() {
  const SCIsaGeneration& isa = compiler_.Isa();
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    u32 index = 0;
    for (SCMachineInst* inst : block->Insts()) {
      inst->passData = compiler_.PassArena().New<SCDsPosition>(index++);
      if (!inst->IsDs()) continue;
      const auto& access = inst->Cast<SCMachineInstDs>();
      const SCDsAddressKey raw = SCDsAddressKey::FromSrc(inst, data_share_src::kAddress);
      if (!raw.IsConstant() && !isa.AllowsLdsAddressFold(inst->Opcode(), access.gds) &&
          (IsDsPairForm(*inst) || access.offset0 != 0)) {
        safeBases_.Insert(raw);
      }
      u32 offset = 0;
      const SCDsAddressKey base = ResolveAddress(*inst, &offset);
      for (SCDsAddressKey key = raw;;) {
        RecordAlias(base, offset, key);
        if (key == base) break;
        const SCOffsetKey step = SCOffsetKey::Split(key);
        offset -= step.addend;
        key = step.base;
      }
    }
  }
}

bool SCDsPairOpt::IsBaseAcceptable(const SCDsAddressKey& key, MachineOp opcode, bool gds) const {
  if (compiler_.Isa().AllowsLdsAddressFold(opcode, gds)) return true;
  if (compiler_.IsOptionEnabled(Option::FoldLdsOffsets)) return true;
  return key.IsConstant() ? key.value <= kLargestSafeConstant : safeBases_.Contains(key);
}

void SCDsPairOpt::CountTokenReads(const SCMachineInst& inst) {
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    if (IsPairedToken(slot.operand)) ++tokenReads_[slot.operand];
  }
}

// Clears the records as the pass would end, until it finds an access that may pair.
bool SCDsPairOpt::HasCandidate() const {
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (IsCandidate(*inst)) return true;
      inst->passData = nullptr;
    }
  }
  return false;
}

bool SCDsPairOpt::Run() {
  if (!HasCandidate()) return false;
  Prepare();
  bool changed = false;
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    candidates_.Clear();
    tokenReads_.Clear();
    for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
      SCMachineInst* const next = inst->Next();
      CountTokenReads(*inst);
      if (IsCandidate(*inst)) {
        auto& access = inst->Cast<SCMachineInstDs>();
        const SCDsAddressKey base = ResolveAddress(access);
        for (SCMachineInstDs* const earlier : candidates_.Find(base)) {
          if (!CanPair(*earlier, access)) continue;
          MergePair(*earlier, access);
          candidates_.Erase(base, earlier);
          changed = true;
          break;
        }
        if (!IsDsPairForm(access) && access.IsLinked()) candidates_.Insert(base, &access);
      }
      inst = next;
    }
  }
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    for (SCMachineInst* inst : block->Insts()) inst->passData = nullptr;
  }
  return changed;
}

bool SCDsPairOpt::CanPair(const SCMachineInstDs& first, const SCMachineInstDs& second) const {
  if (first.Opcode() != second.Opcode() || first.gds != second.gds) return false;
  if (!first.Is(DsReadB32, DsReadB64, DsWriteB32, DsWriteB64)) return false;
  const bool isLoad = second.IsLoad();
  if (first.gds || compiler_.Isa().LdsNeedsM0()) {
    if (first.GetSrc(M0SrcOf(first)) != second.GetSrc(M0SrcOf(second))) return false;
  }

  const u32 token = TokenSrcOf(first);
  if (isLoad) {
    if (first.GetSrc(token) != second.GetSrc(token)) return false;
  } else {
    // Both stores follow one state that nothing has read since the first, or the second alone reads the first's.
    const SCMachineOperand* const firstResult = first.GetDst();
    const u32 reads = tokenReads_.Get(firstResult);
    const bool sameState = first.GetSrc(token) == second.GetSrc(token) && reads == 0;
    const bool follows = second.GetSrc(token) == firstResult && reads == 1;
    if (!sameState && !follows) return false;
  }

  u32 o1 = 0, o2 = 0;
  const SCDsAddressKey base = ResolveAddress(first, &o1);
  ResolveAddress(second, &o2);
  const u32 t1 = o1 + first.offset0, t2 = o2 + second.offset0;
  if (!isLoad && t1 == t2) return false;
  const u32 m = std::min(t1, t2);
  const u32 scale = GetDsOffsetScaleLog2(first);
  const MachineOp pair = GetDsPairOpcode(first.Opcode());
  MachineOp opcode = ScOpUnknown;
  if (DsOffsetsFit(t1 - m, t2 - m, scale)) {
    opcode = pair;
  } else if (DsOffsetsFit(t1 - m, t2 - m, scale + kStride64ScaleLog2)) {
    opcode = GetDsStride64Opcode(pair);
  } else {
    return false;
  }
  return IsBaseAcceptable(base, opcode, first.gds);
}

// A value defined in the block before `inst`, or in a block that dominates it. An instruction that the sweep did not
// number (one that an earlier merge made) is not taken to be available.
bool SCDsPairOpt::IsAvailableAt(const SCDsAddressKey& key, const SCMachineInst& inst) const {
  if (key.IsConstant()) return true;
  const SCMachineInst* const def = key.operand->def;
  if (!def) return true;
  if (def->Block() == inst.Block()) {
    const SCDsPosition* const defPosition = PositionOf(*def);
    return defPosition && def->IsLinked() && defPosition->index <= PositionOf(inst)->index;
  }
  for (const SCMachineBlock* block = inst.Block()->Idom(); block; block = block->Idom()) {
    if (block == def->Block()) return true;
  }
  return false;
}

SCDsPairOpt::Placement SCDsPairOpt::ChooseAddress(const SCMachineInstDs& first, const SCMachineInstDs& second,
                                                  SCMachineInstDs& kept) {
  u32 o1 = 0, o2 = 0;
  const SCDsAddressKey base = ResolveAddress(first, &o1);
  ResolveAddress(second, &o2);
  const u32 t1 = o1 + first.offset0, t2 = o2 + second.offset0;
  const u32 scale = GetDsOffsetScaleLog2(first);
  const MachineOp pair = GetDsPairOpcode(kept.Opcode());
  const MachineOp wide = GetDsStride64Opcode(pair);

  for (const SCDsAlias& entry : aliases_.Find(base)) {
    const u32 r1 = t1 - entry.offset, r2 = t2 - entry.offset;
    if (!IsAvailableAt(entry.alias, kept)) continue;
    if ((DsOffsetsFit(r1, r2, scale) && IsBaseAcceptable(entry.alias, pair, first.gds)) ||
        (DsOffsetsFit(r1, r2, scale + kStride64ScaleLog2) && IsBaseAcceptable(entry.alias, wide, first.gds))) {
      return {entry.alias, r1, r2};
    }
  }

  const u32 m = std::min(t1, t2);
  Placement placement{{nullptr, m}, t1 - m, t2 - m};
  if (!base.IsConstant() || base.value != 0) {
    SCMachineInst* const add =
        MachineBuilder::Before(&kept).Emit(VAddU32, SCMachineSrcSlot{base.operand, 4, u16(base.value)}, m);
    add->passData = compiler_.PassArena().New<SCDsPosition>(PositionOf(kept)->index);
    placement.address = {add->GetDst(), 0};
    if (i32(m) >= 0) safeBases_.Insert(placement.address);
  }
  RecordAlias(base, m, placement.address);
  return placement;
}

void SCDsPairOpt::MergePair(SCMachineInstDs& first, SCMachineInstDs& second) {
  const bool isLoad = first.IsLoad();
  SCMachineInstDs& kept = isLoad ? first : second;
  SCMachineInstDs& removed = isLoad ? second : first;
  const u32 scale = GetDsOffsetScaleLog2(first);
  const MachineOp pair = GetDsPairOpcode(kept.Opcode());

  const Placement placement = ChooseAddress(first, second, kept);
  if (placement.address.IsConstant()) {
    kept.SetSrcImm32(data_share_src::kAddress, placement.address.value);
  } else {
    kept.SetSrcPart(data_share_src::kAddress, placement.address.operand, placement.address.value, 4);
  }
  const bool fits = DsOffsetsFit(placement.first, placement.second, scale);
  const u32 shift = fits ? scale : scale + kStride64ScaleLog2;
  kept.SetOpcode(fits ? pair : GetDsStride64Opcode(pair));
  kept.offset0 = placement.first >> shift;
  kept.offset1 = placement.second >> shift;

  if (isLoad) {
    MergeLoads(kept, removed);
  } else {
    MergeStores(kept, removed);
  }
  removed.Unlink();
}

// The pair loads both values into one register, and a move of each half takes the place of each load's result.
void SCDsPairOpt::MergeLoads(SCMachineInstDs& kept, SCMachineInstDs& removed) {
  const u32 size = kept.GetDst()->size;
  const MachineOp move = size == 4 ? VMovB32 : VMovB64;
  MachineBuilder b = MachineBuilder::After(&kept);
  SCMachineInst* const low = b.EmitTo(kept.GetDst(), move);
  SCMachineInst* const high = b.EmitTo(removed.GetDst(), move);
  SCMachineOperand* const both = kept.SetNewDst(0, OperandKind::VirtualVgpr, 2 * size);
  low->SetSrcPart(0, both, 0, size);
  high->SetSrcPart(0, both, size, size);
  compiler_.Builder().registerAccesses.CopyAccesses(removed.Id(), kept.Id());
}

// The pair stands where the second store stood, reads the state that the first read and defines the state that the
// first defined; a merge after it defines the second's.
void SCDsPairOpt::MergeStores(SCMachineInstDs& kept, SCMachineInstDs& removed) {
  for (u32 i = kept.GetNumSrcSlots(); i-- > data_share_src::kData;) kept.CopySrcFrom(i + 1, i, &kept);
  kept.CopySrcFrom(data_share_src::kData, data_share_src::kData, &removed);
  kept.CopySrcFrom(kStoreTokenSrc + 1, kStoreTokenSrc, &removed);
  SCMachineInst* const merge = MachineBuilder::After(&kept).EmitTo(kept.GetDst(), MemMerge);
  kept.SetDstOperand(0, removed.GetDst());
  merge->SetSrc(0, kept.GetDst());
}

void PairLdsAccesses(SCCompiler& compiler) {
  if (SCDsPairOpt(compiler).Run()) compiler.Cfg().EliminateDeadCode();
}

}  // namespace qor::sc
