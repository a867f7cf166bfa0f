// Collects what the result record must say about a shader, as instruction selection and the back end find it out.
#pragma once

#include <array>
#include <optional>

#include "compiler/api/shader_result.h"
#include "compiler/core/arena_vector.h"
#include "compiler/core/debug_info_map.h"
#include "compiler/core/register_accesses.h"
#include "compiler/machine/isa/stage_words.h"
#include "compiler/machine/result/stage_io.h"

namespace qor::sc {

class SCCompiler;
class SCMachineInst;
struct SCMachineOperand;

// A piece of each lane's scratch memory: `count` elements of `size` dwords, from dword `offset`.
struct SCScratchSegment {
  u32 size;
  u32 count;
  u32 offset;
};

struct SCMappingEntry {
  SCUserRegEntry entry;
  bool isReferenced;
};

// What the hardware can load into the first VGPRs of a pixel shader, in the order of the registers.
enum class PixelInputSlot : u8 {
  // clang-format off
  PerspectiveSample, PerspectiveCenter, PerspectiveCentroid, PullModel, LinearSample, LinearCenter, LinearCentroid,
  LineStipple, PositionX, PositionY, PositionZ, PositionW, FrontFace, Ancillary, Coverage, FixedPosition,
  // clang-format on
};
inline constexpr u32 kNumPixelInputSlots = 16;

constexpr u32 VgprCountOf(PixelInputSlot slot) {
  return slot == PixelInputSlot::PullModel ? 3 : slot < PixelInputSlot::LineStipple ? 2 : 1;
}

enum class PositionLocation : u32 { Center = 0, Centroid = 1, Sample = 2 };

// Of a vertex or domain shader, and of a geometry shader's copy shader.
struct SCVertexStageInfo {
  VsOutputs outputs;
  u32 highestInputVgpr = 0;
  u32 parameterExports = 0;
  std::array<u32, kMaxStreams> streamOutBuffers{};  // For each stream, a bit for each buffer that it writes.
  u32 localOutputCount = 0;                         // As the local stage: the output registers of a vertex.
  u32 exportRingStride = 0;                         // As the export stage: the dwords of a vertex.
  bool readsPrimitiveId = false;
  bool callsFetchShader = false;
  SCDispatchDrawInfo dispatchDraw{};
};

struct SCGeometryStreamInfo {
  u32 outputPrimitive = 0;  // 0 points, 1 line strips, 2 triangle strips.
  i32 highestRegister = -1;
  u32 registers = 0;               // A bit for each output register.
  SCOutputDeclarations outputs{};  // Only if the shader uses streams.
};

struct SCGeometryStageInfo {
  u32 maxOutputVertices = 0;
  u32 instanceCount = 0;
  bool usesStreams = false;
  il::InputPrimitive inputPrimitive = il::InputPrimitive::Undefined;
  bool hasMatchingExportChain = false;
  u32 activeStreams = 0;  // A bit for each.
  std::array<SCGeometryStreamInfo, kMaxStreams> streams;
  u32 ringSize = 0;  // The dwords that one invocation emits.
};

struct SCPixelStageInfo {
  bool IsEnabled(PixelInputSlot slot) const { return (enabledInputs >> u32(slot) & 1) != 0; }
  void Enable(PixelInputSlot slot) { enabledInputs |= 1u << u32(slot); }

  u32 enabledInputs = 0;
  i32 highestInterpolatedInput = -1;
  i32 fogInput = -1;
  bool generatesParams = false;  // The primitive coordinate follows the interpolated inputs.
  PositionLocation positionLocation = PositionLocation::Center;
  bool runsPerSample = false;
  bool needsWholeQuads = false;  // Some instruction takes derivatives.
  bool hasOrderedAccess = false;
  PsControl control;
  u32 colorTargets = 0;  // A bit for each one written.
  u32 colorExports = 0;
  u32 exportMode = 0;  // Twice the number of colour targets, plus 1 if the depth target is written.
};

struct SCComputeStageInfo {
  std::array<u32, 3> groupSize{};  // Zero in y or z counts as one.
  std::array<bool, 3> readsGroupId{};
  u32 lastThreadIdComponent = 0;
  u32 ldsDwordsPerThread = 0;
};

struct SCHullStageInfo {
  u32 inputControlPoints = 0;
  u32 outputControlPoints = 0;
  u32 outputControlPointSize = 0;
  u32 patchConstantCount = 0;
  u32 threadsPerPatch = 0;
  SCTessDomain domain = SCTessDomain::Triangle;
  u32 partitioning = 0;
  u32 outputTopology = 0;
  float maxTessFactor = 0;
  u32 firstFactorIndex = 0;
};

// Of the parts by stage only that of the shader's own counts; a domain or geometry shader uses `vertex` as well.
class SCShaderResultBuilder {
 public:
  explicit SCShaderResultBuilder(SCCompiler& compiler);

  // An input of a pixel shader, or an output of the stages before it.
  void AddIoSlot(const SCIoDeclaration& declaration);
  // The segment's number.
  u32 AddScratchSegment(u32 size, u32 count);
  u32 ScratchEnd() const;  // In dwords.
  void AddUserRegEntry(const SCUserRegEntry& entry, bool isReferenced) {
    mappingEntries.push_back({entry, isReferenced});
  }

  void RaiseRegisterCounts(u32 sgprs, u32 vgprs) {
    sgprCount = std::max(sgprCount, sgprs);
    vgprCount = std::max(vgprCount, vgprs);
  }

  // Whether the instruction must give IEEE results, NaNs included.
  bool RequiresExactFloat(const SCMachineInst* inst) const;
  bool IsVertexLike() const;
  u32 ThreadsPerGroup() const;  // 0 if only the driver knows.
  bool GroupFitsOneWave() const;

 private:
  SCCompiler& compiler_;

 public:
  SCInputDeclarations inputs{};
  SCOutputDeclarations outputs{};
  u32 highestOutputRegister = 0;
  i32 selectedStream = -1;  // The rasterized one, or a mask of them.
  u32 sharedMemoryBytes = 0;
  void* constantData = nullptr;  // The client's buffer.
  u32 constantDataDwords = 0;
  bool readsIndexedInputs = false;
  bool restrictsRewrites = false;
  bool flatAddressIs32Bit = false;  // A flat address register holds only its low dword; the high half is zero.
  bool readsPrimitiveId = false;    // The translation read the primitive id,
  bool usesPrimitiveId = false;     // and the final code still reads it.
  bool loadsOrderedCount = false;   // The hardware must supply the scalar input that ordered counting reads,
  bool loadsHullGroupInfo = false;  // or the one that describes a hull shader's group.
  bool dynamicStack = false;        // Recursion or an unknown callee: the stack has a fixed size that may not suffice.

  // How a wave starts: the rounding and denormal fields of its mode register, and the IEEE bit.
  u32 floatMode;
  bool ieeeMode = false;

  std::span<u32> code;  // In the client's buffer.

  // These only grow. The totals start at the input registers that the hardware loads.
  u32 vgprCount = 0;
  u32 sgprCount = 0;
  u32 codeVgprCount = 0;
  u32 codeSgprCount = 0;
  u32 userRegisterCount = 0;

  // What the scheduler's choice of occupancy leaves the register allocator; 0 for no limit.
  u32 sgprLimit = 0;
  u32 vgprLimit = 0;

  SCArenaVector<SCScratchSegment> scratchSegments;  // First those of the arrays, by array number.
  // The scalar registers that the allocator gave the scratch descriptor and the wave's scratch offset; none while the
  // shader keeps no scratch set-up.
  std::optional<u32> scratchResourceReg;
  std::optional<u32> scratchOffsetReg;
  SCArenaVector<SCMappingEntry> mappingEntries;
  SCRegisterMask<SCRegisterUsage::kNumRecordedResources> usedViews{};
  SCRegisterMask<1024> usedUavs{};
  SCRegisterMask<1024> writtenUavs{};
  SCRegisterAccessMap registerAccesses;
  SCDebugInfoMap debugInfo;

  SCVertexStageInfo vertex;
  SCGeometryStageInfo geometry;
  SCPixelStageInfo pixel;
  SCComputeStageInfo compute;
  SCHullStageInfo hull;
};

}  // namespace qor::sc
