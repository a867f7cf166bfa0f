// The finished programs: how many compute waves fit at once, and the copy of the laid-out words into the client's
// buffers.
#include <cstring>

#include "compiler/api/classic_result.h"
#include "compiler/core/compiler.h"
#include "compiler/core/retry_strategy.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

constexpr u32 kCfWordBytes = 8;
constexpr u32 kAluWordBytes = 8;
constexpr u32 kFetchWordBytes = 16;
// The estimate counts a fetch word without its filler dword.
constexpr u32 kEstimatedFetchWordBytes = 12;

constexpr u32 kThreadsPerSimd = 768;
constexpr u32 kThreadsPerSimdWide = 1024;
// The chips whose SIMDs run the wider count of threads.
constexpr u32 kWideSimdGeneration = 5;
constexpr i32 kMaxResidentGroups = 16;
constexpr u32 kSharedMemoryRounding = 4;
// The register ranges that the statistics count.
constexpr u32 kOrdinaryRange = 0, kClauseLocalRange = 2;
// Bytes of memory that the waves of generations 5 and 6 share; the older chips have none.
constexpr u32 kSharedMemoryCapacity = 4096;

template <typename Word>
void CopyArea(std::span<u8> image, u32 end, const SCArenaVector<Word>& words, u32 wordBytes) {
  if (words.empty()) return;
  const u32 bytes = wordBytes * words.size();
  std::memcpy(image.data() + (end - bytes), words.data(), bytes);
}

}  // namespace

SCResidency ComputeResidentWaves(const SCResidencyInputs& in) {
  const u32 wave = in.threadsPerWave;
  const u32 threads = in.groupSize;
  const i32 wavesPerGroup = i32(DivRoundUp(threads, wave));
  if (threads == 0) return {1};
  if (in.sharedBytesPerThread == 0) return {wavesPerGroup};

  const u32 simdThreads = in.wideSimd ? kThreadsPerSimdWide : kThreadsPerSimd;
  i32 groups = i32(simdThreads / wave) / wavesPerGroup;
  const u32 capacity = in.sharedCapacity;
  if (AlignUp(threads, kSharedMemoryRounding) * in.sharedBytesPerThread > capacity) {
    return {0, SCError::ScratchLimit};
  }
  if (in.singleGroup) {
    groups = 1;
  } else {
    const u32 waveShared = in.sharedBytesPerThread * AlignUp(threads, wave);
    if (waveShared > capacity) {
      groups = 1;
    } else if (waveShared > 0) {
      groups = std::min(groups, i32(capacity / waveShared));
    }
  }

  if (in.usedRegisters > 0) {
    i32 available = i32(in.registersPerThread) - i32(in.reservedRegisters);
    if (in.hasRegisterMarkers && wavesPerGroup >= 2) available -= groups;
    const i32 waves = available / i32(in.usedRegisters);
    if (waves < wavesPerGroup) return {0, SCError::OutOfRegisters};
    groups = std::min(groups, waves / wavesPerGroup);
  }

  const i32 limited = std::min(groups, kMaxResidentGroups);
  if (limited <= 0) return {limited * wavesPerGroup};
  return {(1 << Log2(u32(limited))) * wavesPerGroup};
}

i32 SCClassicProgramBuilder::ComputeResidentWaves() const {
  const SCResidency residency = qor::sc::ComputeResidentWaves(GatherResidencyInputs());
  switch (residency.error) {
    case SCError::None: return residency.waves;
    case SCError::ScratchLimit: compiler_.Fail(residency.error, "the group's shared memory does not fit");
    default: compiler_.Fail(residency.error, "the registers do not allow one group");
  }
}

// The program's size is weighed by its ALU groups against its fetches, and by how full the groups are.
SCAttemptMeasures SCClassicProgramBuilder::MeasureAttempt() const {
  const SCResidencyInputs residency = GatherResidencyInputs();
  return {.registerCount = i32(residency.usedRegisters),
          .reservedRegisters = residency.reservedRegisters,
          .sharedMemoryBytes = compiler_.Unit().compute.ldsBytes,
          .unitValueB = aluGroupTotal,
          .unitValueD = fetchTotal,
          .unitValueE = residency.groupSize,
          .weightedCounts = groupSizeHistogram};
}

// These targets make no variant for more waves: only the smallest program is worth another attempt.
SCOccupancyFacts SCClassicProgramBuilder::OccupancyFacts() const {
  const SCResidencyInputs residency = GatherResidencyInputs();
  // The program-size check's unit, the thread's temporaries, tells a narrow compute program; nothing else reads it.
  const bool compute = compiler_.Stage() == SCStage::Compute;
  return {.registersAvailable = residency.registersPerThread,
          .sharedMemoryAvailable = residency.sharedCapacity,
          .threadGroupGranule = i32(residency.threadsPerWave),
          .codeSizeUnit = compute ? i32(target_.GetMaxTempRegisters()) : 0,
          .chipAllowsVariants = false,
          .targetHasOccupancyVariants = false};
}

SCResidencyInputs SCClassicProgramBuilder::GatherResidencyInputs() const {
  const SCShaderUnit& unit = compiler_.Unit();
  const ComputeState& compute = unit.compute;
  return {.threadsPerWave = target_.GetWaveSize(),
          .groupSize = compute.Shape().Product(),
          .sharedBytesPerThread = 4 * compute.ldsDwordsPerThread,
          .singleGroup = compute.singleGroupResident,
          .wideSimd = target_.Family() == kWideSimdGeneration,
          .sharedCapacity = target_.Family() >= 5 ? kSharedMemoryCapacity : 0,
          .registersPerThread = target_.GetRegisterPool(),
          .reservedRegisters = target_.GetReservedRegistersA(),
          .hasRegisterMarkers = compute.preallocatedRegisters != 0 || compute.localSizeExtra != 0,
          .usedRegisters = OrdinaryRegisterCount()};
}

// The registers of one range up to the highest in use, those that the hardware loads with inputs among them, read or
// not.
u32 SCClassicProgramBuilder::RangeRegisterCount(u32 range) const {
  return u32(FindHighestUsedInRange(compiler_.Unit(), range) + 1);
}

// A thread is given the registers that its words name too, where no allocation marked them used.
u32 SCClassicProgramBuilder::OrdinaryRegisterCount() const {
  return std::max(wordRegisters, RangeRegisterCount(kOrdinaryRange));
}

void SCClassicProgramBuilder::FinishProgram() {
  if (clauseKind != ClauseKind::None) CloseClause();
  stats.cfWords = CfCount();
  LayoutProgram(false);
  if (copy_) {
    aluWordBase = 0;
    copyParameterExports = 0;
    BuildCopyProgram();
    LayoutProgram(true);
  }
  if (compiler_.Stage() == SCStage::Compute && target_.Family() >= 5) {
    ComputeState& compute = compiler_.Unit().compute;
    compute.residentWaves = ComputeResidentWaves();
    const u32 wavesPerGroup = DivRoundUp(compute.Shape().Product(), target_.GetWaveSize());
    const u32 groups = i32(wavesPerGroup) <= 0 ? 1 : u32(compute.residentWaves) / wavesPerGroup;
    // The program reads how many of its groups run at once from literals that selection left for it.
    const std::span<u32> dwords{reinterpret_cast<u32*>(main_.alu.data()), 2 * main_.alu.size()};
    for (const u32 position : literalRelocs) {
      if (position >= dwords.size()) compiler_.Fail(SCError::Internal, "a literal outside the ALU words");
      dwords[position] = groups - 1;
    }
  }
  stats.registers = {OrdinaryRegisterCount(), RangeRegisterCount(kClauseLocalRange)};
  stats.instructions = stats.cfWords + fetchTotal + aluGroupTotal;
}

u32 SCClassicProgramBuilder::EstimateProgramSize() const {
  return kEstimatedFetchWordBytes * main_.fetch.size() + kCfWordBytes * (main_.cf.size() + main_.alu.size());
}

// The gaps between the areas are zero, so that the same program always gives the same bytes.
void SCClassicProgramBuilder::CopyImage(const SCProgramStreams& program, const SCProgramLayout& layout,
                                        std::span<u8> image) const {
  std::memset(image.data(), 0, image.size());
  std::memcpy(image.data(), program.cf.data(), kCfWordBytes * program.cf.size());
  CopyArea(image, layout.aluEnd, program.alu, kAluWordBytes);
  CopyArea(image, layout.fetchEnd, program.fetch, kFetchWordBytes);
}

u32 SCClassicProgramBuilder::EmitProgramImage(SCClassicStageResult& result) {
  SCClassicStageState& state = target_.state;
  state.cfBytes[0] = kCfWordBytes * main_.cf.size();
  const i32 depth = subroutineFlag ? 32 * maxLocalStackDepth + savedLocalStackDepth : maxStackDepth;
  state.cfStackRequirement = u32(depth + maxExtraStackUnits) + extraStackEntries;

  const u32 size = layouts_[0].ImageSize();
  void* const buffer = target_.AllocateStageCodeBuffer(result, size, /*mainProgram=*/true);
  CopyImage(main_, layouts_[0], {static_cast<u8*>(buffer), size});
  if (copy_) {
    state.cfBytes[1] = kCfWordBytes * copy_->cf.size();
    const u32 copySize = layouts_[1].ImageSize();
    void* const copyBuffer = target_.AllocateStageCodeBuffer(result, copySize, /*mainProgram=*/false);
    CopyImage(*copy_, layouts_[1], {static_cast<u8*>(copyBuffer), copySize});
  }
  return size / 4;
}

// The buffer is the first block's size: a later block must fit in it.
void SCClassicProgramBuilder::StoreEmbeddedData(SCClassicStageResult& result, std::span<const u32> block) {
  if (block.empty()) compiler_.Fail(SCError::InvalidShader, "embedded data without its length");
  const u32 count = block[0];
  if (count > block.size() - 1) compiler_.Fail(SCError::InvalidShader, "embedded data past the end of its block");
  if (!embeddedData) {
    embeddedData = static_cast<u32*>(compiler_.AllocOutputBuffer(4 * count, result.common.embeddedData));
    embeddedDataSize = count;
  }
  if (count > embeddedDataSize) compiler_.Fail(SCError::Unsupported, "embedded data larger than its buffer");
  std::memcpy(embeddedData, block.data() + 1, 4 * count);
}

}  // namespace qor::sc
