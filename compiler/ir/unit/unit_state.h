// What a program declares about itself, as the translation records it in the shader unit.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <optional>

#include "common/il/controls.h"
#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/channels.h"
#include "compiler/ir/payloads.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCBlock;
class SCIlSymbol;
class SCInst;
class SCScratchSlots;

// The writes of the outputs that get special treatment. Null where the program has none.
struct StageOutputs {
  SCInst* color = nullptr;  // Of target 0.
  SCInst* depth = nullptr;
  SCInst* sampleMask = nullptr;
  SCInst* stencil = nullptr;
  SCInst* stencilOp = nullptr;
  SCInst* position = nullptr;
  SCInst* pointSize = nullptr;
  SCInst* edgeFlag = nullptr;
  SCInst* renderTargetIndex = nullptr;
  SCInst* viewportIndex = nullptr;

  SCInst* positionCollector = nullptr;
  SCInst* paramCollector = nullptr;

  i32 highestRegister = -1;

  // An instruction that is removed must be named by none of the writes.
  void Forget(const SCInst* inst) {
    for (SCInst** const write : {&color, &depth, &sampleMask, &stencil, &stencilOp, &position, &pointSize, &edgeFlag,
                                 &renderTargetIndex, &viewportIndex, &positionCollector, &paramCollector}) {
      if (*write == inst) *write = nullptr;
    }
  }
};

// Both ends are included.
struct RegisterRange {
  i32 low = INT_MAX;
  i32 high = -1;

  bool Empty() const { return high < low; }
  bool Contains(i32 number) const { return low <= number && number <= high; }
  void Include(i32 number) {
    low = std::min(low, number);
    high = std::max(high, number);
  }
};

enum class IoRangeFlag : u8 {
  ParamRangeFixed = 0x1,  // `indexedParams` has been set.
  VertexRangeFixed = 0x2,
  VertexInputsIndexedByLoop = 0x4,
  VertexInputsIndexed = 0x8,
  ParamsIndexedByLoop = 0x10,
  ParamsIndexed = 0x20,
  GeometryInputsIndexed = 0x40,
  AlternativeInputLayout = 0x80,  // The vertex inputs take the registers of `alternativeInputs`.
};
QOR_FLAGS(IoRangeFlag)

// How the program declares its parameters, which decides where their indices are found.
enum class IoDeclMode : u8 { None = 0, ByRegisterType = 1, ByUsage = 2, Generic = 3 };

// More registers than any generation gives a thread.
inline constexpr u32 kInputRegisterSlots = 256;

// Parameters are the inputs of a pixel shader, or the outputs of the stages before it.
struct IoRanges {
  Flags<IoRangeFlag> flags;
  IoDeclMode mode = IoDeclMode::None;
  RegType indexedType = RegType::Temp;
  RegisterRange params;
  RegisterRange vertexInputs;
  RegisterRange indexedParams;
  RegisterRange indexedVertexInputs;
  RegisterRange extraVertexInputs;
  RegisterRange alternativeInputs;
  i32 paramShift = 0;  // Hardware register minus declared register.
  i32 vertexInputShift = 0;

  SCInst* pixelInputList = nullptr;
  SCInst* vertexInputList = nullptr;
  i32 vertexInputArray = -1;  // The Array register into which indexed vertex inputs are copied.
  i32 highestInputRegister = -1;
  // Every register that an input was given, however high.
  std::bitset<kInputRegisterSlots> inputRegisters;

  // False for a register past every register file, which no input can have.
  [[nodiscard]] bool NoteInputRegister(i32 number) {
    if (number < 0 || u32(number) >= kInputRegisterSlots) return false;
    highestInputRegister = std::max(highestInputRegister, number);
    inputRegisters.set(u32(number));
    return true;
  }

  // The stream of a geometry shader, or the section of a pixel shader, that was declared last.
  i32 section = -1;
  // Each runs for the pixels of one section, and declares the inputs as that section interpolates them.
  std::array<SCBlock*, 4> sectionBlocks{};
};

// A size of zero is not declared.
struct Size3 {
  u32 x = 0;
  u32 y = 0;
  u32 z = 0;

  u32 Product() const { return x * y * z; }
};

// How the hardware hands a compute program the places of its thread and its group, chosen when the program first
// asks for one. The earlier generations set up either form of register 0: the padded form holds in x the thread's place
// in the dispatch, counted in groups rounded up to whole waves; the plain one holds the thread's place in its group in
// x, in the dispatch in y and its group's in w. Later ones give each place in three dimensions.
enum class ThreadIdMode : u8 { Unchosen = 0, PaddedFlat = 1, Flat = 2, Dimensional = 3 };

struct ComputeState {
  // The width, height and depth that the declaration gave; a declaration of one count of threads leaves them 0 and
  // gives the count in the single word.
  Size3 groupSize;
  u32 singleGroupSize = 0;
  Size3 groupCount;
  u32 ldsBytes = 0;
  // Where the window through which the pixels of a quad exchange their derivatives starts; -1 until it is taken.
  i32 ldsScratchBase = -1;
  u32 ldsDwordsPerThread = 0;
  bool keepsBarriers = false;        // Even where the group fits in one wave, whose threads never wait for each other.
  bool waitsForDispatch = false;     // A barrier of every wave of the dispatch was placed.
  bool singleGroupResident = false;  // Only one group at a time may be resident on a SIMD of the earlier generations.
  // The earlier generations' code generator: registers it takes before allocation, and a further per-thread size,
  // any of which leaves a group one register of its share.
  u32 preallocatedRegisters = 0;
  i32 localSizeExtra = 0;
  // The earlier generations' finished program: the waves of its groups that run at once.
  i32 residentWaves = 0;

  SCIlSymbol* groupCountValue = nullptr;
  SCIlSymbol* groupSizeValue = nullptr;
  ThreadIdMode threadIdMode = ThreadIdMode::Unchosen;

  // The group's threads in three dimensions, a single count standing as its width.
  Size3 Shape() const { return groupSize.x != 0 || singleGroupSize == 0 ? groupSize : Size3{singleGroupSize, 1, 1}; }
};

// How allocation of the earlier generations numbers the registers that it adds: as temporaries after the hardware
// registers; by live ranges, whose records take the new numbers; or, after registers were merged, through the unit's
// table of merged registers.
enum class ClassicRegisterNumbering : u8 { Temporaries = 0, Ranges = 1, Merged = 2 };
// How far the earlier generations' allocation has brought the unit's register numbers.
enum class ClassicAllocStage : u8 { None = 0, Numbered = 4 };

// The earlier generations' allocation works on indices: the hardware registers first, then the virtual registers.
// The file falls into four ranges of hardware registers: the temporaries, and above them the three kinds of reserved
// registers. Per index the maps keep the hardware register it stands for (-1 for a virtual one) and its range; per
// hardware register its order within its range.
struct ClassicRegisterMaps {
  static constexpr u32 kRanges = 4;
  static constexpr i32 kUnset = -1;

  std::array<i32, kRanges> rangeLow{};
  std::array<i32, kRanges> rangeHigh{};  // One past the range's last register.
  i32 numVirtualRegs = 0;
  i32 numUsedPhysRegs = 0;  // Hardware registers in use when the maps were set up.
  // The same, kept from set-up. New temporaries are numbered after the hardware registers instead.
  i32 numUsedPhysRegsCopy = 0;
  i32 regMapTotal = 0;  // Indices in use.
  i32 nextReservedIndex = 0;
  // Per range, the hardware registers that bound values hold, and the virtual registers that values are numbered
  // with; new temporaries count among those of range 0.
  std::array<i32, kRanges> physCount{};
  std::array<i32, kRanges> virtualCount{};
  // Of equal length, or absent before the maps are set up.
  SCArenaVector<i32>* regMapPhys = nullptr;
  SCArenaVector<i32>* regMapRange = nullptr;
  SCArenaVector<i32>* regMapOrder = nullptr;
  // Where present, each index stands for itself; it grows with the others.
  SCArenaVector<i32>* regMapIdentity = nullptr;

  u32 Size() const { return regMapPhys ? regMapPhys->size() : 0; }
  // The indices that the numbering gave hardware registers: the first ones.
  u32 HardwareIndices() const {
    u32 count = 0;
    for (const i32 n : physCount) count += u32(n);
    return count;
  }
};

// What the earlier generations' code generator notes about the unit for the stage descriptor.
// What the earlier generations' selection saved of the control flow, over the unit's selections.
struct SCClassicFlowCounts {
  u32 aluGroups = 0;        // ALU groups, those of the control flow included.
  u32 foldedFlowWords = 0;  // Pushes, pops, elses, breaks and continues that ALU-clause words took over.
  u32 mergedPops = 0;       // Pops that an earlier pop word took over.
};

struct ClassicUnitState {
  SCClassicFlowCounts flowCounts;
  std::array<u32, 5> fetchCounts{};  // Of ALU groups of one to five words, as selection left them.
  u32 fetchWord = 0;
  u32 paramCountWord = 0;
  u32 pixelUnitWord = 0;
  u32 lastParamIndex = 0;
  // The two kinds of memory barrier that the code needs.
  bool readsGlobalMemory = false;
  bool writesGlobalMemory = false;
  u32 geometryMode = 0;
  u32 csWordC = 0;
  u32 csLocalFlag = 0;
  u32 csWordD = 0;
  // What the bundle scheduler leaves the code generator: set bits are the hardware registers that the groups use,
  // general registers first, then the clause temporaries and the reserved registers.
  SCBitVector groupRegisters;
  // Advanced once for each block whose register liveness the bundle scheduler computes (SCBlock::livenessEpoch).
  u32 livenessEpoch = 1;
  // Where the bundle scheduler moved the entry block's instructions: the block in which the program's code begins.
  SCBlock* firstCodeBlock = nullptr;
  // Instructions numbered above this were made by the clause repairs, which leave them alone.
  u32 instWatermark = ~0u;
  u32 crossClauseCopies = 0;

  // Allocation's numbering of registers: the hardware registers first, then the temporaries.
  ClassicRegisterNumbering numbering = ClassicRegisterNumbering::Temporaries;
  u32 hardwareRegisters = 0;
  u32 temporaries = 0;
  u32 registerCount = 0;  // Numbers below are taken.
  ClassicAllocStage allocStage = ClassicAllocStage::None;
  // Per register, from the number-ranges numbering on: its class and the register it was merged into (-1 for none).
  SCArenaVector<i32>* registerClasses = nullptr;
  SCArenaVector<i32>* registerRemap = nullptr;
  ClassicRegisterMaps maps;

  // The outputs of the writes that were combined before allocation, from the first on.
  SCArenaVector<SCOutputRecord>* combinedOutputs = nullptr;

  // A geometry program's ring, in outputs: the declared vertices' outputs, where its emits place the vertices.
  u32 ringStride = 0;
  // The size of the "P" memory's array, where a declaration gives one: without it no access to that memory can be
  // encoded.
  std::optional<u32> pArraySize;
  // What the data-share writes carry of the unit: the stride of its share, and a mode, 1 clearing each write word's
  // last bit.
  u32 shareStride = 0;
  u32 shareMode = 0;
  // Set by the target for the guarded memory writes of a unit under option 204.
  bool writeGuard = false;
  // The definition whose value only the program image knows (how many of the unit's groups run at once, less one): a
  // source that reads it takes a literal of its group that the image fills in.
  const SCInst* relocatableLiteral = nullptr;

  // The hardware registers that hold the arrays placed in registers, which allocation gives no other value.
  u32 arrayRegistersBegin = 0;
  u32 arrayRegistersEnd = 0;

  // Spilling: the scratch slots and their symbol, from the first spill on.
  SCScratchSlots* scratch = nullptr;
  u32 spillIterations = 0;  // Allocation iterations that ended in spilling.
  u32 spillStores = 0;
  u32 spilledChannels = 0;
  u32 scratchSlotsInUse = 0;

  // What the allocation iterations count over the whole unit.
  u32 preparedMark = 0;  // 5 once an allocation build has been prepared.
  u32 coalescingIterations = 0;
  u32 coalescedMoves = 0;
  u32 insertedCopies = 0;
  u32 firstClauseStarts = 0;
  i32 clauseStartDifference = 0;  // Of the latest graph against the first.
};

// Which registers of the earlier generations an allocated value may share: ordinary ones, registers valid only in
// the clause that writes them, and those valid only for the group that reads them next. A register without an entry
// in the unit's class table (-1) is ordinary.
enum class ClassicRegisterClass : i32 { Ordinary = 0, ClauseLocal = 2, GroupLocal = 3 };

struct GeometryState {
  il::InputPrimitive inputPrimitive = il::InputPrimitive::Undefined;
  // The Array register that holds the offsets of the declared vertices, for the reads whose vertex is computed; -1
  // until the first of them.
  i32 vertexOffsetTable = -1;
  // On the earlier generations the offsets wait in registers that a computed vertex reaches through its index: the
  // list that keeps them, null until the first such read.
  SCInst* vertexOffsetList = nullptr;
  std::array<il::OutputTopology, 4> outputTopology{};  // By stream.
  u32 maxOutputVertices = 0;
  u32 instanceCount = 0;
};

// The outputs that hold tessellation factors of one kind.
struct TessFactorDecl {
  RegisterRange registers;
  i32 channel = -1;
};

struct TessellationState {
  u32 inputControlPoints = 0;
  u32 outputControlPoints = 0;
  il::TessDomain domain{};
  il::TessPartitioning partitioning{};
  il::TessOutputPrimitive outputPrimitive{};
  float maxTessFactor = 0;

  u32 outputRegisters = 0;      // Of one control point.
  u32 patchConstRegisters = 0;  // Of one patch.
  u32 controlPointStride = 0;   // In bytes.
  u32 threadsPerPatch = 0;
  bool passesControlPointsThrough = true;  // No output control point is declared: they are the inputs.
  TessFactorDecl outerFactors;
  TessFactorDecl innerFactors;
};

// How many elements of a private array share one dword of scratch memory.
enum class ArrayPacking : u8 {
  Dword,  // One element a dword.
  Half,   // Two 16-bit elements a dword.
  Byte,   // Four byte elements a dword.
};

// A private array in scratch memory.
struct ArrayInfo {
  u32 size = 0;  // In vectors.
  ChannelSet writtenChannels;
  bool isAllocated = false;
  bool isIndexed = false;     // Some access has an index that is no constant.
  bool keptInMemory = false;  // Never placed in registers, whatever its size.
  ArrayPacking packing = ArrayPacking::Dword;

  // An array that uses only x, only x and y, or only x, y and z keeps its elements closer together.
  u32 DwordsPerElement() const {
    if (writtenChannels == kChannelsX) return 1;
    if (writtenChannels == kChannelsXY) return 2;
    return writtenChannels == kChannelsXYZ ? 3 : 4;
  }
};

}  // namespace qor::sc
