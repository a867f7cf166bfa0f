// The memory-token optimisation: the constant parts of scratch addresses move into the offset field, a load of a
// constant that a store wrote takes the constant, a load that no store can have reached reads an undefined value, every
// access reads the state of the accesses that touch its bytes, the values of constant scratch ranges move into
// registers (scratch_webs.cpp), and a shader left without scratch accesses declares no scratch memory.
#include "compiler/backend/passes/memory_tokens.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

// FollowPhi walks every incoming value, so nested phis would multiply the work. With two phis
// open, a third is taken as the base of the address.
constexpr u32 kMaxOpenPhis = 2;  // A phi met while this many are being followed ends the walk.
// So many steps back from the access end the walk, whose recursion would otherwise grow with the program.
constexpr u32 kMaxWalkDepth = 1024;

bool IsRegister(const SCMachineOperand* operand) {
  return operand && (operand->kind == Kind::VirtualVgpr || operand->kind == Kind::VirtualSgpr);
}

// Source `index` reads a whole register of `size` bytes.
bool IsRegisterSlot(const SCMachineInst* inst, u32 index, u32 size) {
  // A slot may read a part of a wider register. The high half of an 8-byte pair has offset 4 and
  // is turned down here, since following its definition as if it gave the whole value would yield
  // a wrong address.
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  return IsRegister(slot.operand) && slot.size == size && slot.offset == 0;
}

// The low 32 bits of an immediate source.
std::optional<u32> ImmediateOf(const SCMachineInst* inst, u32 index) {
  if (!inst->IsSrcImmediate(index)) return std::nullopt;
  // Cutting to 32 bits suits the callers, which add in u32 and so wrap around: an immediate of -4
  // becomes 0xFFFFFFFC, and adding that takes 4 off the offset.
  return u32(inst->GetSrc(index)->value);
}

// The register side of a two-source instruction whose other side is a constant: source 0 is tried first.
std::optional<u32> RegisterSideOf(const SCMachineInst* inst, u32 size) {
  // A hit at i also means that source 1 - i is an immediate. Callers rely on this when they
  // dereference ImmediateOf(def, 1 - side) without a check.
  for (u32 i = 0; i < 2; ++i) {
    if (IsRegisterSlot(inst, i, size) && inst->IsSrcImmediate(1 - i)) return i;
  }
  return std::nullopt;
}

bool IsCopyMerge(const SCMachineInst* inst) {
  // Accepts a merge whose low dword is the low dword of source 0: one slot copied whole, or two
  // dwords joined into 8 bytes. The walk goes on through source 0 alone and counts in 32 bits, so
  // what the high dword holds does not matter.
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
  // ImmediateOf gives nullopt for a shift count in a register, and nullopt never equals 0u, so an
  // unknown count is turned down together with the counts other than zero.
  return inst->Is(VLshlB32, VLshrB32, VAshrI32) && IsRegisterSlot(inst, 0, 4) && ImmediateOf(inst, 1) == 0u;
}

// Walks back through the instructions that compute an address. Each step either follows a value that differs from the
// one in hand by a known constant, or stops: the operand in hand is then the base. While the value that a loop-header
// phi receives over its back edge is followed, another loop-header phi ends the walk.
class ScratchAddressWalk {
 public:
  // The result names a place, not a value: the address equals what `source` of `inst` reads plus
  // `offset`. A null `inst` means that the whole address is the constant `offset`. Two results can
  // thus be compared for equality to see whether two paths compute the same address.
  SCScratchAddress Follow(SCMachineInst* inst, u32 source, u32 offset, bool onBackEdge = false);

 private:
  SCScratchAddress FollowMasked(SCMachineInst* def, u32 side, SCScratchAddress here);
  SCScratchAddress FollowLoopPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge);
  SCScratchAddress FollowPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge);

  // Phis whose inputs are being followed at this moment. FollowLoopPhi and FollowPhi raise it
  // around those inner walks and lower it again before they follow the value they settled on.
  u32 openPhis_ = 0;
  u32 depth_ = 0;
};

// Example: an access with offset 16 whose address is VAddU32(v1, 32) goes on at the add's source 0
// with offset 48. If v1 has no definition to follow, the result is that source slot of the add
// with 48, and the caller can read v1 directly.
SCScratchAddress ScratchAddressWalk::Follow(SCMachineInst* inst, u32 source, u32 offset, bool onBackEdge) {
  const SCScratchAddress here{inst, source, offset};
  const SCMachineOperand* const operand = inst->GetSrc(source);
  if (!operand || depth_ == kMaxWalkDepth) return here;
  // The guard lowers the depth on every return path, so depth_ counts the calls that are nested
  // right now and not the steps taken in total. It is built after the depth test, so a walk that
  // is turned away there has counted nothing.
  struct Step {
    explicit Step(u32& depth) : depth(++depth) {}
    ~Step() { --depth; }
    u32& depth;
  } step(depth_);
  if (operand->kind == Kind::Immediate) return {nullptr, 0, offset + u32(operand->value)};
  SCMachineInst* const def = operand->def;
  if (!def || !IsRegister(operand)) return here;

  if (def->Is(SMovB32, VMovB32) || IsCopyMerge(def) || IsShiftByZero(def)) return Follow(def, 0, offset, onBackEdge);
  // One side has to be a constant. A sum of two registers stops the walk, as the result has room
  // for one base. Wrapping in u32 matches the 32-bit result of these additions; a carry out plays
  // no part.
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
  // Here the constant must be the right-hand side: a constant minus a register would need the base
  // negated, which the result cannot express. With offset 8 and a constant of 24 the new offset is
  // 0xFFFFFFF0, which is -16.
  if (def->Is(SSubI32, SSubU32, VSubCoU32, VSubI32, VSubU32) && IsRegisterSlot(def, 0, 4)) {
    if (const std::optional<u32> k = ImmediateOf(def, 1)) return Follow(def, 0, offset - *k, onBackEdge);
  }
  if (def->Is(VAndB32, VOrB32)) {
    if (const std::optional<u32> side = RegisterSideOf(def, 4)) return FollowMasked(def, *side, here);
  }
  if (def->IsPhi()) {
    // Reaching the limit is no failure: the phi's result becomes the base, which is correct but
    // less folded.
    if (openPhis_ == kMaxOpenPhis) return here;
    return def->Block()->IsLoopHeader() ? FollowLoopPhi(def, here, onBackEdge) : FollowPhi(def, here, onBackEdge);
  }
  return here;
}

// An and or an or with a constant keeps the offset known only when the other side is a constant too.
SCScratchAddress ScratchAddressWalk::FollowMasked(SCMachineInst* def, u32 side, SCScratchAddress here) {
  // The inner walk starts from 0 so that the mask applies to the register's value alone; the
  // offset gathered on the way here is added afterwards. Example: here.offset is 0x10, the value
  // comes to 0x47 and the mask of an and is 0xFC, so the result is 0x44 + 0x10 = 0x54.
  const SCScratchAddress value = Follow(def, side, 0);
  if (value.inst) return here;
  const u32 mask = *ImmediateOf(def, 1 - side);
  return {nullptr, 0, here.offset + (def->Is(VAndB32) ? value.offset & mask : value.offset | mask)};
}

// A loop that hands the phi's value back unchanged leaves it the value that enters the loop.
SCScratchAddress ScratchAddressWalk::FollowLoopPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge) {
  // While a back edge is followed, meeting a loop-header phi returns the operand that reads it.
  // That is what lets the outer call see its own phi come back, and it also keeps the walk from
  // circling in the loop.
  if (onBackEdge) return here;
  ++openPhis_;
  const SCScratchAddress back = Follow(phi, 1, 0, /*onBackEdge=*/true);
  --openPhis_;
  const SCMachineOperand* const handed = back.inst ? back.inst->GetSrc(back.source) : nullptr;
  // The back edge must bring back this very phi with nothing added. A loop that adds 4 per turn
  // comes back with offset 4, so the phi stays the base. When the check holds, source 0, the value
  // from before the loop, stands for the phi.
  if (!handed || handed->def != phi || back.offset != 0) return here;
  return Follow(phi, 0, here.offset);
}

// The incoming values must all come to one value.
SCScratchAddress ScratchAddressWalk::FollowPhi(SCMachineInst* phi, SCScratchAddress here, bool onBackEdge) {
  const u32 count = phi->GetNumSrcSlots();
  if (count == 0) return here;
  if (count == 1) return Follow(phi, 0, here.offset, onBackEdge);
  ++openPhis_;
  // Each input is followed from offset 0, so that the results can be compared with one another;
  // here.offset is added once they agree. Example: both inputs come to the constant 64 and
  // here.offset is 16, so the address is the constant 80.
  const SCScratchAddress first = Follow(phi, 0, 0);
  bool agree = true;
  for (u32 j = 1; j < count && agree; ++j) agree = Follow(phi, j, 0) == first;
  --openPhis_;
  if (!agree) return here;
  if (!first.inst) return {nullptr, 0, here.offset + first.offset};
  // The walk resumes from the agreed place with the phi count lowered again, so it may get past a
  // phi where the inner walks had to stop at the limit.
  return Follow(first.inst, first.source, here.offset + first.offset, onBackEdge);
}

bool IsScratchToken(const SCMachineOperand* operand) { return operand && operand->kind == Kind::ScratchToken; }

bool ReadsScratchToken(const SCMachineInst* inst) {
  return std::ranges::any_of(inst->Srcs(), [](const SCMachineSrcSlot& slot) { return IsScratchToken(slot.operand); });
}

bool TouchesScratchToken(const SCMachineInst* inst) {
  // A load has the token among its sources alone, while a store also defines a new one, so both
  // lists are searched.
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
  // Atomic operations that count neither as load nor as store are left out, as are buffer accesses
  // without the scratch mark. The callers can then take a non-null result as a plain load or
  // store.
  if (!access || !access->scratchAccess || !(access->IsLoad() || access->IsStore())) return nullptr;
  return TouchesScratchToken(access) ? access : nullptr;
}

// The store that wrote the bytes a load reads, when the load's token leads to it past stores of other bytes alone.
const SCMachineInstBuffer* FindExactWriter(const SCMachineInstBuffer& load, SCScratchRange range) {
  const SCMachineOperand* token = FindScratchTokenSrc(&load);
  // Each turn steps from a store to the state that the store itself read. For a load of bytes 16
  // to 19, a store to 32 to 35 is stepped over, one to 16 to 19 is the answer, and one to 18 to 19
  // ends the search because the bytes would come from two writers. A phi, a mem_merge, a call or a
  // store of unknown range ends it too.
  while (token && token->def) {
    const SCMachineInstBuffer* const store = AsScratchBufferAccess(token->def);
    if (!store || !store->IsStore()) return nullptr;
    const std::optional<SCScratchRange> written = ConstantScratchRange(*store);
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
  // The move must be a plain copy of an immediate, and the store must read its register from
  // offset 0; otherwise the bytes in memory would differ from the immediate.
  return isCopy && move->IsSrcImmediate(0) ? move->GetSrc(0) : nullptr;
}

// What a load of `bytes` bytes gives for the dword `value` in memory.
u32 LoadedValue(const SCMachineInst& load, u32 value, u32 bytes) {
  const u32 bits = 8 * bytes;
  // Four bytes or more need no masking, and leaving here keeps the shifts below within the width
  // of a u32.
  if (bits >= 32) return value;
  value &= LowMask(bits);
  // Example: the dword 0x1280 read back as one byte is cut to 0x80. BufferLoadSbyte finds bit 7
  // set and gives 0xFFFFFF80; an unsigned byte load gives 0x80.
  const bool extends = load.Is(BufferLoadSbyte, BufferLoadSshort) && (value >> (bits - 1)) != 0;
  return extends ? value | ~LowMask(bits) : value;
}

}  // namespace

std::optional<SCScratchRange> ConstantScratchRange(const SCMachineInstBuffer& access) {
  // An index or an address in a register makes the range unknown. Without offen the address source
  // plays no part, so whatever it holds is ignored and the base is 0.
  if (access.idxen || access.IsAtomic() || (access.offen && !access.IsSrcImmediate(memory_src::kAddress))) {
    return std::nullopt;
  }
  const u32 base = access.offen ? u32(access.GetSrc(memory_src::kAddress)->value) : 0;
  const SCMachineOpcodeInfo& info = access.Info();
  // The size comes from the opcode and not from the register, so a byte store counts as one byte
  // although its data is a dword. Example: immediate address 64, offset 8 and a dword store give
  // the range at 72 of size 4.
  return SCScratchRange{base + access.offset, access.IsStore() ? info.bytesStored : info.bytesLoaded};
}

bool ForwardStoredConstant(SCMachineInstBuffer& load) {
  const std::optional<SCScratchRange> range = ConstantScratchRange(load);
  const SCMachineOperand* const result = load.GetDst();
  if (!range || !result || (result->size + 3) / 4 != 1) return false;
  // The writer must cover precisely the bytes of the load, so the stored dword's low bytes are
  // what the load sees, also for byte and 16-bit accesses. LoadedValue then cuts and extends them
  // by the load's opcode.
  const SCMachineInstBuffer* const store = FindExactWriter(load, *range);
  const SCMachineOperand* const data = store ? StoredConstant(*store) : nullptr;
  if (!data || data->size != 4 || data->size != result->size) return false;

  MachineBuilder b = MachineBuilder::After(&load);
  // The load is replaced by the move, so a caller that iterates over the block must have taken the
  // next instruction beforehand.
  b.Replace(&load, b.EmitVoid(VMovB32, LoadedValue(load, u32(data->value), range->size)));
  return true;
}

SCScratchAddress AnalyseScratchAddress(SCMachineInstBuffer& access) {
  // The walk begins at the access's own address source with its own offset field, so the result
  // covers the whole address. It reads the address source whether or not offen is set;
  // FoldScratchAddress tests that first.
  return ScratchAddressWalk().Follow(&access, memory_src::kAddress, access.offset);
}

bool FoldScratchAddress(SCMachineInstBuffer& access) {
  if (!access.offen) return false;
  const SCScratchAddress address = AnalyseScratchAddress(access);
  // The starting place coming back unchanged means that not a single step could be taken, so there
  // is nothing to fold.
  if (address == SCScratchAddress{&access, memory_src::kAddress, access.offset}) return false;
  const bool fits = SCMachineInstBuffer::IsLegalOffset(i32(address.offset));
  if (address.inst) {
    // With a register base the constant has nowhere to go but the offset field. If the total is
    // not legal there, the access keeps its old address in full and is not folded part of the way.
    if (!fits) return false;
    access.CopySrcFrom(memory_src::kAddress, address.source, address.inst);
    SCMachineSrcSlot& slot = access.MutableSrcSlot(memory_src::kAddress);
    // The base may have been found behind a 64-bit addition or a merge into 8 bytes, while the
    // address counts in 32 bits. The slot is therefore cut to the low dword.
    slot.size = std::min<u16>(slot.size, 4);
    access.offset = address.offset;
  } else if (fits) {
    // The whole address fits in the offset field, so the address source is switched off. Clearing
    // offen without moving the offset, or the other way round, would address other bytes.
    access.SetSrcImm32(memory_src::kAddress, 0);
    access.offset = address.offset;
    access.offen = false;
  } else {
    // The address is constant but too large for the field: it becomes an immediate address, offen
    // stays set and the offset goes to 0. ConstantScratchRange still recognises this form.
    access.SetSrcImm32(memory_src::kAddress, address.offset);
    access.offset = 0;
  }
  return true;
}

SCMemTokenOpt::SCMemTokenOpt(SCCompiler& compiler) : compiler_(compiler), blockOrder_(compiler.PassArena()) {}

SCArena& SCMemTokenOpt::Arena() const { return compiler_.PassArena(); }

bool SCMemTokenOpt::Run() {
  // Folding runs over the whole program before the first graph is built, so the graphs see the
  // folded addresses and no longer contain the loads that took constants.
  bool changed = SimplifyScratchAccesses();
  // What a function's graph is made of dies with it: the next function starts on an empty arena.
  for (SCFunctionRegion* function : compiler_.Cfg().functions) {
    changed |= RunOnFunction(*function);
    // The vector's storage lies in the arena, so it has to be exchanged for an empty one before
    // the reset. Otherwise the next function would write to memory that the arena hands out again.
    blockOrder_ = SCMachineBlock::BlockVector(Arena());
    Arena().Reset();
  }

  bool allocatesStack = false;
  SCShaderResultBuilder& builder = compiler_.Builder();
  if (!RefersToScratchMemory(allocatesStack)) builder.scratchSegments.clear();
  if (!builder.scratchSegments.empty()) {
    const SCScratchSegment& last = builder.scratchSegments.back();
    // The last segment's end is its offset plus count times size. An end other than 0 means that
    // scratch memory is still declared, so the wave offset must keep its real value.
    if (last.count * last.size + last.offset != 0) return changed;
  }
  if (!allocatesStack) ZeroScratchOffset();
  return changed;
}

// A load takes a constant only from a store of one, and the walk makes none: it gives loads constants only where such
// a store was there before it. So a program without one spares every load the search for its writer.
bool SCMemTokenOpt::SimplifyScratchAccesses() {
  bool changed = false;
  std::optional<bool> storesConstants;  // Found at the first load.
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    for (SCMachineInst* inst = block->Insts().First(); inst;) {
      // Taken before the access is touched, since ForwardStoredConstant may replace the load and
      // take it out of the list.
      SCMachineInst* const next = inst->Next();
      if (SCMachineInstBuffer* const access = AsScratchBufferAccess(inst)) {
        // Folding comes first: it can turn an address in a register into a constant one, and
        // ForwardStoredConstant gives up without a constant range. Stores met earlier in the walk
        // have been folded by then and can be recognised as writers.
        changed |= FoldScratchAddress(*access);
        if (access->IsLoad()) {
          if (!storesConstants) storesConstants = StoresConstantToScratch();
          changed |= *storesConstants && ForwardStoredConstant(*access);
        }
      }
      inst = next;
    }
  }
  return changed;
}

bool SCMemTokenOpt::StoresConstantToScratch() const {
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      const SCMachineInstBuffer* const store = AsScratchBufferAccess(inst);
      if (store && store->IsStore() && StoredConstant(*store)) return true;
    }
  }
  return false;
}

// A load of a dword whose one writer is the definition at the entry of the shader reads memory that nothing wrote. The
// accesses have been renamed: a load after stores of other bytes only reads that definition as well.
bool SCMemTokenOpt::ReplaceUninitialisedLoad(SCMachineInst* load, const SCMemAccessNode& node) {
  if (!AsScratchBufferAccess(load) || !load->IsLoad()) return false;
  const SCMachineOperand* const result = load->GetDst();
  // Rounding up to dwords admits results of 1 to 4 bytes. A wider load is left alone, as the
  // replacement makes a single value.
  if (!result || (result->size + 3) / 4 != 1) return false;
  const SCMachineInst* const origin = node.origin;
  const SCFunctionRegion* const main = compiler_.Cfg().MainFunction();
  // The one input has to be the entry definition itself. A phi or a second input would mean that
  // some path may bring a written value.
  if (node.inputs.size() != 1 || !origin || node.inputs[0]->inst != origin) return false;
  // The entry of a called function is no proof that the bytes are unwritten, as its caller may
  // have stored to them. So the definition must sit in the first block of the main function.
  if (!main || origin->Block() != main->header) return false;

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
      // Vector memory instructions also reach buffers that have nothing to do with scratch; the
      // token tells the two apart.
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
  // The offset input may be absent, or already taken out of its block, and then there is nothing
  // to replace.
  if (!setup || !setup->IsLinked() || cfg.hasCalls) return;
  SCMachineOperand* const result = setup->GetDst();
  if (!result || result->size != 4) return;
  SCMachineInst* const zero = MachineBuilder::After(setup).EmitVoid(SMovB32, 0u);
  // The move takes over the operand that the readers hold, so none of them has to be rewritten.
  // The input instruction then gets a destination of its own with the old kind, register and size.
  zero->SetDstOperand(0, result);
  setup->SetDst(0, result->kind, result->reg, result->size);
  zero->SetNewDst(0, Kind::VirtualSgpr, 4);
}

void OptimizeMemoryTokens(SCCompiler& compiler) {
  if (SCMemTokenOpt(compiler).Run()) compiler.Cfg().memoryTokensRewritten = true;
}

// --- The access graph of a function ---
//
// Blocks are built in an order where each block follows its forward predecessors and a loop's header comes before its
// body; a latch hands what it knows back to its header's phis. Then every access takes as token source the
// representatives of its inputs, and token phis take per edge what the predecessor hands over.

namespace {

bool IsTokenKind(OperandKind kind) { return kind == OperandKind::LdsToken || kind == OperandKind::ScratchToken; }

// These depend on the memory as a whole instead of on a byte range, so HandleTokenSrc records them
// as opaque accesses and not as loads.
bool ReadsWholeMemory(const SCMachineInst* inst) { return inst->Is(Fence, Call, TermOpnd); }

void AppendDistinct(SCArenaVector<SCMemAccessNode*>& list, SCMemAccessNode* node) {
  // The order of first appearance is kept. It becomes the operand order of a mem_merge, and
  // RenameAccess compares operands in order when it looks for a merge to reuse.
  if (node && list.IndexOf(node) < 0) list.push_back(node);
}

}  // namespace

SCMachineOperand* FindDstToken(const SCMachineInst* inst, SCMemToken token) {
  for (SCMachineOperand* dst : inst->Dsts()) {
    if (token.Matches(dst)) return dst;
  }
  return nullptr;
}

i32 FindSrcTokenIndex(const SCMachineInst* inst, SCMemToken token) {
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    if (token.Matches(inst->GetSrc(i))) return i32(i);
  }
  return -1;
}

SCMemTokenTracker* SCMemBlockState::FindTracker(SCMemToken token) const {
  for (SCMemTokenTracker* tracker : trackers) {
    if (tracker && tracker->Token() == token) return tracker;
  }
  return nullptr;
}

void SCMemTokenOpt::ChaseVgprOffset(SCMachineOperand*& address, u32& offset) {
  // Invariant: address plus offset names the same value after each turn. A step that cannot be
  // taken returns before either is changed, so the caller is left with a matching pair. Example:
  // v5 + 12 with v5 = v2 - 4 goes from offset 12 to 8 with base v2.
  while (address && address->IsVgpr() && address->def) {
    const SCMachineInst* const def = address->def;
    std::optional<u32> step;
    u32 next = 0;
    bool subtracts = false;
    if (def->Is(VAddCoU32, VAddI32, VAddU32)) {
      if (def->IsSrcImmediate(0)) {
        step = def->GetSrc(0)->Imm32(), next = 1;
      } else if (def->IsSrcImmediate(1)) {
        step = def->GetSrc(1)->Imm32(), next = 0;
      }
    } else if (def->Is(VSubrevCoU32, VSubrevU32) && def->IsSrcImmediate(0)) {
      step = def->GetSrc(0)->Imm32(), next = 1, subtracts = true;
    } else if (def->Is(VSubCoU32, VSubI32, VSubU32) && def->IsSrcImmediate(1)) {
      step = def->GetSrc(1)->Imm32(), next = 0, subtracts = true;
    }
    const SCMachineSrcSlot slot = def->GetSrcSlot(next);
    if (!step || !slot.operand || slot.offset != 0 || slot.size != 4) return;
    // The sum is formed in 64 bits and must fit in an i32, so an overflow ends the walk instead of
    // wrapping. The offset is widened as unsigned: once it has gone below zero it reads as a large
    // number, and a further addition stops here.
    const i64 sum = subtracts ? i64(offset) - i64(*step) : i64(offset) + i64(*step);
    if (sum < std::numeric_limits<i32>::min() || sum > std::numeric_limits<i32>::max()) return;
    offset = u32(sum);
    address = slot.operand;
  }
}

SCMemAccessNode* SCMemTokenOpt::GetOrCreateNode(SCMachineInst* inst, SCMemToken token) {
  // One map hangs on each instruction through passData and holds one node per token. A second
  // request for the same pair gives the same node, which the graph's links rely on.
  auto* map = SCMemTokenMap::Of(inst);
  if (!map) {
    map = Arena().New<SCMemTokenMap>(Arena());
    inst->passData = map;
  }
  if (SCMemAccessNode* const node = map->Find(token)) return node;
  auto* const node = Arena().New<SCMemAccessNode>(Arena(), inst, token);
  // The origin is the definition at the entry from which the state descends. The entry instruction
  // is its own origin; others inherit it from the definer of their token source. If that definer
  // has no node yet, the origin stays unset. ReplaceUninitialisedLoad compares against it.
  if (inst->Is(InitOpnd)) {
    node->origin = inst;
  } else if (const i32 index = FindSrcTokenIndex(inst, token); index >= 0) {
    if (const SCMemAccessNode* const before = FindNode(inst->GetSrcDef(u32(index)), token))
      node->origin = before->origin;
  }
  map->Set(node);
  return node;
}

// A segment too large for the registers that arrays may take keeps its accesses in program order. Told that two of its
// loads read the same state, the value numbering keeps the first load's value live until the second, and the values of
// such a segment are as many as the registers allow: they would spill, which costs more than the loads.
bool SCMemTokenOpt::FitsArrayRoom(i32 segment) const {
  const auto& segments = compiler_.Builder().scratchSegments;
  // A token whose register number names no declared segment has no size to judge by and is
  // tracked.
  if (segment < 0 || u32(segment) >= segments.size()) return true;
  const SCScratchSegment& extent = segments[u32(segment)];
  // Example: a segment of 64 elements of 4 is compared as 256 with the room that the instruction
  // set gives. Beyond that, GetTracker returns null and the handlers skip the segment's accesses.
  return extent.count * extent.size <= compiler_.Isa().GetArrayVgprRoom();
}

SCMemTokenTracker* SCMemTokenOpt::GetTracker(SCMemBlockState& state, const SCMachineInst* inst, SCMemToken token) {
  // Trackers are made on demand, one per token and block. Null means that the token is not
  // followed, and callers must then leave the instruction as it is.
  if (SCMemTokenTracker* const tracker = state.FindTracker(token)) return tracker;
  if (!IsTokenKind(token.kind) || (token.kind == OperandKind::ScratchToken && !FitsArrayRoom(token.reg)))
    return nullptr;
  SCMachineInst* definition = nullptr;
  if (inst->Is(InitOpnd)) {
    definition = const_cast<SCMachineInst*>(inst);
  } else if (const i32 index = FindSrcTokenIndex(inst, token); index >= 0) {
    if (const SCMemAccessNode* const before = FindNode(inst->GetSrcDef(u32(index)), token)) definition = before->origin;
  }
  SCMemTokenTracker* tracker = nullptr;
  if (token.kind == OperandKind::LdsToken) {
    tracker = Arena().New<SCLdsTokenTracker>(*this, definition, token);
  } else {
    tracker = Arena().New<SCScratchTokenTracker>(*this, definition, token);
  }
  state.trackers.push_back(tracker);
  return tracker;
}

// Appends the blocks in postorder, so users walk blockOrder_ from its end. Example: A enters loop
// header H with body B and exit X. The exit is pushed above H and finishes first, then H's body is
// collected: X, B, H, A. Read backwards, this is A, H, B, X.
u32 SCMemTokenOpt::CollectBlockOrder(SCMachineBlock* entry, const SCMachineBlock* stop) {
  SCArenaVector<SCMachineBlock*> stack(Arena());
  stack.push_back(entry);
  entry->MarkVisited();
  u32 count = 0;
  while (!stack.empty()) {
    SCMachineBlock* const top = stack.back();
    // The successors of the stop block are not followed, so a nested call stays inside its loop
    // and the outer call inside its function.
    if (top != stop) {
      SCMachineBlock* next = nullptr;
      for (SCMachineBlock* succ : top->succs) {
        if (succ && !succ->IsVisited()) {
          next = succ;
          break;
        }
      }
      if (next) {
        stack.push_back(next);
        next->MarkVisited();
        // The code after a loop comes before the loop's body, so that the body stays together.
        if (next->IsLoopHeader() && next->region->exit && !next->region->exit->IsVisited()) {
          stack.push_back(next->region->exit);
          next->region->exit->MarkVisited();
        }
        continue;
      }
    }
    stack.pop_back();
    blockOrder_.push_back(top);
    ++count;
    // With the exit's blocks done, the header is on top of the stack again. The nested call
    // collects its body and appends the header last, which is why the header is popped here
    // without being appended a second time. The test against entry keeps a nested call from
    // starting on its own header again.
    while (!stack.empty() && stack.back()->IsLoopHeader() && stack.back() != entry) {
      SCMachineBlock* const header = stack.back();
      count += CollectBlockOrder(header, header->region->exit);
      stack.pop_back();
    }
  }
  return count;
}

bool SCMemTokenOpt::RunOnFunction(SCFunctionRegion& function) {
  currentBlock_ = nullptr;
  sawScratchToken_ = sawLdsToken_ = false;
  blockOrder_.clear();
  // CollectBlockOrder depends on the visited marks, so the marks of earlier walks have to be made
  // stale first.
  compiler_.Cfg().NextVisitEpoch();
  CollectBlockOrder(function.header, function.exit);
  if (!ClearRecordsAndFindTokens()) {
    // No access to track and nothing to clean up: the function ends as the steps would leave it.
    for (SCMachineBlock* block : blockOrder_) block->passData = nullptr;
    return false;
  }
  for (SCMachineBlock* block : blockOrder_) {
    block->passData = Arena().New<SCMemBlockState>(Arena());
    // ClearRecordsAndFindTokens stops at the first token, so instructions after it may still carry
    // records of something else. All are cleared here before SCMemTokenMap::Of reads the same
    // field.
    for (SCMachineInst* inst : block->Insts()) inst->passData = nullptr;
  }
  for (auto it = blockOrder_.rbegin(); it != blockOrder_.rend(); ++it) BuildBlock(*it);

  bool result = false;
  if (sawScratchToken_ || sawLdsToken_) {
    result = true;
    // The order matters. Propagation settles the definitions and marks the live nodes that
    // renaming asks for. Simplifying then moves readers from phis to what those stand for, which
    // leaves phis without readers for RemoveUnusedPhis. Promotion comes last and works on the
    // finished graph.
    for (auto it = blockOrder_.rbegin(); it != blockOrder_.rend(); ++it) PropagateDefinitions(*it);
    for (auto it = blockOrder_.rbegin(); it != blockOrder_.rend(); ++it) RenameTokens(*it);
    SimplifyInputs();
    RemoveUnusedPhis();
    for (auto it = blockOrder_.rbegin(); it != blockOrder_.rend(); ++it) PromoteBlock(*it, function);
  }
  // Runs also when no access was found, since the blocks and instructions still point to records
  // in the arena, which Run resets next.
  CleanUp();
  return result;
}

// Whether an instruction of the function names a memory token; the records of those before it are cleared.
bool SCMemTokenOpt::ClearRecordsAndFindTokens() const {
  for (SCMachineBlock* block : blockOrder_) {
    for (SCMachineInst* inst : block->Insts()) {
      const auto isToken = [](const SCMachineOperand* operand) { return operand && IsTokenKind(operand->kind); };
      if (std::ranges::any_of(inst->Srcs(), [&](const SCMachineSrcSlot& slot) { return isToken(slot.operand); }) ||
          std::ranges::any_of(inst->Dsts(), isToken)) {
        return true;
      }
      inst->passData = nullptr;
    }
  }
  return false;
}

void SCMemTokenOpt::BuildBlock(SCMachineBlock* block) {
  currentBlock_ = block;
  SCMemBlockState& state = *SCMemBlockState::Of(block);
  for (SCMemTokenTracker* tracker : state.trackers) {
    if (tracker) tracker->Reset();
  }
  // The first pass over the predecessors makes a tracker for each token and a location for each
  // byte range that one of them knows; the second pass fills them. Seeding at once would miss a
  // case: a range known to the second predecessor alone would lack what the first one contributes
  // to it.
  for (SCMachineBlock* pred : block->preds) {
    const SCMemBlockState* const predState = pred ? SCMemBlockState::Of(pred) : nullptr;
    if (!predState) continue;
    for (const SCMemTokenTracker* predTracker : predState->trackers) {
      if (!predTracker) continue;
      SCMemTokenTracker* const tracker = state.FindTracker(predTracker->Token());
      SCMemTokenTracker* const target = tracker ? tracker : [&] {
        SCMemTokenTracker* made = predTracker->IsLds() ? static_cast<SCMemTokenTracker*>(Arena().New<SCLdsTokenTracker>(
                                                             *this, predTracker->tokenDefinition, predTracker->Token()))
                                                       : Arena().New<SCScratchTokenTracker>(
                                                             *this, predTracker->tokenDefinition, predTracker->Token());
        state.trackers.push_back(made);
        return made;
      }();
      for (const SCMemLocation* location : predTracker->locations) target->GetLocationLike(*location);
    }
  }
  for (SCMachineBlock* pred : block->preds) {
    const SCMemBlockState* const predState = pred ? SCMemBlockState::Of(pred) : nullptr;
    // A latch that has not been built yet has nothing to give. Its part reaches the header's phis
    // later through MergeBackEdge.
    if (!predState || !predState->built) continue;
    for (const SCMemTokenTracker* predTracker : predState->trackers) {
      if (predTracker) SeedTracker(*state.FindTracker(predTracker->Token()), *predTracker, block, pred);
    }
  }
  for (SCMemTokenTracker* tracker : state.trackers) {
    if (tracker) KnowRangesOfPhi(*tracker, block);
  }

  for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
    SCMachineInst* const next = inst->Next();
    // Sources come before destinations, so an instruction that both reads and writes a token is
    // linked to the state before it and not to its own.
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      if (slot.operand && IsTokenKind(slot.operand->kind)) HandleTokenSrc(inst, slot.operand);
    }
    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (dst && IsTokenKind(dst->kind)) HandleTokenDst(inst, dst);
    }
    inst = next;
  }
  for (SCMemTokenTracker* tracker : state.trackers) {
    if (tracker) tracker->CollapseCandidates();
  }
  for (SCMachineBlock* succ : block->succs) {
    const SCMemBlockState* const succState = succ ? SCMemBlockState::Of(succ) : nullptr;
    // Forward successors are built after this block, so one that is already built is reached over
    // a back edge. Its phis get here what the loop's end knows.
    if (succState && succState->built) MergeBackEdge(succ, block);
  }
  state.built = true;
}

void SCMemTokenOpt::HandleTokenSrc(SCMachineInst* inst, const SCMachineOperand* token) {
  SCMemTokenTracker* const tracker = GetTracker(*SCMemBlockState::Of(inst->Block()), inst, SCMemToken::Of(*token));
  if (!tracker) return;
  const bool isScratch = token->kind == OperandKind::ScratchToken;
  // A store that reads a token is not handled here: HandleTokenDst records it once, by the token
  // that it defines.
  if (inst->IsLoad()) {
    (isScratch ? sawScratchToken_ : sawLdsToken_) = true;
    tracker->AddLoad(inst);
  } else if (ReadsWholeMemory(inst)) {
    (isScratch ? sawScratchToken_ : sawLdsToken_) = true;
    tracker->AddOpaque(inst);
  }
}

void SCMemTokenOpt::HandleTokenDst(SCMachineInst* inst, const SCMachineOperand* token) {
  const SCMemToken key = SCMemToken::Of(*token);
  SCMemTokenTracker* const tracker = GetTracker(*SCMemBlockState::Of(inst->Block()), inst, key);
  if (!tracker) return;
  bool& saw = token->kind == OperandKind::ScratchToken ? sawScratchToken_ : sawLdsToken_;
  if (inst->IsStore() || inst->IsAtomic()) {
    saw = true;
    tracker->AddStore(inst);
  } else if (inst->IsPhi()) {
    // For an LDS token, phis and entry definitions do not set the flag. A function with LDS tokens
    // but no real access to them thus skips the renaming steps, while a scratch phi or entry
    // definition is enough to run them.
    saw |= token->kind == OperandKind::ScratchToken;
    tracker->AddPhi(inst);
  } else if (inst->Is(InitOpnd)) {
    saw |= token->kind == OperandKind::ScratchToken;
    tracker->AddInit(inst);
  } else if (inst->Is(SSendmsg) && token->kind == OperandKind::LdsToken) {
    saw = true;
    tracker->AddOpaque(inst);
  } else if (inst->Is(Fence, Call) || (inst->Is(STrap) && token->kind == OperandKind::ScratchToken)) {
    saw = true;
    // A fence or call that also reads the token was given its node in HandleTokenSrc, and the
    // check keeps it from being recorded twice.
    if (!FindNode(inst, key)) tracker->AddOpaque(inst);
  }
}

// While a loop-header phi is the only definition, what it holds for each byte range is the last write of the range: a
// block of the loop that is built after its back edge was merged, and so after the phi got those ranges, learns them
// here, as the blocks built before learn them from the merge.
void SCMemTokenOpt::KnowRangesOfPhi(SCMemTokenTracker& tracker, const SCMachineBlock* block) {
  if (tracker.definitions.size() != 1) return;
  SCMemAccessNode* const phi = tracker.definitions[0].node;
  const SCMachineBlock* const header = phi->inst->Block();
  if (!phi->IsPhi() || phi->IsResolved() || !header->IsLoopHeader() || block == header) return;
  if (!header->region->As<SCLoopRegion>()->Contains(block)) return;
  for (SCMemAccessNode* ranged : phi->locations) {
    const SCMemLocation* const known = tracker.FindLocation(ranged->offset, ranged->size, ranged->base);
    // A range whose last writers are known keeps them: they are later than the phi, and adding the
    // phi's node would bring back a state that they replaced.
    if (!known || known->writers.empty()) {
      tracker.GetLocation(ranged->offset, ranged->size, ranged->base)->writers.push_back(ranged);
    }
  }
}

// Nodes of phis of the block itself stand for what the block builds, not for what it receives.
void SCMemTokenOpt::SeedTracker(SCMemTokenTracker& tracker, const SCMemTokenTracker& pred, SCMachineBlock* block,
                                SCMachineBlock* predBlock) {
  const auto isOwnPhi = [&](const SCMemAccessNode* node) { return node->IsPhi() && node->inst->Block() == block; };
  bool seededWriters = false;
  // LDS hands on the last writers of the separate ranges as definitions; the whole-token
  // definitions serve when there are no such writers. Scratch takes the whole-token definitions in
  // each case, and its ranges travel through the locations below.
  if (pred.IsLds() && !pred.locations.empty()) {
    for (const SCMemLocation* location : pred.locations) {
      for (SCMemAccessNode* writer : location->writers) {
        if (isOwnPhi(writer)) continue;
        tracker.definitions.push_back({writer, predBlock});
        seededWriters = true;
      }
    }
  }
  if (!seededWriters) {
    for (const SCMemDefinition& definition : pred.definitions) {
      if (isOwnPhi(definition.node) || tracker.HoldsDefinition(definition.node, predBlock)) continue;
      tracker.definitions.push_back({definition.node, predBlock});
    }
  }
  for (SCMemLocation* location : tracker.locations) {
    const SCMemLocation* const from = pred.FindLocation(location->offset, location->size, location->base);
    if (from && !from->writers.empty()) {
      for (SCMemAccessNode* writer : from->writers) {
        if (!isOwnPhi(writer)) location->writers.push_back(writer);
      }
      continue;
    }
    // The predecessor knows nothing of this range, so its definitions without a known range stand
    // in as writers. Example: one predecessor stored to bytes 16 to 19 and the other holds just
    // the entry state; the location then lists that store and the entry definition.
    SCArenaVector<SCMemAccessNode*> added(Arena());
    for (const SCMemDefinition& definition : pred.definitions) {
      if (definition.node->IsResolved() || isOwnPhi(definition.node) || added.IndexOf(definition.node) >= 0) continue;
      added.push_back(definition.node);
      location->writers.push_back(definition.node);
    }
  }
}

namespace {

bool IsDominatedBy(const SCMachineBlock* block, const SCMachineBlock* header) {
  for (; block; block = block->Idom()) {
    if (block == header) return true;
  }
  return false;
}

// The block leads to the loop's exit through blocks that only it enters.
bool ReachesExitDirectly(const SCMachineBlock* block, const SCMachineBlock* exit) {
  // The step limit ends the walk also where single-entry blocks form a cycle that never meets the
  // exit.
  for (u32 steps = 0; block && steps < 64; ++steps) {
    if (block->FindSuccIndex(const_cast<SCMachineBlock*>(exit)) >= 0) return true;
    if (block->succs.size() != 1 || block->succs[0]->preds.size() != 1) return false;
    block = block->succs[0];
  }
  return false;
}

}  // namespace

void SCMemTokenOpt::MergeBackEdge(SCMachineBlock* header, SCMachineBlock* latch) {
  const SCMemBlockState& latchState = *SCMemBlockState::Of(latch);
  // Phis sit at the start of the block, so the first other instruction ends the search.
  for (SCMachineInst* phi = header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    const SCMachineOperand* const dst = phi->GetDst();
    if (!dst || !IsTokenKind(dst->kind)) continue;
    const SCMemToken token = SCMemToken::Of(*dst);
    SCMemAccessNode* const node = FindNode(phi, token);
    const SCMemTokenTracker* const back = latchState.FindTracker(token);
    if (!node || !back) continue;
    const bool lds = back->IsLds();
    const auto addDefinitions = [&](SCMemAccessNode* to) {
      for (const SCMemDefinition& definition : back->definitions) {
        if (definition.node != node) to->AddInput(definition.node);
      }
    };
    const auto addWriters = [&](SCMemAccessNode* to) {
      bool added = false;
      for (const SCMemLocation* location : back->locations) {
        for (SCMemAccessNode* writer : location->writers) {
          // A writer that belongs to this phi is the state handed back unchanged and adds nothing.
          // If no other writer is found, the result is false and the caller falls back to the
          // whole-token definitions.
          if (writer->inst == phi) continue;
          to->AddInput(writer);
          added = true;
        }
      }
      return added;
    };

    if (!(lds && !back->locations.empty() && addWriters(node))) addDefinitions(node);

    // The ranges that the phi already tells apart take the latch's writers of that same range.
    // Where the latch has no writers for it, the latch's whole definitions are used, as a write of
    // unknown range may have reached those bytes.
    for (SCMemAccessNode* ranged : SCArenaVector<SCMemAccessNode*>(node->locations)) {
      const SCMemLocation* const location = back->FindLocation(ranged->offset, ranged->size, ranged->base);
      if (!location) {
        if (!(lds && addWriters(ranged))) addDefinitions(ranged);
      } else if (!location->writers.empty()) {
        for (SCMemAccessNode* writer : location->writers) {
          if (writer != ranged) ranged->AddInput(writer);
        }
      } else {
        addDefinitions(ranged);
      }
    }

    // The latch knows a range that the phi does not tell apart yet, so the phi gets a node for it.
    // Without one, readers of these bytes in the loop would depend on the whole token and with it
    // on writes to other bytes.
    for (const SCMemLocation* location : back->locations) {
      if (location->writers.empty() || node->FindLocation(location->offset, location->size)) continue;
      if (lds) {
        // For LDS a new range is made just where the loop leaves the bytes as they came in and the
        // base is computed outside the loop. A base computed inside may differ from one turn to
        // the next, so the range would not name the same bytes.
        const bool onlyThePhi = std::ranges::all_of(location->writers, [&](auto* w) { return w == node; });
        const bool baseInLoop =
            location->base && location->base->def && IsDominatedBy(location->base->def->Block(), header);
        if (!onlyThePhi || baseInLoop) continue;
      }
      auto* const ranged = Arena().New<SCMemAccessNode>(Arena(), phi, token);
      ranged->origin = node->origin;
      ranged->Resolve(location->offset, location->size, location->base);
      node->InsertLocation(ranged);
      // The entering states become inputs before the latch's writers, so the inputs follow the
      // order of the edges.
      for (SCMachineBlock* pred : header->preds) {
        if (pred == latch) break;
        const SCMemBlockState* const predState = SCMemBlockState::Of(pred);
        const SCMemTokenTracker* const entering = predState ? predState->FindTracker(token) : nullptr;
        if (!entering) continue;
        for (const SCMemDefinition& definition : entering->definitions) ranged->AddInput(definition.node);
      }
      for (SCMemAccessNode* writer : location->writers) ranged->AddInput(writer);
      if (!ranged->Has(MemNodeFlag::Covered)) ranged->MarkCovered();
      // Readers built earlier in the loop were linked to the whole phi, because this node did not
      // exist yet. Those of the same bytes and base move over to it. The list is copied, since
      // RemoveUser changes the original during the walk.
      for (SCMemAccessNode* user : SCArenaVector<SCMemAccessNode*>(node->users)) {
        if (!user->IsResolved() || !user->HasRange(ranged->offset, ranged->size) ||
            CompareOperands(user->base, ranged->base) != 0) {
          continue;
        }
        node->RemoveUser(user);
        user->RemoveInput(node);
        ranged->AddUser(user);
        user->AddInput(ranged);
      }
      if (!header->IsLoopHeader()) continue;
      const auto* const loop = header->region->As<SCLoopRegion>();
      // Blocks built before this merge hand their state out through the exit without knowing the
      // new range. Those that lead straight there and still hold the bare phi learn it here, so
      // that the code after the loop can read the range's own node.
      for (SCMachineBlock* block : blockOrder_) {
        const SCMemBlockState* const state = SCMemBlockState::Of(block);
        if (!state->built || !loop->Contains(block) || !ReachesExitDirectly(block, loop->exit)) continue;
        SCMemTokenTracker* const inside = state->FindTracker(token);
        if (!inside || inside->definitions.size() != 1 || inside->definitions[0].node != node) continue;
        inside->GetLocation(location->offset, location->size, location->base)->writers.push_back(ranged);
      }
    }
  }
}

void SCMemTokenOpt::MergeFromPreds(SCMachineBlock* block) {
  SCMemBlockState& state = *SCMemBlockState::Of(block);
  for (SCMachineBlock* pred : block->preds) {
    const SCMemBlockState* const predState = pred ? SCMemBlockState::Of(pred) : nullptr;
    if (!predState) continue;
    for (const SCMemTokenTracker* predTracker : predState->trackers) {
      if (!predTracker) continue;
      // Tokens without a tracker in this block are passed over; none is created here.
      if (SCMemTokenTracker* const tracker = state.FindTracker(predTracker->Token())) {
        tracker->MergeDefinitions(*predTracker, pred);
      }
    }
  }
}

// What a block hands on: the last writes of the whole token that no later write covered.
void SCMemTokenOpt::PropagateDefinitions(SCMachineBlock* block) {
  MergeFromPreds(block);
  SCMemBlockState& state = *SCMemBlockState::Of(block);
  for (SCMachineInst* inst : block->Insts()) {
    const SCMemTokenMap* const map = SCMemTokenMap::Of(inst);
    if (!map) continue;
    for (SCMemAccessNode* node : map->nodes) {
      if (!node->Has(MemNodeFlag::Writes)) continue;
      // The access was linked to the whole phi when its block was built. A back edge merged since
      // then may have given the phi a node for precisely these bytes, and the access takes that
      // narrower input.
      if (!inst->IsPhi() && node->IsResolved() && node->inputs.size() == 1 && node->inputs[0]->IsPhi() &&
          !node->inputs[0]->IsResolved()) {
        SCMemAccessNode* const phi = node->inputs[0];
        if (SCMemAccessNode* const ranged = phi->FindLocation(node->offset, node->size)) {
          node->RemoveInput(phi);
          node->AddInput(ranged);
        }
      }
      // A phi defines the whole token through its node without a range; its range nodes describe
      // parts of it. For other writers it is the Covered flag that decides whether they are still
      // handed on.
      const bool definesWhole = inst->IsPhi() ? !node->IsResolved() : !node->Has(MemNodeFlag::Covered);
      if (!definesWhole) continue;
      if (SCMemTokenTracker* const tracker = state.FindTracker(node->token)) tracker->SetOnlyDefinition(node, block);
    }
    // Real accesses are the uses that count, so their nodes are marked live. Phis and mem_merges
    // merely pass states on, and RenamePhi makes no phi for a range that is not live.
    if (!inst->IsPhi() && !inst->Is(MemMerge)) {
      for (SCMemAccessNode* node : map->nodes) node->MarkLive();
    }
  }
  for (SCMemTokenTracker* tracker : state.trackers) {
    if (tracker) tracker->CollapseCandidates();
  }
}

bool SCMemTokenOpt::RenameTokens(SCMachineBlock* block) {
  SCMemBlockState& state = *SCMemBlockState::Of(block);
  if (block->preds.empty()) {
    // The walk makes the definitions again. The last writers of each range stay those the block was built with: they
    // are what the range phis of its successors read.
    for (SCMemTokenTracker* tracker : state.trackers) {
      if (!tracker) continue;
      tracker->definitions.clear();
      tracker->currentValue = nullptr;
    }
  } else {
    MergeFromPreds(block);
  }
  bool changed = false;
  for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
    SCMachineInst* const next = inst->Next();
    const SCMemTokenMap* const map = SCMemTokenMap::Of(inst);
    // A merge without a node was there before the graph was built. Merges inserted by this pass
    // have nodes and already read representatives.
    if (inst->Is(MemMerge) && (!map || map->nodes.empty())) RenameMergeSources(inst);
    if (!map || inst->Is(MemMerge)) {
      inst = next;
      continue;
    }
    for (SCMemAccessNode* node : SCArenaVector<SCMemAccessNode*>(map->nodes)) {
      SCMemTokenTracker* const tracker = state.FindTracker(node->token);
      if (!tracker) continue;
      if (inst->IsPhi()) {
        // currentValue is the last mem_merge that was inserted and may be reused by a following
        // access. Past a phi it no longer describes the state, so it is dropped.
        tracker->currentValue = nullptr;
        if (!node->IsResolved()) changed |= RenamePhi(inst, node, block);
        continue;
      }
      if (inst->Is(InitOpnd)) {
        tracker->SetOnlyDefinition(node, block);
        continue;
      }
      if (FindSrcTokenIndex(inst, node->token) >= 0) RenameAccess(inst, node, *tracker);
      // A write of a known range does not become the only definition, because the other bytes
      // still have their earlier writers.
      if (node->Has(MemNodeFlag::Writes) && !node->IsResolved()) tracker->SetOnlyDefinition(node, block);
    }
    inst = next;
  }
  state.renamed = true;
  return changed;
}

// A scratch mem_merge that the graph gave no node reads, for each state that it merges, what that state's access now
// stands for: a phi that passes one state on gives way to that state.
void SCMemTokenOpt::RenameMergeSources(SCMachineInst* merge) {
  const SCMachineOperand* const dst = merge->GetDst();
  if (!dst || dst->kind != OperandKind::ScratchToken) return;
  const SCMemToken token = SCMemToken::Of(*dst);
  for (u32 i = 0; i < merge->GetNumSrcSlots(); ++i) {
    const SCMachineOperand* const source = merge->GetSrc(i);
    SCMemAccessNode* const held = source && source->def ? FindNode(source->def, token) : nullptr;
    if (!held) continue;
    const SCMemAccessNode* const representative = held->Representative();
    // A node that is its own representative is already what the merge reads, so its operand stays.
    if (representative == held) continue;
    if (SCMachineOperand* const state = FindDstToken(representative->inst, SCMemToken::Of(*source))) {
      merge->ReplaceSrcOperand(i, state);
    }
  }
}

// The access reads the state of the accesses it depends on: of one directly, of several through a mem_merge.
void SCMemTokenOpt::RenameAccess(SCMachineInst* inst, SCMemAccessNode* node, SCMemTokenTracker& tracker) {
  const SCMemToken token = node->token;
  SCArenaVector<SCMemAccessNode*> representatives(Arena());
  bool tookDefinitions = false;
  for (u32 i = 0; i < node->inputs.size(); ++i) {
    SCMemAccessNode* representative = node->inputs[i]->Representative();
    if (node->IsResolved() && representative->IsPhi() && !representative->IsResolved()) {
      // The phi may carry these bytes in a node of their own. Reading that one spares the access a
      // dependence on the loop's writes to other bytes.
      if (SCMemAccessNode* const ranged = representative->FindLocation(node->offset, node->size)) {
        node->SetInput(i, ranged);
        representative = ranged;
      }
    }
    if (representative->IsResolved()) {
      AppendDistinct(representatives, representative);
    } else if (!tookDefinitions) {
      // Inputs without a known range are replaced together by the definitions that are current at
      // this point, so one round is enough however many such inputs there are.
      tookDefinitions = true;
      for (const SCMemDefinition& definition : tracker.definitions) {
        AppendDistinct(representatives, definition.node->Representative());
      }
    }
  }
  // Bytes of unknown address may lie in any range that a loop-header phi it reads carries apart from the whole token:
  // those ranges the loop writes, which its whole state does not show.
  if (!node->IsResolved()) {
    for (SCMemAccessNode* input : SCArenaVector<SCMemAccessNode*>(node->inputs)) {
      if (!input->IsPhi() || input->IsResolved()) continue;
      for (SCMemAccessNode* ranged : input->locations) {
        if (ranged->live) AppendDistinct(representatives, ranged->Representative());
      }
    }
  }
  if (node->inputs.empty()) representatives.push_back(node);

  SCArenaVector<SCMachineOperand*> operands(Arena());
  for (const SCMemAccessNode* representative : representatives) {
    SCMachineOperand* const operand = FindDstToken(representative->inst, token);
    if (operand && operands.IndexOf(operand) < 0) operands.push_back(operand);
  }
  // The caller has checked that the instruction reads the token, so the index is never -1 here.
  const i32 k = FindSrcTokenIndex(inst, token);
  if (operands.size() <= 1) {
    if (operands.size() == 1 && inst->GetSrc(u32(k)) != operands[0]) inst->ReplaceSrcOperand(u32(k), operands[0]);
    if (!representatives.empty()) representatives[0]->AddUser(node);
    tracker.currentValue = nullptr;
    return;
  }
  SCMachineInst* const current = tracker.currentValue;
  // Neighbouring accesses often depend on the same states. A merge with the same operands in the
  // same order is read again instead of being built twice.
  if (current && current->GetNumSrcSlots() == operands.size() &&
      std::ranges::equal(current->Srcs(), operands, {}, &SCMachineSrcSlot::operand)) {
    inst->ReplaceSrcOperand(u32(k), current->GetDst());
    return;
  }
  // Example: one store writes bytes 0 to 3, another bytes 4 to 7, and a load reads all eight. Its
  // operands are the tokens of both stores, and the mem_merge joins them into the single token
  // that the load can take.
  SCMachineInst* const merge = SCMachineInst::CreateByOpcode(compiler_, MemMerge);
  merge->SetDst(0, token.kind, token.reg, inst->GetSrcSlot(u32(k)).size);
  for (SCMachineOperand* operand : operands) merge->AppendSrc(operand);
  SCMemAccessNode* const merged = GetOrCreateNode(merge, token);
  for (SCMemAccessNode* representative : representatives) {
    merged->AddInput(representative);
    representative->AddUser(merged);
  }
  // The merge now stands between the access and its writers, so the graph has to show it as the
  // access's sole input, in agreement with the instruction's operand.
  node->inputs.clear();
  node->inputSet.clear();
  node->flags.Clear(MemNodeFlag::ListForm);
  node->AddInput(merged);
  merged->AddUser(node);
  SCMachineBlock* const block = inst->Block();
  // A merge that serves a terminator has to come before the whole group of terminators, so that
  // the group stays together at the end of the block.
  if (inst->IsBranch() || inst->Is(TermOpnd, Ret, RetValues)) {
    block->InsertBeforeTerminators(merge);
  } else {
    block->InsertBefore(inst, merge);
  }
  tracker.currentValue = merge;
  inst->ReplaceSrcOperand(u32(k), merge->GetDst());
}

// A token phi takes from each edge what that predecessor hands over, through a mem_merge at the predecessor's end when
// that is more than one state. Its nodes for byte ranges that merge other states than the whole token become phis of
// their own, which the readers of those ranges read.
bool SCMemTokenOpt::RenamePhi(SCMachineInst* phi, SCMemAccessNode* node, SCMachineBlock* block) {
  const SCMemToken token = node->token;
  SCMemBlockState& state = *SCMemBlockState::Of(block);
  SCMemTokenTracker* const tracker = state.FindTracker(token);

  for (u32 q = 0; q < block->preds.size() && !node->locations.empty(); ++q) {
    const SCMemBlockState* const predState = SCMemBlockState::Of(block->preds[q]);
    // Just the edges from predecessors that are not renamed yet matter here, which are the back
    // edges. If a range came in over such an edge without a known writer, or LDS ranges have
    // different bases, the range loses its Covered flag, and its inputs are then added to the
    // whole phi below.
    if (!predState || predState->renamed) continue;
    bool basesDiffer = false;
    if (!node->IsScratch()) {
      const SCMemAccessNode* first = nullptr;
      for (const SCMemAccessNode* ranged : node->locations) {
        if (ranged->inputs.empty()) continue;
        if (!first) first = ranged;
        basesDiffer |= CompareOperands(first->base, ranged->base) != 0;
      }
    }
    for (SCMemAccessNode* ranged : node->locations) {
      const bool enteredUnknown = q < ranged->inputs.size() && !ranged->inputs[q]->IsResolved();
      if (basesDiffer || enteredUnknown) ranged->flags.Clear(MemNodeFlag::Covered);
    }
  }

  SCArenaVector<SCMachineOperand*> edges(Arena());
  for (u32 p = 0; p < block->preds.size(); ++p) {
    SCMachineBlock* const pred = block->preds[p];
    const SCMemBlockState* const predState = SCMemBlockState::Of(pred);
    const SCMemTokenTracker* const predTracker = predState ? predState->FindTracker(token) : nullptr;
    SCArenaVector<SCMemAccessNode*> representatives(Arena());
    const auto isOwnPhi = [&](const SCMemAccessNode* n) { return n->IsPhi() && n->inst->Block() == block; };
    // For scratch, or for LDS without separate ranges, the predecessor's definitions say what it
    // hands over. Otherwise the last writers of its LDS ranges do. Nodes of this block's own phis
    // are left out, as they would make the phi read itself.
    if (predTracker && (!predTracker->IsLds() || predTracker->locations.empty())) {
      for (const SCMemDefinition& definition : predTracker->definitions) {
        SCMemAccessNode* const representative = definition.node->Representative();
        if (!isOwnPhi(representative)) AppendDistinct(representatives, representative);
      }
    } else if (predTracker) {
      for (const SCMemLocation* location : predTracker->locations) {
        for (const SCMemAccessNode* writer : location->writers) {
          if (isOwnPhi(writer)) continue;
          if (SCMemAccessNode* const held = FindNode(writer->inst, token)) {
            AppendDistinct(representatives, held->Representative());
          }
        }
      }
    }
    for (SCMemAccessNode* ranged : node->locations) {
      if (ranged->live && !ranged->Has(MemNodeFlag::Covered) && p < ranged->inputs.size()) {
        AppendDistinct(representatives, ranged->inputs[p]->Representative());
      }
    }
    for (SCMemAccessNode* representative : representatives) representative->AddUser(node);

    SCArenaVector<SCMachineOperand*> operands(Arena());
    for (const SCMemAccessNode* representative : representatives) {
      SCMachineOperand* const operand = FindDstToken(representative->inst, token);
      if (operand && operands.IndexOf(operand) < 0) operands.push_back(operand);
    }
    if (operands.size() > 1) {
      SCMachineInst* const merge = SCMachineInst::CreateByOpcode(compiler_, MemMerge);
      merge->SetDst(0, token.kind, token.reg, phi->GetDst()->size);
      for (SCMachineOperand* operand : operands) merge->AppendSrc(operand);
      // The merge stands at the end of the predecessor, where the states of that one edge meet. In
      // the phi's own block it would mix the states of all edges.
      pred->InsertBeforeTerminators(merge);
      if (tracker) tracker->currentValue = merge;
      SCMemAccessNode* const merged = GetOrCreateNode(merge, token);
      for (SCMemAccessNode* representative : representatives) {
        merged->AddInput(representative);
        representative->AddUser(merged);
      }
      merged->AddUser(node);
      node->SetInput(p, merged);
      edges.push_back(merge->GetDst());
    } else if (operands.size() == 1) {
      edges.push_back(operands[0]);
    }
    if (!node->IsScratch()) {
      for (SCMemAccessNode* representative : representatives) {
        if (representative->IsResolved()) node->AddInput(representative);
      }
    }
  }

  // The sources are rebuilt from `edges`, so the old ones go first. Removing from the last to the
  // first keeps the remaining indices valid.
  for (u32 i = phi->GetNumSrcSlots(); i-- > 0;) phi->RemoveSrc(i);
  // Example: both predecessors hand over the token of the same store. One source is kept and the
  // node gets that store as its single input, so the phi merely passes the state on and readers
  // can be moved past it.
  if (edges.size() >= 2 && std::ranges::all_of(edges, [&](const SCMachineOperand* e) { return e == edges[0]; })) {
    edges.resize(1);
    if (SCMemAccessNode* const held = FindNode(edges[0]->def, token)) {
      node->inputs.clear();
      node->inputSet.clear();
      node->flags.Clear(MemNodeFlag::ListForm);
      node->AddInput(held->Representative());
    }
  }
  for (u32 i = 0; i < edges.size(); ++i) phi->SetSrc(i, edges[i]);

  for (SCMemAccessNode* ranged : SCArenaVector<SCMemAccessNode*>(node->locations)) {
    if (!ranged->live) continue;
    for (SCMemAccessNode* input : SCArenaVector<SCMemAccessNode*>(ranged->inputs)) {
      // A loop that leaves the range alone hands its own node back. Without that input the range
      // may come down to the state that entered the loop, and then its readers take that state and
      // no phi is made.
      if (input->Representative() == ranged) ranged->RemoveInput(input);
    }
    SCMemAccessNode* const representative = ranged->Representative();
    if (representative != ranged) {
      ReplaceAllUses(ranged, representative);
    } else {
      MaterializeRangePhi(phi, ranged, block);
    }
  }
  if (tracker) tracker->SetOnlyDefinition(node, block);
  return true;
}

void SCMemTokenOpt::MaterializeRangePhi(SCMachineInst* phi, SCMemAccessNode* ranged, SCMachineBlock* block) {
  const SCMemToken token = ranged->token;
  SCMachineInst* const own = SCMachineInst::CreateByOpcode(compiler_, Phi);
  own->SetDst(0, token.kind, token.reg, phi->GetDst()->size);
  // From here on the node belongs to its own instruction and no longer to the phi that it was
  // split from. FindDstToken on its instruction now gives the new token.
  ranged->inst = own;
  auto* const map = Arena().New<SCMemTokenMap>(Arena());
  map->Set(ranged);
  own->passData = map;
  for (SCMachineBlock* pred : block->preds) {
    const SCMemBlockState* const predState = SCMemBlockState::Of(pred);
    const SCMemTokenTracker* const predTracker = predState ? predState->FindTracker(token) : nullptr;
    if (!predTracker) continue;
    const SCMemLocation* const location = predTracker->FindLocation(ranged->offset, ranged->size, ranged->base);
    SCMemAccessNode* definition = predTracker->CurrentDefinition();
    if (location && !location->writers.empty()) {
      definition = location->writers[0];
    } else if (!location && definition && definition->IsPhi() && definition->inst->Block()->IsLoopHeader() &&
               !ranged->base) {
      // The predecessor holds an inner loop's phi and has no location for the range. The range
      // node of that phi is more exact than its whole state, so it is preferred.
      if (SCMemAccessNode* const inner = definition->FindLocation(ranged->offset, ranged->size)) definition = inner;
    }
    SCMemAccessNode* const representative = definition ? definition->Representative() : nullptr;
    if (!representative || representative == ranged) continue;
    SCMachineOperand* const operand = FindDstToken(representative->inst, token);
    if (!operand) continue;
    own->AppendSrc(operand);
    representative->AddUser(ranged);
  }
  SCMachineOperand* const whole = phi->GetDst();
  // Readers of the range still name the whole phi's token as operand, and each such operand is
  // switched to the new phi.
  for (SCMemAccessNode* user : ranged->users) {
    for (u32 i = 0; i < user->inst->GetNumSrcSlots(); ++i) {
      if (user->inst->GetSrc(i) == whole) user->inst->ReplaceSrcOperand(i, own->GetDst());
    }
  }
  // Placed right behind the original, so the phis stay together at the start of the block.
  // RenameTokens has already taken its next instruction and does not visit the new one.
  block->InsertAfter(phi, own);
}

void SCMemTokenOpt::ReplaceAllUses(SCMemAccessNode* old, SCMemAccessNode* replacement) {
  SCMachineOperand* const oldOperand = FindDstToken(old->inst, old->token);
  SCMachineOperand* const newOperand = FindDstToken(replacement->inst, replacement->token);
  // The walk runs over a copy, as the calls further down may change the user lists.
  for (SCMemAccessNode* user : SCArenaVector<SCMemAccessNode*>(old->users)) {
    bool changed = false;
    for (u32 i = user->inputs.size(); i-- > 0;) {
      if (user->inputs[i] != old) continue;
      if (user->IsPhi() && replacement == user) continue;
      user->inputs[i] = replacement;
      user->inputSet.Remove(old);
      changed = true;
      const i32 slot = user->IsPhi() ? (i + 1 < user->inst->GetNumSrcSlots() ? i32(i + 1) : -1)
                                     : FindSrcTokenIndex(user->inst, old->token);
      if (slot < 0 || !oldOperand || user->inst->GetSrc(u32(slot)) != oldOperand) continue;
      // A phi that would come to read its own result loses the source instead, since handing back
      // its own value adds no state.
      if (user->IsPhi() && FindDstToken(user->inst, user->token) == newOperand) {
        user->inst->RemoveSrc(u32(slot));
      } else if (newOperand) {
        user->inst->ReplaceSrcOperand(u32(slot), newOperand);
      }
    }
    if (user->IsPhi() && !user->inputs.empty() &&
        std::ranges::all_of(user->inputs, [&](const SCMemAccessNode* n) { return n == replacement; })) {
      user->inputs.resize(1);
    }
    if (user->IsPhi() && user->inst->GetNumSrcSlots() > 1 &&
        std::ranges::all_of(user->inst->Srcs(), [&](const SCMachineSrcSlot& s) { return s.operand == newOperand; })) {
      for (u32 i = user->inst->GetNumSrcSlots(); i-- > 1;) user->inst->RemoveSrc(i);
    }
    if (changed) {
      SCMemAccessNode* const representative = user->Representative();
      // With the input replaced, the user may itself pass on a single state. Its readers are then
      // moved on as well, and so on along the chain.
      if (representative != user) ReplaceAllUses(user, representative);
    }
  }
}

void SCMemTokenOpt::SimplifyInputs() {
  for (auto it = blockOrder_.rbegin(); it != blockOrder_.rend(); ++it) {
    for (SCMachineInst* inst : (*it)->Insts()) {
      const SCMemTokenMap* const map = SCMemTokenMap::Of(inst);
      if (!map) continue;
      for (SCMemAccessNode* node : map->nodes) {
        // The links between nodes and the token operands of the instructions are two pictures of
        // the same graph. The first loop updates the links and the second the operands, so that
        // both skip the phis that pass one state on.
        for (SCMemAccessNode*& input : node->inputs) {
          SCMemAccessNode* const representative = input->Representative();
          if (representative == input) continue;
          input->RemoveUser(node);
          input = representative;
          representative->AddUser(node);
        }
      }
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        const SCMachineOperand* const operand = inst->GetSrc(i);
        if (!operand || !IsTokenKind(operand->kind)) continue;
        SCMemAccessNode* const held = FindNode(operand->def, SCMemToken::Of(*operand));
        if (!held) continue;
        SCMachineOperand* const replacement = FindDstToken(held->Representative()->inst, held->token);
        if (replacement && replacement != operand) inst->ReplaceSrcOperand(i, replacement);
      }
    }
  }
}

namespace {

// The token operands that some instruction of the blocks reads.
SCArenaVector<const SCMachineOperand*> ReadTokens(SCArena& arena, std::span<SCMachineBlock* const> blocks) {
  SCArenaVector<const SCMachineOperand*> read(arena);
  for (const SCMachineBlock* block : blocks) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        if (slot.operand && IsTokenKind(slot.operand->kind)) read.push_back(slot.operand);
      }
    }
  }
  std::ranges::sort(read, [](const SCMachineOperand* a, const SCMachineOperand* b) { return a->def < b->def; });
  return read;
}

bool IsRead(const SCArenaVector<const SCMachineOperand*>& read, const SCMachineOperand* operand) {
  return std::ranges::find(read, operand) != read.end();
}

}  // namespace

// A token phi that nothing reads any more goes.
void SCMemTokenOpt::RemoveUnusedPhis() {
  // The list is taken once, before the first phi goes. A phi whose token was read just by another
  // phi that is removed in this walk therefore still counts as read and stays.
  const SCArenaVector<const SCMachineOperand*> read = ReadTokens(Arena(), blockOrder_);
  for (SCMachineBlock* block : blockOrder_) {
    for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
      SCMachineInst* const next = inst->Next();
      const SCMemTokenMap* const map = SCMemTokenMap::Of(inst);
      // Both pictures must agree that nothing uses the phi: no users in the graph and no
      // instruction that names its token.
      if (inst->IsPhi() && map && map->nodes.size() == 1 && map->nodes[0]->users.empty() &&
          !IsRead(read, inst->GetDst())) {
        SCMemAccessNode* const node = map->nodes[0];
        for (u32 i = node->inputs.size(); i-- > 0;) {
          SCMemAccessNode* const input = node->inputs[i];
          // The same user may be listed several times, for instance when two edges brought the
          // same state, so removal repeats until no entry is left.
          while (input->users.Remove(node)) {
          }
          node->RemoveInput(input);
        }
        inst->SetKept(false);
        inst->Unlink();
        node->flags.Set(MemNodeFlag::Removed);
      }
      inst = next;
    }
  }
}

void SCMemTokenOpt::CleanUp() {
  // A fresh list, since phis have been removed and operands replaced since RemoveUnusedPhis took
  // its own.
  const SCArenaVector<const SCMachineOperand*> read = ReadTokens(Arena(), blockOrder_);
  for (SCMachineBlock* block : blockOrder_) {
    block->passData = nullptr;
    for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
      SCMachineInst* const next = inst->Next();
      const SCMemTokenMap* const map = SCMemTokenMap::Of(inst);
      // A phi with one source merges nothing, so it can go once neither an operand nor a node
      // depends on it.
      if (map && inst->IsPhi() && inst->GetNumSrcSlots() == 1 && !IsRead(read, inst->GetDst())) {
        const SCMemAccessNode* const node = FindNode(inst, SCMemToken::Of(*inst->GetDst()));
        if (node && node->users.empty()) {
          inst->SetKept(false);
          inst->Unlink();
        }
      }
      // Cleared for each instruction, also one just unlinked, because the records lie in the arena
      // and do not outlive the function.
      inst->passData = nullptr;
      inst = next;
    }
  }
  currentBlock_ = nullptr;
}

}  // namespace qor::sc
