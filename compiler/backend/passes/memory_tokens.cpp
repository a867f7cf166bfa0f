// The memory-token optimisation. What is built: the constant parts of scratch addresses move into the offset field,
// a load of a constant that a store wrote takes the constant, a load that no store can have reached reads an undefined
// value, and a shader left without scratch accesses declares no scratch memory. Refining the token dependences between
// accesses, and promoting scratch values to registers here, are not built: every access keeps the token it was given.
#include "compiler/backend/passes/memory_tokens.h"

#include "common/bits.h"
#include "compiler/cfg/machine/cfg.h"
#include "compiler/core/compiler.h"
#include "compiler/core/result/result_builder.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

constexpr u32 kMaxOpenPhis = 2;  // A phi met while this many are being followed ends the walk.

bool IsRegister(const SCMachineOperand* operand) {
  return operand && (operand->kind == Kind::VirtualVgpr || operand->kind == Kind::VirtualSgpr);
}

// Source `index` reads a whole register of `size` bytes.
bool IsRegisterSlot(const SCMachineInst* inst, u32 index, u32 size) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  return IsRegister(slot.operand) && slot.size == size && slot.offset == 0;
}

// The low 32 bits of an immediate source.
std::optional<u32> ImmediateOf(const SCMachineInst* inst, u32 index) {
  if (!inst->IsSrcImmediate(index)) return std::nullopt;
  return u32(inst->GetSrc(index)->value);
}

// The register side of a two-source instruction whose other side is a constant: source 0 is tried first.
std::optional<u32> RegisterSideOf(const SCMachineInst* inst, u32 size) {
  for (u32 i = 0; i < 2; ++i) {
    if (IsRegisterSlot(inst, i, size) && inst->IsSrcImmediate(1 - i)) return i;
  }
  return std::nullopt;
}

bool IsCopyMerge(const SCMachineInst* inst) {
  if (!inst->Is(Merge) || inst->GetNumDsts() != 1) return false;
  const u32 dstSize = inst->GetDst()->size;
  if (inst->GetNumSrcSlots() == 1) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(0);
    return slot.offset == 0 && slot.size == dstSize;
  }
  return inst->GetNumSrcSlots() == 2 && dstSize == 8 && inst->GetSrcSlot(0).size == 4 &&
         inst->GetSrcSlot(1).size == 4 && inst->GetSrcSlot(0).offset == 0;
}

bool IsShiftByZero(const SCMachineInst* inst) {
  return inst->Is(VLshlB32, VLshrB32, VAshrI32) && IsRegisterSlot(inst, 0, 4) && ImmediateOf(inst, 1) == 0u;
}

// Walks back through the instructions that compute an address. Each step either follows a value that differs from the
// one in hand by a known constant, or stops: the operand in hand is then the base. While the value that a loop-header
// phi receives over its back edge is followed, another loop-header phi ends the walk.
class ScratchAddressWalk {
 public:
  SCScratchAddress Follow(SCMachineInst* inst, u32 source, u32 offset, bool onBackEdge = false);

 private:
  SCScratchAddress FollowMasked(SCMachineInst* def, u32 side, SCScratchAddress here);
  SCScratchAddress FollowLoopPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge);
  SCScratchAddress FollowPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge);

  u32 openPhis_ = 0;
};

SCScratchAddress ScratchAddressWalk::Follow(SCMachineInst* inst, u32 source, u32 offset, bool onBackEdge) {
  const SCScratchAddress here{inst, source, offset};
  const SCMachineOperand* const operand = inst->GetSrc(source);
  if (!operand) return here;
  if (operand->kind == Kind::Immediate) return {nullptr, 0, offset + u32(operand->value)};
  SCMachineInst* const def = operand->def;
  if (!def || !IsRegister(operand)) return here;

  if (def->Is(SMovB32, VMovB32) || IsCopyMerge(def) || IsShiftByZero(def)) return Follow(def, 0, offset, onBackEdge);
  if (def->Is(SAddI32, SAddU32, VAddCoU32, VAddI32, VAddU32)) {
    if (const std::optional<u32> side = RegisterSideOf(def, 4)) {
      return Follow(def, *side, offset + *ImmediateOf(def, 1 - *side), onBackEdge);
    }
  }
  if (def->Is(VAddCoU64)) {
    if (const std::optional<u32> side = RegisterSideOf(def, 8)) {
      return Follow(def, *side, offset + *ImmediateOf(def, 1 - *side), onBackEdge);
    }
  }
  if (def->Is(SSubI32, SSubU32, VSubCoU32, VSubI32, VSubU32) && IsRegisterSlot(def, 0, 4)) {
    if (const std::optional<u32> k = ImmediateOf(def, 1)) return Follow(def, 0, offset - *k, onBackEdge);
  }
  if (def->Is(VAndB32, VOrB32)) {
    if (const std::optional<u32> side = RegisterSideOf(def, 4)) return FollowMasked(def, *side, here);
  }
  if (def->IsPhi()) {
    if (openPhis_ == kMaxOpenPhis) return here;
    return def->Block()->IsLoopHeader() ? FollowLoopPhi(def, here, onBackEdge) : FollowPhi(def, here, onBackEdge);
  }
  return here;
}

// An and or an or with a constant keeps the offset known only when the other side is a constant too.
SCScratchAddress ScratchAddressWalk::FollowMasked(SCMachineInst* def, u32 side, SCScratchAddress here) {
  const SCScratchAddress value = Follow(def, side, 0);
  if (value.inst) return here;
  const u32 mask = *ImmediateOf(def, 1 - side);
  return {nullptr, 0, here.offset + (def->Is(VAndB32) ? value.offset & mask : value.offset | mask)};
}

// A loop that hands the phi's value back unchanged leaves it the value that enters the loop.
SCScratchAddress ScratchAddressWalk::FollowLoopPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge) {
  if (onBackEdge) return here;
  ++openPhis_;
  const SCScratchAddress back = Follow(phi, 1, 0, /*onBackEdge=*/true);
  --openPhis_;
  const SCMachineOperand* const handed = back.inst ? back.inst->GetSrc(back.source) : nullptr;
  if (!handed || handed->def != phi || back.offset != 0) return here;
  return Follow(phi, 0, here.offset);
}

// The incoming values must all come to one value.
SCScratchAddress ScratchAddressWalk::FollowPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge) {
  const u32 count = phi->GetNumSrcSlots();
  if (count == 0) return here;
  if (count == 1) return Follow(phi, 0, here.offset, onBackEdge);
  ++openPhis_;
  const SCScratchAddress first = Follow(phi, 0, 0);
  bool agree = true;
  for (u32 j = 1; j < count && agree; ++j) agree = Follow(phi, j, 0) == first;
  --openPhis_;
  if (!agree) return here;
  if (!first.inst) return {nullptr, 0, here.offset + first.offset};
  return Follow(first.inst, first.source, here.offset + first.offset, onBackEdge);
}

bool IsScratchToken(const SCMachineOperand* operand) { return operand && operand->kind == Kind::ScratchToken; }

bool ReadsScratchToken(const SCMachineInst* inst) {
  return std::ranges::any_of(inst->Srcs(), [](const SCMachineSrcSlot& slot) { return IsScratchToken(slot.operand); });
}

bool TouchesScratchToken(const SCMachineInst* inst) {
  return ReadsScratchToken(inst) || std::ranges::any_of(inst->Dsts(), IsScratchToken);
}

SCMachineOperand* FindScratchTokenSrc(const SCMachineInst* inst) {
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    if (IsScratchToken(slot.operand)) return slot.operand;
  }
  return nullptr;
}

SCMachineInstBuffer* AsScratchBufferAccess(SCMachineInst* inst) {
  auto* const access = inst->As<SCMachineInstBuffer>();
  if (!access || !access->scratchAccess || !(access->IsLoad() || access->IsStore())) return nullptr;
  return TouchesScratchToken(access) ? access : nullptr;
}

// The bytes of its segment that an access touches, when its address is a constant.
struct ScratchRange {
  u32 offset = 0;
  u32 size = 0;

  bool operator==(const ScratchRange&) const = default;
  bool Overlaps(const ScratchRange& other) const {
    return offset < other.offset + other.size && other.offset < offset + size;
  }
};

std::optional<ScratchRange> ConstantRangeOf(const SCMachineInstBuffer& access) {
  if (access.idxen || access.IsAtomic() || (access.offen && !access.IsSrcImmediate(memory_src::kAddress))) {
    return std::nullopt;
  }
  const u32 base = access.offen ? u32(access.GetSrc(memory_src::kAddress)->value) : 0;
  const SCMachineOpcodeInfo& info = access.Info();
  return ScratchRange{base + access.offset, access.IsStore() ? info.bytesStored : info.bytesLoaded};
}

// The store that wrote the bytes a load reads, when the load's token leads to it past stores of other bytes alone.
const SCMachineInstBuffer* FindExactWriter(const SCMachineInstBuffer& load, ScratchRange range) {
  const SCMachineOperand* token = FindScratchTokenSrc(&load);
  while (token && token->def) {
    const SCMachineInstBuffer* const store = AsScratchBufferAccess(token->def);
    if (!store || !store->IsStore()) return nullptr;
    const std::optional<ScratchRange> written = ConstantRangeOf(*store);
    if (!written) return nullptr;
    if (*written == range) return store;
    if (written->Overlaps(range)) return nullptr;
    token = FindScratchTokenSrc(store);
  }
  return nullptr;
}

// The immediate that a store writes, also when legalization has put it in a register first.
const SCMachineOperand* StoredConstant(const SCMachineInstBuffer& store) {
  const SCMachineOperand* const data = store.GetSrc(memory_src::kData);
  if (!data) return nullptr;
  if (data->kind == Kind::Immediate) return data;
  const SCMachineInst* const move = data->def;
  const bool isCopy =
      move && move->Is(VMovB32) && move->IsPlainCopy() && store.GetSrcSlot(memory_src::kData).offset == 0;
  return isCopy && move->IsSrcImmediate(0) ? move->GetSrc(0) : nullptr;
}

// What a load of `bytes` bytes gives for the dword `value` in memory.
u32 LoadedValue(const SCMachineInst& load, u32 value, u32 bytes) {
  const u32 bits = 8 * bytes;
  if (bits >= 32) return value;
  value &= LowMask(bits);
  const bool extends = load.Is(BufferLoadSbyte, BufferLoadSshort) && (value >> (bits - 1)) != 0;
  return extends ? value | ~LowMask(bits) : value;
}

}  // namespace

bool ForwardStoredConstant(SCMachineInstBuffer& load) {
  const std::optional<ScratchRange> range = ConstantRangeOf(load);
  const SCMachineOperand* const result = load.GetDst();
  if (!range || !result || (result->size + 3) / 4 != 1) return false;
  const SCMachineInstBuffer* const store = FindExactWriter(load, *range);
  const SCMachineOperand* const data = store ? StoredConstant(*store) : nullptr;
  if (!data || data->size != 4 || data->size != result->size) return false;

  MachineBuilder b = MachineBuilder::After(&load);
  b.Replace(&load, b.EmitVoid(VMovB32, LoadedValue(load, u32(data->value), range->size)));
  return true;
}

SCScratchAddress AnalyseScratchAddress(SCMachineInstBuffer& access) {
  return ScratchAddressWalk().Follow(&access, memory_src::kAddress, access.offset);
}

bool FoldScratchAddress(SCMachineInstBuffer& access) {
  if (!access.offen) return false;
  const SCScratchAddress address = AnalyseScratchAddress(access);
  if (address == SCScratchAddress{&access, memory_src::kAddress, access.offset}) return false;
  const bool fits = SCMachineInstBuffer::IsLegalOffset(i32(address.offset));
  if (address.inst) {
    if (!fits) return false;
    access.CopySrcFrom(memory_src::kAddress, address.source, address.inst);
    SCMachineSrcSlot& slot = access.MutableSrcSlot(memory_src::kAddress);
    slot.size = std::min<u16>(slot.size, 4);
    access.offset = address.offset;
  } else if (fits) {
    access.SetSrcImm32(memory_src::kAddress, 0);
    access.offset = address.offset;
    access.offen = false;
  } else {
    access.SetSrcImm32(memory_src::kAddress, address.offset);
    access.offset = 0;
  }
  return true;
}

bool SCMemTokenOpt::Run() {
  const bool changed = SimplifyScratchAccesses();

  bool allocatesStack = false;
  SCShaderResultBuilder& builder = compiler_.Builder();
  if (!RefersToScratchMemory(allocatesStack)) builder.scratchSegments.clear();
  if (!builder.scratchSegments.empty()) {
    const SCScratchSegment& last = builder.scratchSegments.back();
    if (last.count * last.size + last.offset != 0) return changed;
  }
  if (!allocatesStack) ZeroScratchOffset();
  return changed;
}

bool SCMemTokenOpt::SimplifyScratchAccesses() {
  bool changed = false;
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    for (SCMachineInst* inst = block->Insts().First(); inst;) {
      SCMachineInst* const next = inst->Next();
      if (SCMachineInstBuffer* const access = AsScratchBufferAccess(inst)) {
        changed |= FoldScratchAddress(*access);
        if (access->IsLoad()) changed |= ForwardStoredConstant(*access) || ReplaceUninitialisedLoad(access);
      }
      inst = next;
    }
  }
  return changed;
}

// A load whose token comes straight from the definition at the entry of the shader reads memory that nothing wrote.
bool SCMemTokenOpt::ReplaceUninitialisedLoad(SCMachineInst* load) {
  const SCMachineOperand* const token = FindScratchTokenSrc(load);
  const SCMachineInst* const origin = token ? token->def : nullptr;
  const SCFunctionRegion* const main = compiler_.Cfg().MainFunction();
  if (!origin || !origin->Is(InitOpnd) || !main || origin->Block() != main->header) return false;
  const SCMachineOperand* const result = load->GetDst();
  if (!result || (result->size + 3) / 4 != 1) return false;

  MachineBuilder b = MachineBuilder::After(load);
  SCMachineInst* const value =
      compiler_.Options().Has(Option::UndefinedIsZero) ? b.EmitVoid(Merge, 0u) : b.EmitVoid(Undefined);
  b.Replace(load, value);
  return true;
}

// Any flat-family access counts, whatever memory it reaches, and so does any access with a scratch token.
bool SCMemTokenOpt::RefersToScratchMemory(bool& allocatesStack) const {
  for (const SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->IsFlatForm()) return true;
      if (inst->IsVectorMemory() && (inst->IsLoad() || inst->IsStore() || inst->IsAtomic()) &&
          TouchesScratchToken(inst)) {
        return true;
      }
      if (inst->Is(StackAlloc, StackDealloc) && inst->GetSrc(1) && inst->GetSrc(1)->kind == Kind::Immediate &&
          inst->GetSrc(1)->value != 0) {
        allocatesStack = true;
      }
    }
  }
  return false;
}

// The readers of the scratch wave offset read 0 instead, so that the input is no longer needed. Functions that are
// called keep theirs: what they spill later is addressed through it.
void SCMemTokenOpt::ZeroScratchOffset() {
  SCCfg& cfg = compiler_.Cfg();
  SCMachineInst* const setup = cfg.scratchOffsetInput;
  if (!setup || !setup->IsLinked() || cfg.hasCalls) return;
  SCMachineOperand* const result = setup->GetDst();
  if (!result || result->size != 4) return;
  SCMachineInst* const zero = MachineBuilder::After(setup).EmitVoid(SMovB32, 0u);
  zero->SetDstOperand(0, result);
  setup->SetDst(0, result->kind, result->reg, result->size);
  zero->SetNewDst(0, Kind::VirtualSgpr, 4);
}

void OptimizeMemoryTokens(SCCompiler& compiler) {
  if (SCMemTokenOpt(compiler).Run()) compiler.Cfg().memoryTokensRewritten = true;
}

}  // namespace qor::sc
