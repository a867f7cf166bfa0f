// What a compile hands back. The client starts from a zeroed record, sets the buffer descriptors, and reads the rest
// only after a success.
#pragma once

#include <array>
#include <span>

#include "common/il/tokens.h"
#include "compiler/api/chip_info.h"

namespace qor::sc {

using SCStage = il::ShaderType;

inline constexpr u32 kMaxStageRegisters = 32;

// The client's record of a buffer that it handed out. The compiler only passes its address back to the client.
struct SCOutputBufferDesc {
  void* address;
  u32 size;
};

template <u32 kSize>
struct SCRegisterMask {
  std::array<u32, kSize / 32> words;

  constexpr bool Has(u32 index) const { return index < kSize && (words[index / 32] >> index % 32 & 1) != 0; }

  // A register beyond the mask goes unrecorded.
  constexpr void Set(u32 index) {
    if (index < kSize) words[index / 32] |= 1u << index % 32;
  }
};

// A table inside the record.
template <typename Entry, u32 kCapacity>
struct SCFixedTable {
  u32 count;
  std::array<Entry, kCapacity> entries;

  constexpr bool IsFull() const { return count == kCapacity; }
  constexpr void Append(const Entry& entry) { entries[count++] = entry; }
  constexpr Entry* begin() { return entries.data(); }
  constexpr Entry* end() { return entries.data() + count; }
  constexpr const Entry* begin() const { return entries.data(); }
  constexpr const Entry* end() const { return entries.data() + count; }
};

// A table in the client's memory. One that is absent or full drops further entries.
template <typename Entry>
struct SCClientTable {
  Entry* entries;
  u32 capacity;
  u32 count;

  constexpr Entry* Append() { return entries && count < capacity ? &entries[count++] : nullptr; }
  constexpr Entry* begin() const { return entries; }
  constexpr Entry* end() const { return entries + count; }
};

struct SCStatistics {
  u32 instructions;
  u32 vgprs;
  u32 sgprs;
  u32 vectorAluInstructions;
  u32 vectorMemoryInstructions;
  u32 dataShareInstructions;
  u32 exportInstructions;
  u32 scalarInstructions;
};

// A literal register whose value the client must supply.
struct SCLiteralEntry {
  u32 registerId;
  std::array<u32, 4> values;
};

// One component of a literal register, and where its value comes from.
struct SCLiteralComponentEntry {
  static constexpr u32 kInteger = 0;
  static constexpr u32 kFloat = 1;

  u32 registerId;
  u32 component;
  i32 kind;
  std::array<i32, 3> operands;
  u32 value;
  std::array<u32, 3> optionalOperands;
};

// A component of a constant buffer that the code depends on.
struct SCBindingEntry {
  u32 slot : 8;
  u32 index : 14;
  u32 select : 2;
  u32 flag : 8;
};

// The registers, buffers and literals that the source program names.
struct SCRegisterUsage {
  // Of `written`. The marks of the resources that are gathered from follow theirs.
  static constexpr u32 kNumRecordedResources = 256;

  SCClientTable<SCLiteralComponentEntry> floatComponents;
  SCClientTable<SCLiteralComponentEntry> integerComponents;
  SCClientTable<SCLiteralEntry> floatLiterals;
  SCClientTable<SCLiteralEntry> integerLiterals;
  SCClientTable<SCLiteralEntry> booleanLiterals;

  SCRegisterMask<768> written;
  SCRegisterMask<256> read;
  SCRegisterMask<256> referencedByLiterals;
  // The constant registers of each kind that the program's literal declarations define.
  SCRegisterMask<256> floatConstantsUsed;
  SCRegisterMask<256> integerConstantsUsed;
  SCRegisterMask<256> booleanConstantsUsed;
  u32 constantBuffers;                          // Bit (slot mod 32) of each buffer that is read.
  u32 samplers;                                 // Likewise.
  u32 variablePowerCount;                       // Powers x^y whose exponent is not known when compiling.
  SCRegisterMask<256> variablePowerRegisters;   // The registers that supply those exponents.
  SCRegisterMask<kNumRecordedResources> views;  // Each that an access may reach, also through an index.
  SCRegisterMask<1024> uavs;
  SCRegisterMask<1024> readOnlyUavs;
  SCFixedTable<SCBindingEntry, 16> bindings;

  SCRegisterMask<256> alphaInputs;  // The declared input registers that the alpha of a colour output is computed from.
  std::array<SCRegisterMask<256>, 32> declaredByType;
  std::array<SCRegisterMask<256>, 4> declaredByComponent;
  std::array<u16, 256> declarationCounts;
};

struct SCDebugSection {
  const char* name;
  void* data;
  u32 size;
};

// What a vertex shader that was compiled as a subroutine of a dispatch tells its caller.
struct SCDispatchDrawInfo {
  struct ReturnedVgprs {
    u16 first;
    u16 count;
  };

  u16 returnAddressSgpr;
  std::array<ReturnedVgprs, 2> returned;
  SCRegisterMask<128> writtenSgprs;
  SCRegisterMask<256> writtenVgprs;
};

// One machine program.
struct SCProgramResult {
  SCOutputBufferDesc* codeBuffer;  // Set by the client.
  SCOutputBufferDesc* dataBuffer;  // Set by the client; for the constants that lie behind the code.

  void* code;
  u32 codePrefixBytes;
  u32 codeSize;  // In bytes, with the prefix.

  Flags<SCLayoutFlag> layoutFlags;
  u32 registerEntryCount;
  SCUserRegEntry* registerEntries;
  u32 tableEntryCount;
  SCUserRegEntry* tableEntries;

  // What a wave must be given: the registers of the code, of the hardware and of the client.
  u32 vgprCount;
  u32 sgprCount;
  u32 reservedVgprCount;
  u32 reservedSgprCount;
  u32 codeVgprCount;
  u32 codeSgprCount;

  u32 floatMode;
  bool clampsNanToZero;
  bool ieeeMode;
  bool clampsF16Overflow;
  bool declaresPrimitiveId;
  bool usesPrimitiveId;  // The final code still reads it.
  bool readsIndexedInputs;

  u32 scratchDwords;  // For each thread.
  bool dynamicStack;  // The call stack has a fixed size, since the depth of its calls is not known.
  u32 sharedMemoryBytes;

  u32 resourceWord2;  // The image of the stage's second program-resource register.

  SCDebugSection debugImage;
  SCDebugSection scratchOffsets;
  // The scalar register that holds the wave's scratch offset, when the code sets scratch up.
  bool hasScratchWaveOffset;
  u16 scratchWaveOffsetSgpr;
  SCDispatchDrawInfo dispatchDraw;
};

struct SCPsInputEntry {
  static constexpr u8 kAnyIndexSemantic = 9;  // Matches an output whatever its index.

  u8 semantic;
  u8 semanticIndex;
  u8 componentMask;
  u8 registerIndex;  // The interpolator.
  u8 defaultValue;   // Which constant it reads when no output matches.
  bool isFlat;
  bool flagA;
  bool is16Bit;
  bool isPacked;  // Holds two 16-bit attributes.
  u8 highSemanticIndex;
  u8 extra;
  // The sign bit of the entry's first word, which the driver's clip of linear attributes follows. The compiler marks
  // no input so: the bit lies above every field that it writes.
  bool isNegative;
};

struct SCOutputEntry {
  u8 semantic;
  u8 semanticIndex;
  u8 registerIndex;  // The parameter that it is exported to.
  bool is16Bit;
  bool isPacked;
  u8 highSemanticIndex;
  u8 extra;
};

struct SCVertexInputEntry {
  u8 semantic;
  u8 semanticIndex;
  u8 componentMask;
  u8 registerIndex;
  u8 componentCountMinus1;
};

struct SCRegUsageEntry {
  u8 firstIndex;
  u8 secondIndex;
  u8 componentMask;
};

// The interface registers that the final code touches, in rising order of their indices.
template <u32 kCapacity>
struct SCRegUsageTable : SCFixedTable<SCRegUsageEntry, kCapacity> {
  bool hasIndexedAccess;  // Such an access has no entry.
};
using SCPatchUsageTable = SCRegUsageTable<kMaxStageRegisters>;
using SCControlPointUsageTable = SCRegUsageTable<kMaxStageRegisters * kMaxStageRegisters>;

// Lets the client redo a colour target's export for another format without compiling again.
struct SCExportPatch {
  static constexpr u32 kNoExport = UINT32_MAX;
  static constexpr u32 kMaxDwords = 6;

  u32 codeOffset;  // In dwords.
  std::array<std::array<u32, kMaxDwords>, kNumExportFormats> variants;
};

struct SCExportPatchTable {
  u32 dwordsPerVariant;
  std::array<SCExportPatch, kMaxColorTargets> targets;
};

// Where the words of the colour targets' exports stand.
enum class SCExportSequenceMode : u32 {
  InPlace = 0,       // Each target's sequence converts and exports; the first table holds them.
  ExportsApart = 2,  // The exports stand behind all the conversions: the second table holds them.
};

// Here and below, a "word" is the image of a hardware register.
struct SCPixelResult {
  SCFixedTable<SCPsInputEntry, kMaxStageRegisters> inputs;  // Sorted by semantic, then index.
  u32 depthExportFormat;
  u32 inputControlWord;
  u32 inputEnableWord;
  u32 shaderControlWord;
  u32 colorExportMask;   // Four bits for each target.
  u32 positionLocation;  // Where in the pixel the position input is taken.
  bool runsPerSample;
  SCExportSequenceMode exportSequenceMode;
  std::array<SCExportPatchTable, 2> exportPatches;
  u32 exportMode;  // Twice the number of colour targets, plus 1 if the depth target is written.

  std::span<const SCExportPatchTable> ExportPatchesInUse() const {
    return {exportPatches.data(), exportSequenceMode == SCExportSequenceMode::ExportsApart ? 2u : 1u};
  }
};

// Of a vertex shader, a domain shader, or a geometry shader's copy shader.
struct SCVertexResult {
  // On entry, the semantic and its index that the client gives each input slot.
  SCFixedTable<SCVertexInputEntry, kMaxStageRegisters> inputs;
  SCFixedTable<SCOutputEntry, kMaxStageRegisters> outputs;
  u32 outputSlotCount;

  u32 outputControlWord;
  u32 parameterExportWord;
  u32 positionExportWord;
  u32 streamOutWord;
  u32 highestInputVgpr;

  u32 outputDwords;
  u32 exportRingStride;  // When it runs as the export stage.
  u32 localOutputCount;  // When it runs as the local stage.
  bool readsPrimitiveId;

  SCPatchUsageTable patchInputs;
  SCControlPointUsageTable controlPointInputs;
};

struct SCGeometryResult {
  u32 outputPrimitiveWord;
  u32 instanceCountWord;
  u32 maxOutputVertices;
  std::array<u32, kMaxStreams> streamVertexSizes;
  u32 ringSize;
  bool hasMatchingExportChain;
  SCControlPointUsageTable inputs;

  SCProgramResult copyProgram;  // The client sets its code buffer.
  SCVertexResult copyShader;
};

enum class SCTessDomain : u32 { Isoline = 0, Triangle = 1, Quad = 2, None = 3 };

struct SCHullResult {
  u32 inputControlPoints;
  u32 outputControlPoints;
  u32 outputControlPointSize;  // In bytes; 0 when the inputs pass through.
  u32 patchConstantCount;
  u32 threadsPerPatch;
  u32 factorBytes;  // Of one patch.
  SCTessDomain domain;
  u32 partitioning;
  u32 outputTopology;
  float maxTessFactor;
  u32 firstFactorIndex;
  SCControlPointUsageTable outputs;
  SCControlPointUsageTable inputs;
};

struct SCComputeResult {
  u32 ldsDwordsPerThread;
  std::array<u32, 3> groupSize;  // y and z are 0 when the shader declares one dimension.
};

struct SCClassicStageResult;

// Of the parts by stage, only that of `stage` is written; a domain shader writes `vertex`.
struct SCShaderResult : SCProgramResult {
  SCStage stage;
  u32 generationCode;
  // Set by the client on the earlier generations: the record that receives the stage's hardware descriptor, and
  // whose input slots say on entry what the client gives each. Without one the descriptor is not kept.
  SCClassicStageResult* classicStage = nullptr;
  SCStatistics statistics;
  SCRegisterUsage usage;

  SCVertexResult vertex;
  SCHullResult hull;
  SCGeometryResult geometry;
  SCPixelResult pixel;
  SCComputeResult compute;
};

}  // namespace qor::sc
