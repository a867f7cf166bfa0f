// The hardware target of generations 13 to 16: what the chip can do, where the driver puts things, and the lowering of
// each stage's inputs and outputs.
#pragma once

#include <optional>

#include "common/il/tokens.h"
#include "compiler/core/arena_vector.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/opcodes.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"
#include "compiler/target/io_declaration.h"

namespace qor::sc {

class SCBlock;
class SCIlSymbol;
class SCShaderUnit;

// A dword of a constant buffer.
struct ConstLocation {
  u32 vector;
  u32 channel;
};

// What the driver's tessellation buffer says about the memory of a group of patches. Sizes and places are in bytes.
namespace tess_layout {
inline constexpr ConstLocation kInputStride{0, kX};   // Of a control point.
inline constexpr ConstLocation kOutputStride{0, kY};  // Of a control point.
inline constexpr ConstLocation kPatchesPerGroup{0, kZ};
inline constexpr ConstLocation kOutputsStart{0, kW};
inline constexpr ConstLocation kPatchConstantsStride{1, kX};
inline constexpr ConstLocation kPatchConstantsStart{1, kY};
inline constexpr ConstLocation kOutputPatchStride{1, kZ};
inline constexpr ConstLocation kOffchipThreshold{1, kW};  // Of the sum of a group's factors.
inline constexpr ConstLocation kFirstFactorRegister{2, kX};
// Of a patch as the draw makes them, which may hold more control points than the hull shader reads.
inline constexpr ConstLocation kInputPatchStride{2, kY};
}  // namespace tess_layout

// How the hull stage's outputs reach the domain stage.
enum class TessRingMode : u8 { Lds = 0, Dynamic = 1, Offchip = 2 };

// The number of a Barycentric register.
enum class InterpolationMode : u8 {
  PerspectiveSample = 0,
  PerspectiveCenter = 1,
  PerspectiveCentroid = 2,
  LinearSample = 3,
  LinearCenter = 4,
  LinearCentroid = 5,
  PullModel = 6,
};
inline constexpr u32 kNumInterpolationModes = 7;

// As QORIL's conditional instructions number them.
enum class Relation : u8 { Ne = 0, Eq = 1, Ge = 2, Gt = 3, Le = 4, Lt = 5 };

struct CompareOpcode {
  IrOp op;
  bool swapsSources;
};

enum class DepthBound : u8 { None = 0, LessEqual = 1, GreaterEqual = 2 };

// Gives the entry's register inputs that have none the free registers from `first` on, in order.
std::optional<u32> AssignRegisterInputs(SCShaderUnit& unit, u32 first);

// What the target learns about the shader being compiled.
struct SCStageState {
  SCInputDeclarations inputs{};
  SCOutputDeclarations outputs{};
  i32 maxOutputIndex = 0;
  std::array<SCInst*, kMaxColorTargets> colorWrites{};
  SCInst* constantTable = nullptr;  // The definition of the program's float constants' buffer, once it is made.

  std::array<SCStreamState, kMaxStreams> streams{};
  i32 activeStream = -1;  // The rasterized one, or a mask of them; -1 for none.

  DepthBound depthBound = DepthBound::None;
  u32 cubeResources = 0;  // A bit for each of the first resources.

  bool readsFloatConstants = false;
  bool readsPrimitiveId = false;
  bool forcesEarlyDepth = false;
  bool exportsMiscVector = false;  // The point size or one of the two below.
  bool exportsRenderTargetIndex = false;
  bool exportsViewportIndex = false;
};

class SCTarget final : public SCTargetBase, public SCTargetRules {
 public:
  // The limits and operand rules that the shared floors apply are SCTargetRules'. Its block cost, in vector
  // instructions, is this target's, in place of the base's count of instructions.
  using SCTargetRules::GetBlockCost;
  u32 MeasureBlock(const SCBlock* block) const override { return GetBlockCost(block); }

  static constexpr u32 kNumUavs = 1024;
  static constexpr u32 kMaxPixelInputs = 32;
  static constexpr u32 kMaxTempRegisters = 64;
  static constexpr u32 kFirstPixelInputRegister = 3;
  static constexpr u32 kWaveIdsPerEngine = 1280;
  static constexpr u32 kCompareValueChannel = kY;  // Of the data of a compare-and-exchange.

  // Constant buffers. The program's own lie below kConstBufferLimit.
  static constexpr u32 kResourceBaseOffsetBuffer = 150;
  static constexpr u32 kResourceTableBuffer = 4096;
  static constexpr u32 kSamplerTableBuffer = 4097;
  static constexpr u32 kIntConstBuffer = 4098;
  static constexpr u32 kImmConstBuffer = 4099;
  static constexpr u32 kSampleInfoBuffer = 4100;  // From here on: only under a client range layout.
  static constexpr u32 kSamplePositionBuffer = 4101;
  static constexpr u32 kConstantDataBuffer = 4102;
  static constexpr u32 kTessellationBuffer = 4103;
  static constexpr u32 kGroupCountBuffer = 4104;
  // kFunctionTableBuffer (4105) follows, in the base.

  explicit SCTarget(SCCompiler& compiler) : compiler_(compiler) {}
  SCTarget(const SCTarget&) = delete;
  SCTarget& operator=(const SCTarget&) = delete;

  void ResetForCompile() override;

  // ---- The chip and the pipeline

  u32 GetWaveSize() const override { return Chip().waveSize; }
  u32 GetSeCount() const { return Chip().shaderEngineCount; }
  u32 GetLdsLimitDwords() const override { return compiler_.Generation() == 13 ? 8192 : 16384; }
  bool PacksVertexOffsets() const override { return compiler_.Generation() >= 15; }
  // The record count of a buffer descriptor is in bytes, even where there is a stride.
  bool BuffersCountBytes() const { return compiler_.Generation() >= 15; }
  bool StreamOutIndexFromStride() const { return compiler_.Generation() == 14; }
  // Of a hull shader's second input VGPR: the channel whose value is in bits 8-12. Bits 0-7 hold the other's.
  static constexpr u32 GetHullInputChannel() { return kZ; }

  bool UsesDescriptorOperands() const override { return Chip().layoutFlags.Has(SCLayoutFlag::ClientRangeLayout); }
  bool ParamsThroughMemory() const override { return Chip().flags.Has(SCChipFlag::ParametersInMemory); }
  bool HasStreamOutput() const override { return Chip().flags.Has(SCChipFlag::StreamOutput); }
  bool IsPrimitiveIdUsed() const { return Chip().flags.Has(SCChipFlag::PrimitiveIdUsed); }
  bool RasterizesSeveralStreams() const {
    return Chip().streamOut.rasterizedStreamMode == SCRasterizedStreamMode::Mask;
  }
  // Both the inputs and the outputs of the geometry stage.
  bool GeometryRingsInLds() const;
  u32 GetVertexOffsetShift() const override { return GeometryRingsInLds() ? 2 : 8; }
  TessRingMode GetTessRingMode() const;

  bool RunsAsLocalStage() const override;
  bool RunsAsExportStage() const override;
  bool RunsAsHardwareVertexStage() const override;
  IrOp GetOutputDefOpcode() const override { return RunsAsExportStage() ? IrOp::RingWrite : IrOp::Export; }
  bool WidensMemoryLoad() const override { return true; }
  bool TakesStructuredAddress() const override { return true; }
  bool AddsResourceBaseOffset() const override { return true; }
  u32 GetResourceBaseOffsetBuffer() const override { return kResourceBaseOffsetBuffer; }

  // ---- The driver's constant buffers

  bool KeepsFloatConstRegisters() const override { return false; }
  u32 GetFloatConstBuffer() const override { return Chip().userConstantsBuffer; }
  u32 GetLoopConstBuffer() const { return Chip().loopConstantsBuffer; }
  u32 GetSampleInfoConstBuffer() const override { return PickBuffer(kSampleInfoBuffer, Chip().sampleInfoBuffer); }
  u32 GetSampleInfoVector() const override { return UsesDescriptorOperands() ? 0 : 128; }
  u32 GetSamplePositionConstBuffer() const override {
    return PickBuffer(kSamplePositionBuffer, Chip().samplePositionBuffer);
  }
  u32 GetConstantDataBuffer() const { return PickBuffer(kConstantDataBuffer, Chip().constantDataBuffer); }
  u32 GetHsConstBuffer() const { return PickBuffer(kTessellationBuffer, Chip().tessellationBuffer); }
  u32 GetGroupCountConstBuffer() const override { return PickBuffer(kGroupCountBuffer, Chip().groupCountBuffer); }
  // The definition of GetFloatConstBuffer's buffer, at the end of the entry block. It is made once in a compile.
  SCInst* GetConstantTableInst();

  // ---- Registers

  // A register for a literal of the compiler's own. The second fails the compile when none is left.
  std::optional<i32> TryAllocateConstRegister() override { return constRegisters_.TryTake(); }
  i32 AllocateConstRegister() override { return constRegisters_.Take(compiler_); }

  // Notes that the primitive id is read.
  InputLocation LocateSystemValue(RegType type, i32 number) override;
  InputLocation LocatePatchIndex() const { return SCTargetBase::LocatePatchIndex(compiler_.Stage()); }

  void NoteFloatConstRead() override { state.readsFloatConstants = true; }
  bool ReadsFloatConstBuffer() const override { return state.readsFloatConstants; }
  void MarkSlotUsed(u32 resource) override { state.cubeResources |= resource < 32 ? 1u << resource : 0; }

  // ---- What instructions may do

  static bool SupportsOpcode(IrOp op);
  static CompareOpcode GetCompareOpcode(Relation relation, bool isInteger);
  // On an integer opcode the clamp saturates the integer.
  bool IsResultClampLegal(IrOp op) const override;
  // The result times 2 to the power `scale`, by the output modifier of the instruction that computes it.
  bool SupportsOutputScale(i32 scale, IrOp op) const override;
  bool CanUseMul24Address() const override { return true; }
  bool HasMul24() const override { return true; }
  static bool IsSrcSwizzleLegal(const SCInst* inst, u32 k, Swizzle swizzle);
  // Whether what source k reads is computed in the instruction's own group: by the instruction itself or by a live
  // member before it.
  static bool SrcDefInInstGroup(u32 k, const SCInst* inst);
  // The pair of values that a declaration holds in z and w alone is read from there in both halves. The source is
  // the first of a barycentric move and the second of any other instruction; it must have its definition.
  static void SelectUpperChannelSwizzle(SCInst& inst);
  static InterpolationMode SelectInterpolationMode(InterpolationFlags flags);
  // An angle of so many turns, in radians.
  static constexpr float ScaleAngle(float turns) { return turns * kRadiansPerTurn; }
  // Whether a loop's exit test may take every form that counted-loop conversion knows, or only a masked compare. The
  // earlier generations, which have no target object, answer too.
  static bool ClaimCountedLoopExit(const SCCompiler& compiler, const SCInst* branch);

  // ---- Declarations. A full table fails the compile.

  void AddInputDeclaration(const SCIoDeclaration& declaration);
  // A pixel shader's goes among the inputs.
  // The highest output register that the stage counts, after the declaration.
  i32 AddOutputDeclaration(const SCIoDeclaration& declaration);
  u32 GetNumOutputs() const { return u32(state.maxOutputIndex + 1); }
  // Records the write of a colour target.
  u32 SetParamInst(SCInst* write) override;
  std::span<SCInst* const> ColorWrites() const override { return state.colorWrites; }
  // Numbers the colour writes 0, 1, 2 ... in the order of their targets, unless the client keeps the targets' numbers.
  // The one numbered 0 becomes the unit's colour output.
  void AssignParamIndices();

  // ---- Geometry streams

  void DeclareStreamIo(u32 stream, il::Usage semantic, u32 reg, ChannelSet channels, bool isHalf);
  void DeclareGeometryOutput(i32 section, il::Usage semantic, u32 reg, ChannelSet channels, bool isHalf) override;
  std::optional<u32> FindDeclaredOutputChannel(il::Usage semantic, u32 stream, u32 reg,
                                               ChannelSet written) const override;
  u32 GetStreamRegisterBound(u32 stream) const;
  bool IsStreamRegisterUsed(u32 stream, u32 reg) const {
    return reg < 64 && state.streams[stream].registers >> reg & 1;
  }
  // -1 if vertices are emitted to several streams, or to none.
  i32 GetSingleDeclaredStream() const;
  // After the translation: settles what is rasterized, and makes its declarations those of the stage.
  void SelectOutputStream();
  void EmitStreamOutputDeclarations();

  // ---- Lowering of the current unit, in the order of the calls

  // After the translation.
  void RunPhaseHook() override;
  // Gives a hardware vertex stage that writes no position (0, 0, 0, 1).
  void CompletePositionOutput() override;
  // Interpolates the whole of a pixel input in the entry block. The symbol that then holds it is returned.
  SCIlSymbol* MapDeclaration(SCInst* declaration) override;
  i32 GetFirstPixelInputRegister() const override { return kFirstPixelInputRegister; }
  // Replaces the reads of pixel inputs by interpolation.
  void InterpolateInputs() override;

  // Once the optimiser has left no read of the inputs through an index, the interpolations that waited for one in the
  // input registers give them up. Whether any did is returned: what nothing reads then is dead.
  bool ReleaseEntryDeclarations();

  // After the middle passes.
  void AssignDeclarationRegisters() override;
  void AssignBarycentricRegisters(std::span<SCInst* const> declarations);
  std::optional<u32> AssignEntryCopyRegisters();
  u32 GetFirstEntryInputRegister() const override { return kFirstVertexInputRegister; }
  // The unit is the compiler's current one.
  std::optional<u32> AssignEntryCopyRegisters(SCShaderUnit&) const override {
    return AssignRegisterInputs(compiler_.Unit(), kFirstVertexInputRegister);
  }
  void ScanExitExports();
  void ScanExitExports(SCShaderUnit&) override { ScanExitExports(); }

  // ---- What only the earlier generations ask
  u32 GetMaxTempRegisters() const override { return kMaxTempRegisters; }
  u32 GetExtraRegisterLimit() const override { return 0; }
  // No register is reserved on these chips.
  u32 GetRegisterFileLimit() const override { return SCTargetRules::kRegisterFileLimit; }
  // Not on these chips.
  u32 GetAddressLimitConstBuffer() const override { return kNoDriverBuffer; }
  u32 GetClampConstBuffer() const override { return kNoDriverBuffer; }
  AngleUnit GetAngleUnit() const override { return AngleUnit::Turns; }

  // ---- The copy of a hull shader's patches to the ring, which takes byte addresses
  std::optional<RegType> GetHsCopyRegisterType() const override { return RegType::Temp; }
  SCInst* ConvertHsAddress(SCShaderUnit& unit, SCIlSymbol* offset, SCIlSymbol* address) const override;

  SCStageState state;

 private:
  const SCChipInfo& Chip() const { return compiler_.Chip(); }
  u32 PickBuffer(u32 fixed, u32 chosen) const { return UsesDescriptorOperands() ? fixed : chosen; }
  void CollectStreamRegisters();
  i32 ChooseActiveStream() const;
  bool IsStreamRasterized(u32 stream) const;

  SCCompiler& compiler_;
  SCConstRegisterCursor constRegisters_;
};

}  // namespace qor::sc
