// The addresses of array loads and stores: moved into channel x of the instruction that computes them, and a literal
// added to a register folded into the access's immediate offset.
#include "compiler/grouped/rewrites/opcode_rewrites.h"

namespace qor::sc {
namespace {

constexpr u32 kAddressSrc = 2;

bool IsPerChannel(IrOp op) {
  const TargetOpInfo& info = TargetInfoOf(op);
  return info.Has(TargetOpFlag::Pure) && !info.Has(TargetOpFlag::Reduction);
}

bool IsInPlace(const SCInst* inst, u32 k) { return inst->mask.Writes(kX) && inst->GetSwizzle(k).IsIdentity(); }

// Every reader of `def` other than `skip` reads it in channel x only, or computes channel by channel.
bool UsersReadOnlyChannelX(const SCInst* def, const SCInst* skip, bool others) {
  for (const SCInst* const user : def->users) {
    if (user == skip && skip->users.size() <= 1) continue;
    if (IsPerChannel(user->Opcode())) {
      if (user->HasExtraSrc() && user->GetExtraSrcDef() == def) return false;
      continue;
    }
    if (!others) return false;
    for (const u32 k : OperandIndices{1, NumOperationSrcs(user)}) {
      if (user->GetSrcDef(k) != def) continue;
      for (const u32 position : kAllChannels) {
        const u32 selector = user->GetSwizzle(k)[position];
        if (selector != kX && selector != Swizzle::kUnused) return false;
      }
    }
  }
  return true;
}

// Every reader of `def` reads it in `channel` only, where `def` is to keep just that channel, in x.
bool UsersReadOnlyChannel(const SCInst* def, u32 channel) {
  for (const SCInst* const user : def->users) {
    for (const u32 k : OperandIndices{1, user->numSrcs}) {
      if (user->GetSrcDef(k) != def) continue;
      for (const u32 position : kAllChannels) {
        const u32 selector = user->GetSwizzle(k)[position];
        if (selector != channel && selector != Swizzle::kUnused) return false;
      }
    }
  }
  return true;
}

// The readers of `def` read in x what they read in channel c, in every position that reads c: the producer may no
// longer write c.
void MoveUsersToChannelX(SCInst* def, u32 channel) {
  for (SCInst* const user : def->users) {
    for (const u32 k : OperandIndices{1, NumOperationSrcs(user)}) {
      if (user->GetSrcDef(k) != def) continue;
      Swizzle swizzle = user->GetSwizzle(k);
      for (const u32 position : kAllChannels) {
        if (swizzle[position] == channel) swizzle.Set(position, kX);
      }
      user->SetSwizzle(k, swizzle);
    }
  }
}

// The producer computes in x what it computed in channel c.
void ComputeInX(SCInst* producer, u32 channel, bool movesSources) {
  producer->mask.Set(kX, ChannelWrite::Computed);
  producer->mask.Set(channel, ChannelWrite::Unwritten);
  if (!movesSources) return;
  for (const u32 k : OperandIndices{1, NumOperationSrcs(producer)}) {
    Swizzle swizzle = producer->GetSwizzle(k);
    swizzle.Set(kX, swizzle[channel]);
    swizzle.Set(channel, Swizzle::kUnused);
    producer->SetSwizzle(k, swizzle);
  }
}

bool ExtraSrcReadsNoX(const SCInst* inst) {
  return !inst->HasExtraSrc() || inst->GetSwizzle(inst->numSrcs)[kX] == Swizzle::kUnused;
}

class AddressWalk {
 public:
  explicit AddressWalk(SCInst* address) : address_(address), x_(address) {}

  SCInst* Run();

 private:
  SCInst* Finish();
  SCInst* Refuse() const { return address_; }
  // The addition is to write the address alone, in x: its readers must read nothing else of it.
  bool AdditionReadersFollow() const {
    return !add_ || (UsersReadOnlyChannelX(add_, add_, false) && UsersReadOnlyChannel(add_, addChannel_));
  }
  bool SourcesReadSameInXAndC() const;

  SCInst* address_;
  SCInst* x_;
  u32 c_ = kX;
  SCInst* p_ = nullptr;
  SCInst* add_ = nullptr;
  u32 kv_ = 0, kl_ = 0;
  u32 cA_ = Swizzle::kUnused;
  u32 addChannel_ = kX;  // The channel of the addition that holds the address.
};

bool AddressWalk::SourcesReadSameInXAndC() const {
  for (const u32 k : OperandIndices{1, NumOperationSrcs(x_)}) {
    if (x_->GetSwizzle(k)[kX] != x_->GetSwizzle(k)[c_]) return false;
  }
  return true;
}

SCInst* AddressWalk::Run() {
  for (;;) {
    while (x_ && x_->Has(OpTrait::MoveLike)) {
      // The address is the move's source only where the move copies it.
      if (c_ >= kNumChannels || !x_->mask.Writes(c_) || x_->HasSrcModifier(1) || x_->HasExtraState()) {
        return Refuse();
      }
      c_ = x_->GetSwizzle(1)[c_];
      p_ = x_;
      x_ = x_->GetSrcDef(1);
    }
    if (!x_ || c_ >= kNumChannels) return Refuse();
    if (!x_->Is(IrOp::IAdd) || add_) break;
    if (x_->users.size() != 1 && !x_->mask.Writes(kX)) return Refuse();
    const auto isLiteral = [&](u32 k) { return x_->GetSrcDef(k) && x_->GetSrcDef(k)->IsLiteral(); };
    if (isLiteral(1) && !IsInPlace(x_, 2)) {
      kv_ = 2, kl_ = 1;
    } else if (isLiteral(2) && !IsInPlace(x_, 1)) {
      kv_ = 1, kl_ = 2;
    } else {
      break;  // The addition itself computes the address.
    }
    add_ = x_;
    addChannel_ = c_;
    c_ = x_->GetSwizzle(kv_)[c_];
    cA_ = c_;
    p_ = add_;
    x_ = x_->GetSrcDef(kv_);
  }
  if (!x_->mask.Writes(c_)) return Refuse();

  if (IsPerChannel(x_->Opcode())) {
    bool others = false;
    if (x_->mask.Writes(kX)) {
      if (!SourcesReadSameInXAndC()) return Refuse();
      if (add_ && c_ == kX && cA_ == kX && addChannel_ == kX) return add_;
      if (!add_ && c_ == kX) return x_;
      others = true;
    } else if (!ExtraSrcReadsNoX(x_)) {
      return Refuse();
    }
    if (!UsersReadOnlyChannelX(x_, p_, others) || !AdditionReadersFollow()) return Refuse();
    const bool writesX = x_->mask.Writes(kX);
    MoveUsersToChannelX(x_, c_);
    if (add_) MoveUsersToChannelX(add_, addChannel_);
    if (c_ != kX && !writesX) ComputeInX(x_, c_, true);
    return Finish();
  }

  if (!TargetInfoOf(x_->Opcode()).Has(TargetOpFlag::Replicated)) return Refuse();
  if (x_->mask.Writes(kX)) {
    if (!add_) return x_;
    if (!AdditionReadersFollow()) return Refuse();
    MoveUsersToChannelX(add_, addChannel_);
    return Finish();
  }
  if (!ExtraSrcReadsNoX(x_) || !UsersReadOnlyChannelX(x_, p_, false) || !AdditionReadersFollow()) {
    return Refuse();
  }
  MoveUsersToChannelX(x_, c_);
  if (add_) MoveUsersToChannelX(add_, addChannel_);
  if (c_ != kX) ComputeInX(x_, c_, false);
  return Finish();
}

SCInst* AddressWalk::Finish() {
  if (!add_) return x_;
  add_->SetSrcDef(kv_, x_);
  // The sum moves from the channel that held the address to x, where the producer now has the value.
  Swizzle value = add_->GetSwizzle(kv_);
  Swizzle literal = add_->GetSwizzle(kl_);
  literal.Set(kX, literal[addChannel_]);
  if (addChannel_ != kX) {
    value.Set(addChannel_, Swizzle::kUnused);
    literal.Set(addChannel_, Swizzle::kUnused);
  }
  value.Set(kX, kX);
  add_->SetSwizzle(kv_, value);
  add_->SetSwizzle(kl_, literal);
  add_->mask = ChannelMask(kChannelsX);
  return add_;
}

bool ReadsOnlyX(Swizzle swizzle) { return swizzle.UniformSelector() == i32(kX); }

struct SplitAddress {
  SCInst* base;
  u32 offset;
};

// register + literal, read in x, with a literal that is not negative.
std::optional<SplitAddress> SplitAddressConstant(const SCInst* add, Swizzle swizzle) {
  if (!ReadsOnlyX(swizzle)) return std::nullopt;
  u32 baseSrc = 0;
  for (const u32 k : {2u, 1u}) {
    if (!baseSrc && add->GetSrcDef(k) && add->GetSrcDef(k)->IsFlaggedTypeDst()) baseSrc = k;
  }
  if (!baseSrc || add->HasSrcModifier(baseSrc) || !ReadsOnlyX(add->GetSwizzle(baseSrc))) return std::nullopt;
  const u32 literalSrc = 3 - baseSrc;
  const std::optional<ConstantVector> literal = add->GetSrcLiteralValues(literalSrc, kChannelsX);
  if (!add->GetSrcDef(literalSrc) || !add->GetSrcDef(literalSrc)->IsLiteral() || !literal || !literal->known.Has(kX) ||
      i32(literal->values[kX]) < 0) {
    return std::nullopt;
  }
  return SplitAddress{add->GetSrcDef(baseSrc), literal->values[kX]};
}

}  // namespace

bool MoveAddressToChannelX(SCCompiler& compiler, SCInst* inst) {
  if (!compiler.IsOptionEnabled(Option::SimplifyAddresses)) return false;
  SCInst* const address = inst->GetSrcDef(kAddressSrc);
  if (!address) return false;
  SCInst* const reached = AddressWalk(address).Run();
  if (reached != address) inst->SetSrcDef(kAddressSrc, reached);
  return false;
}

Flags<AtUseResult> MemoryAddressSimplifyAtUse(const AtUseSite& site) {
  SCInst* const inst = site.inst;
  if (!site.compiler.IsOptionEnabled(Option::SimplifyAddresses)) return kGeneric;
  SCInst* const add = inst->GetSrcDef(kAddressSrc);
  if (!add || !add->Is(IrOp::IAdd)) return kNoChange;
  const std::optional<SplitAddress> split = SplitAddressConstant(add, inst->GetSwizzle(kAddressSrc));
  if (!split) return kNoChange;
  // An access that has an offset already adds the new one to it.
  MemoryPayload& memory = inst->Memory();
  const u64 offset = u64{split->offset} + (memory.offsetType == RegType::LoadStoreOffset ? memory.offset : 0);
  if (offset > u64{INT32_MAX}) return kNoChange;
  inst->SetSrcDef(kAddressSrc, split->base);
  inst->Operand(kAddressSrc).regType = split->base->DstType();
  inst->Operand(kAddressSrc).regNum = split->base->Dst().regNum;
  memory.offsetType = RegType::LoadStoreOffset;
  memory.offset = u32(offset);
  Forget(add);
  return kRunAgain;
}

}  // namespace qor::sc
