// Address analysis, and the pairing of writes to LDS.
#include "compiler/cfg/memory_pairing.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kMaxPairDistance = 256;
// A chain of additions may be as long as the shader, with an access at each link.
constexpr u32 kMaxSteps = 16;

// Of an LdsWrite.
constexpr u32 kAddressSrc = 1, kValueSrc = 2;

u32 AddressSrcOf(const SCInst* inst) {
  using enum IrOp;
  return inst->Is(LoadArray, StoreArray, UavLoad, UavStore) ? 2 : inst->Is(LdsWrite) ? kAddressSrc : 0;
}

// Makes source k, at this position, the base. False if it is no plain channel of a value.
bool FollowSrc(SCAddress& address, const SCInst* inst, u32 k, u32 position) {
  const u32 channel = inst->GetSwizzle(k)[position];
  if (channel >= kNumChannels || inst->HasSrcModifier(k)) return false;
  address.base = inst->GetSrcDef(k);
  address.channel = channel;
  return true;
}

// False at a base that cannot be taken apart.
bool StepToOperand(SCAddress& address) {
  const SCInst* const def = address.base;
  const u32 channel = address.channel;
  if (def->IsDeclChannelSet(channel)) {
    address = {.offset = address.offset + def->Literal().components[channel].value};
    return false;
  }
  if (!def->mask.Writes(channel)) {
    if (def->HasExtraSrc()) address.base = def->GetExtraSrcDef();
    return def->HasExtraSrc();
  }
  if (def->HasExtraState() || def->mask.HasConstantChannel()) return false;
  if (def->Is(IrOp::Mov)) return FollowSrc(address, def, 1, channel);
  if (!def->Is(IrOp::IAdd)) return false;

  for (const u32 k : def->FixedSrcs()) {
    const std::optional<LiteralComponent> addend = def->GetSrcLiteral(k, ChannelSet::Of(channel));
    if (!addend || !FollowSrc(address, def, 3 - k, channel)) continue;
    address.offset += addend->value;
    return true;
  }
  return false;
}

// A read of LDS names no state, so only its place keeps it after the writes before it.
bool ReadsLdsBetween(const SCInst* earlier, const SCInst* later) {
  for (const SCInst* inst = later->Prev(); inst != earlier; inst = inst->Prev()) {
    if (inst->Has(OpTrait::LdsRead)) return true;
  }
  return false;
}

}  // namespace

// Nothing else reads the state between the two, so the earlier write may wait for the later.
void PairAdjacentAccesses(SCInst* write) {
  SCInst* const previous = write->GetExtraSrcDef();
  if (!previous || !previous->Is(IrOp::LdsWrite) || previous->Block() != write->Block()) return;
  if (previous->GetUseCount() != 1 || previous->Has(InstFlag::Needed) || ReadsLdsBetween(previous, write)) return;

  const std::optional<SCAddress> first = SplitAddressOffset(previous), second = SplitAddressOffset(write);
  if (!first || !second || !first->HasSameBase(*second)) return;
  const bool ascends = i32(second->offset - first->offset) > 0;
  const u32 distance = ascends ? second->offset - first->offset : first->offset - second->offset;
  if (distance == 0 || distance >= kMaxPairDistance || distance % sizeof(u32) != 0) return;

  const SCInst* const low = ascends ? previous : write;
  const SCInst* const high = ascends ? write : previous;
  const SCInstOperand srcs[] = {low->Operand(kAddressSrc), low->Operand(kValueSrc), high->Operand(kValueSrc)};
  // The pair follows the state that the earlier write followed, if any.
  const std::optional<SCInstOperand> previousState =
      previous->HasExtraSrc() ? std::optional(previous->Operand(previous->numSrcs)) : std::nullopt;
  write->DropSrcUses();
  write->SetOpcode(IrOp::LdsWrite2);
  write->numSrcs = 0;
  for (const SCInstOperand& src : srcs) write->SetOperandFrom(++write->numSrcs, src);
  if (previousState) {
    write->SetOperandFrom(++write->numSrcs, *previousState);
  } else {
    write->Clear(InstFlag::HasExtraSrc);
  }
  write->Memory().secondOffset = distance / sizeof(u32);
  previous->Remove();
  write->AddSrcUses();
}

std::optional<SCAddress> SplitAddressOffset(const SCInst* access) {
  SCAddress address;
  const u32 k = AddressSrcOf(access);
  if (k == 0 || !FollowSrc(address, access, k, kX)) return std::nullopt;
  for (u32 step = 0; step < kMaxSteps && StepToOperand(address); ++step) {
  }
  return address;
}

i32 GetAddressConstantOffset(const SCInst* access) {
  const std::optional<SCAddress> address = SplitAddressOffset(access);
  return address ? i32(address->offset) : -1;
}

bool HasDeclaredAddress(const SCInst* access) {
  const u32 k = AddressSrcOf(access);
  const SCInst* const def = k ? access->GetSrcDef(k) : nullptr;
  return def && def->IsDeclChannelSet(access->GetSwizzle(k)[kX]);
}

bool HasBasePlusLiteralAddress(const SCInst* access, const SCInst*& base) {
  const u32 k = AddressSrcOf(access);
  const SCInst* const sum = k ? access->GetSrcDef(k) : nullptr;
  if (!sum || !sum->WritesSingleChannel()) return false;
  const u32 channel = u32(sum->mask.SingleChannel());
  const SCInst* const declared = sum->Is(IrOp::IAdd) ? sum->GetSrcDef(2) : nullptr;
  if (!declared || !declared->IsDeclChannelSet(sum->GetSwizzle(2)[channel])) return sum == base;
  const SCInst* const first = sum->GetSrcDef(1);
  if (!base) base = first;
  return base == first;
}

void PairMemoryOps(SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::LdsWrite)) PairAdjacentAccesses(inst);
    }
  }
}

}  // namespace qor::sc
