// The values of the registers that connect the shader stages, and the arithmetic that chooses them: the primitive
// type, the stage enables and primitive grouping, the sizes of on-chip geometry, and the pixel shader's inputs.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "common/flags.h"
#include "common/types.h"

namespace qor {

struct SettingsBlock;

inline constexpr u32 kPixelInputSlots = 32;
// The number of engines for which the hardware can reset its primitive groups itself.
inline constexpr u32 kEnginesWithReset = 4;

struct StageRegisterValues {
  u32 stageEnable = 0;                 // 0xA2D5
  u32 vgtConfig = 0;                   // 0xA2AA: primitive grouping
  u32 tessConfigA = 0;                 // 0xA2D6: patches and control points
  u32 tessConfigB = 0;                 // 0xA2DB: the tessellator's parameters
  std::array<u32, 4> geometryRings{};  // 0xA291, 0xA295, 0xA296, 0xA297
  u32 primitiveType = 0;
  u32 hsLimits = 0;             // for the device's tessellation limits
  u32 exportStageResource = 0;  // 0x2CCB
  std::array<u32, kPixelInputSlots> psInputs{};
  u32 psInputCount = 0;
  u32 stageConfigWord = 0;  // 0xA2AD
  u32 vertexWaveLimit = 0;  // 0x2C47
};

// How the vertices of a topology make primitives.
struct PrimitiveShape {
  u32 type = 0;  // the hardware's
  u32 controlPoints = 0;
  u32 verticesPerPrimitive = 0;
  bool adjacency = false;
  bool strip = false;
};

PrimitiveShape ShapeOfTopology(u32 code);

// Which stages run, as the bound shaders decide.
enum class StageMode : u32 {
  Geometry = 1 << 0,
  Tessellation = 1 << 1,
  PixelWord639 = 1 << 2,
  StreamOutput = 1 << 3,
  WideLines = 1 << 4,
};
QOR_FLAGS(StageMode)

// The hardware stage that runs the vertex shader, and so its user-data registers.
enum class VertexStage : u32 { Alone = 0, BeforeGeometry = 1, BeforeTessellation = 2 };

// The low byte of the stage enables for each combination of geometry and tessellation.
u32 StageEnableByte(bool geometry, bool tessellation);

// The three flags that a draw hands the primitive grouping.
struct VgtDrawFlags {
  bool operator==(const VgtDrawFlags&) const = default;

  bool streamDriven = false;
  bool instanced = false;
  bool resets = false;
};

// The primitives that reach the geometry shader: the vertices of each, and whether the vertices of a group make
// primitives as a strip's do (each vertex past the first primitive's ends one more) rather than whole ones apiece.
// The tessellator hands on triangles, except on a restricted adapter, where a group is sized by its patches.
struct GeometryInput {
  bool operator==(const GeometryInput&) const = default;

  u32 verticesPerPrimitive = 0;
  bool countsEveryVertex = false;
};

GeometryInput GeometryInputOf(const PrimitiveShape& primitive, bool tessellation, bool restrictedAdapter);

// What decides whether a geometry shader keeps its rings on chip, and how much each group takes.
struct OnChipGsInputs {
  u32 vertexBytes = 0;  // of each vertex of the last stage before the geometry shader
  std::array<u32, 4> streamBytes{};
  u32 maxOutputVertices = 0;
  u32 instances = 0;  // 0 counts as 1
  u32 budget = 0;     // bytes of on-chip memory
  u32 verticesPerPrimitive = 0;
  bool countsEveryVertex = false;
  bool adjacency = false;
  bool onChip = false;
};

struct OnChipGsResult {
  bool onChip = false;
  std::array<u32, 8> g{};  // G0-G7 of the rings' registers
};

OnChipGsResult ComputeOnChipGs(const OnChipGsInputs& inputs, const SettingsBlock& settings);

// What sizes a tessellated group: the vertex program's output for each control point, and the hull program's shape.
struct TessellationFacts {
  u32 vertexOutputBytes = 0;  // of each input control point
  u32 inputControlPoints = 0;
  u32 outputControlPoints = 0;
  u32 outputBytesPerControlPoint = 0;  // 0 when the hull program passes its inputs through
  u32 patchConstants = 0;              // of 16 bytes each
};

// The bytes of on-chip memory that one patch takes in a hull mode (0 off chip, 1 on chip, 2 on chip with the output
// elsewhere).
u32 PatchBytes(const TessellationFacts& facts, u32 hullMode);
// The patches of one group that fit in the mode's budget.
u32 ComputePatchesPerGroup(const TessellationFacts& facts, u32 hullMode, const SettingsBlock& settings);
// The patches of one thread group, within the hull ring, the mode's budget and the settings' cap.
u32 ComputeGroupSize(const TessellationFacts& facts, u32 hullMode, const SettingsBlock& settings);

// One output of the last stage before the rasteriser.
struct StageOutput {
  u8 semantic;
  u8 index;
  u16 parameter;
};

// The pixel shader's input words against the outputs; answers the number of input slots written.
u32 BuildPsInputs(std::span<const u32> inputWords, std::span<const StageOutput> outputs,
                  std::array<u32, kPixelInputSlots>& slots);

// One bit for each colour target that the export word gives a component.
u8 PsOutputMask(u32 exportWord);

}  // namespace qor
