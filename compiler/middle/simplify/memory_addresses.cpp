// Takes the arithmetic of an address apart, and puts it together again with the constant last.
#include "common/one_of.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/middle/simplify/rules/rules.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

constexpr u32 kWordBits = 32;
// An OR stands for an addition only while its constant stays clear of the sign.
constexpr u32 kMaxRoomShift = 30;

// base * scale + addend + offset, modulo 2^32.
struct Address {
  ComponentDef base{};
  u32 scale = 1;
  ComponentDef addend{};  // A value loaded from a buffer.
  u32 offset = 0;
  // Nothing but moves and additions lie between the address and the base.
  bool isSum = true;
  // An OR among those additions overlaps its constant: the address is left as it stands.
  bool isRefused = false;
  // A hardware register holds the base: the walk goes no further, and the base is read where it is made.
  bool isStopped = false;
  // A subtraction led to a base that a hardware register holds: the walk goes on into it as into any other.
  bool isHeld = false;
};

// The instruction that computes the base of an address.
class BaseView {
 public:
  BaseView(SCValueNumbering& numbering, ComponentDef base) : context_(numbering, base.def), channel_(base.component) {}

  // An ordinary value, which no hardware register holds.
  static bool IsFollowable(const SCInst* def) { return def->HasVirtualTempDst(); }

  // IrOp::None for anything but plain arithmetic, and, unless it may be held, for a value in a hardware register.
  IrOp Op(bool mayBeHeld = false) const {
    const SCInst* const inst = context_.Inst();
    const bool isValue = IsFollowable(inst) || (mayBeHeld && inst->IsFlaggedTypeDst());
    const bool isPlain =
        isValue && inst->mask.Computed().Has(channel_) && inst->IsSrcUnmodified(1) && !inst->HasSrcModifier(2);
    return isPlain ? inst->Opcode() : IrOp::None;
  }

  std::optional<u32> Constant(u32 k) const { return ChannelView(context_, channel_).Constant(k); }

  // Null unless it is an ordinary value.
  ComponentDef Src(u32 k) const {
    const ComponentDef src = Writer(k);
    return src.def && IsFollowable(src.def) ? src : ComponentDef{};
  }
  ComponentDef Writer(u32 k) const { return FindSrcWriter(context_, k, context_.SrcPosition(k, channel_)); }

  // Whether source k is a left shift that leaves these bits zero.
  bool HasRoomFor(u32 k, u32 bits) const {
    if (!Src(k).def) return false;
    const BaseView shift(context_.Numbering(), Src(k));
    const std::optional<u32> room = shift.Op() == IrOp::Shl ? shift.Constant(2) : std::nullopt;
    return room && *room <= kMaxRoomShift && bits >> *room == 0;
  }

 private:
  SCSimplifyContext context_;
  u32 channel_;
};

// The same address with the base's instruction moved into the other terms. It has no base if that is not possible.
// Under a right shift of the whole, each scaling keeps the shifted bits apart: a shift by fewer bits, or a multiply
// of a scale that is neither below 2^shift nor a multiple of it, leaves the address as it stands.
Address Peel(SCValueNumbering& numbering, const Address& address, u32 rightShift) {
  const BaseView view(numbering, address.base);
  const IrOp op = view.Op(address.isHeld);
  const auto from = [&](u32 k, u32 factor, u32 added) {
    const bool isSum = address.isSum && IsOneOf(op, IrOp::Mov, IrOp::IAdd, IrOp::Or);
    Address next{view.Src(k), address.scale * factor, address.addend, address.offset + added * address.scale, isSum};
    // A scaling of a value in a hardware register scales that value, which is then the base. So does a sum of such a
    // value, or of a constant register, and a literal: the walk ends at the value, and the literal joins the offset.
    // A literal is no base: a product or a sum of two is where the walk ends.
    const SCInst* const writer = view.Writer(k).def;
    const bool mayStop = IsOneOf(op, IrOp::IMul, IrOp::Shl, IrOp::IAdd) && writer && !view.Constant(k);
    if (!next.base.def && mayStop) {
      next.base = view.Writer(k);
      next.isStopped = true;
    }
    // A subtraction stops at nothing: what it subtracts from is the base, or is taken apart further.
    if (!next.base.def && op == IrOp::ISub && writer && !view.Constant(k)) {
      next.base = view.Writer(k);
      next.isHeld = true;
    }
    return next;
  };

  if (op == IrOp::Mov) return from(1, 1, 0);
  if (op == IrOp::ISub && view.Constant(2)) return from(1, 1, -*view.Constant(2));
  if (op == IrOp::Shl && view.Constant(2)) {
    if (*view.Constant(2) < rightShift) return {.isRefused = true};
    return from(1, 1u << *view.Constant(2) % kWordBits, 0);
  }
  if (!IsOneOf(op, IrOp::IAdd, IrOp::IMul, IrOp::Or)) return {};

  for (const auto& [k, other] : kEitherSrc) {
    const std::optional<u32> constant = view.Constant(k);
    if (!constant) continue;
    if (op == IrOp::IMul) {
      const u32 unit = 1u << rightShift;
      if (address.scale >= unit && address.scale % unit != 0) return {.isRefused = true};
      return from(other, *constant, 0);
    }
    // a | b == a + b if they have no bit in common.
    if (op == IrOp::IAdd || view.HasRoomFor(other, *constant)) return from(other, 1, *constant);
    return {.isRefused = address.isSum && view.Src(other).def};
  }
  if (op != IrOp::IAdd || !address.isSum || address.addend.def) return {};
  // Only a sum of the address itself sets a loaded value aside: under a scaling or a right shift of the whole, a sum
  // that has no literal is the base. The loaded value is set aside even where a hardware register holds it. So is it
  // beside a value in a hardware register, where the walk then ends.
  for (const auto& [k, other] : kEitherSrc) {
    const ComponentDef addend = view.Writer(k);
    const ComponentDef rest = view.Writer(other);
    if (addend.def && addend.def->Is(IrOp::BufferLoad) && rest.def && rest.def->IsFlaggedTypeDst()) {
      return {.base = rest,
              .addend = addend,
              .offset = address.offset,
              .isSum = address.isSum,
              .isStopped = rest.def->Has(InstFlag::TargetDstReg)};
    }
  }
  return {};
}

// Under a right shift the sum is over: an OR that overlaps its constant ends the walk there.
Address Decompose(SCValueNumbering& numbering, ComponentDef value, u32 rightShift = 0) {
  // Each step goes to an earlier instruction that is no phi, so the walk ends.
  Address address{.base = value, .isSum = rightShift == 0};
  for (;;) {
    const Address peeled = Peel(numbering, address, rightShift);
    if (peeled.isRefused) return {.base = value, .isRefused = true};
    if (!peeled.base.def) return address;
    if (peeled.isStopped) return peeled;
    address = peeled;
  }
}

// ---- The scaled base

// Where the base scaled goes: beside the base, so that every access of the base shares the one instruction. That is
// right after it; where the base is a phi of a loop's header, at the top of the loop's body for the accesses in the
// loop and after the loop for the others; where it is a phi of a footer or a subroutine's argument, at the top of the
// block that goes on from there. Null where no such place comes before the access.
SCInst* PlaceOfScaledBase(const SCInst* base, const SCInst* access) {
  SCBlock* const block = base->Block();
  SCBlock* start = nullptr;
  if (const auto* const header = block->As<SCLoopHeaderBlock>()) {
    const SCBlock* reached = access->Block();
    while (reached && reached != block && reached != header->postLoopFooter) reached = reached->idom;
    start = reached == block || !header->postLoopFooter ? block->GetSucc(0)
                                                        : header->postLoopFooter->FindSimpleOrExitSucc();
  } else if (block->IsIfFooter() || block->IsPostLoopFooter() || block->IsSubrEntry()) {
    start = block->FindSimpleOrExitSucc();
  }
  SCInst* place = const_cast<SCInst*>(base);
  if (start) {
    place = start->BeginMarker();
  } else if (base->IsPhi()) {
    while (place->Next()->IsPhi()) place = place->Next();
  }
  return place->Dominates(access) ? place : nullptr;
}

// An equal computation that follows the place already, or a new one there, of the base's component in x.
SCInst* GetOrCreateScaledBase(SCSimplifyContext& context, ComponentDef base, SCInst* place, IrOp op, u32 constant) {
  const LiteralComponent factor = IntLiteral(constant);
  for (SCInst* next = place->Next(); next->Is(op) && next->GetSrcDef(1) == base.def; next = next->Next()) {
    if (next->mask.Computed().Has(kX) && next->GetSwizzle(1)[kX] == base.component &&
        next->GetSrcLiteral(2, kChannelsX) == factor) {
      return next;
    }
  }
  SCInst* const scaled = SCCreateInst(context.Unit(), op);
  scaled->SetDstToOwnTemp();
  scaled->mask = ChannelMask::Of(kX);
  scaled->SetOperandFrom(1, SCSimplifyContext::Read(base.def, Swizzle::Replicate(base.component)));
  scaled->SetOperandFrom(2, context.Literal(factor));
  place->Block()->InsertAfter(place, scaled);
  return scaled;
}

// Where a copy of a base that a hardware register holds goes: at the top of the loop's body for a phi of its header,
// at the top of the block that goes on from an if's footer, and otherwise right after it. Null where that place
// does not come before the access.
SCInst* PlaceOfBaseMove(const SCInst* base, const SCInst* access) {
  SCBlock* const block = base->Block();
  SCBlock* const start = block->IsLoopHeader() ? block->GetSucc(0)
                         : block->IsIfFooter() ? block->FindSimpleOrExitSucc()
                                               : nullptr;
  SCInst* place = start ? start->BeginMarker() : const_cast<SCInst*>(base);
  if (!start && base->IsPhi()) {
    while (place->Next()->IsPhi()) place = place->Next();
  }
  return place->Dominates(access) ? place : nullptr;
}

// A copy of the base's component in x that follows the place already, or a new one there.
SCInst* GetOrCreateBaseMove(SCSimplifyContext& context, ComponentDef base, SCInst* place, u32 channel = kX) {
  for (SCInst* next = place->Next(); next->Is(IrOp::Mov) && next->GetSrcDef(1) == base.def; next = next->Next()) {
    if (next->mask.Computed().Has(channel) && next->GetSwizzle(1)[channel] == base.component) return next;
  }
  SCInst* const move = SCCreateInst(context.Unit(), IrOp::Mov);
  move->SetDstToOwnTemp();
  move->mask = ChannelMask::Of(channel);
  move->SetOperandFrom(1, SCSimplifyContext::Read(base.def, Swizzle::Replicate(base.component)));
  place->Block()->InsertAfter(place, move);
  return move;
}

// Builds in x. The simplifier drops the steps that do nothing, and shares those that are there already. What it
// builds is as needed as the access: the at-use rewrites leave it alone as they do the access.
class AddressBuilder {
 public:
  AddressBuilder(SCSimplifyContext& context, ComponentDef base) : context_(context), base_(base), value_(Read(base)) {}

  // An instruction of the address that stands for the access's own arithmetic, the base itself excepted.
  static void MarkAsNeededAs(const SCInst* access, SCInst* part, const SCInst* base) {
    if (part && part != base && access->Has(InstFlag::Needed)) part->Set(InstFlag::Needed);
  }

  AddressBuilder& Apply(IrOp op, u32 constant) { return Apply(op, context_.Literal(IntLiteral(constant))); }

  // A base that a hardware register holds, and that nothing scales, is copied where it is made.
  AddressBuilder& CopyStoppedBase(bool isStopped) {
    SCInst* const place = isStopped ? PlaceOfBaseMove(base_.def, context_.Inst()) : nullptr;
    if (!place) return *this;
    value_ = Read({GetOrCreateBaseMove(context_, base_, place), kX});
    MarkAsNeededAs(context_.Inst(), value_.def, base_.def);
    return *this;
  }

  // The base times `factor`, computed beside the base where it can be.
  AddressBuilder& Scale(u32 factor, bool isNarrow) {
    if (factor == 1) return *this;
    SCInst* const place = factor == 0 ? nullptr : PlaceOfScaledBase(base_.def, context_.Inst());
    if (!place) return Apply(isNarrow ? IrOp::IMul24 : IrOp::IMul, factor);
    const bool isShift = std::has_single_bit(factor);
    const IrOp op = isShift ? IrOp::Shl : isNarrow ? IrOp::IMul24 : IrOp::IMul;
    value_ = Read({GetOrCreateScaledBase(context_, base_, place, op, isShift ? Log2(factor) : factor), kX});
    MarkAsNeededAs(context_.Inst(), value_.def, base_.def);
    return *this;
  }

  // The base shifted right, beside the base where it can be.
  AddressBuilder& ShiftRight(u32 bits) {
    SCInst* const place = PlaceOfScaledBase(base_.def, context_.Inst());
    if (!place) return Apply(IrOp::UShr, bits);
    value_ = Read({GetOrCreateScaledBase(context_, base_, place, IrOp::UShr, bits), kX});
    MarkAsNeededAs(context_.Inst(), value_.def, base_.def);
    return *this;
  }

  // A loaded value that a hardware register holds is added from a copy made where it is loaded, in its own channel.
  SCInstOperand Finish(ComponentDef addend, u32 offset) {
    if (addend.def && addend.def->Has(InstFlag::TargetDstReg)) {
      if (SCInst* const place = PlaceOfBaseMove(addend.def, context_.Inst())) {
        SCInst* const copy = GetOrCreateBaseMove(context_, addend, place, addend.component);
        MarkAsNeededAs(context_.Inst(), copy, base_.def);
        addend = {copy, addend.component};
      }
    }
    if (addend.def) Apply(IrOp::IAdd, Read(addend));
    return Apply(IrOp::IAdd, offset).value_;
  }

 private:
  SCInstOperand Read(ComponentDef value) const { return context_.Read(value.def, Swizzle::Replicate(value.component)); }

  AddressBuilder& Apply(IrOp op, SCInstOperand operand) {
    value_ = context_.Compute(op, kX, {value_, operand});
    MarkAsNeededAs(context_.Inst(), value_.def, base_.def);
    return *this;
  }

  SCSimplifyContext& context_;
  ComponentDef base_;
  SCInstOperand value_;
};

// The fast multiply, where the target has it for data-share addresses, takes 24 bits of each factor as signed, so it
// serves only a base known to be that narrow: any other may still give an address within LDS where its product wraps
// around. A large offset may make up for a large product, so it must be narrow too.
bool FitsNarrowMultiply(const SCSimplifyContext& context, const Address& address) {
  if (!context.Unit().StageTarget().CanUseMul24Address() || !context.Inst()->Has(OpTrait::Lds)) return false;
  constexpr u32 kNarrowBits = 24;
  constexpr i32 kMaxNarrow = LowMask(kNarrowBits - 1);
  const i32 offset = i32(address.offset);
  if (address.scale > u32{kMaxNarrow} || offset < -kMaxNarrow || offset > kMaxNarrow) return false;
  const auto [base, channel] = address.base;
  return base && (base->ChannelFitsUnsigned(channel, kNarrowBits - 1) || base->ChannelFitsSigned(channel, kNarrowBits));
}

void NormalizeLdsAddress(SCSimplifyContext& context, ComponentDef value) {
  const Address address = Decompose(context.Numbering(), value);
  if (address.isRefused || address.base.def == value.def) return;
  const bool isNarrow =
      FitsNarrowMultiply(context, address) && address.scale != 0 && !std::has_single_bit(address.scale);
  AddressBuilder builder(context, address.base);
  if (address.scale == 1) builder.CopyStoppedBase(address.isStopped);
  builder.Scale(address.scale, isNarrow);
  context.Inst()->SetOperandFrom(1, builder.Finish(address.addend, address.offset));
}

bool CanOverflow(const Address& address) {
  if (address.scale == 0) return false;
  const u32 largestBase = (UINT32_MAX - address.offset) / address.scale;
  return largestBase < 2 || !address.base.def->ChannelFitsUnsigned(address.base.component, Log2(largestBase));
}

// The other channels of a store's address, each read from the instruction that computes it rather than through the
// moves and partial writes between: one read for each run of channels that one instruction computes. What nothing
// wrote stays unwritten.
SCArenaVector<SCInstOperand> ReadOtherChannels(const SCSimplifyContext& context, ChannelSet channels) {
  SCArenaVector<SCInstOperand> reads(context.Unit().Compiler().PassArena());
  for (const u32 channel : channels) {
    const ComponentDef writer = FindSrcWriter(context, 2, channel);
    if (!writer.def || writer.def->Is(IrOp::Undefined)) continue;
    if (reads.empty() || reads.back().def != writer.def) {
      reads.push_back(SCSimplifyContext::Read(writer.def, Swizzle::Unused()));
    }
    reads.back().swizzle.Set(channel, writer.component);
  }
  return reads;
}

// (x * 4 + 12) >> 2 == x + 3, as long as the bytes do not overflow.
void NormalizeByteAddress(SCSimplifyContext& context, ComponentDef value) {
  const Address elements = Decompose(context.Numbering(), value);
  const BaseView view(context.Numbering(), elements.base);
  // The element is the shifted bytes plus constants: nothing but moves and additions stand between them.
  if (elements.isRefused || !elements.isSum || view.Op() != IrOp::UShr || !view.Src(1).def) return;
  const u32 shift = view.Constant(2).value_or(0);
  if (shift != 1 && shift != 2) return;

  const Address bytes = Decompose(context.Numbering(), view.Src(1), shift);
  const bool isAligned =
      (bytes.offset & LowMask(shift)) == 0 && (bytes.scale == 1 || (bytes.scale & LowMask(shift)) == 0);
  if (bytes.isRefused || !isAligned || CanOverflow(bytes)) return;

  AddressBuilder builder(context, bytes.base);
  if (bytes.scale == 1) {
    builder.ShiftRight(shift);
  } else {
    if (bytes.scale >> shift == 1) builder.CopyStoppedBase(bytes.isStopped);
    builder.Scale(bytes.scale >> shift, false);
  }
  const SCInstOperand x = builder.Finish(elements.addend, elements.offset + (bytes.offset >> shift));

  SCInst* const access = context.Inst();
  SCInst* address = context.Emit(IrOp::Mov, kChannelsX, {x});
  AddressBuilder::MarkAsNeededAs(access, address, bytes.base.def);
  for (const SCInstOperand& rest : ReadOtherChannels(context, access->GetSrcChannelUsage(2) - kChannelsX)) {
    address = context.Emit(IrOp::Mov, ChannelMask(rest.swizzle.UsedPositions()), {rest}, address);
    AddressBuilder::MarkAsNeededAs(access, address, bytes.base.def);
  }
  access->SetOperandFrom(2, context.Read(address));
}

// Out of line: most instructions access no memory, and then need no frame for it. A view's store and read come
// after the view, and count bytes; the data share's reads come first, and count nothing.
[[gnu::noinline]] void NormalizeAddress(SCSimplifyContext& context, bool isByteAddress) {
  const SCInst* const inst = context.Inst();
  const u32 k = isByteAddress ? 2 : 1;
  const ComponentDef value = FindSrcWriter(context, k, kX);
  if (!value.def || inst->HasSrcModifier(k)) return;
  if (isByteAddress) {
    NormalizeByteAddress(context, value);
  } else {
    NormalizeLdsAddress(context, value);
  }
}

bool IsViewStore(const SCInst* inst) { return inst->Is(IrOp::UavStore) && inst->GetNumFixedSrcs() == 2; }
bool IsDataShareRead(const SCInst* inst) { return !inst->Has(OpTrait::ViewLoad) && inst->Has(OpTrait::LdsSingleRead); }

// The address is the last value that the access reads: a read that also takes the value it writes over keeps its
// address while the numbering walks. The memory state that orders an access is no value.
bool IsLastSrc(const SCInst* inst, u32 k) {
  for (u32 j = k + 1; j <= inst->numSrcs; ++j) {
    if (InfoOf(inst->GetSrcType(j)).symbolClass != SymbolClass::Memory) return false;
  }
  return true;
}

}  // namespace

void SimplifyMemoryAddress(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (IsViewStore(inst)) {
    if (IsLastSrc(inst, 2)) NormalizeAddress(context, true);
  } else if (IsDataShareRead(inst) && IsLastSrc(inst, 1)) {
    NormalizeAddress(context, false);
  }
}

bool HasNormalizableAddress(const SCInst* inst) {
  return inst->Is(IrOp::UavLoad, IrOp::UavStore) || IsDataShareRead(inst);
}

// The numbering walk leaves a view's read alone: its address is rebuilt here, once the unit is numbered, as are those
// of every store to a view, the views chosen by an index among them, and of every read of the data share.
void NormalizeMemoryAddress(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (inst->Is(IrOp::UavLoad, IrOp::UavStore)) {
    NormalizeAddress(context, true);
  } else if (IsDataShareRead(inst)) {
    NormalizeAddress(context, false);
  }
}

}  // namespace qor::sc
