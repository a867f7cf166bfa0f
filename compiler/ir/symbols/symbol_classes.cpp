// What each class of symbol brings with it: constants, inputs and system values have a definition in the entry block
// before the program reads them, and outputs are handed on in the exit block.
#include "compiler/ir/symbols/symbol.h"
#include "compiler/ir/symbols/system_values.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Define sets up a symbol by its class: it picks the register number and makes the instructions
// that the class needs in the entry or exit block. GetValueSymbol then gives the symbol that
// really carries the value, which is a separate temporary where an export, a ring write or a
// constant load stands in between. An export starts with an empty channel mask that GetValueSymbol
// widens, so code that writes an output has to ask it with the channels it writes. Outputs of one
// fixed channel get their mask when they are defined.
constexpr i32 kExportAddressRegister = 32;

ChannelUsage UsageOfOutput(RegType type) {
  switch (type) {
    case RegType::Position: return ChannelUsage::Position;
    case RegType::PointSize: return ChannelUsage::PointSize;
    case RegType::InFog: return ChannelUsage::Fog;
    case RegType::InColor0: return ChannelUsage::Color0;
    case RegType::InColor1: return ChannelUsage::Color1;
    default: return ChannelUsage::Generic;
  }
}

// Whether the output is one channel at a fixed place of its export.
bool IsScalarOutput(RegType type) {
  using enum RegType;
  return type == PointSize || type == EdgeFlag || type == Depth || type == DepthLessEqual ||
         type == DepthGreaterEqual || type == Stencil || type == SampleMask || type == InFog;
}

// The mask names the channel of the export and the swizzle the channel of the value, and the two
// may differ: stencil takes the value's X and sends it in Y.
void SetScalarExport(SCInst* write, u32 exportChannel, Swizzle swizzle = kXXXX) {
  write->mask = ChannelMask::Of(exportChannel);
  write->SetSwizzle(1, swizzle);
}

bool RefersToDriverConstant(const LiteralComponent& component) {
  return component.kind == LiteralKind::Reference && component.ReferenceClass() != kConstBufferReference &&
         component.ReferenceClass() != kBoolConstantReference;
}

}  // namespace

void SCIlSymbol::Define() {
  // Done before the switch, so that the system-value and thread-id helpers get a symbol that
  // already has its temporary. Pixel inputs draw from the same counter.
  if (IsTemp()) hwReg = tempNumber = i32(unit_.Compiler().counters.symbolTemporary++);
  switch (Class()) {
    case SymbolClass::Temp:
    case SymbolClass::ConstantTable: break;
    case SymbolClass::SystemValue: DefineSystemValue(unit_, this); break;
    case SymbolClass::ThreadId: DefineThreadId(unit_, this); break;
    case SymbolClass::Limited: DefineConstant(); break;
    case SymbolClass::Output: DefineOutput(); break;
    case SymbolClass::Input: DefineInput(); break;
    case SymbolClass::Memory: DefineMemory(); break;
    // The type sits above the low 16 bits, so equal numbers of different types stay apart: type 5
    // with number 3 gives 0x50003. This holds for numbers from 0 to 65535.
    case SymbolClass::Keyed: hwReg = i32(ToUnderlying(type_) << 16) + number_; break;
    case SymbolClass::FixedRegister:
      unit_.ClaimInputRegister(u32(number_));
      hasFixedRegister = true;
      hwReg = number_;
      break;
    case SymbolClass::Plain:
    case SymbolClass::Indexed:
    case SymbolClass::LoopIndexed:
    case SymbolClass::Shared:
    case SymbolClass::Vx: hwReg = type_ == RegType::ExportAddress ? kExportAddressRegister : number_; break;
  }
}

void SCIlSymbol::DefineConstant() {
  SCCompiler& compiler = unit_.Compiler();
  hwReg = number_;
  ++compiler.counters.limitedSymbol;
  if (type_ == RegType::FloatConst && number_ >= SCTargetRules::kMaxFloatConstants) {
    compiler.Fail(SCError::FloatConstantLimit);
  } else if (type_ == RegType::BoolConst && number_ >= SCTargetRules::kMaxBoolConstants) {
    compiler.Fail(SCError::BoolConstantLimit);
  } else if (type_ == RegType::IntConst && compiler.IsOptionEnabled(Option::RemapIntRegisters)) {
    // Operands carry regNum, so this moves the constant to the register that the target hands out,
    // while hwReg keeps the program's number. The branch comes before the limit test, which
    // therefore does not apply to remapped constants.
    regNum = unit_.StageTarget().AllocateConstRegister();
  } else if (type_ == RegType::IntConst && number_ >= SCTargetRules::kMaxIntConstants) {
    compiler.Fail(SCError::IntConstantLimit);
  } else if (type_ == RegType::Literal && number_ >= 0) {
    // The symbol has been counted but gets no definition here, so GetFirstDef may be null for it;
    // GetConstantValue tests for that.
    return;  // Stands for a literal of the pool.
  }

  SCInst* const literal = SCCreateInst(unit_, IrOp::Literal, this, {});
  unit_.Entry()->PlaceInst(literal);
  AddDef(literal);
}

// A geometry shader has no outputs at its end, so a write of nothing keeps its memories' last states alive.
void SCIlSymbol::DefineMemory() {
  hasFixedRegister = true;
  hwReg = number_;
  const bool isPrivateOrConstant =
      type_ == RegType::Array || type_ == RegType::ConstBuffer || type_ == RegType::ConstBufferRef;
  if (unit_.Stage() != SCStage::Geometry || isPrivateOrConstant) return;

  // The one instruction both reads and defines the memory, hence the AddDef and the AddUse on the
  // same symbol.
  SCInst* const write =
      SCCreateInst(unit_, unit_.StageTarget().GetOutputDefOpcode(), {this, kChannelsX}, {{this, kXXXX}});
  AddDef(write);
  AddUse(1, write);
  unit_.FindOrAddInst(write);
  unit_.Exit()->AppendInst(write);
}

SCInst* SCIlSymbol::NewOutputWrite(SCIlSymbol* value) {
  // With an empty mask, an output that the program never writes exports no channel. The write is
  // linked here only as a user of the value; the caller places it in a block and decides whether
  // it is a definition.
  SCInst* const write =
      SCCreateInst(unit_, unit_.StageTarget().GetOutputDefOpcode(), {this, ChannelMask::None()}, {value});
  write->Io().declaredType = type_;
  write->Io().index = u32(number_);
  write->Io().channels.fill({u16(number_), UsageOfOutput(type_)});
  value->AddUse(1, write);
  return write;
}

void SCIlSymbol::DefineOutput() {
  // The program writes this temporary instead of the output, so it may do so many times while the
  // exit block exports the final value once.
  valueTemp_ = unit_.NewTempSymbol();
  SCInst* const write = outputWrite_ = NewOutputWrite(valueTemp_);
  unit_.Exit()->PrependInst(write);
  AddDef(write);

  StageOutputs& outputs = unit_.outputs;
  switch (type_) {
    case RegType::Position: outputs.position = write; break;
    case RegType::PointSize: SetScalarExport(outputs.pointSize = write, kX); break;
    case RegType::EdgeFlag: SetScalarExport(outputs.edgeFlag = write, kX); break;
    case RegType::Depth:
    case RegType::DepthLessEqual:
    case RegType::DepthGreaterEqual: SetScalarExport(outputs.depth = write, kX); break;
    case RegType::Stencil: SetScalarExport(outputs.stencil = write, kY); break;
    case RegType::StencilOp: SetScalarExport(outputs.stencilOp = write, kY, kYYYY); break;
    case RegType::SampleMask: SetScalarExport(outputs.sampleMask = write, kZ); break;
    case RegType::Color:
      unit_.StageTarget().SetParamInst(write);
      // The target is told of each colour, but only colour 0 is noted among the stage outputs.
      if (number_ == 0) outputs.color = write;
      break;
    default: break;
  }
}

void SCIlSymbol::DefineInput() {
  switch (unit_.Stage()) {
    case SCStage::Pixel:
      if (InfoOf(type_).Has(RegTypeFlag::Value)) {
        // Unlike a temporary, whose two numbers are equal, the input keeps the program's number in
        // hwReg; tempNumber only gives it a place among the temporaries.
        tempNumber = i32(unit_.Compiler().counters.symbolTemporary++);
        hwReg = number_;
      }
      inputDecl_ = SCCreateInst(unit_, IrOp::PixelInput, this, {});
      inputDecl_->Io().declaredType = type_;
      inputDecl_->Io().index = u32(number_);
      unit_.Entry()->PlaceInst(inputDecl_);
      AddDef(inputDecl_);
      break;
    case SCStage::Vertex:
    case SCStage::Hull:
    case SCStage::Domain:
      // In these stages the symbol is something handed on, so it is built like an output. The
      // write is not entered in Defs, though, as DefineOutput does with its own.
      valueTemp_ = unit_.NewTempSymbol();
      outputWrite_ = NewOutputWrite(valueTemp_);
      if (type_ == RegType::InFog) SetScalarExport(outputWrite_, kX);
      unit_.Exit()->AppendInst(outputWrite_);
      break;
    // A geometry shader gets nothing at this point, since GetValueSymbol makes the ring write at
    // each request.
    case SCStage::Geometry:
    case SCStage::Compute:
    case SCStage::Unknown: break;
  }
}

SCIlSymbol* SCIlSymbol::GetValueSymbol(ChannelMask mask) {
  if (type_ == RegType::Literal) return GetConstantValue();
  if (IsInput() && unit_.Stage() == SCStage::Geometry) return NewGeometryOutputValue(mask);
  if (!outputWrite_) return this;
  // The channels add up over the calls: a request for XY and a later one for W leave XYW. A scalar
  // output keeps its one channel, because the channel the program writes need not be the one
  // exported.
  if (!IsScalarOutput(type_)) outputWrite_->mask.Add(mask.Written());
  return valueTemp_;
}

// A literal that refers to a value of the driver's is the address of that value in the user constants. The earlier
// generations' code generator reads such a value through the reference itself.
SCIlSymbol* SCIlSymbol::GetConstantValue() {
  const SCInst* const def = GetFirstDef();
  if (!def || !unit_.Compiler().UsesScalarVectorBackend() ||
      std::none_of(def->Literal().components.begin(), def->Literal().components.end(), RefersToDriverConstant)) {
    return this;
  }

  SCTargetBase& target = unit_.StageTarget();
  target.NoteFloatConstRead();
  // The load is made at the first request, and later ones share its result through valueTemp_.
  if (!valueTemp_) {
    const u32 slot = target.GetFloatConstBuffer();
    if (slot >= SCTargetRules::kConstBufferLimit) unit_.Compiler().Fail(SCError::InvalidShader);
    SCIlSymbol* const buffer = unit_.symbols.GetOrCreate(RegType::ConstBuffer, i32(slot));
    valueTemp_ = unit_.NewTempSymbol();
    SCInst* const load = SCCreateInst(unit_, IrOp::LoadConstant, valueTemp_, {buffer, this});
    unit_.Entry()->AppendInst(load);
    buffer->AddUse(1, load);
    valueTemp_->AddDef(load);
  }
  return valueTemp_;
}

SCIlSymbol* SCIlSymbol::NewGeometryOutputValue(ChannelMask mask) {
  SCIlSymbol* const ring = unit_.symbols.GetOrCreate(RegType::Memory, 0);
  // This drops the temporary and the write of the previous call, so a caller must fetch GetDefInst
  // before it asks again.
  valueTemp_ = unit_.NewTempSymbol();
  // The ring is both the destination and the second source, so each write depends on the ring's
  // state before it and the writes keep their order.
  outputWrite_ = SCCreateInst(unit_, IrOp::RingWrite, {ring, mask}, {valueTemp_, {ring, kXXXX}});
  outputWrite_->numSrcs = 2;
  outputWrite_->Io().declaredType = type_;
  outputWrite_->Io().index = u32(number_);
  ring->AddDef(outputWrite_);
  valueTemp_->AddUse(1, outputWrite_);
  ring->AddUse(2, outputWrite_);
  return valueTemp_;
}

SCInst* SCIlSymbol::GetRemappedInput(RegType type, i32 number) {
  const bool isRemapType = type >= RegType::RenderTargetIndex && type <= RegType::ViewportIndex;
  if (!isRemapType || !IsInput() || !outputWrite_ || !unit_.StageTarget().RunsAsHardwareVertexStage()) return nullptr;

  SCIlSymbol* const remapped = unit_.symbols.GetOrCreate(type, number);
  // A repeated request finds the write that already sends this temporary, so the value is not
  // exported twice.
  for (SCInst* const write : remapped->Defs()) {
    if (write->GetOperandSymbol(1) == valueTemp_) return write;
  }

  SCInst* const write = remapped->NewOutputWrite(valueTemp_);
  unit_.Exit()->AppendInst(write);
  remapped->AddDef(write);
  // Replaces a replicated swizzle such as the XXXX of fog, so that each channel of the value goes
  // to the export channel of the same name.
  outputWrite_->SetSwizzle(1, Swizzle::Identity());
  if (type == RegType::RenderTargetIndex) unit_.outputs.renderTargetIndex = write;
  if (type == RegType::ViewportIndex) unit_.outputs.viewportIndex = write;
  return write;
}

}  // namespace qor::sc
