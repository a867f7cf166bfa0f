// The reads of inputs that a vertex or an index chooses.
#include "compiler/il/stages/patch_layout.h"
#include "compiler/ir/symbols/system_values.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

constexpr u32 kMaxVertices = 6;

bool IsComputed(const il::OperandDimension& dimension) { return dimension.token.Mode() == il::IndexMode::Relative; }

u32 ConstantIndexOf(const il::OperandDimension& dimension) {
  if (IsComputed(dimension)) return kMaxStageRegisters;
  return dimension.DirectIndex();
}

// Of the vertex in the export ring, in dwords.
SCIlSource VertexOffset(Context& context, u32 vertex) {
  constexpr u32 kPackedBits = 16;
  if (context.Stage() != SCStage::Geometry || vertex >= kMaxVertices) context.compiler.Fail(SCError::InvalidAddressing);
  // Packed, a pair of vertices shares the register of the pair's number.
  const bool isPacked = context.StageTarget().PacksVertexOffsets();
  const InputLocation location = SCTargetBase::LocateVertexOffset(isPacked ? vertex / 2 : vertex);
  const SCIlSource offset(context.Symbol(RegType::VertexOffset, location.reg), location.swizzle);
  if (!isPacked) return offset;
  return context.ComputeScalar(IrOp::UBitExtract,
                               {offset, IntLiteral(vertex % 2 * kPackedBits), IntLiteral(kPackedBits)});
}

// A patch, or no declaration at all, gives no vertices.
u32 DeclaredVertexCount(const Context& context) {
  static constexpr u32 kVertexCounts[] = {1, 2, 3, 4, kMaxVertices};
  const u32 primitive = ToUnderlying(context.unit.geometry.inputPrimitive);
  return primitive < std::size(kVertexCounts) ? kVertexCounts[primitive] : 0;
}

// The offsets of the declared vertices, each at its vertex's index of an array that the first block fills once.
SCIlSymbol* VertexOffsetTable(Context& context) {
  i32& table = context.unit.geometry.vertexOffsetTable;
  if (table < 0) {
    const u32 count = DeclaredVertexCount(context);
    // With no vertex to store, no instruction would make the array, and nothing says what the read should take.
    if (count == 0) {
      context.compiler.Fail(SCError::InvalidAddressing, "a vertex chosen at run time where no vertices are declared");
    }
    table = i32(context.unit.AllocTempRegister());
    ArrayInfo& info = context.unit.arrays[u32(table)];
    info.size = count;
    info.writtenChannels = kChannelsX;
    info.isIndexed = true;
    const InSetupBlock setup(context);
    SCIlSymbol* const array = context.Symbol(RegType::Array, table);
    for (u32 vertex = 0; vertex < count; ++vertex) {
      context.Emit(IrOp::StoreArray, {array, kChannelsX}, {VertexOffset(context, vertex), IntLiteral(vertex)});
    }
  }
  return context.Symbol(RegType::Array, table);
}

// The earlier generations reach a register through an index, so their table is registers: the offset of vertex v
// waits in x of register v + kFirstOffsetRegister, from the first block on. An input list of the moves keeps them
// alive up to every read; a list takes at most four sources, so a second one takes the offsets past the third and the
// first list.
constexpr u32 kFirstOffsetRegister = 2;
constexpr u32 kFirstListOffsets = 3;

void ClaimOffsetRegister(Context& context, u32 reg) {
  SCShaderUnit& unit = context.unit;
  if (reg >= unit.freeRegisters.size() || !unit.freeRegisters.Test(reg)) {
    context.compiler.Fail(SCError::InputRegisterLimit, SCCompiler::kNoDetail);
  }
  unit.ClaimInputRegister(reg);
}

SCInst* EarlierVertexOffsetList(Context& context) {
  SCInst*& table = context.unit.geometry.vertexOffsetList;
  if (table) return table;
  const u32 count = DeclaredVertexCount(context);
  const InSetupBlock setup(context);
  SCInst* const first = SCCreateInst(context.unit, IrOp::InputList, context.Symbol(RegType::InputList, 0), {});
  SCInst* const second = count > kFirstListOffsets
                             ? SCCreateInst(context.unit, IrOp::InputList, context.Symbol(RegType::InputList, 1), {})
                             : nullptr;
  for (u32 vertex = 0; vertex < count; ++vertex) {
    const u32 reg = vertex + kFirstOffsetRegister;
    ClaimOffsetRegister(context, reg);
    SCIlSymbol* const held = GetHardwareInput(context.unit, i32(reg))->GetDstSymbol();
    held->readChannels = kAllChannels;
    context.Emit(IrOp::Mov, {held, kChannelsX}, {VertexOffset(context, vertex)});
    SCInst* const list = vertex < kFirstListOffsets ? first : second;
    list->AppendSrc(held);
    list->SetSwizzle(list->numSrcs, kXXXX);
  }
  context.Append(first);
  table = first;
  if (!second) return table;
  second->AppendSrc(first->GetDstSymbol());
  context.Append(second);
  table = second;
  return table;
}

// The offset of the vertex that the index names, read relative to the first offset's register.
SCIlSource EarlierComputedVertexOffset(Context& context, const il::OperandDimension& dimension) {
  SCInst* const list = EarlierVertexOffsetList(context);
  il::OperandDimension index = dimension;
  index.offset = 0;
  SCIlSymbol* const access = context.Symbol(RegType::InputIndexed, context.NextAccessNumber(RegType::InputIndexed));
  access->indexBase = kFirstOffsetRegister + dimension.offset;
  SCInst* const read = context.Emit(IrOp::SecondaryResult, access, {DecodeIndex(context, index)});
  read->SecondaryResult().isIntegerIndex = true;
  read->indexBase = access->indexBase;
  read->AppendSrcSymbol(list->GetDstSymbol());
  return {context.Compute(IrOp::Mov, kChannelsX, {{access, kXXXX}}), kXXXX};
}

// A computed vertex reads its offset from the table.
SCIlSource LoadVertexOffset(Context& context, const il::OperandDimension& dimension) {
  if (!IsComputed(dimension)) return VertexOffset(context, ConstantIndexOf(dimension));
  if (!context.compiler.UsesScalarVectorBackend()) return EarlierComputedVertexOffset(context, dimension);
  SCIlSymbol* const table = VertexOffsetTable(context);
  return context.ComputeScalar(IrOp::LoadArray, {table, DecodeIndex(context, dimension)});
}

// Only the first control point has an offset of its own. In memory the vertices of a wave are interleaved, so a patch
// that goes on in the next wave jumps over the rest of this one's registers.
SCIlSource ControlPointOffset(Context& context, const SCIlSource& point) {
  constexpr u32 kLanesLog2 = 6;
  const SCIlSource first = VertexOffset(context, 0);
  const SCIlSource strideBytes = LayoutValue(context, tess_layout::kInputStride);
  if (context.Target().GeometryRingsInLds()) {
    const SCIlSource strideDwords = context.ComputeScalar(IrOp::UShr, {strideBytes, IntLiteral(2)});
    return context.ComputeScalar(IrOp::IAdd, {context.ComputeScalar(IrOp::IMul, {point, strideDwords}), first});
  }

  const auto waveOf = [&](const SCIlSource& offset) {
    return context.ComputeScalar(IrOp::UShr, {offset, IntLiteral(kLanesLog2)});
  };
  const SCIlSource offset = context.ComputeScalar(IrOp::IAdd, {point, first});
  const SCIlSource isInFirstWave = context.ComputeScalar(IrOp::IEq, {waveOf(first), waveOf(offset)});
  const SCIlSource restBytes = context.ComputeScalar(IrOp::ISub, {strideBytes, IntLiteral(sizeof(u32))});
  const SCIlSource jump = context.ComputeScalar(IrOp::Shl, {restBytes, IntLiteral(kLanesLog2 - 2)});
  return context.ComputeScalar(IrOp::Select,
                               {isInFirstWave, context.ComputeScalar(IrOp::IAdd, {offset, jump}), offset});
}

SCInst* ReadRegisterOfVertex(Context& context, const il::OperandDimension& reg, SCIlSource offset) {
  // No form reads a vertex's register through an address register; its number is no register's.
  if (reg.token.Mode() == il::IndexMode::AddressRelative) {
    context.compiler.Fail(SCError::InvalidAddressing, "a vertex input's register is chosen by an address register");
  }
  if (IsComputed(reg)) {
    offset = context.ComputeScalar(IrOp::IAdd,
                                   {offset, DecodeIndex(context, reg, context.StageTarget().GetVertexOffsetShift())});
  }
  SCInst* const load = context.Emit(IrOp::LoadVertexInput, context.NewTemp(), {offset});
  load->Buffer().resource = IsComputed(reg) ? 0 : i32(ConstantIndexOf(reg));
  return load;
}

}  // namespace

void RecordInputAccess(const SCInst* read, SCAccessType type, const il::Operand& operand, ChannelSet channels) {
  const u32 second = operand.first.token.HasSecondDimension() ? ConstantIndexOf(operand.second) : 0;
  read->Unit().inputAccesses.AddAccess(read->Id(), type, i32(ConstantIndexOf(operand.first)), i32(second),
                                       channels.Bits());
}

SCIlSymbol* ReadVertexArrayInput(Context& context, const il::Operand& operand) {
  const SCIlSource offset = ControlPointOffset(context, DecodeIndex(context, operand.first));
  return ReadRegisterOfVertex(context, operand.second, offset)->GetDstSymbol();
}

SCIlSymbol* ReadVertexInput(Context& context, const il::Operand& operand) {
  const SCInst* const load = ReadRegisterOfVertex(context, operand.second, LoadVertexOffset(context, operand.first));
  RecordInputAccess(load, SCAccessType::InputVertex, operand, SwizzleOf(operand).ChannelsRead());

  const SCIlStageState& stage = context.stage;
  if (!IsComputed(operand.second) && load->Buffer().resource == stage.specialInputRegister) {
    const InputLocation special = context.StageTarget().GetVertexInputRegister();
    const SCInst* const move =
        context.Emit(IrOp::Mov, {load->GetDstSymbol(), ChannelMask::Of(stage.specialInputChannel)},
                     {{context.Symbol(RegType::VertexOffset, special.reg), special.swizzle}});
    RecordInputAccess(move, SCAccessType::InputVertex, operand, SwizzleOf(operand).ChannelsRead());
  }
  return load->GetDstSymbol();
}

// BindVertexInputs and InterpolateInputs complete these reads, when all inputs are known. The scalar/vector
// generations read a vertex's inputs from memory, as the index may differ from lane to lane; the earlier ones reach
// the input registers through the index register, as they do a pixel's.
SCIlSymbol* ReadRelativeInput(Context& context, const il::Operand& operand) {
  const SCIlSource index = context.ComputeScalar(IrOp::Mov, {DecodeIndex(context, operand.first)});
  if (context.Stage() == SCStage::Vertex && context.compiler.UsesScalarVectorBackend()) {
    i32& array = context.unit.io.vertexInputArray;
    if (array < 0) array = i32(context.unit.AllocTempRegister());
    context.unit.arrays[u32(array)].isIndexed = true;
    return context.Compute(IrOp::LoadArray, kAllChannels, {context.Symbol(RegType::Array, array), index});
  }
  // Only the pixel stage's interpolation and the vertex stage's binding complete such a read; the other stages read
  // their inputs by vertex, by control point or as patch constants.
  if (context.Stage() != SCStage::Pixel && context.Stage() != SCStage::Vertex) {
    context.compiler.Fail(SCError::InvalidAddressing,
                          "an input chosen by an index outside the vertex and pixel stages");
  }

  SCIlSymbol* const access = context.Symbol(RegType::InputIndexed, context.NextAccessNumber(RegType::InputIndexed));
  context.Emit(IrOp::SecondaryResult, access, {index})->SecondaryResult().isIntegerIndex = true;
  return context.Compute(IrOp::Mov, kAllChannels, {access});
}

}  // namespace qor::sc
