// The sub-dword group. Every step walks the blocks in reverse post-order and each block forward. Blocks that follow
// one another with no other way in or out form a chain, along which positions count on; a value is only ever narrowed
// or shares a register when all its readers are in the chain that defines it.
//
// A value D that is read only in its low byte or half is written into the free bytes of a host H, a register that
// holds a live value: D's instruction writes only its part and keeps the rest of H's register. From then on the
// readers of H, and of D, read that register.
#include "compiler/backend/sub_dword/sub_dword.h"

#include <optional>

#include "compiler/core/compiler.h"
#include "compiler/core/sort.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxLiteralShareDistance = 16;
constexpr u8 kAllBytes = 0xF;
constexpr u8 kLowByte = 0x1, kLowHalf = 0x3;
constexpr u32 kPermSelectorSrc = 2;
constexpr u32 kMadAddendSrc = 2;
constexpr u32 kLastCheckedSrc = 5;  // The long form's sources after its three operands that may refuse the high halves.
constexpr u32 kAllOnesPermSelector = 0xFFFFFFFF;

// How much of its register a packed value takes.
enum class SelectKind : u8 { Whole = 0, Byte = 1, Half = 2 };

constexpr u32 BytesOf(SelectKind kind) { return kind == SelectKind::Whole ? 4 : u32(kind); }

struct PackedPair {
  MachineOp plain;
  MachineOp packed;
  bool negatesFirst;  // v_subrev_f16 is b - a, which the packed add makes of -a and b.
};

// clang-format off
constexpr PackedPair kPackedPairs[] = {
    {VAddF16,    VPkAddF16, false},
    {VSubrevF16, VPkAddF16, true},
    {VMadF16,    VPkMadF16, false},
    {VMaxF16,    VPkMaxF16, false},
    {VMinF16,    VPkMinF16, false},
    {VMulF16,    VPkMulF16, false},
};
// clang-format on

const PackedPair* FindPackedPair(MachineOp opcode) {
  for (const PackedPair& row : kPackedPairs) {
    if (row.plain == opcode) return &row;
  }
  return nullptr;
}

struct SCSubDwordInstInfo {
  u32 position = 0;
  u32 execEpoch = 0;  // Counts the writes of EXEC along the chain.
  bool candidate = true;
  bool hasPreservedSrc = false;
  bool needsLiteral = false;
  bool longForm = false;  // Found again when literal sharing changes a source.
};

struct SCSubDwordValueInfo {
  SCSubDwordValueInfo(SCArena& arena, const SCMachineBlock* head) : chainHead(head), users(arena) {}

  const SCMachineBlock* chainHead;
  SCMachineOperand* nextInRegister = nullptr;  // The value that was packed into this one's register next.
  SCArenaVector<SCMachineInst*> users;
  u32 defPosition = 0;
  u32 lastUsePosition = 0;
  u32 execEpoch = 0;
  u8 usedBytes = 0;  // Read, or once packed, occupied.
  u32 reads = 0;     // By the instructions there are now; counted again before the packed pairs are formed.
  bool narrowable = true;
};

SCSubDwordInstInfo* InfoOf(const SCMachineInst* inst) { return static_cast<SCSubDwordInstInfo*>(inst->passData); }
SCSubDwordValueInfo* ValueOf(const SCMachineOperand* operand) {
  return operand ? static_cast<SCSubDwordValueInfo*>(operand->passData) : nullptr;
}

// The short vector ALU forms, whose hardware opcode the cross-lane encoding can carry in place of v_mov_b32. The
// operations on 64-bit values, those that read or write a lane mask or EXEC, and those that read M0 have none.
bool AllowsReadOtherFusion(const SCMachineInst* inst) {
  const MachineClass machineClass = inst->Class();
  if (machineClass != MachineClass::Vop1 && machineClass != MachineClass::Vop2) return false;
  if (inst->Is(VMovreldB32, VMovrelsB32, VMovrelsdB32, VReadfirstlaneB32)) return false;
  const SCMachineOpcodeInfo& info = inst->Info();
  if (info.Has(MachineOpTrait::ImplicitMaskSrc) || info.Has(MachineOpTrait::ImplicitMaskDst) ||
      info.Has(MachineOpTrait::ReadsExec) || info.Has(MachineOpTrait::WritesExec)) {
    return false;
  }
  const u32 sources = inst->GetNumFixedSrcs();
  if (inst->GetNumSrcSlots() != sources) return false;
  for (u32 s = 0; s < sources; ++s) {
    if (inst->GetSrcSize(s) > 4) return false;
  }
  return true;
}

// What the cross-lane encoding cannot say: output modifiers, a partial destination, selected parts of sources, or
// anything else that needs the long form.
bool BlocksReadOtherFusion(const SCMachineInstValu& valu) {
  return valu.HasOutputModifiers() || valu.HasPartialDst() || valu.NeedsVop3();
}

// A read of other lanes that an operation can do itself: all rows and banks are written, and a lane without a source
// lane reads 0, so the operation sees what the read would have given it in every lane.
bool IsPlainReadOther(const SCMachineInst* read) {
  constexpr u32 kBankMaskSrc = 1, kRowMaskSrc = 2, kAllRowsOrBanks = 0xF;
  const auto& crossLane = read->Cast<SCMachineInstValuCrossLane>();
  return (crossLane.innerOpcode == VMovB32 || crossLane.innerOpcode == MachineOp::None) && !crossLane.bounded &&
         crossLane.GetNumFixedSrcs() == 1 && read->IsSrcImmediate(kBankMaskSrc) && read->IsSrcImmediate(kRowMaskSrc) &&
         read->GetSrc(kBankMaskSrc)->Imm32() == kAllRowsOrBanks &&
         read->GetSrc(kRowMaskSrc)->Imm32() == kAllRowsOrBanks;
}

bool Is16BitCompare(const SCMachineInst* inst) { return inst->Is(VCmpF16, VCmpI16, VCmpU16); }
bool IsMixOrAlign(const SCMachineInst* inst) { return inst->Is(VAlignbitB32, VAlignbyteB32, VMadMixF16, VMadMixF32); }

// Whatever the sources, the instruction must be encoded in the long form, which selects no parts of registers.
bool IsLongForm(const SCMachineInst* inst) { return inst->IsVop3Only() || inst->AsValu()->NeedsVop3(); }

// Readers that hand the value on whole, or to another function.
bool PassesValuesOn(const SCMachineInst* inst) { return inst->Is(Call, Merge, Phi, RetValues, TermOpnd); }

// The short forms that have a sub-dword form.
bool HasSubDwordForm(const SCMachineInst* inst) {
  const MachineClass machineClass = inst->Class();
  return (machineClass == MachineClass::Vop1 || machineClass == MachineClass::Vop2 ||
          machineClass == MachineClass::Vopc) &&
         !inst->Info().Has(MachineOpTrait::NoSubDword) && !inst->Is(VMacF16);
}

// The slot reads these bytes of its register, counted from the dword that it starts in; a wider read marks the
// bytes of the dwords after it.
u8 UsedBytesOf(const SCMachineInst* inst, u32 index) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  const u32 prescribed = inst->GetSrcSize(index);
  const u32 expected = prescribed != 0 ? prescribed : slot.size;
  return u8(LowMask(std::min<u32>({expected, slot.size, 8})) << slot.offset % 4);
}

// The immediate of a v_perm_b32's selector, also through the s_mov_b32 that loads it.
std::optional<u32> PermSelectorOf(const SCMachineInst* perm) {
  const SCMachineOperand* selector = perm->GetSrc(kPermSelectorSrc);
  if (selector && selector->def && selector->def->Is(SMovB32)) selector = selector->def->GetSrc(0);
  return selector && selector->IsImmediate() ? std::optional(selector->Imm32()) : std::nullopt;
}

// The bytes of source 0 or 1 that the selector takes; all when it also takes sign bits.
u8 PermUsedBytes(const SCMachineInst* perm, u32 index) {
  const std::optional<u32> known = PermSelectorOf(perm);
  if (!known) return kAllBytes;
  const u32 selector = *known;
  u8 used = 0;
  for (u32 i = 0; i < 4; ++i) {
    const u32 byte = selector >> 8 * i & 0xFF;
    if (byte >= 8 && byte <= 11) return kAllBytes;
    if (index == 0 && byte >= perm::kSrc0 && byte < perm::kSrc0 + 4) used |= u8(1u << (byte - perm::kSrc0));
    if (index == 1 && byte < perm::kSrc0) used |= u8(1u << byte);
  }
  return used;
}

class SCSubDwordPass {
 public:
  explicit SCSubDwordPass(SCCfg& cfg)
      : cfg_(cfg),
        compiler_(cfg.Compiler()),
        isa_(compiler_.Isa()),
        arena_(compiler_.PassArena()),
        candidates_(arena_),
        liveHosts_(arena_),
        partialHosts_(arena_),
        order_(arena_),
        chainEnds_(arena_, cfg.BlockCount()) {}

  bool Run() {
    if (!ClearPassDataAndFindWork()) return false;
    if (!Prepare()) return false;
    AnalyseByteUsage();
    PackValues();
    if (changed_) CombinePackedHalves();
    FuseReadOther();
    ClearPassData();
    return changed_;
  }

 private:
  // Where a chain stands at the end of a block.
  struct ChainPlace {
    const SCMachineBlock* head = nullptr;
    u32 position = 0;
    u32 execEpoch = 0;
  };

  bool HasFeature(SubDwordFeature feature) const { return isa_.HasSubDwordFeature(feature); }

  static bool ContinuesChain(const SCMachineBlock* block) {
    return block->preds.size() == 1 && block->preds[0]->succs.size() == 1 && block->secondaryPreds.empty() &&
           block->preds[0]->secondarySuccs.empty();
  }

  ChainPlace StartBlock(const SCMachineBlock* block) {
    if (ContinuesChain(block) && chainEnds_[block->preds[0]->Id()].head) return chainEnds_[block->preds[0]->Id()];
    return {block, 0, ++epochs_};
  }

  // Every step visits the blocks in the same order, with the same chains.
  template <typename Visit>
  void ForEachBlock(Visit visit) {
    std::ranges::fill(chainEnds_, ChainPlace{});
    for (u32 i = order_.size(); i-- > 0;) {
      SCMachineBlock* const block = order_[i];
      ChainPlace place = StartBlock(block);
      visit(block, place);
      chainEnds_[block->Id()] = place;
    }
  }

  // --- Records and literal sharing ---

  bool Prepare() {
    CollectRegionsPostOrder(EdgeSet::WithSecondary, cfg_, order_);
    u32 blocks = 0;
    for (const SCMachineBlock* block : cfg_.Blocks()) blocks += block->GetFirstInst() != nullptr;
    u32 ordered = 0;
    for (const SCMachineBlock* block : order_) ordered += block->GetFirstInst() != nullptr;
    // A reader in a block that the walk misses would not be seen.
    if (ordered != blocks) return false;

    ForEachBlock([&](SCMachineBlock* block, ChainPlace& place) {
      u32 position = 0;
      for (SCMachineInst* inst : block->Insts()) {
        if (SCSubDwordInstInfo* const info = MakeInstInfo(inst)) {
          info->position = position;
          info->execEpoch = place.execEpoch;
        }
        for (SCMachineOperand* dst : inst->Dsts()) {
          if (dst && dst->IsVgpr()) dst->passData = arena_.New<SCSubDwordValueInfo>(arena_, place.head);
        }
        if (inst->WritesExec()) ++place.execEpoch;
        ++position;
      }
      ShareLiterals();
    });
    return true;
  }

  SCSubDwordInstInfo* MakeInstInfo(SCMachineInst* inst) {
    const SCMachineInstValu* const valu = inst->AsValu();
    if (!valu || inst->Is(VMovreldB32, VMovrelsB32, VMovrelsdB32) || inst->GetNumDsts() == 0) return nullptr;
    if (!(inst->GetLaneMaskDstIndex() != 0 && inst->Info().dstSize <= 4) && !Is16BitCompare(inst)) return nullptr;
    SCSubDwordInstInfo* const info = arena_.New<SCSubDwordInstInfo>();
    info->hasPreservedSrc = valu->HasPartialDst();
    info->longForm = IsLongForm(inst);
    inst->passData = info;
    if (inst->IsInterp() || valu->subDwordExcluded || !isa_.HasSubDwordForms()) {
      info->candidate = false;
    } else if (!info->longForm) {
      info->candidate = HasSubDwordForm(inst);
      const bool isNarrow = inst->GetDstSize() < 4 || Is16BitCompare(inst);
      if (info->candidate && isNarrow && inst->IsSrcImmediate(0) &&
          (!HasFeature(SubDwordFeature::ScalarSources) || inst->SrcNeedsLiteral(0))) {
        candidates_.push_back(inst);
      }
    } else {
      info->candidate =
          HasFeature(SubDwordFeature::HighHalfSources) && (inst->GetSrcSize(0) == 2 || IsMixOrAlign(inst));
    }
    return info;
  }

  // Ascending by constant, then by position.
  static bool CompareLiteralUsers(const SCMachineInst* a, const SCMachineInst* b) {
    const u32 x = a->GetSrc(0)->Imm32(), y = b->GetSrc(0)->Imm32();
    return x != y ? x < y : InfoOf(a)->position < InfoOf(b)->position;
  }

  // The sub-dword forms take no constant, so nearby users of one constant read it from one register. A vector move
  // serves only the lanes that it ran for.
  void ShareLiterals() {
    if (candidates_.size() >= 2) {
      SCStableSort(arena_, candidates_, CompareLiteralUsers);
      SCMachineInst* first = candidates_[0];
      SCMachineInst* move = nullptr;
      for (u32 i = 1; i < candidates_.size(); ++i) {
        SCMachineInst* const next = candidates_[i];
        const bool shares =
            next->GetSrc(0)->Imm32() == first->GetSrc(0)->Imm32() &&
            InfoOf(next)->position - InfoOf(first)->position < kMaxLiteralShareDistance &&
            (HasFeature(SubDwordFeature::ScalarSources) || InfoOf(next)->execEpoch == InfoOf(first)->execEpoch);
        if (!shares) {
          first = next;
          move = nullptr;
          continue;
        }
        if (!move) move = LoadConstantBefore(first);
        next->ReplaceSrcOperand(0, move->GetDst());
        InfoOf(next)->longForm = IsLongForm(next);
        changed_ = true;
      }
    }
    candidates_.clear();
  }

  SCMachineInst* LoadConstantBefore(SCMachineInst* first) {
    MachineBuilder b = MachineBuilder::Before(first);
    b.origin = first->origin;
    const bool scalar = HasFeature(SubDwordFeature::ScalarSources);
    SCMachineInst* const move = b.EmitTo(scalar ? MachineReg::NewSgpr(4) : MachineReg::NewVgpr(4),
                                         scalar ? SMovB32 : VMovB32, first->GetSrc(0)->Imm32());
    if (!scalar) move->GetDst()->passData = arena_.New<SCSubDwordValueInfo>(arena_, first->Block());
    first->ReplaceSrcOperand(0, move->GetDst());
    InfoOf(first)->longForm = IsLongForm(first);
    return move;
  }

  // --- Byte usage ---

  void AnalyseByteUsage() {
    ForEachBlock([&](SCMachineBlock* block, ChainPlace& place) {
      for (SCMachineInst* inst : block->Insts()) {
        const u32 position = place.position++;
        AnalyseInst(inst, position, place);
        for (SCMachineOperand* dst : inst->Dsts()) {
          if (SCSubDwordValueInfo* const value = ValueOf(dst)) {
            value->defPosition = position;
            value->execEpoch = place.execEpoch;
          }
        }
        if (inst->WritesExec()) ++place.execEpoch;
      }
    });
  }

  void AnalyseInst(SCMachineInst* inst, u32 position, const ChainPlace& place) {
    SCSubDwordInstInfo* const info = InfoOf(inst);
    const u32 count = inst->GetNumSrcSlots();
    if (info) {
      // The bytes that a partial destination keeps come from a source of their own, which selects nothing.
      const u32 selecting = info->hasPreservedSrc ? inst->GetNumFixedSrcs() : count;
      info->position = position;
      if (!info->longForm || !HasFeature(SubDwordFeature::HighHalfSources)) {
        info->candidate &= selecting <= 2 && (selecting < 1 || inst->GetSrcSize(0) <= 4) &&
                           (selecting < 2 || inst->GetSrcSize(1) <= 4);
      } else {
        info->candidate &= LongFormKeepsCandidate(inst);
      }
    }
    for (u32 s = 0; s < count; ++s) {
      const SCMachineOperand* const operand = inst->GetSrc(s);
      if (!operand) continue;
      if (!operand->IsVgpr()) {
        if (!info) continue;
        if (!HasFeature(SubDwordFeature::ScalarSources)) {
          info->candidate = false;
        } else if (operand->IsImmediate() && inst->SrcNeedsLiteral(s)) {
          info->needsLiteral = true;
        }
        continue;
      }
      SCSubDwordValueInfo* const value = ValueOf(operand);
      if (!value) continue;
      if (value->chainHead != place.head || PassesValuesOn(inst)) {
        value->narrowable = false;
        continue;
      }
      value->lastUsePosition = position;
      value->users.push_back(inst);
      u8 used = UsedBytesOf(inst, s);
      if (inst->Is(VPermB32) && s < 2 && used == kAllBytes) used = PermUsedBytes(inst, s);
      value->usedBytes |= used;
    }
  }

  // The long form with its high-half sources: 16-bit sources, and among the three sources after them only 16-bit
  // ones by the opcode, none that names a descriptor or the bytes that a partial destination keeps.
  static bool LongFormKeepsCandidate(const SCMachineInst* inst) {
    for (u32 s = 0; s < std::min(inst->GetNumSrcSlots(), 3u); ++s) {
      if (inst->GetSrc(s) && inst->ClassifySrcWidth(s) != SrcExtension::Sign) return IsMixOrAlign(inst);
    }
    const i32 preserved = inst->AsValu()->PreservedSrcIndex();
    for (u32 s = 3; s < std::min(inst->GetNumSrcSlots(), kLastCheckedSrc + 1); ++s) {
      const i32 index = i32(s);
      if (inst->GetSrc(s) && (index == inst->GetResourceSrcIndex() || index == inst->GetSamplerSrcIndex() ||
                              index == preserved || inst->Info().srcSizes[s] != 2)) {
        return IsMixOrAlign(inst);
      }
    }
    return true;
  }

  // --- Packing ---

  void PackValues() {
    ForEachBlock([&](SCMachineBlock* block, ChainPlace&) {
      for (SCMachineInst* inst : block->Insts()) {
        inst = RewriteSources(inst);
        if (IsNarrowable(inst)) Narrow(inst);
      }
      liveHosts_.clear();
      partialHosts_.clear();
      lastExtraction_ = nullptr;
    });
  }

  bool IsNarrowable(const SCMachineInst* inst) const {
    const SCSubDwordInstInfo* const info = InfoOf(inst);
    if (!info || info->hasPreservedSrc || inst->GetNumDsts() == 0) return false;
    u8 used = 0;
    for (const SCMachineOperand* dst : inst->Dsts()) {
      const SCSubDwordValueInfo* const value = ValueOf(dst);
      if (!value) continue;
      if (!value->narrowable) return false;
      used |= value->usedBytes;
    }
    return used == kLowByte || used == kLowHalf;
  }

  // An instruction that has a sub-dword form can write its result into part of a register, and is packed; one that
  // has none keeps its register, and hosts later values in the bytes that its result leaves unread.
  void Narrow(SCMachineInst* inst) {
    ExpireHosts(InfoOf(inst)->position);
    for (SCMachineOperand* dst : inst->Dsts()) {
      if (!ValueOf(dst)) continue;
      InfoOf(inst)->candidate ? PackValue(dst) : liveHosts_.push_back(dst);
    }
  }

  void ExpireHosts(u32 position) {
    const auto expired = [&](const SCMachineOperand* host) { return ValueOf(host)->lastUsePosition <= position; };
    liveHosts_.RemoveIf(expired);
    partialHosts_.RemoveIf(expired);
  }

  // The long form writes no byte of a register, and a half only where its opcode writes 16 bits to a vector register.
  static bool MayWritePart(const SCMachineInst* inst, bool isByte) {
    if (!InfoOf(inst)->longForm) return true;
    return !isByte && inst->GetLaneMaskDstIndex() != 0 && inst->Info().dstSize == 2;
  }

  // The first host with room, in the live hosts, then the partial ones.
  void PackValue(SCMachineOperand* value) {
    const SCSubDwordValueInfo& record = *ValueOf(value);
    const bool isByte = (record.usedBytes & (record.usedBytes - 1)) == 0;
    if (!MayWritePart(value->def, isByte)) return partialHosts_.push_back(value);
    for (SCArenaVector<SCMachineOperand*>* hosts : {&liveHosts_, &partialHosts_}) {
      for (u32 i = 0; i < hosts->size(); ++i) {
        SCMachineOperand* const host = (*hosts)[i];
        // The kept bytes come from the lanes that ran the host's instruction. The copy that the allocation may make
        // to give the packed value the host's register runs in the packed instruction's lanes alone: after a write of
        // EXEC it would lose the host's bytes in the others.
        if (ValueOf(host)->execEpoch != record.execEpoch) continue;
        const std::optional<u32> offset = FindRoom(record.usedBytes, ValueOf(host)->usedBytes, isByte);
        if (!offset) continue;
        hosts->EraseAt(i);
        return PlaceValue(host, value, *offset, isByte ? SelectKind::Byte : SelectKind::Half);
      }
    }
    partialHosts_.push_back(value);
  }

  // A byte goes to the first free byte, a half to a free half.
  static std::optional<u32> FindRoom(u8 used, u8 occupied, bool isByte) {
    const u32 step = isByte ? 1 : 2;
    u32 mask = used, offset = 0;
    while ((mask & occupied) != 0) {
      mask <<= step;
      offset += step;
    }
    if (mask > kAllBytes || offset >= 4) return std::nullopt;
    return offset;
  }

  void PlaceValue(SCMachineOperand* host, SCMachineOperand* value, u32 offset, SelectKind kind) {
    SCMachineInstValu& inst = *value->def->AsValu();
    // Both values are parts of one 4-byte register.
    host->size = std::max<u16>(host->size, 4);
    value->size = 4;
    inst.SetPartialDst(u8(offset), u8(BytesOf(kind)), SCMachineSrcSlot{host, 4, 0});
    inst.dstUnused = DstUnused::Preserve;  // The host's bytes stay, whatever the instruction said of unwritten ones.
    ValueOf(host)->nextInRegister = value;
    SCSubDwordValueInfo& record = *ValueOf(value);
    record.usedBytes = u8(record.usedBytes << offset | ValueOf(host)->usedBytes);
    if (record.usedBytes != kAllBytes) partialHosts_.push_back(value);
    changed_ = true;
  }

  // --- Readers of packed values ---

  struct Location {
    SCMachineOperand* latest;  // The register that holds the value now; null if it is still the value's own.
    u32 offset;
    SelectKind kind;
  };

  static Location FindValueLocation(const SCMachineInst* reader, const SCMachineOperand* src) {
    Location location{nullptr, 0, SelectKind::Whole};
    const SCMachineInst* const def = src->def;
    const SCSubDwordInstInfo* const info = def ? InfoOf(def) : nullptr;
    if (info && !info->hasPreservedSrc && def->AsValu()->HasPartialDst()) {
      location.offset = def->AsValu()->dstOffset;
      location.kind = SelectKind(def->AsValu()->dstWidth);
    }
    const u32 readerPosition = DefPositionOf(reader);
    for (SCMachineOperand* next = ValueOf(src)->nextInRegister; next; next = ValueOf(next)->nextInRegister) {
      location.latest = next;
      if (ValueOf(next)->defPosition > readerPosition) break;
    }
    return location;
  }

  // Where the first vector result of the instruction is made; 0 when it has none.
  static u32 DefPositionOf(const SCMachineInst* inst) {
    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (dst && dst->IsVgpr() && ValueOf(dst)) return ValueOf(dst)->defPosition;
    }
    return 0;
  }

  // A reader may select a part of a register in its sub-dword form.
  static bool CanSelectPart(const SCMachineInst* reader, u32 index, u32 size) {
    const SCSubDwordInstInfo* const info = InfoOf(reader);
    if (!info || !info->candidate) return false;
    if (reader->Is(VAlignbitB32, VAlignbyteB32) && index != 2) return false;
    return !reader->Is(VMadMixF16, VMadMixF32) || size == 2;
  }

  // A v_mad_f16 that reads the upper half of a register in source 0 or 1 can be a v_mac_f16, whose short form selects
  // the half: its addend must then be the vector register that the result goes to, without modifiers. A mad that the
  // encoder makes a fused multiply-add, or that scales its result, stays a mad.
  bool MayReadHighHalfAsMac(const SCMachineInst* inst, u32 index, u32 offset, u32 size) const {
    if (!inst->Is(VMadF16) || offset != 2 || size != 2 || index >= 2 || !isa_.HasOpcode(VMacF16)) return false;
    const SCMachineInstValu& valu = *inst->AsValu();
    if (valu.GetSrcNeg(kMadAddendSrc) || valu.GetSrcAbs(kMadAddendSrc) || valu.omod != OutputModifier::None ||
        valu.subDwordExcluded) {
      return false;
    }
    if (compiler_.IsOptionEnabled(Option::FmaForMad)) return false;
    return std::ranges::all_of(std::array{0u, 1u, kMadAddendSrc}, [&](u32 s) { return inst->IsSrcVgpr(s); });
  }

  // Returns the instruction that stands where `inst` stood.
  SCMachineInst* RewriteSources(SCMachineInst* inst) {
    bool repointedPack = false, rebasedPerm = false, becomesMac = false;
    for (u32 s = 0; s < inst->GetNumSrcSlots(); ++s) {
      const SCMachineSrcSlot slot = inst->GetSrcSlot(s);
      if (!slot.operand || !slot.operand->IsVgpr() || !ValueOf(slot.operand)) continue;
      const Location location = FindValueLocation(inst, slot.operand);
      SCMachineOperand* const holder = location.latest ? location.latest : slot.operand;
      if (location.offset == 0) {
        if (!location.latest) continue;
        Repoint(inst, s, holder, slot.offset, slot.size);
        repointedPack |= inst->Is(VPackB32F16);
        continue;
      }
      const u32 size = std::min<u32>(BytesOf(location.kind), slot.size);
      const u32 offset = slot.offset % 4 + location.offset;
      if (CanSelectPart(inst, s, size)) {
        if (InfoOf(inst)->needsLiteral) MoveLiteralIntoRegister(inst);
        Repoint(inst, s, holder, slot.offset - slot.offset % 4 + offset, size);
        repointedPack |= inst->Is(VPackB32F16);
      } else {
        Repoint(inst, s, holder, slot.offset, slot.size);
        if (MayReadHighHalfAsMac(inst, s, location.offset, size)) {
          Repoint(inst, s, holder, slot.offset + location.offset, size);
          becomesMac = true;
        } else if (inst->Is(VPermB32) && s < 2 && RebasePermSelector(inst, s, offset)) {
          rebasedPerm = true;
        } else {
          ExtractBits(inst, s, offset, size);
        }
      }
    }
    if (becomesMac) return ReplaceWithMac(inst);
    if (rebasedPerm && PermIsIdentity(inst)) return ReplaceWithMove(inst, Src(inst, 1));
    if (repointedPack && PackReadsOneDword(inst)) return ReplaceWithMove(inst, ContainingDword(inst->GetSrcSlot(0)));
    return inst;
  }

  // The slot reads other bytes, or another register, and keeps its modifiers and its width class.
  static void Repoint(SCMachineInst* inst, u32 index, SCMachineOperand* operand, u32 offset, u32 size) {
    const SrcExtension width = inst->IsValu() ? inst->ClassifySrcWidth(index) : SrcExtension::None;
    SCMachineInstValu* const valu = inst->AsValu();
    const bool neg = valu && valu->GetSrcNeg(index), abs = valu && valu->GetSrcAbs(index);
    inst->SetSrcPart(index, operand, offset, size, width);
    if (valu) {
      valu->SetSrcNeg(index, neg);
      valu->SetSrcAbs(index, abs);
    }
  }

  // The sub-dword form takes its constant from a register.
  void MoveLiteralIntoRegister(SCMachineInst* inst) {
    InfoOf(inst)->needsLiteral = false;
    const bool readsScalar = std::ranges::any_of(
        inst->Srcs(), [](const SCMachineSrcSlot& slot) { return slot.operand && slot.operand->IsSgpr(); });
    MachineBuilder b = MachineBuilder::Before(inst);
    b.origin = inst->origin;
    SCMachineInst* const move = readsScalar ? b.Emit(VMovB32, inst->GetSrc(0)->Imm32())
                                            : b.EmitTo(MachineReg::NewSgpr(4), SMovB32, inst->GetSrc(0)->Imm32());
    inst->SetSrcPart(0, move->GetDst(), 0, 4);
  }

  // The bytes that source `index` takes now lie `offset` bytes further up.
  bool RebasePermSelector(SCMachineInst* perm, u32 index, u32 offset) {
    // A selector of all ones is left as it is: the source is shifted down for it like for an unknown one.
    const std::optional<u32> known = PermSelectorOf(perm);
    if (!known || *known == kAllOnesPermSelector) return false;
    const u32 old = *known;
    u32 rebased = 0;
    for (u32 i = 4; i-- > 0;) {
      u32 byte = old >> 8 * i & 0xFF;
      const u32 first = index == 1 ? perm::kSrc1 : perm::kSrc0;
      if (byte >= first && byte < first + 3) {
        byte += offset;
      } else if (byte > perm::kZero) {
        byte = perm::kZero + 1;
      }
      rebased |= byte << 8 * i;
    }
    if (rebased == old) return true;
    const bool sameSrcs = perm->GetSrcSlot(0) == perm->GetSrcSlot(1);
    if (index == 1 && sameSrcs && std::ranges::all_of(std::array{0, 1, 2, 3}, [&](u32 i) {
          return (rebased >> 8 * i & 0xFF) <= perm::kSrc0 + 3;
        })) {
      rebased &= ~0x04040404u;
    }
    SetPermSelector(perm, rebased);
    return true;
  }

  // An immediate where the old selector was one and the new one has an inline constant, else a scalar register. The
  // identity needs no register: the v_perm_b32 becomes a move once its sources are rewritten.
  void SetPermSelector(SCMachineInst* perm, u32 selector) {
    const bool isIdentity = selector == perm::kWholeSrc1;
    if (isIdentity || (perm->IsSrcImmediate(kPermSelectorSrc) && isa_.IsInlineConstant32(selector))) {
      perm->SetSrcImm32(kPermSelectorSrc, selector);
      return;
    }
    MachineBuilder b = MachineBuilder::Before(perm);
    b.origin = perm->origin;
    perm->SetSrc(kPermSelectorSrc, b.EmitTo(MachineReg::NewSgpr(4), SMovB32, selector)->GetDst());
  }

  static bool PermIsIdentity(const SCMachineInst* perm) { return PermSelectorOf(perm) == perm::kWholeSrc1; }

  // Both halves of one dword, in their places.
  static bool PackReadsOneDword(const SCMachineInst* pack) {
    const SCMachineSrcSlot low = pack->GetSrcSlot(0), high = pack->GetSrcSlot(1);
    const SCMachineInstValu& valu = *pack->AsValu();
    return low.operand == high.operand && low.offset / 4 == high.offset / 4 && low.offset % 4 == 0 &&
           high.offset % 4 == 2 && valu.negMask == 0 && valu.absMask == 0;
  }

  SCMachineInst* ReplaceWithMove(SCMachineInst* inst, MachineSrc src) {
    MachineBuilder b = MachineBuilder::Before(inst);
    b.origin = inst->origin;
    SCMachineInst* const move = b.EmitVoid(VMovB32, src);
    move->SetDstOperand(0, inst->GetDst());
    move->passData = std::exchange(inst->passData, nullptr);
    inst->Unlink();
    changed_ = true;
    return move;
  }

  SCMachineInst* ReplaceWithMac(SCMachineInst* mad) {
    MachineBuilder b = MachineBuilder::Before(mad);
    b.origin = mad->origin;
    SCMachineInst* const mac = b.EmitVoid(VMacF16);
    for (u32 s = 0; s < 3; ++s) mac->CopySrcFrom(s, s, mad);
    mac->SetDstOperand(0, mad->GetDst());
    mac->flags = mad->flags;
    SCMachineInstValu& valu = *mac->AsValu();
    const SCMachineInstValu& old = *mad->AsValu();
    valu.CopyModesFrom(old);
    valu.precise = old.precise;
    valu.dstUnused = old.dstUnused;
    mac->passData = std::exchange(mad->passData, nullptr);
    mad->Unlink();
    changed_ = true;
    return mac;
  }

  // A reader that cannot select the part gets it shifted down, by one instruction that the next such reader shares.
  void ExtractBits(SCMachineInst* inst, u32 index, u32 offset, u32 size) {
    const u32 shift = 8 * offset, width = 8 * size;
    const bool isSigned = inst->IsValu() && inst->ClassifySrcWidth(index) == SrcExtension::Sign;
    const bool isShift = shift + width == 32;
    const MachineOp opcode = isShift ? (isSigned ? VAshrrevI32 : VLshrrevB32) : (isSigned ? VBfeI32 : VBfeU32);
    const MachineSrc whole = ContainingDword(inst->GetSrcSlot(index));
    const SCMachineInst* const last = lastExtraction_;
    const bool shares = last && last->Is(opcode) && last->GetSrcSlot(isShift ? 1 : 0) == whole.slot &&
                        last->GetSrc(isShift ? 0 : 1)->Imm32() == shift &&
                        (isShift || last->GetSrc(2)->Imm32() == width);
    if (!shares) {
      MachineBuilder b = MachineBuilder::Before(inst);
      b.origin = inst->origin;
      lastExtraction_ = isShift ? b.Emit(opcode, shift, whole) : b.Emit(opcode, whole, shift, width);
    }
    inst->SetSrcPart(index, lastExtraction_->GetDst(), 0, 4);
    changed_ = true;
  }

  // --- Packed pairs ---

  // The low half of a register, and just after it the high half by the same operation: one packed operation.
  void CombinePackedHalves() {
    ForEachBlock([&](SCMachineBlock* block, ChainPlace&) {
      for (SCMachineInst* inst : block->Insts()) {
        if (SCMachineInst* const low = FindLowHalf(inst)) CombinePair(low, inst);
      }
    });
  }

  SCMachineInst* FindLowHalf(const SCMachineInst* high) const {
    const SCMachineInstValu* const valu = high->AsValu();
    if (!valu || !valu->HasPartialDst() || valu->dstOffset != 2 || valu->dstWidth != 2) return nullptr;
    const PackedPair* const pair = FindPackedPair(high->Opcode());
    if (!pair || !isa_.IsOpcodeSupported(pair->packed)) return nullptr;
    SCMachineInst* const low = high->GetSrcDef(u32(valu->PreservedSrcIndex()));
    if (!low || low->Opcode() != high->Opcode() || low->Block() != high->Block() || low->AsValu()->HasPartialDst()) {
      return nullptr;
    }
    // The low half goes with its instruction, so nothing else may read it.
    const SCSubDwordValueInfo* const lowValue = ValueOf(low->GetDst());
    if (!lowValue || !lowValue->narrowable || lowValue->users.size() != 1 || lowValue->users[0] != high) return nullptr;
    const SCMachineInstValu& a = *low->AsValu();
    if (a.clamp != valu->clamp || a.omod != valu->omod || a.denormMode != valu->denormMode ||
        a.roundMode != valu->roundMode || a.halfResultMode != valu->halfResultMode) {
      return nullptr;
    }
    for (u32 i = 0; i < low->GetNumFixedSrcs(); ++i) {
      if (!AreHalvesOfOnePair(low->GetSrcSlot(i), high->GetSrcSlot(i))) return nullptr;
    }
    return low;
  }

  // The same register within one dword, or two immediates with the same low half.
  static bool AreHalvesOfOnePair(const SCMachineSrcSlot& low, const SCMachineSrcSlot& high) {
    if (!low.operand || !high.operand) return false;
    if (low.operand->IsImmediate() && high.operand->IsImmediate()) {
      return (low.operand->value & 0xFFFF) == (high.operand->value & 0xFFFF);
    }
    return low.operand == high.operand && low.offset / 4 == high.offset / 4;
  }

  void CombinePair(SCMachineInst* low, SCMachineInst* high) {
    const PackedPair& pair = *FindPackedPair(high->Opcode());
    SCMachineInstValu* const packed = SCMachineInst::CreateByOpcode(compiler_, pair.packed)->AsValu();
    packed->SetDstOperand(0, high->GetDst());
    for (u32 i = 0; i < low->GetNumFixedSrcs(); ++i) {
      packed->CopySrcFrom(2 * i, i, low);
      packed->CopySrcFrom(2 * i + 1, i, high);
    }
    if (pair.negatesFirst) packed->negMask ^= 0x3;
    packed->CopyModesFrom(*low->AsValu());
    packed->origin = high->origin;
    high->Block()->InsertBefore(high, packed);
    high->Unlink();
    low->Unlink();
    changed_ = true;
  }

  // --- Reads of other lanes ---

  // A read of other lanes whose one reader is a short ALU operation: the operation reads the other lanes itself.
  void FuseReadOther() {
    ForEachBlock([&](SCMachineBlock* block, ChainPlace&) {
      for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
        SCMachineInst* next = inst->Next();
        if (inst->Is(VReadOtherB32) && IsPlainReadOther(inst)) FuseIntoReader(inst, next);
        inst = next;
      }
    });
  }

  // `next` follows `read` and stays the next instruction to look at.
  void FuseIntoReader(SCMachineInst* read, SCMachineInst*& next) {
    SCSubDwordValueInfo* const value = ValueOf(read->GetDst());
    if (!value || !value->narrowable || value->users.size() != 1 || SharesItsRegister(read->GetDst()) ||
        SharesItsRegister(read->GetSrc(0))) {
      return;
    }
    SCMachineInst* const user = value->users[0];
    const std::optional<u32> readSrc = ReadOtherSourceOf(read, user);
    if (!readSrc) return;
    const SCMachineInstValu& valu = *user->AsValu();
    const MachineOp fusedOpcode = user->Info().dstType == DataType::Float ? VAluOtherF32 : VAluOtherB32;
    const bool twoSources = user->GetNumFixedSrcs() == 2;
    const u32 otherSrc = 1 - *readSrc;
    if (twoSources) {
      SCMachineSrcSlot other = user->GetSrcSlot(otherSrc);
      // The cross-lane encoding takes its second source from a vector register only, and nothing legalizes it later.
      if (!other.operand->IsVgpr() || other.offset % 4 != 0 || user->ClassifySrcWidth(otherSrc) != SrcExtension::None) {
        return;
      }
      // Its reader stands in for the one that goes, so that no later read of other lanes fuses into that one.
      if (SCSubDwordValueInfo* const otherValue = ValueOf(other.operand)) otherValue->users.push_back(user);
    }

    auto& fused = read->Clone()->Cast<SCMachineInstValuCrossLane>();
    fused.SetOpcode(fusedOpcode);
    fused.innerOpcode = user->Opcode();
    if (fusedOpcode == VAluOtherF32) fused.CopyModesFrom(valu);
    fused.SetDstOperand(0, user->GetDst());
    if (twoSources) fused.CopySrcFrom(kDppSecondAluSrc, otherSrc, user);
    fused.origin = user->origin;
    user->Block()->InsertAfter(user, &fused);
    if (next == user) next = &fused;
    read->Unlink();
    user->Unlink();
    changed_ = true;
  }

  // Packing put another value into the free bytes of this one's register, whose readers follow that value from then
  // on: what reads this one later would read the register changed.
  static bool SharesItsRegister(const SCMachineOperand* operand) {
    const SCSubDwordValueInfo* const value = operand && operand->IsVgpr() ? ValueOf(operand) : nullptr;
    return value && value->nextInRegister;
  }

  // The source of the reader that reads the result of `read`, once it is made source 0; none if the reader cannot
  // take the read into itself.
  std::optional<u32> ReadOtherSourceOf(const SCMachineInst* read, const SCMachineInst* user) const {
    const SCMachineInstValu* const valu = user->AsValu();
    if (!valu || !AllowsReadOtherFusion(user) || BlocksReadOtherFusion(*valu) || user->IsCompare()) return std::nullopt;
    if (user->Info().dstSize != 4 || user->Info().dstType == DataType::Int) return std::nullopt;
    if (isa_.GetHwOpcode(user->Opcode()) == kNoHwOpcode) return std::nullopt;
    // The fused read happens where its reader is: EXEC must be the same there.
    if (!InfoOf(read) || !InfoOf(user) || InfoOf(read)->execEpoch != InfoOf(user)->execEpoch) return std::nullopt;
    std::optional<u32> readSrc;
    for (u32 s = 0; s < user->GetNumFixedSrcs(); ++s) {
      const SCMachineSrcSlot slot = user->GetSrcSlot(s);
      if (slot.operand != read->GetDst()) continue;
      if (readSrc || slot.offset != 0 || slot.size < 4 || valu->GetSrcNeg(s) || valu->GetSrcAbs(s)) return std::nullopt;
      readSrc = s;
    }
    if (!readSrc || (*readSrc != 0 && !user->Info().Has(MachineOpTrait::Commutative))) return std::nullopt;
    return readSrc;
  }

  void ClearPassData() {
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) ClearPassData(inst);
    }
  }

  static void ClearPassData(SCMachineInst* inst) {
    inst->passData = nullptr;
    for (SCMachineOperand* dst : inst->Dsts()) {
      if (dst) dst->passData = nullptr;
    }
  }

  // Clears the records, and tells whether any step may find work: without an instruction that GivesStepsWork, the
  // pass would change nothing and end with the records cleared.
  bool ClearPassDataAndFindWork() {
    bool work = false;
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        ClearPassData(inst);
        work = work || GivesStepsWork(inst);
      }
    }
    return work;
  }

  // A value is narrowed, or packed with another, only if every read of it takes no more than its low half, so there
  // must be such a read; the constants that literal sharing moves into registers are read by operations on fewer than
  // four bytes; a permute may take only low bytes of a register that it reads whole; and a read of other lanes may
  // fuse into its reader. Packed pairs are formed only where packing changed something.
  static bool GivesStepsWork(const SCMachineInst* inst) {
    if (inst->Is(VReadOtherB32, VPermB32)) return true;
    const SCMachineOpcodeInfo& info = inst->Info();
    if (inst->AsValu() && (Is16BitCompare(inst) || (info.dstSize < 4 && inst->GetDstSize() < 4))) return true;
    for (u32 s = 0; s < inst->GetNumSrcSlots(); ++s) {
      const SCMachineSrcSlot slot = inst->GetSrcSlot(s);
      // A slot of three bytes or more reads byte 2 unless the opcode prescribes a smaller source. The slot is asked
      // before its operand, which most slots then spare the walk.
      const bool prescribesPart =
          s < SCMachineOpcodeInfo::kNumSizedSrcs && info.srcSizes[s] != 0 && info.srcSizes[s] < 3;
      if (slot.size > 2 && !prescribesPart) continue;
      if (!slot.operand || !slot.operand->IsVgpr()) continue;
      const u8 used = UsedBytesOf(inst, s);
      if (used != 0 && (used & ~kLowHalf) == 0) return true;
    }
    return false;
  }

  SCCfg& cfg_;
  SCCompiler& compiler_;
  const SCIsaGeneration& isa_;
  SCArena& arena_;
  SCArenaVector<SCMachineInst*> candidates_;       // The users of constants in the block, for literal sharing.
  SCArenaVector<SCMachineOperand*> liveHosts_;     // Whole results of which only low bytes are read.
  SCArenaVector<SCMachineOperand*> partialHosts_;  // Registers that packing has left bytes free in.
  SCMachineBlock::BlockVector order_;
  SCArenaVector<ChainPlace> chainEnds_;  // By block id.
  SCMachineInst* lastExtraction_ = nullptr;
  u32 epochs_ = 0;
  bool changed_ = false;
};

}  // namespace

bool PackSubDwords(SCCfg& cfg) { return SCSubDwordPass(cfg).Run(); }

}  // namespace qor::sc
