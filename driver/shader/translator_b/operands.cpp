// Translates DXBC operands.
#include "driver/shader/translator_b/operands.h"

namespace qor::translator {
namespace {

// Turns decoded DXBC operands into QORIL sources and destinations. A source passes from
// TranslateSrcOperand through TranslateRawSrc to TranslateSrcRegister, which deals with literals,
// constant buffers and fetched vertex inputs before it falls back on TranslateRegister; a
// destination reaches TranslateRegister through TranslateMaskedRegister. Indices recurse, since
// the register inside a relative index is translated as a source itself. Sums, clamps and loads go
// into new temporaries. A refusal is noted in the context while translation goes on with some
// value, so the walk has to test the context afterwards.
u32 CheckedNumber(DxbcConversionContext& context, u32 number) {
  if (number >= context.kRegisterLimit) {
    context.RefuseFault("register %u, where Direct3D numbers registers below %u", number, context.kRegisterLimit);
  }
  return number;
}

// The source must carry a modifier, which is dereferenced unasked, and only its type and first
// number survive. A second dimension would be lost, so anything but a plain register is first
// brought into a temporary.
IlIndexRegister AsIndexRegister(const IlSrcOperand& source) {
  return {source.reg.type, source.reg.first.number, *source.modifier};
}

// A temporary, or a register that is the only one of its type.
bool IsPlainIndex(const DxbcOperand& index) {
  // A vector without a selection gets no modifier from TranslateRawSrc, and AsIndexRegister needs
  // one.
  if (index.negate || index.abs || index.IsImmediate() || (index.isVector && !index.selects)) return false;
  // r3.x passes; x0[2].x has two dimensions and goes through ComputedIndex instead.
  return index.dimensions == 0 ||
         (index.type == OperandType::Temp && index.dimensions == 1 && !index.index[0].relative);
}

// The immediate part is already in the sum that MaterializeIndex writes, so the offset is left
// unset: [r1.x + 4] becomes a temporary holding r1.x + 4. Setting the offset too would count the 4
// twice.
IlDimension ComputedIndex(DxbcConversionContext& context, u32 number, const DxbcIndex& index) {
  return {number, AsIndexRegister(MaterializeIndex(context, index))};
}

IlDimension RelativeIndex(DxbcConversionContext& context, u32 number, const DxbcIndex& index) {
  if (!IsPlainIndex(*index.relative)) return ComputedIndex(context, number, index);
  IlDimension dimension{number, AsIndexRegister(TranslateRawSrc(context, *index.relative))};
  // x2[r0.x + 3] becomes number 2, index register r0.x and offset 3, with no instruction written.
  if (index.hasImmediate) dimension.offset = index.immediate;
  return dimension;
}

// An index that picks a register of a file.
IlDimension RegisterIndex(DxbcConversionContext& context, const DxbcIndex& index) {
  // v[r0.x + 2] gets base number 0, index r0.x and offset 2. Only a constant number can be held
  // against the register limit here.
  return index.relative ? RelativeIndex(context, 0, index) : IlDimension{CheckedNumber(context, index.immediate)};
}

// An index that picks an element of the array `number`.
IlDimension ElementIndex(DxbcConversionContext& context, u32 number, const DxbcIndex& index) {
  // A constant element travels as the offset: element 5 of array 1 is number 1, no index register,
  // offset 5.
  return index.relative ? RelativeIndex(context, number, index) : IlDimension{number, {}, index.immediate};
}

// A computed index of an indexable temporary, kept inside its array: Direct3D leaves an access past the array to the
// program's arrays, but an array in scratch memory has other waves' memory around it.
IlDimension ArrayIndex(DxbcConversionContext& context, u32 number, const DxbcIndex& index) {
  const DeclaredStorage::Array* array = context.storage.FindArray(number);
  // CheckOperands has refused an undeclared array by now, but the instruction is still emitted to
  // its end, so there must be an answer here.
  if (!array) return ElementIndex(context, number, index);
  // The immediate is added before the clamp, so the clamp holds for the final sum: x1[r0.x + 2]
  // with 8 elements reads element min(r0.x + 2, 7). The subtraction cannot wrap, as
  // DeclareIndexableTemp records no array of 0 elements.
  const IlSrcOperand clamped = ClampIntoRange(context, MaterializeIndex(context, index), 0, array->elements - 1);
  return {number, AsIndexRegister(clamped)};
}

// [range][register][element]
// A computed buffer of the range stays in it, as a computed resource does; a computed element is bounded by the
// buffer's own size.
IlRegister TranslateBoundConstantBuffer(DxbcConversionContext& context, const DxbcOperand& operand) {
  const u32 id = GetBindingId(context, operand);
  const DxbcIndex& buffer = operand.index[ElementIndexPosition(context)];
  const DxbcIndex& element = operand.index[2];
  // The id names the range and the register within it comes second. A constant register is kept as
  // an offset; a computed one is clamped by MakeElementIndexOperand.
  const IlDimension chosen = buffer.relative
                                 ? IlDimension{id, AsIndexRegister(MakeElementIndexOperand(context, operand))}
                                 : IlDimension{id, {}, buffer.immediate};
  const IlDimension at =
      element.relative ? ComputedIndex(context, id, element) : IlDimension{id, {}, element.immediate};
  return {RegType::BoundConstantBuffer, chosen, at};
}

// In these types both indices pick from a file, as in v[vertex][register], so TranslateRegister
// sends both through RegisterIndex and either may be computed.
bool IsVertexArray(OperandType type) {
  return type == OperandType::Input || type == OperandType::InputControlPoint ||
         type == OperandType::OutputControlPoint;
}

// Null counts as writable, so that an instruction can drop a result. Uav and SharedMemory do not:
// a caller that names one as its destination has to use TranslateMaskedRegister, which skips this
// test.
bool IsWritable(OperandType type) {
  using enum OperandType;
  return type == Temp || type == IndexableTemp || type == Null || type == Output || type == OutputCoverage ||
         type == Depth || type == DepthGreaterEqual || type == DepthLessEqual || type == StencilRef;
}

IlRegister TranslateRegister(DxbcConversionContext& context, const DxbcOperand& operand) {
  const RegType type = RegisterTypeOf(operand.type);
  const auto& index = operand.index;
  if (operand.dimensions == 0) return {type};
  if (operand.dimensions == 1) return {type, RegisterIndex(context, index[0])};
  // Tested before the general case of two dimensions, which would take the first index for a
  // constant array number.
  if (operand.dimensions == 2 && IsVertexArray(operand.type)) {
    return {type, RegisterIndex(context, index[0]), RegisterIndex(context, index[1])};
  }
  if (operand.dimensions == 2 && !index[0].relative) {
    const u32 number = CheckedNumber(context, index[0].immediate);
    // Only a computed element needs the clamp; CheckArray refuses a constant one past the declared
    // elements.
    if (operand.type == OperandType::IndexableTemp && index[1].relative)
      return {type, ArrayIndex(context, number, index[1])};
    return {type, ElementIndex(context, number, index[1])};
  }
  // Also reached by two dimensions with a computed first index, if the type is no vertex array.
  context.RefuseFault("an operand of %u dimensions, which the translator does not take", operand.dimensions);
  return {};
}

// Reads a constant as an element of a structured buffer.
IlRegister EmitConstantBufferLoad(DxbcConversionContext& context, const DxbcOperand& operand) {
  // Three dimensions are [range][register][element], two are [register][element].
  const DxbcIndex& element = operand.index[operand.dimensions == 3 ? 2 : 1];
  IlSrcOperand address = MaterializeIndex(context, element);
  // MaterializeIndex writes only x of its temporary, so the other channels are read as zero rather
  // than as whatever the temporary holds.
  if (element.relative) address = address.Swizzled(Select::X, Select::Zero, Select::Zero, Select::Zero);
  const IlRegister value = context.NewTemp();
  // All of the constant is loaded; TranslateRawSrc puts the operand's swizzle and signs on the
  // result.
  context.Write(
      IlInst(IlOp::StructuredLoad, value, {address}).Control(il::buffer::kResource(GetBindingId(context, operand))));
  return value;
}

IlRegister TranslateSrcRegister(DxbcConversionContext& context, const DxbcOperand& operand) {
  if (operand.IsImmediate()) return context.DefineLiteral(operand.values);
  if (operand.type == OperandType::ConstantBuffer) {
    // Tested first, so this mode wins even where the extended shader model is allowed.
    if (context.input.constantBuffers == ConstantBufferMode::StructuredLoads) {
      return EmitConstantBufferLoad(context, operand);
    }
    if (context.AllowsExtendedShaderModel()) return TranslateBoundConstantBuffer(context, operand);
  }
  if (context.vertexFetch && operand.type == OperandType::Input && operand.dimensions == 1) {
    const VertexFetchBuilder& fetch = *context.vertexFetch;
    // Which input a computed index means is known only to the run, so it reads the array that the
    // fetch keeps its inputs in.
    if (operand.index[0].relative) {
      return {RegType::IndexableTemp, RelativeIndex(context, fetch.InputArray(context), operand.index[0])};
    }
    // An input that the fetch does not know stays an ordinary input register.
    if (const std::optional<IlRegister> fetched = fetch.FindInput(operand.Register())) return *fetched;
  }
  return TranslateRegister(context, operand);
}

}  // namespace

RegType RegisterTypeOf(OperandType type) {
  using enum OperandType;
  switch (type) {
    case Temp: return RegType::Temp;
    case Input: return RegType::Input;
    case Output: return RegType::Output;
    case IndexableTemp: return RegType::IndexableTemp;
    case Immediate32:
    case Immediate64: return RegType::Literal;
    case ConstantBuffer: return RegType::ConstantBuffer;
    case ImmConstantBuffer: return RegType::ImmConstantBuffer;
    case PrimitiveId: return RegType::PrimitiveId;
    case Depth: return RegType::Depth;
    case OutputCoverage: return RegType::OutputCoverage;
    case OutputControlPointId: return RegType::OutputControlPointId;
    // The three instance ids share one QORIL register type.
    case ForkInstanceId:
    case JoinInstanceId:
    case GsInstanceId: return RegType::InstanceId;
    case InputControlPoint: return RegType::InputControlPoint;
    case OutputControlPoint: return RegType::OutputControlPoint;
    case PatchConstant: return RegType::PatchConstant;
    case DomainPoint: return RegType::DomainPoint;
    case This: return RegType::This;
    case Uav: return RegType::Uav;
    case SharedMemory: return RegType::Memory;
    case ThreadId: return RegType::ThreadId;
    case ThreadGroupId: return RegType::ThreadGroupId;
    case ThreadIdInGroup: return RegType::ThreadIdInGroup;
    case InputCoverage: return RegType::InputCoverage;
    case FlatThreadIdInGroup: return RegType::FlatThreadIdInGroup;
    case DepthGreaterEqual: return RegType::DepthGreaterEqual;
    case DepthLessEqual: return RegType::DepthLessEqual;
    case CycleCounter: return RegType::CycleCounter;
    case StencilRef: return RegType::StencilRef;
    // Resource and Sampler end here as well as Null, and nothing is refused.
    default: return RegType::Null;
  }
}

IlSrcOperand TranslateRawSrc(DxbcConversionContext& context, const DxbcOperand& operand) {
  IlSrcOperand source = TranslateSrcRegister(context, operand);
  if (operand.selects) {
    source = source.Swizzled(operand.swizzle);
  } else if (!operand.isVector && !operand.IsImmediate()) {
    // A scalar operand has no swizzle of its own. Selecting x also gives it the modifier that
    // AsIndexRegister reads.
    source = source.reg.Channel(Select::X);
  }
  if (operand.abs || operand.negate) {
    // Created only if there is none, because a new modifier would lose the swizzle set above.
    if (!source.modifier) source.modifier.emplace();
    source.modifier->SetAbs(operand.abs);
    source.modifier->SetNegate(operand.negate);
  }
  return source;
}

IlDstOperand TranslateMaskedRegister(DxbcConversionContext& context, const DxbcOperand& operand) {
  if (operand.IsImmediate() || operand.IsConstant())
    context.RefuseFault("a destination that is an immediate or a constant");
  // This bypasses TranslateSrcRegister, so a destination is never replaced by a loaded constant or
  // a fetched input.
  const IlRegister reg = TranslateRegister(context, operand);
  const u32 mask = operand.isVector ? operand.mask : kMaskX;
  return mask == kMaskAll ? IlDstOperand(reg) : reg.Masked(mask);
}

IlDstOperand TranslateRawDst(DxbcConversionContext& context, const DxbcOperand& operand) {
  if (!IsWritable(operand.type)) context.RefuseFault("a destination of a register type that cannot be written");
  return TranslateMaskedRegister(context, operand);
}

IlSrcOperand TranslateSrcOperand(DxbcConversionContext& context, const DxbcOperand& operand) {
  const IlSrcOperand source = TranslateRawSrc(context, operand);
  if (!operand.IsHalf()) return source;
  const IlRegister wide = context.NewTemp();
  context.Write(IlOp::F16ToF32, wide, {source}, context.PreciseMask());
  // The source already carries swizzle and signs, so the widened value is read as it stands.
  return wide;
}

IlDstOperand TranslateDstOperand(DxbcConversionContext& context, const DxbcOperand& operand) {
  const IlDstOperand destination = TranslateRawDst(context, operand);
  // A discarded result has nothing to narrow.
  return operand.IsHalf() && !operand.IsNull() ? context.NarrowLater(destination) : destination;
}

u32 GetBindingId(DxbcConversionContext& context, const DxbcOperand& operand) {
  const Binding& binding = context.BindingOf(operand);
  if (!context.AllowsExtendedShaderModel()) {
    // Here the id is the register number itself, which has to be known now.
    if (operand.index[0].relative)
      context.RefuseFault("a computed register of a binding, which model 5.0 does not have");
    return operand.Register();
  }
  if (!binding.range) {
    context.RefuseFault("register %u of its class, which no range of the root signature holds", operand.Register());
    return 0;
  }
  // For t5 in a range of slot 2 the id is 2 in the extended model and 5 otherwise.
  return binding.IsStaticSampler() ? operand.Register() : binding.range->slot;
}

// From model 5.1 on the first index names the declared range and the second the register; before
// that the register comes first.
u32 ElementIndexPosition(const DxbcConversionContext& context) { return context.version.HasRanges() ? 1 : 0; }

IlSrcOperand MaterializeIndex(DxbcConversionContext& context, const DxbcIndex& index) {
  if (!index.relative) return context.DefineLiteral({index.immediate});
  const IlSrcOperand relative = TranslateSrcOperand(context, *index.relative);
  const IlRegister sum = context.NewTemp();
  if (index.hasImmediate) {
    context.Write(IlOp::IAdd, sum.Masked(kMaskX), {relative, context.DefineLiteral({index.immediate})});
  } else {
    // The copy is needed even with nothing to add: the source may be an array element, which
    // AsIndexRegister cannot express, while the temporary's x always can be.
    context.Write(IlOp::Mov, sum.Masked(kMaskX), {relative});
  }
  return sum.Channel(Select::X);
}

IlSrcOperand MakeElementIndexOperand(DxbcConversionContext& context, const DxbcOperand& operand) {
  const DxbcIndex& element = operand.index[ElementIndexPosition(context)];
  const IlSrcOperand index = MaterializeIndex(context, element);
  const Binding* binding = context.FindBinding(operand);
  // A constant index needs no clamp, and without a declared binding there are no bounds to clamp
  // to.
  if (!element.relative || !binding || !binding->declared) return index;
  if (context.version.HasRanges()) return ClampIntoRange(context, index, binding->first, binding->last);
  // Without ranges each register is declared alone, and a computed one may name any of them: it stays in the table
  // of the root signature's range.
  return binding->range ? ClampIntoRange(context, index, binding->range->first, binding->range->last) : index;
}

// Direct3D leaves an index past the range to the application, but the descriptors past a table are other memory than
// the program was given: a computed index takes the nearest register of its range. Past a range without an end, the
// table's length is known only to the run.
IlSrcOperand ClampIntoRange(DxbcConversionContext& context, const IlSrcOperand& index, u32 first, u32 last) {
  constexpr u32 kUnbounded = ~0u;
  if (last == kUnbounded) return index;
  IlSrcOperand offset = index;
  // Moving the range down to 0 lets one unsigned minimum bound both ends. For 4 to 9, index 7
  // becomes 3, stays 3 and returns as 7; index 12 becomes 8, then 5, then 9. Index 2 wraps to
  // 4294967294 and also ends as 9.
  if (first != 0) {
    const IlRegister moved = context.NewTemp();
    context.Write(IlOp::IAdd, moved.Masked(kMaskX), {index, context.DefineLiteral({0u - first})});
    offset = moved.Channel(Select::X);
  }
  const IlRegister clamped = context.NewTemp();
  // Needs first <= last, or the difference wraps and the minimum bounds nothing. CheckBindingRange
  // refuses declarations that run downwards.
  context.Write(IlOp::UMin, clamped.Masked(kMaskX), {offset, context.DefineLiteral({last - first})});
  if (first != 0)
    context.Write(IlOp::IAdd, clamped.Masked(kMaskX), {clamped.Channel(Select::X), context.DefineLiteral({first})});
  return clamped.Channel(Select::X);
}

}  // namespace qor::translator
