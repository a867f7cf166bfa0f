// The instructions of the entry block that compute system values from the hardware's inputs.
#include "compiler/ir/symbols/system_values.h"

#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The vectors of the driver's dispatch buffer.
constexpr u32 kGroupCountVector = 0;
constexpr u32 kGroupSizeVector = 1;

SCInst* Emit(SCShaderUnit& unit, IrOp op, DstRef dst, std::initializer_list<SrcRef> srcs) {
  SCInst* const inst = SCCreateInst(unit, op, dst, srcs);
  unit.AppendInst(inst, unit.Entry());
  return inst;
}

SrcRef Channel(SCIlSymbol* symbol, u32 channel) { return {symbol, Swizzle::Replicate(channel)}; }

// The earlier generations fetch it from a buffer of its own.
SCIlSymbol* LoadDispatchVector(SCShaderUnit& unit, u32 vector) {
  SCIlSymbol* const value = unit.NewTempSymbol();
  if (!unit.Compiler().UsesScalarVectorBackend()) {
    Emit(unit, IrOp::BufferLoad, value, {IntLiteral(vector)})->Buffer().resource =
        i32(SCTargetBase::kDispatchVectorsBuffer);
    return value;
  }
  const u32 slot = unit.StageTarget().GetGroupCountConstBuffer();
  Emit(unit, IrOp::LoadConstant, value, {unit.DeclareConstBuffer(slot), IntLiteral(vector)})->Memory().buffer = slot;
  return value;
}

// The hardware supplies the thread's place in its group and the group's in the dispatch, each in three dimensions.
void CopyHardwareId(SCShaderUnit& unit, SCIlSymbol* symbol, InstFlag marker) {
  SCInst* const input = GetHardwareInput(unit, SCTargetRules::GetSpecialRegNumber(symbol->Type()));
  input->SystemInput() = {.laneStride = 1, .hasLaneStride = true};
  input->Set(marker);
  SCInst* const copy = Emit(unit, IrOp::Mov, symbol, {input->GetDstSymbol()});
  const Size3 size = unit.compute.Shape();
  copy->Set(InstFlag::LaneSequential, marker == InstFlag::ThreadIdInGroup && size.y == 1 && size.z == 1);
}

// flat = x + y * width + z * width * height. The extent comes from the driver where the program does not declare it.
SCInst* Flatten(SCShaderUnit& unit, SCIlSymbol* flat, RegType idType, Size3 extent,
                SCIlSymbol* (*getExtentValue)(SCShaderUnit&)) {
  SCIlSymbol* const id = unit.symbols.GetOrCreate(idType, 0);
  SCIlSymbol* const terms = unit.NewTempSymbol();
  const DstRef yTerm{terms, ChannelMask::Of(kY)}, zTerm{terms, ChannelMask::Of(kZ)};
  if (extent.x != 0 && extent.y != 0) {
    Emit(unit, IrOp::UMul, zTerm, {Channel(id, kZ), IntLiteral(extent.x * extent.y)});
    Emit(unit, IrOp::UMul, yTerm, {Channel(id, kY), IntLiteral(extent.x)});
  } else {
    SCIlSymbol* const value = getExtentValue(unit);
    Emit(unit, IrOp::UMul, zTerm, {Channel(id, kZ), Channel(value, kX)});
    Emit(unit, IrOp::UMul, zTerm, {Channel(terms, kZ), Channel(value, kY)});
    Emit(unit, IrOp::UMul, yTerm, {Channel(id, kY), Channel(value, kX)});
  }
  Emit(unit, IrOp::IAdd, {terms, kChannelsX}, {Channel(terms, kY), Channel(terms, kZ)});
  return Emit(unit, IrOp::IAdd, flat, {Channel(id, kX), Channel(terms, kX)});
}

// The group's size in x, y or z, or their product for w.
SrcRef GetGroupSize(SCShaderUnit& unit, u32 channel) {
  const Size3 size = unit.compute.Shape();
  if (size.Product() == 0) return Channel(GetGroupSizeValue(unit), channel);
  return IntLiteral(std::array{size.x, size.y, size.z, size.Product()}[channel]);
}

// id = group * size + thread
void DefineDispatchThreadId(SCShaderUnit& unit, SCIlSymbol* symbol) {
  constexpr Swizzle kXYZZ(kX, kY, kZ, kZ);
  SCIlSymbol* const group = unit.symbols.GetOrCreate(RegType::GroupId, 0);
  SCIlSymbol* const thread = unit.symbols.GetOrCreate(RegType::ThreadIdInGroup, 0);
  SCIlSymbol* const first = unit.NewTempSymbol();
  for (const u32 channel : kChannelsXYZ) {
    Emit(unit, IrOp::UMul, {first, ChannelMask::Of(channel)}, {Channel(group, channel), GetGroupSize(unit, channel)});
  }
  Emit(unit, IrOp::IAdd, symbol, {{first, kXYZZ}, {thread, kXYZZ}});
}

void DefineFlatDispatchThreadId(SCShaderUnit& unit, SCIlSymbol* symbol) {
  SCIlSymbol* const thread = unit.symbols.GetOrCreate(RegType::FlatThreadIdInGroup, 0);
  SCIlSymbol* const group = unit.symbols.GetOrCreate(RegType::FlatGroupId, 0);
  SCIlSymbol* const first = unit.NewTempSymbol();
  Emit(unit, IrOp::UMul, {first, kChannelsX}, {Channel(group, kX), GetGroupSize(unit, kW)});
  Emit(unit, IrOp::IAdd, symbol, {Channel(first, kX), Channel(thread, kX)});
}

// ---- The earlier generations' flat setups (ThreadIdMode::PaddedFlat and Flat)

// A program made of this many instructions by its first thread identity gets the plain setup, which leaves it the
// divisions that the padded one would need.
constexpr u32 kPlainSetupInsts = 600;
constexpr u32 kFlatIdRegister = 0;

ThreadIdMode ChooseThreadIdMode(SCShaderUnit& unit) {
  ThreadIdMode& mode = unit.compute.threadIdMode;
  if (mode != ThreadIdMode::Unchosen) return mode;
  const SCCompiler& compiler = unit.Compiler();
  mode = unit.NumInstIds() >= kPlainSetupInsts ? ThreadIdMode::Flat : ThreadIdMode::PaddedFlat;
  if (compiler.IsOptionEnabled(Option::CsSlowSetup)) mode = ThreadIdMode::Flat;
  if (compiler.IsOptionEnabled(Option::CsFastSetup)) mode = ThreadIdMode::PaddedFlat;
  if (!compiler.HasTarget() || unit.StageTarget().GivesDimensionalThreadIds()) mode = ThreadIdMode::Dimensional;
  return mode;
}

// Register 0 of the plain setup: the thread's place in the dispatch in y, its group's in w, its place in the group in
// x.
Swizzle FlatIdSwizzle(RegType type) {
  if (type == RegType::FlatDispatchThreadId) return kYYYY;
  return type == RegType::FlatGroupId ? kWWWW : kXXXX;
}

SCInst* FlatIdInput(SCShaderUnit& unit) {
  SCInst* const input = GetHardwareInput(unit, kFlatIdRegister);
  input->SystemInput() = {.laneStride = 1, .hasLaneStride = true};
  return input;
}

SCIlSymbol* FlatIdRegister(SCShaderUnit& unit) { return FlatIdInput(unit)->GetDstSymbol(); }

// A three-dimensional identity that fetches register 0 first marks the fetch, as the hardware's own registers of the
// identities are marked; the flat ones leave it unmarked.
void FetchFlatIdsFor(SCShaderUnit& unit, RegType identity) {
  const SCIlSymbol* const fetched = unit.symbols.Find(RegType::HardwareInput, kFlatIdRegister);
  if (fetched && fetched->GetFirstDef()) return;
  SCInst* const input = FlatIdInput(unit);
  switch (identity) {
    case RegType::ThreadIdInGroup: input->Set(InstFlag::ThreadIdInGroup); break;
    case RegType::DispatchThreadId: input->Set(InstFlag::DispatchThreadId); break;
    case RegType::GroupId: input->Set(InstFlag::GroupId); break;
    default: break;
  }
}

// Made in x, and copied to every channel that `dst` writes.
SCInst* EmitDivide(SCShaderUnit& unit, IrOp op, DstRef dst, const SrcRef& numerator, const SrcRef& divisor) {
  SCIlSymbol* const result = unit.NewTempSymbol();
  Emit(unit, op, {result, kChannelsX}, {numerator, divisor});
  return Emit(unit, IrOp::Mov, dst, {Channel(result, kX)});
}

// The place in the padded dispatch is group * padded + thread, the group's size rounded up to whole waves.
void DefinePaddedFlatId(SCShaderUnit& unit, SCIlSymbol* symbol) {
  const u32 threads = unit.compute.Shape().Product();
  const u32 padded = AlignUp(threads, unit.StageTarget().GetWaveSize());
  const SrcRef place = Channel(FlatIdRegister(unit), kX);
  switch (symbol->Type()) {
    case RegType::FlatThreadIdInGroup:
      EmitDivide(unit, IrOp::UMod, symbol, place, IntLiteral(padded))->Set(InstFlag::LaneSequential);
      return;
    case RegType::FlatGroupId: EmitDivide(unit, IrOp::UDiv, symbol, place, IntLiteral(padded)); return;
    default: break;
  }
  if (padded == threads) {
    Emit(unit, IrOp::Mov, symbol, {place});
    return;
  }
  SCIlSymbol* const thread = unit.symbols.GetOrCreate(RegType::FlatThreadIdInGroup, 0);
  SCIlSymbol* const group = unit.symbols.GetOrCreate(RegType::FlatGroupId, 0);
  SCIlSymbol* const first = unit.NewTempSymbol();
  Emit(unit, IrOp::UMul, {first, kChannelsX}, {Channel(group, kX), IntLiteral(threads)});
  Emit(unit, IrOp::IAdd, symbol, {Channel(first, kX), Channel(thread, kX)});
}

void DefinePlainFlatId(SCShaderUnit& unit, SCIlSymbol* symbol) {
  SCInst* const copy = Emit(unit, IrOp::Mov, symbol, {{FlatIdRegister(unit), FlatIdSwizzle(symbol->Type())}});
  copy->Set(InstFlag::LaneSequential, symbol->Type() == RegType::FlatThreadIdInGroup);
}

// (x, y, z) of a flat place in a box of width by height by any depth; a side of one leaves its coordinate 0.
void Unflatten(SCShaderUnit& unit, SCIlSymbol* symbol, const SrcRef& flat, const SrcRef& width, const SrcRef& height,
               bool isDeep, bool isTall) {
  const DstRef x{symbol, ChannelMask::Of(kX)}, y{symbol, ChannelMask::Of(kY)}, zw{symbol, ChannelMask::Of(kZ, kW)};
  SrcRef inLayer = flat;
  if (isDeep) {
    SCIlSymbol* const area = unit.NewTempSymbol();
    Emit(unit, IrOp::UMul, {area, kChannelsX}, {width, height});
    EmitDivide(unit, IrOp::UDiv, zw, flat, Channel(area, kX));
    inLayer = Channel(
        EmitDivide(unit, IrOp::UMod, {unit.NewTempSymbol(), kChannelsX}, flat, Channel(area, kX))->GetDstSymbol(), kX);
  } else {
    Emit(unit, IrOp::Mov, zw, {IntLiteral(0)});
  }
  if (isTall) {
    EmitDivide(unit, IrOp::UDiv, y, inLayer, width);
    EmitDivide(unit, IrOp::UMod, x, inLayer, width);
    return;
  }
  Emit(unit, IrOp::Mov, y, {IntLiteral(0)});
  SCInst* const copy = Emit(unit, IrOp::Mov, x, {inLayer});
  copy->Set(InstFlag::LaneSequential, symbol->Type() == RegType::ThreadIdInGroup && !isDeep);
}

// A group's place in the dispatch, whose size the program may leave to the driver. Without the option that launches
// dispatches in three dimensions, the groups lie in one layer.
void DefineGroupIdFromFlat(SCShaderUnit& unit, SCIlSymbol* symbol) {
  const SrcRef flat = Channel(unit.symbols.GetOrCreate(RegType::FlatGroupId, 0), kX);
  const Size3 count = unit.compute.groupCount;
  if (count.x != 0) {
    return Unflatten(unit, symbol, flat, IntLiteral(count.x), IntLiteral(count.y), count.z > 1, count.y > 1);
  }
  SCIlSymbol* const counts = GetGroupCountValue(unit);
  const bool isDeep = unit.Compiler().IsOptionEnabled(Option::Enable3dCsLaunch);
  Unflatten(unit, symbol, flat, Channel(counts, kX), Channel(counts, kY), isDeep, true);
}

void DefineFlatModeThreadId(SCShaderUnit& unit, SCIlSymbol* symbol, ThreadIdMode mode) {
  FetchFlatIdsFor(unit, symbol->Type());
  const Size3 size = unit.compute.Shape();
  switch (symbol->Type()) {
    case RegType::ThreadIdInGroup: {
      const SrcRef flat = Channel(unit.symbols.GetOrCreate(RegType::FlatThreadIdInGroup, 0), kX);
      return Unflatten(unit, symbol, flat, IntLiteral(size.x), IntLiteral(size.y), size.z > 1, size.y > 1);
    }
    case RegType::GroupId: return DefineGroupIdFromFlat(unit, symbol);
    case RegType::DispatchThreadId: return DefineDispatchThreadId(unit, symbol);
    default: break;
  }
  if (mode == ThreadIdMode::PaddedFlat) return DefinePaddedFlatId(unit, symbol);
  DefinePlainFlatId(unit, symbol);
}

}  // namespace

SCInst* GetHardwareInput(SCShaderUnit& unit, i32 number) {
  SCIlSymbol* const symbol = unit.symbols.GetOrCreate(RegType::HardwareInput, number);
  if (!symbol->GetFirstDef()) {
    SCInst* const input = SCCreateInst(unit, IrOp::SystemInput, symbol, {});
    unit.Entry()->PlaceInst(input);
    symbol->AddDef(input);
  }
  return symbol->GetFirstDef();
}

void DefineSystemValue(SCShaderUnit& unit, SCIlSymbol* symbol) {
  const InputLocation location = unit.StageTarget().LocateSystemValue(symbol->Type(), symbol->Number());
  Emit(unit, IrOp::Mov, symbol, {{GetHardwareInput(unit, location.reg)->GetDstSymbol(), location.swizzle}});
  if (symbol->Type() != RegType::DomainLocation) return;

  // The third barycentric coordinate is 1 - (u + v).
  const DstRef third{symbol, ChannelMask::Of(kZ)};
  Emit(unit, IrOp::FAdd, third, {Channel(symbol, kX), Channel(symbol, kY)});
  Emit(unit, IrOp::FAdd, third, {Channel(symbol, kZ), FloatLiteral(1)})->Operand(1).neg = true;
}

void DefineThreadId(SCShaderUnit& unit, SCIlSymbol* symbol) {
  if (const ThreadIdMode mode = ChooseThreadIdMode(unit); mode != ThreadIdMode::Dimensional) {
    return DefineFlatModeThreadId(unit, symbol, mode);
  }
  switch (symbol->Type()) {
    case RegType::ThreadIdInGroup: CopyHardwareId(unit, symbol, InstFlag::ThreadIdInGroup); break;
    case RegType::GroupId: CopyHardwareId(unit, symbol, InstFlag::GroupId); break;
    case RegType::FlatThreadIdInGroup:
      Flatten(unit, symbol, RegType::ThreadIdInGroup, unit.compute.Shape(), GetGroupSizeValue)
          ->Set(InstFlag::LaneSequential);
      break;
    case RegType::FlatGroupId:
      Flatten(unit, symbol, RegType::GroupId, unit.compute.groupCount, GetGroupCountValue);
      break;
    case RegType::DispatchThreadId: DefineDispatchThreadId(unit, symbol); break;
    default: DefineFlatDispatchThreadId(unit, symbol); break;
  }
}

SCIlSymbol* GetGroupCountValue(SCShaderUnit& unit) {
  SCIlSymbol*& count = unit.compute.groupCountValue;
  if (!count) count = LoadDispatchVector(unit, kGroupCountVector);
  return count;
}

SCIlSymbol* GetGroupSizeValue(SCShaderUnit& unit) {
  SCIlSymbol*& size = unit.compute.groupSizeValue;
  if (size) return size;
  size = LoadDispatchVector(unit, kGroupSizeVector);
  const DstRef product{size, ChannelMask::Of(kW)};
  Emit(unit, IrOp::UMul, product, {Channel(size, kX), Channel(size, kY)});
  Emit(unit, IrOp::UMul, product, {Channel(size, kZ), Channel(size, kW)});
  return size;
}

}  // namespace qor::sc
