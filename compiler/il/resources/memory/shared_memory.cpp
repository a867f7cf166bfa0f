// Loads, stores and atomics on the memory that the threads of a group share. All its arrays lie in the one LDS symbol.
#include <optional>

#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

struct AtomicForm {
  il::Opcode opcode;
  IrOp irOpcode;
  AtomicOp operation = AtomicOp::None;
};

constexpr AtomicForm kAtomicForms[] = {
    {SharedAtomicIAdd, IrOp::LdsAtomicU32, AtomicOp::Add},
    {SharedAtomicIMin, IrOp::LdsAtomicI32, AtomicOp::Min},
    {SharedAtomicIMax, IrOp::LdsAtomicI32, AtomicOp::Max},
    {SharedAtomicUMin, IrOp::LdsAtomicU32, AtomicOp::Min},
    {SharedAtomicUMax, IrOp::LdsAtomicU32, AtomicOp::Max},
    {SharedAtomicAnd, IrOp::LdsAtomicU32, AtomicOp::And},
    {SharedAtomicOr, IrOp::LdsAtomicU32, AtomicOp::Or},
    {SharedAtomicXor, IrOp::LdsAtomicU32, AtomicOp::Xor},
    {SharedAtomicCmpStore, IrOp::LdsCompareStore},
    {SharedImmAtomicIAdd, IrOp::LdsAtomicReturnU32, AtomicOp::Add},
    {SharedImmAtomicIMin, IrOp::LdsAtomicReturnI32, AtomicOp::Min},
    {SharedImmAtomicIMax, IrOp::LdsAtomicReturnI32, AtomicOp::Max},
    {SharedImmAtomicUMin, IrOp::LdsAtomicReturnU32, AtomicOp::Min},
    {SharedImmAtomicUMax, IrOp::LdsAtomicReturnU32, AtomicOp::Max},
    {SharedImmAtomicAnd, IrOp::LdsAtomicReturnU32, AtomicOp::And},
    {SharedImmAtomicOr, IrOp::LdsAtomicReturnU32, AtomicOp::Or},
    {SharedImmAtomicXor, IrOp::LdsAtomicReturnU32, AtomicOp::Xor},
    {SharedImmAtomicExch, IrOp::LdsExchange},
    {SharedImmAtomicCmpExch, IrOp::LdsCompareExchange},
};

SCIlSource IntegerSource(Context& context, u32 index) {
  return WithoutModifiers(context, DecodeSrcOperand(context, index));
}

// The byte in LDS that an access starts at. In a raw array the index is the byte offset already.
class SharedAddress {
 public:
  SharedAddress(Context& context, const SCIlSource& index, const SCIlSource& offset)
      : context_(context), inArray_(index.Channel(kX)) {
    const u32 id = context.inst.token.Control();
    const SCIlSharedArray* const array = context.resources.ldsArrays.Find(id);
    if (!array) context.compiler.Fail(SCError::UndeclaredArray, id);
    arrayOffset_ = array->offset;
    if (array->stride == SCIlSharedArray::kRawStride) return;
    const SCIlSource element = context.ComputeScalar(IrOp::IMul, {inArray_, IntLiteral(array->stride)});
    inArray_ = context.ComputeScalar(IrOp::IAdd, {offset.Channel(kX), element});
  }

  // The constant comes last, where it can become the instruction's own offset.
  SCIlSource OfDword(u32 dword) const {
    return context_.ComputeScalar(IrOp::IAdd, {inArray_, IntLiteral(arrayOffset_ + dword * sizeof(u32))});
  }

 private:
  Context& context_;
  SCIlSource inArray_;
  u32 arrayOffset_;
};

SharedAddress DecodeAddress(Context& context) {
  return {context, IntegerSource(context, 0), IntegerSource(context, 1)};
}

void TranslateLoad(Context& context) {
  context.resources.readsShare = true;
  const SharedAddress address = DecodeAddress(context);
  SCIlSymbol* const value = context.NewTemp();
  for (const u32 channel : WriteMaskOf(*context.inst.destination)) {
    const SCIlSource dword = context.ComputeScalar(IrOp::LdsRead, {address.OfDword(channel)});
    context.Emit(IrOp::Mov, {value, ChannelMask::Of(channel)}, {dword});
  }
  EmitMoveToIlDst(context, value);
}

void TranslateStore(Context& context) {
  const SharedAddress address = DecodeAddress(context);
  const SCIlSource value = IntegerSource(context, 2);
  for (const u32 channel : WriteMaskOf(*context.inst.destination)) {
    context.Emit(IrOp::LdsWrite, context.Symbol(RegType::Lds), {address.OfDword(channel), value.Channel(channel)});
  }
}

// The value to compare with, if there is one, comes before the new one in both forms.
void TranslateAtomic(Context& context, const AtomicForm& form) {
  context.resources.readsShare = true;
  SCIlSymbol* const lds = context.Symbol(RegType::Lds);
  const SCIlSource place = IntegerSource(context, 0);
  SCInst* const atomic =
      context.NewInst(form.irOpcode, lds, {SharedAddress(context, place, place.Channel(kY)).OfDword(0)});
  for (u32 i = 1; i < context.inst.sourceCount; ++i) IntegerSource(context, i).Channel(kX).BindTo(atomic, i + 1);
  atomic->Memory().atomicOp = form.operation;
  context.Append(atomic);
  if (context.inst.destination) EmitMoveToIlDst(context, context.ComputeScalar(IrOp::SecondaryResult, {lds}));
}

// ---- The earlier generations write the memory that threads share by a fetch word, which names where the value goes in
// dwords: the program has to know the place.

// The fetch word writes each channel of the destination that its field does not leave alone.
ChannelSet WordWrittenChannels(const il::Operand& destination) {
  const il::DstModifier modifier = destination.AsDestination();
  ChannelSet channels;
  for (const u32 channel : kAllChannels) {
    if (modifier.Write(channel) != il::ChannelWrite::Skip) channels.Set(channel);
  }
  return channels;
}

SCInst* EmitShareWrite(Context& context, u32 dword, ChannelSet channels, const SCIlSource& value) {
  context.resources.writesShareByWord = true;
  SCInst* const write = context.NewInst(IrOp::ShareWrite, {context.Symbol(RegType::Lds), channels}, {value});
  write->Share().dwordOffset = dword;
  return context.Append(write);
}

// A write needs a group that has memory to share. A precise prefix passes over it to the next instruction.
void TranslateNamedShareWrite(Context& context) {
  const ComputeState& compute = context.unit.compute;
  SCInst* const write = EmitShareWrite(context, context.inst.token.Get(il::share_write::kDword),
                                       WordWrittenChannels(*context.inst.destination), DecodeSrcOperand(context, 0));
  write->Share().writeSetting = context.inst.token.Get(il::share_write::kSetting);
  if (compute.ldsBytes < sizeof(u32) || compute.Shape().Product() == 0) {
    context.compiler.Fail(SCError::Unsupported, "a write to shared memory in a group that has none");
  }
}

// The byte offset in the array, where a literal register or a constant selector gives it. A register that nothing
// has written holds no offset, known or computed.
std::optional<u32> KnownByteOffset(Context& context, const il::Operand& operand) {
  const u32 selector = SwizzleOf(operand)[kX];
  if (selector == Swizzle::kZero) return 0;
  if (selector == Swizzle::kOne) return 1;
  if (operand.first.token.Mode() != il::IndexMode::Direct) return {};
  const u32 number = operand.first.number;
  if (operand.Type() != il::RegType::Literal) {
    const SCIlSource offset = DecodeSrcOperand(context, 1);
    const SCIlSymbol* const written =
        offset.symbol ? offset.symbol : context.unit.symbols.Find(offset.regType, offset.regNum);
    if (!written || written->Defs().empty()) context.compiler.Fail(SCError::UndefinedLiteral, number);
    return {};
  }
  const PooledLiteral* const known = context.unit.declaredLiterals.Find(i32(number));
  if (!known) context.compiler.Fail(SCError::UndefinedLiteral, number);
  return known->def->Literal().components[known->swizzle[selector]].value;
}

// The dwords from the offset on fill at most two aligned vectors; channel c of the value goes to the dword c after
// the offset.
void TranslateShareStoreAtOffset(Context& context, u32 byteOffset) {
  const u32 id = context.inst.token.Control();
  const SCIlSharedArray* const array = context.resources.ldsArrays.Find(id);
  if (!array) context.compiler.Fail(SCError::UndeclaredArray, id);
  const u32 dword = (array->offset + byteOffset) / sizeof(u32);
  ComputeState& compute = context.unit.compute;
  compute.ldsBytes = AlignUp(compute.ldsBytes, u32(sizeof(u32)));
  // The group waits at its end for this store, whether its fields write a channel or none.
  context.resources.writesShareByWord = true;

  const SCIlSource value = DecodeSrcOperand(context, 2);
  const u32 skipped = dword % kNumChannels;
  for (const u32 vector : {0u, 1u}) {
    ChannelSet channels;
    Swizzle swizzle = Swizzle::Unused();
    for (const u32 channel : WordWrittenChannels(*context.inst.destination)) {
      if ((channel + skipped) / kNumChannels != vector) continue;
      const u32 position = (channel + skipped) % kNumChannels;
      channels.Set(position);
      swizzle.Set(position, channel);
    }
    const u32 base = dword - skipped + vector * kNumChannels;
    if (!channels.Empty()) context.MarkIfPrecise(EmitShareWrite(context, base, channels, value.Swizzled(swizzle)));
  }
}

}  // namespace

void TranslateSharedAccess(Context& context) {
  const il::Opcode opcode = context.inst.Op();
  if (context.compiler.UsesClassicTarget()) {
    if (opcode == Op217) return TranslateNamedShareWrite(context);
    // Where the store reads as a structured load, that load would drop the value that it stores.
    if (opcode == SharedStore) {
      if (!context.StageTarget().HasSharedStoreForm()) {
        context.compiler.Fail(SCError::Unsupported,
                              "a store to the memory that threads share, whose opcode reads as a structured load on "
                              "this chip and would drop the value");
      }
      // A store at a computed offset keeps the later generations' form.
      if (const std::optional<u32> offset = KnownByteOffset(context, context.inst.sources[1])) {
        return TranslateShareStoreAtOffset(context, *offset);
      }
    }
  }
  if (opcode == SharedLoad) return TranslateLoad(context);
  if (opcode == SharedStore) return TranslateStore(context);
  for (const AtomicForm& form : kAtomicForms) {
    if (form.opcode == opcode) return TranslateAtomic(context, form);
  }
  context.FailUnsupported();
}

}  // namespace qor::sc
