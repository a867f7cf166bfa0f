// Lays out the inputs and outputs that the program reaches through an index.
#include "common/one_of.h"
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"

namespace qor::sc {
namespace {

// A range that the program declares as indexed holds; without one, any declared register may be reached.
RegisterRange FixRange(IoRanges& io, IoRangeFlag isFixed, RegisterRange& indexed, RegisterRange declared) {
  if (!io.flags.Has(isFixed)) indexed = declared;
  io.flags.Set(isFixed);
  return indexed;
}

RegisterRange FixParamRange(IoRanges& io) {
  return FixRange(io, IoRangeFlag::ParamRangeFixed, io.indexedParams, io.params);
}

// Indexed outputs keep the registers that the program names: the range has no shift.
RegisterRange FixOutputRange(IoRanges& io) {
  io.paramShift = 0;
  return FixParamRange(io);
}

// The earlier back end has no register past its limit to give, unless the attempt lifts the limits.
void PinToRegister(SCIlSymbol* symbol, i32 number) {
  SCShaderUnit& unit = symbol->Unit();
  SCCompiler& compiler = unit.Compiler();
  if (!compiler.UsesScalarVectorBackend() && !compiler.Attempt().liftRegisterLimits &&
      u32(number) >= unit.StageTarget().GetMaxTempRegisters()) {
    compiler.Fail(SCError::OutOfRegisters, "an input or indexed output past the register limit");
  }
  symbol->hwReg = number;
  symbol->hasFixedRegister = true;
  symbol->Unit().ClaimInputRegister(u32(number));
}

// An input's register also counts among the stage's input registers.
void PinInputToRegister(SCIlSymbol* input, i32 number) {
  PinToRegister(input, number);
  if (!input->Unit().io.NoteInputRegister(number)) {
    input->Unit().Compiler().Fail(SCError::OutOfRegisters, "an input past every register");
  }
}

// The QORIL register types under which the translation keeps the declared inputs that an index reaches: the vertex
// inputs, and a pixel shader's interpolated inputs, with its texture coordinates where a register has none of those.
constexpr il::RegType kVertexInputCode = il::RegType(5);
constexpr il::RegType kPixelInputCode = il::RegType(12);
constexpr il::RegType kPixelTexCoordCode = il::RegType(17);

// The symbol of an input register as the stage's register types name it; null when the program has none.
SCIlSymbol* FindInput(const SCShaderUnit& unit, il::ShaderType stage, il::RegType code, i32 number) {
  const std::optional<RegType> type = QorilStageRegTypeMap::Of(stage).Map(code);
  if (!type) unit.Compiler().Fail(SCError::Unsupported, "the stage has no register type for its indexed inputs");
  return unit.symbols.Find(*type, number);
}

SCIlSymbol* FindVertexInput(const SCShaderUnit& unit, i32 number) {
  return unit.symbols.Find(IndexedVertexInputType(unit), number);
}

void KeepDefs(const SCIlSymbol* symbol) {
  for (SCInst* const def : symbol->Defs()) {
    if (def->IsLive()) symbol->Unit().FindOrAddInst(def);
  }
}

// The indexed reads take the list as a source, which keeps all its registers alive.
SCInst* NewInputList(SCShaderUnit& unit) {
  return SCCreateInst(unit, IrOp::InputList, unit.symbols.GetOrCreate(RegType::InputList, 0), {});
}

void CopyVertexInputsToArray(SCShaderUnit& unit, RegisterRange range) {
  ArrayInfo& info = unit.arrays[u32(unit.io.vertexInputArray)];
  info.size = u32(range.high + 1);
  info.writtenChannels = kAllChannels;
  SCIlSymbol* const array = unit.symbols.GetOrCreate(RegType::Array, unit.io.vertexInputArray);
  for (i32 number = range.low; number <= range.high; ++number) {
    SCIlSymbol* const input = FindVertexInput(unit, number);
    if (!input) continue;
    KeepDefs(input);
    // Behind the instruction that fetches the input, if there is one.
    const SCInst* const fetch = input->GetFirstDef();
    const SCSymbolBuilder builder =
        fetch ? SCSymbolBuilder::After(input->Defs().back()) : SCSymbolBuilder::AtEnd(unit.Entry());
    SCInst* const store = builder.Emit(IrOp::StoreArray, array, {input, IntLiteral(u32(number))});
    // The last store stands for the inputs, unless the loop counter reads them from their registers.
    if (!unit.io.flags.Has(IoRangeFlag::VertexInputsIndexedByLoop)) unit.io.vertexInputList = store;
  }
}

// The list holds a value for each register of the range, or, where the program declares the range, for each register
// of it that the program uses: the others are gaps, which the list's layout leaves.
void ListVertexInputs(SCShaderUnit& unit, RegisterRange range, bool isDeclaredRange) {
  IoRanges& io = unit.io;
  const i32 params = io.flags.Has(IoRangeFlag::ParamRangeFixed) ? io.indexedParams.high + 1 : 0;
  const i32 extra = io.extraVertexInputs.Empty() ? 0 : io.extraVertexInputs.high - io.extraVertexInputs.low + 1;
  io.vertexInputShift =
      std::max({params + extra, i32{SCTargetRules::kFirstVertexInputRegister}, range.low}) - range.low;

  const SCSymbolBuilder builder = SCSymbolBuilder::AtEnd(unit.Entry());
  io.vertexInputList = NewInputList(unit);
  for (i32 number = range.low; number <= range.high; ++number) {
    SCIlSymbol* input = FindVertexInput(unit, number);
    if (input) {
      KeepDefs(input);
    } else if (isDeclaredRange) {
      continue;
    } else {
      input = builder.Compute(IrOp::Undefined, kAllChannels, {});
    }
    PinInputToRegister(input, number + io.vertexInputShift);
    io.vertexInputList->AppendSrc(input);
  }
  builder.Insert(io.vertexInputList);
}

// The write may have gone to any register of the range, so each gets a new value.
void ExpandLoopIndexedOutput(SCInst* write) {
  SCShaderUnit& unit = write->Unit();
  const RegisterRange range = FixOutputRange(unit.io);
  const SCSymbolBuilder builder = SCSymbolBuilder::After(write);
  for (i32 number = range.low; number <= range.high; ++number) {
    SCIlSymbol* const value = unit.symbols.GetOrCreate(unit.io.indexedType, number)->GetValueSymbol(write->mask);
    PinToRegister(value, number);
    SCInst* const result = builder.Emit(IrOp::SecondaryResult, {value, write->mask}, {write->GetDstSymbol()});
    result->indexBase = u32(number);
    AddPreviousValueSrc(result);
  }
}

// The index may differ from vertex to vertex, so each register of the range selects between the value and its own.
void ExpandRegisterIndexedOutput(SCInst* write) {
  SCShaderUnit& unit = write->Unit();
  const RegisterRange range = FixOutputRange(unit.io);
  const SCSymbolBuilder b = SCSymbolBuilder::Before(write);
  const SCIlSymbol* const index = write->numSrcs >= 2 ? write->GetOperandSymbol(2) : nullptr;
  SCInst* const access = index ? index->GetFirstDef() : nullptr;
  if (!access) unit.Compiler().Fail(SCError::Internal, "an indexed output write without the value of its index");
  for (i32 number = range.low; number <= range.high; ++number) {
    SCIlSymbol* const output = unit.symbols.GetOrCreate(unit.io.indexedType, number);
    const SCIlSource isChosen = b.ComputeScalar(IrOp::IEq, {SourceOf(access, 1), IntLiteral(u32(number))});
    b.Emit(IrOp::Select, {output, write->mask}, {isChosen, output, SourceOf(write, 1)});
  }
  write->Block()->EraseInst(write);
  // Another write may take its index from the same access.
  if (access->GetDstSymbol()->Users().empty()) access->Block()->EraseInst(access);
}

}  // namespace

RegType IndexedVertexInputType(const SCShaderUnit& unit) {
  const std::optional<RegType> type = QorilStageRegTypeMap::Of(il::ShaderType::Vertex).Map(kVertexInputCode);
  if (!type) unit.Compiler().Fail(SCError::Unsupported, "the stage has no register type for its indexed inputs");
  return *type;
}

// Every input of the range waits interpolated in consecutive registers, whichever index reaches it. On the
// scalar/vector generations, where only the loop counter is the same for all pixels, InterpolateInputs then makes a
// read through an index register select among those values; on the earlier ones the index register reaches them.
// A gap in the range keeps its register, or the inputs behind it would answer to the wrong index.
void BindPixelInputs(SCShaderUnit& unit) {
  IoRanges& io = unit.io;
  if (!io.flags.HasAny(IoRangeFlag::ParamsIndexedByLoop | IoRangeFlag::ParamsIndexed)) return;
  const RegisterRange range = FixParamRange(io);
  io.paramShift = std::max(range.low, unit.StageTarget().GetFirstPixelInputRegister()) - range.low;

  io.pixelInputList = NewInputList(unit);
  for (i32 number = range.low; number <= range.high; ++number) {
    SCIlSymbol* input = FindInput(unit, il::ShaderType::Pixel, kPixelInputCode, number);
    if (!input) input = FindInput(unit, il::ShaderType::Pixel, kPixelTexCoordCode, number);
    if (!input) continue;

    const i32 hardwareRegister = number + io.paramShift;
    KeepDefs(input);
    // The target may answer for any of the input's definitions with the symbol that then holds the input.
    SCIlSymbol* value = input;
    const SCArenaVector<SCInst*> defs(unit.Compiler().PassArena(),
                                      std::span(input->Defs().begin(), input->Defs().end()));
    for (SCInst* const def : defs) {
      if (!def->IsLive()) continue;
      if (SCIlSymbol* const interpolated = unit.StageTarget().MapDeclaration(def)) value = interpolated;
    }
    PinInputToRegister(value, hardwareRegister);
    io.pixelInputList->AppendSrc(value);
  }
  SCSymbolBuilder::AtEnd(unit.Entry()).Insert(io.pixelInputList);
}

void BindVertexInputs(SCShaderUnit& unit) {
  IoRanges& io = unit.io;
  if (!io.flags.HasAny(IoRangeFlag::VertexInputsIndexedByLoop | IoRangeFlag::VertexInputsIndexed)) return;
  const bool isDeclaredRange = io.flags.Has(IoRangeFlag::VertexRangeFixed);
  const RegisterRange range = FixRange(io, IoRangeFlag::VertexRangeFixed, io.indexedVertexInputs, io.vertexInputs);
  if (io.vertexInputArray >= 0) CopyVertexInputsToArray(unit, range);
  const bool readsRegisters =
      io.flags.Has(IoRangeFlag::VertexInputsIndexedByLoop) || !unit.Compiler().UsesScalarVectorBackend();
  if (readsRegisters) ListVertexInputs(unit, range, isDeclaredRange);
}

// The earlier generations index a register for each thread, as the loop counter does. A scalar/vector relative move
// takes one index for the whole wave, where each vertex may have its own.
void ExpandIndexedOutput(SCInst* write) {
  const bool indexesEachThread = !write->Unit().Compiler().UsesScalarVectorBackend();
  if (write->DstType() == RegType::OutputLoopIndexed || indexesEachThread) return ExpandLoopIndexedOutput(write);
  if (write->DstType() == RegType::OutputIndexed) ExpandRegisterIndexedOutput(write);
}

// The inputs move with the range that the stage's inputs took; in a vertex shader the indexed outputs with the
// parameters' range, whose expansion leaves it where the program put it.
void RebaseIndexedRegisters(SCShaderUnit& unit) {
  const bool isPixel = unit.Stage() == SCStage::Pixel;
  // Only the inputs of a range that the bindings laid out have moved.
  if (!unit.io.flags.Has(isPixel ? IoRangeFlag::ParamRangeFixed : IoRangeFlag::VertexRangeFixed)) return;
  const i32 inputShift = isPixel ? unit.io.paramShift : unit.io.vertexInputShift;
  const i32 outputShift = isPixel ? 0 : unit.io.paramShift;
  for (SCIlSymbol* const symbol : unit.symbols.All()) {
    using enum RegType;
    const RegType type = symbol->Type();
    const i32 shift = IsOneOf(type, InputLoopIndexed, InputIndexed)     ? inputShift
                      : IsOneOf(type, OutputLoopIndexed, OutputIndexed) ? outputShift
                                                                        : 0;
    if (shift == 0) continue;
    symbol->indexBase += u32(shift);
    for (SCInst* const def : symbol->Defs()) def->indexBase = symbol->indexBase;
  }
}

}  // namespace qor::sc
