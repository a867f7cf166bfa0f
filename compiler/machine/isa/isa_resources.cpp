// The registers, memory limits and wait states of each generation.
#include "common/bits.h"
#include "common/wave_timing.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// Works out what one shader may use on the current chip: registers per wave, waves per SIMD for a
// given use, hazard waits, and a few hardware encodings. Scheduling limits fall back to the
// available register counts, which come from the chip's limits less its reserved registers, and
// for VGPRs also from how many waves of a group share a SIMD. Results are computed on each call
// from the chip data, the options and `shader.cfg`. A missing cfg therefore gives defaults, such
// as one wave per group, so set it before asking. `CreateRegisterBudget` is the one that also
// stores its result in the shader.
constexpr u32 kVgprGranule = wave_timing::kVgprGranule;
constexpr u32 kSgprGranule = wave_timing::kSgprGranule;
constexpr u32 kTrapSgprs = 16;
constexpr u32 kSecondFamilyMaxSgprs = 102;
constexpr u32 kUsualVgprBudget = 128;

// Chips that wrap SGPR numbers wrongly must give every wave this many.
constexpr u32 kFixedSgprAllocation = 96;

// By HwIdField.
constexpr BitField kHwIdFields[] = {{0, 4}, {4, 2}, {8, 4}, {12, 1}, {13, 2}, {16, 4}, {20, 4}, {24, 3}, {27, 3}};

// By Hazard and generation.
constexpr u8 kHazardWaitStates[][kNumIsaGenerations] = {
    {3, 2, 2, 2},  // VmemVgpr
    {2, 0, 0, 0},  // ExportVgpr
    {5, 5, 5, 5},  // ValuSgprToLane
    {0, 0, 2, 2},  // ValuVgprToDpp
    {0, 0, 5, 5},  // ExecToDpp
    {0, 1, 2, 2},  // HwRegister
    {0, 0, 5, 5},  // ValuSgprToVmem
    {0, 1, 1, 1},  // WideStoreData
};

enum class HwRegister { Mode = 1, HwId = 4 };

// The size is stored less one, so five bits cover 1 to 32 and a size of 0 has no encoding. Reading
// 4 bits at offset 8 of HwId gives 4 | 8 << 6 | 3 << 11 = 0x1A04.
u32 EncodeHwRegister(HwRegister hwRegister, u32 size, u32 offset) {
  return BitField{0, 6}(hwRegister) | BitField{6, 5}(offset) | BitField{11, 5}(size - 1);
}

}  // namespace

u32 SCIsaGeneration::GetWaveSize() const { return compiler_.Chip().waveSize; }
u32 SCIsaGeneration::GetUserDataRegisterLimit() const { return compiler_.Chip().userDataLimit; }

// Never returns 0, so callers may divide by a value derived from it. A group of 100 threads with
// 64 to a wave takes 2 waves.
u32 SCIsaGeneration::GetWavesPerGroup() const {
  const SCCfg* const cfg = compiler_.shader.cfg;
  if (compiler_.Stage() != SCStage::Compute || !cfg || cfg->groupThreadCount == 0) return 1;
  return DivRoundUp(cfg->groupThreadCount, GetWaveSize());
}

// All waves of a group must be resident together, so those on one SIMD share its registers.
u32 SCIsaGeneration::GetAvailableVgprs() const {
  const SCChipInfo& chip = compiler_.Chip();
  // Rounding up sizes the share for the fullest SIMD: with 4 SIMDs, a group of 5 waves puts 2 on
  // one of them, which halves the registers for each wave.
  const u32 share = std::min(chip.vgprLimit, kMaxVgprs) / DivRoundUp(GetWavesPerGroup(), kSimdsPerComputeUnit);
  // The inner minimum keeps the unsigned subtraction from wrapping when more is reserved than the
  // share holds; the result is then 0.
  return AlignDown(share - std::min(share, chip.reservedVgprCount), kVgprGranule);
}

u32 SCIsaGeneration::GetAvailableSgprs() const {
  const SCChipInfo& chip = compiler_.Chip();
  // Signed 64-bit, so that reserving more than the limit shows up below as a negative count.
  const i64 reserved = i64{chip.reservedSgprCount} + GetExtraSgprs();
  // The second family subtracts before it clamps, so reserved registers cost nothing while 102
  // remain: a limit of 112 with 6 reserved still gives 102. The first family clamps to its file
  // first and always pays for them.
  const i64 count = IsSecondFamily() ? std::min<i64>(chip.sgprLimit - reserved, kSecondFamilyMaxSgprs)
                                     : std::min(chip.sgprLimit, kMaxSgprs) - reserved;
  const u32 fixedLimit = kFixedSgprAllocation - (compiler_.IsOptionEnabled(Option::TrapSgprs) ? kTrapSgprs : 0);
  // With the wrap workaround, a count above 96, or above 80 when trap registers take 16 of those,
  // is an error and is not lowered to fit.
  if (count < 0 || (compiler_.IsOptionEnabled(Option::SgprWrapWorkaround) && count > fixedLimit)) {
    compiler_.Fail(SCError::OutOfRegisters);
  }
  return u32(count);
}

u32 SCIsaGeneration::GetSgprFileEnd() const { return IsSecondFamily() ? kSecondFamilyMaxSgprs : kMaxSgprs; }

// The pairs are VCC, the retry mask (second family) and the flat-scratch base; using one takes those before it too.
u32 SCIsaGeneration::GetExtraSgprs() const {
  const SCCfg* const cfg = compiler_.shader.cfg;
  // Flat scratch is tested first because its 6 registers already include the retry mask, so Xnack
  // adds nothing to them. The first family has no such pair and needs only 4.
  if (number_ >= 14 && cfg && cfg->flatScratchInit) return IsSecondFamily() ? 6 : 4;
  return HasExtraSgprOption() && compiler_.IsOptionEnabled(Option::Xnack) ? 4 : 2;
}

u32 SCIsaGeneration::GetShaderEngineCount() const { return compiler_.Chip().shaderEngineCount; }

u32 SCIsaGeneration::GetInputVgprSlots() const {
  return compiler_.Stage() == SCStage::Vertex || compiler_.Stage() == SCStage::Domain ? 4 : 8;
}

u32 SCIsaGeneration::GetWavesForVgprs(u32 count) const {
  if (count > compiler_.Chip().vgprLimit) return 1;
  // Zero is handled apart because it would divide by zero. With 256 registers and a granule of 4,
  // a count of 50 is allocated as 52, which leaves room for 4 waves.
  return count == 0 ? kMaxWavesPerSimd : std::min(kMaxVgprs / AlignUp(count, kVgprGranule), kMaxWavesPerSimd);
}

u32 SCIsaGeneration::GetWavesForSgprs(u32 count) const {
  count = std::min(count, compiler_.Chip().sgprLimit);
  if (count == 0) return kMaxWavesPerSimd;
  u32 allocated = AlignUp(count, kSgprGranule) + (compiler_.IsOptionEnabled(Option::TrapSgprs) ? kTrapSgprs : 0);
  // Replaces the sum above instead of adding to it, since the 96 already include any trap
  // registers.
  if (compiler_.IsOptionEnabled(Option::SgprWrapWorkaround)) allocated = kFixedSgprAllocation;
  return std::min(GetSgprFileSize() / allocated, kMaxWavesPerSimd);
}

u32 SCIsaGeneration::GetWavesForRegisters(u32 sgprs, u32 vgprs) const {
  return std::min(GetWavesForSgprs(sgprs), GetWavesForVgprs(vgprs));
}

u32 SCIsaGeneration::GetWavesForLds(u32 bytes) const {
  if (bytes == 0 || bytes >= GetLdsBytesPerComputeUnit()) return kMaxWavesPerSimd;
  const u32 groups = GetLdsBytesPerComputeUnit() / bytes;
  // A group whose size is known only at dispatch counts as one wave here, not as the largest group.
  const SCCfg* const cfg = compiler_.shader.cfg;
  const u32 waves = cfg && cfg->groupSizeAtDispatch ? 1 : GetWavesPerGroup();
  // Rounds up to the waves on the fullest SIMD. With 65536 bytes and 4 SIMDs, groups of 20000
  // bytes and 2 waves fit 3 times, and their 6 waves put 2 on a SIMD.
  return std::min(DivRoundUp(groups * waves, kSimdsPerComputeUnit), kMaxWavesPerSimd);
}

u32 SCIsaGeneration::GetAllocationGranule() const {
  const SCAllocatorMode mode = compiler_.Chip().tuning.allocatorMode;
  return mode == SCAllocatorMode::Default || mode == SCAllocatorMode::Mode5 ? 4 : 8;
}

// The reverse of `GetWavesForVgprs`: the most registers that still let this many waves fit. With
// 256 registers and a granule of 4, 10 waves give 25, rounded down to 24. Zero waves asks for no
// sharing and gets the chip's limit.
u32 SCIsaGeneration::GetVgprLimitForWaves(u32 waves) const {
  const u32 limit = compiler_.Chip().vgprLimit;
  return waves == 0 ? limit : std::min(AlignDown(kMaxVgprs / std::min(waves, kMaxWavesPerSimd), kVgprGranule), limit);
}

u32 SCIsaGeneration::GetSgprLimitForWaves(u32 waves) const {
  const u32 limit = compiler_.Chip().sgprLimit;
  if (waves == 0) return limit;
  return std::min(AlignDown(GetSgprFileSize() / std::min(waves, kMaxWavesPerSimd), kSgprGranule), limit);
}

// A nonzero tuning value is used as it is, and then `GetAvailableSgprs` and its out-of-registers
// check do not run.
u32 SCIsaGeneration::GetScheduleSgprLimit() const {
  const u32 client = compiler_.Chip().tuning.schedulerSgprLimit;
  return client ? client : GetAvailableSgprs();
}

// Without a tuning value the scheduler is held to 128 registers even where more are available,
// which leaves room for other waves.
u32 SCIsaGeneration::GetScheduleVgprLimit() const {
  const u32 client = compiler_.Chip().tuning.schedulerVgprLimit;
  return client ? client : std::min(GetAvailableVgprs(), kUsualVgprBudget);
}

// The budget belongs to the attempt arena, not to the caller. A second call makes a new one and
// points the shader at it.
SCRegisterBudget& SCIsaGeneration::CreateRegisterBudget() const {
  SCRegisterBudget& budget = *compiler_.AttemptArena().New<SCRegisterBudget>(
      compiler_, GetScheduleSgprLimit(), GetScheduleVgprLimit(), compiler_.IsOptionEnabled(Option::ScheduleByLiveness));
  compiler_.shader.registerBudget = &budget;
  return budget;
}

SCLatePassContext& SCIsaGeneration::CreateLatePassA() const {
  return *compiler_.AttemptArena().New<SCLatePassContext>(compiler_);
}

SCLatePassContext& SCIsaGeneration::CreateLatePassB(bool flag) const {
  return *compiler_.AttemptArena().New<SCLatePassContext>(compiler_, flag);
}

SCLatePassContext& SCIsaGeneration::CreateLatePassC() const {
  return *compiler_.AttemptArena().New<SCLatePassContext>(compiler_);
}

u32 SCIsaGeneration::GetConstantDataInputIndex() const {
  const SCChipInfo& chip = compiler_.Chip();
  return chip.layoutFlags.Has(SCLayoutFlag::ClientRangeLayout) ? ~0u : chip.constantDataBuffer;
}

u32 SCIsaGeneration::GetHwIdFieldOffset(HwIdField field) const {
  return ToUnderlying(field) < std::size(kHwIdFields) ? kHwIdFields[ToUnderlying(field)].first : 0;
}

u32 SCIsaGeneration::GetHwIdFieldWidth(HwIdField field) const {
  // Must come before the table lookup, which has one width for all generations. The offset still
  // comes from the table.
  if (field == HwIdField::Engine && number_ == 13) return 1;
  return ToUnderlying(field) < std::size(kHwIdFields) ? kHwIdFields[ToUnderlying(field)].count : 0;
}

u32 SCIsaGeneration::GetHwIdFieldMask(HwIdField field) const {
  // Goes through both getters so that the exception for generation 13 reaches the mask too. A
  // field of 4 bits at offset 8 gives 0xF00.
  return BitField{GetHwIdFieldOffset(field), GetHwIdFieldWidth(field)}.Mask();
}

u32 SCIsaGeneration::EncodeHwIdRead(u32 size, u32 offset) { return EncodeHwRegister(HwRegister::HwId, size, offset); }
u32 SCIsaGeneration::EncodeModeRead(u32 size, u32 offset) { return EncodeHwRegister(HwRegister::Mode, size, offset); }

std::array<u32, 4> SCIsaGeneration::BuildBufferDescriptor(u64 address, bool translated, u32 memoryTypeCode) const {
  constexpr u32 kPlainDwords = 0x00027FAC;  // Components in their own order, as 32-bit floats.
  constexpr BitField kAddressHigh{0, 16}, kTranslated{24}, kMemoryType{27, 3};
  constexpr u8 kMemoryTypes[] = {3, 2, 0, 1};
  u32 format = kPlainDwords;
  // Earlier generations ignore both `translated` and `memoryTypeCode`.
  if (number_ >= 14) {
    format |= kTranslated(translated);
    // A code above 3 leaves the field at 0, the same value that code 2 selects.
    if (memoryTypeCode < std::size(kMemoryTypes)) format |= kMemoryType(kMemoryTypes[memoryTypeCode]);
  }
  // The address 0x123456789 is split into 0x23456789 and 1; the third word sets the largest record
  // count.
  return {Low32(address), kAddressHigh(High32(address)), ~0u, format};
}

// The first family has eight bits that count dwords, so a byte offset between them has no encoding; the second has
// twenty that count bytes.
bool SCIsaGeneration::IsScalarMemOffsetValid(u32 byteOffset) const {
  if (IsSecondFamily()) return byteOffset <= LowMask(20);
  // The ten-bit mask is 1023, so the largest multiple of 4 that passes is 1020, or 255 dwords.
  return byteOffset % 4 == 0 && byteOffset <= LowMask(8 + 2);
}

bool SCIsaGeneration::SmemLoadAcceptsForm(SmemOffsetForm form) const {
  return form == SmemOffsetForm::Register || (form == SmemOffsetForm::Literal && number_ == 14);
}

u32 SCIsaGeneration::GetHazardWaitStates(Hazard hazard) const {
  // Neither index is checked, so a new hazard needs a row at its enum position. A new generation
  // needs a value in every row, because a short row is filled with zeros, meaning no wait.
  return kHazardWaitStates[ToUnderlying(hazard)][Index()];
}

}  // namespace qor::sc
