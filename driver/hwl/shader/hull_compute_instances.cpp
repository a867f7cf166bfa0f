// Hull instances, one for each tessellation mode, and the one instance of each compute shader.
#include <bit>
#include <cstring>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using pm4::ContextReg;
using pm4::HwStage;
using pm4::ShReg;
using pm4::StageField;
using pm4::StageReg;
using sc::SCChipFlag;

constexpr u32 kRegisterWrite = pm4::SetRegsDwords(1);

// The program words' bits that a compute override sets.
constexpr u32 kOverrideWord1Bit22 = 1 << 22;
constexpr u32 kOverrideWord2Bit6 = 1 << 6;
constexpr u32 kOverrideWord2Bit13 = 1 << 13;

// A zero `word` means no override, and both words pass through unchanged. Otherwise bit 13 of the
// second word is set in every case, while the other two bits depend on their own conditions. With
// `holdsBuffer` true and `secondWord` 1, the first word gains 0x400000 and the second 0x2040.
std::array<u32, 2> OverriddenProgramWords(const HwlDevice::ComputeOverride& computeOverride, u32 word1, u32 word2) {
  if (computeOverride.word == 0) return {word1, word2};
  if (computeOverride.holdsBuffer) word2 |= kOverrideWord2Bit6;
  if (computeOverride.secondWord == 1) word1 |= kOverrideWord1Bit22;
  return {word1, word2 | kOverrideWord2Bit13};
}

}  // namespace

ShaderInstance* CreateHullInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                   bool async) {
  return CompileNewInstance<HullInstance>(device, key, parent, async, nullptr);
}

HullInstance::HullInstance(HwlDevice& device, const InstanceKey& key)
    : ShaderInstance(device, StageCode::Hull, key, StageReg(HwStage::Hull, StageField::UserData)) {}

HullInstance::~HullInstance() { Retire(); }

bool HullInstance::PrepareCompile(CompileRecord& record) {
  if (!ShaderInstance::PrepareCompile(record)) return false;
  sc::SCChipInfo& chip = record.chip;
  chip.hardwareStage = sc::SCHardwareStage::Hull;
  // The mode comes from the instance's key, not from the shader, so one hull shader can have an
  // instance for each mode.
  ApplyTessellationMode(kHullKeyMode.Get(Key().flags), chip);
  chip.flags.Set(SCChipFlag::InterpolateHalfFromVertex0, Device().Settings().setting491);
  return true;
}

// Reads the chip flags back from the record that was compiled, so the tessellation word agrees
// with the mode the code was built for.
bool HullInstance::FinishCompile(const CompileRecord& record) {
  if (!ShaderInstance::FinishCompile(record)) return false;
  using namespace pm4::tessellation_parameters;
  const SettingsBlock& settings = Device().Settings();
  const sc::SCHullResult& hull = Hull();
  programWord_ = ProgramResourceWord(Output(), 0);
  tessellationWord_ = kDomain(hull.domain) | kPartitioning(hull.partitioning) | kTopology(hull.outputTopology) |
                      kSetting375(settings.setting375 & 1);
  // The dynamic flag is tested first: when it is set, the distribution field is left alone even if
  // the plain off-chip flag is set too.
  if (record.chip.flags.Has(SCChipFlag::DynamicOffchipTessellation)) {
    kDomainWavesPerSimd.Set(tessellationWord_, settings.onChipTessellationLimit);
  } else if (record.chip.flags.Has(SCChipFlag::OffchipTessellation) && settings.variantB) {
    kDistribution.Set(tessellationWord_, settings.setting411);
  }
  minFactor_ = 1.0f;
  const float limit = settings.tessellation;
  // A factor of zero from the compiler stands for no limit of the shader's own. With a setting of
  // 64, a shader's 16 stays 16, 80 is cut to 64 and 0 becomes 64.
  maxFactor_ = hull.maxTessFactor == 0.0f ? limit : std::min(hull.maxTessFactor, limit);
  return true;
}

void HullInstance::AddCodeReferences() const { ReferenceCode(ReferenceKind::HullCode, Code()); }

void HullInstance::Bind() {
  constexpr u32 kWrites = 6;
  HwlCmdBuffer& stream = Device().Commands();
  stream.Reserve(kWrites * kRegisterWrite, 1);
  BindCode(StageReg(HwStage::Hull, StageField::ProgramLow), CodeAddress());
  stream.SetShRegs(StageReg(HwStage::Hull, StageField::Resources1), {programWord_, Output().resourceWord2});
  // The registers take the float's bit pattern, not a converted integer: 1.0f goes out as
  // 0x3F800000.
  stream.SetContextReg(ContextReg::MinTessellationFactor, std::bit_cast<u32>(minFactor_));
  stream.SetContextReg(ContextReg::MaxTessellationFactor, std::bit_cast<u32>(maxFactor_));
  BindConstantData();
}

ComputeInstance::ComputeInstance(HwlDevice& device, const HwlShader& shader)
    : ShaderInstance(device, StageCode::Compute, {.shader = &shader}, ShReg::ComputeUserData), shader_(shader) {}

ComputeInstance::~ComputeInstance() { Retire(); }

bool ComputeInstance::PrepareCompile(CompileRecord& record) {
  if (!ShaderInstance::PrepareCompile(record)) return false;
  sc::SCChipInfo& chip = record.chip;
  chip.hardwareStage = sc::SCHardwareStage::Compute;
  if (shader_.Options().Has(ShaderOption::DebugArrays)) {
    chip.flags.Set(SCChipFlag::Debuggable);
    // Debug information is asked for only together with debug arrays; alone, that option changes
    // nothing here.
    if (shader_.Options().Has(ShaderOption::DebugInfo)) chip.flags.Set(SCChipFlag::DebugInfo);
  }
  return true;
}

bool ComputeInstance::FinishCompile(const CompileRecord& record) {
  if (!ShaderInstance::FinishCompile(record)) return false;
  const SettingsBlock& settings = Device().Settings();
  programWord1_ = ProgramResourceWord(Output(), 0);
  // Keeps the low 16 bits of each dimension and raises zero to one, so 0x10008 gives 8 and 0 gives
  // 1. The thread count below relies on this.
  for (u32 i = 0; i < groupSize_.size(); ++i) groupSize_[i] = std::max(Output().compute.groupSize[i] & 0xFFFF, 1u);
  if (shader_.Options().Has(ShaderOption::DebugArrays)) {
    // A debugger's code keeps a vector register of its own.
    using pm4::program_resources1::kVectorGranules;
    // Has to follow the assignment of `programWord1_` above, which would overwrite the added
    // granule.
    kVectorGranules.Set(programWord1_, kVectorGranules.Get(programWord1_) + 1);
    GpuAllocation* code = Code();
    const void* bytes = code ? code->Map() : nullptr;
    if (!bytes || !codeCopy_.Resize(code->GetSize())) return false;
    std::memcpy(codeCopy_.data(), bytes, codeCopy_.size());
    code->Unmap();
  }
  programWord2_ = Output().resourceWord2;
  const u32 threads = groupSize_[0] * groupSize_[1] * groupSize_[2];
  Device().AdjustComputeProgramWord(programWord2_, threads);

  using namespace pm4::compute_limits;
  // Wave and group limits saturate at their field's maximum, so a large setting cannot spill into
  // neighbouring bits. The lock threshold is stored divided by four: 12 becomes 3.
  limitsWord_ = kWaves(std::min(settings.computeWaveLimit, kWaves.Max())) |
                kGroups(std::min(settings.computeGroupLimit, kGroups.Max())) |
                kLockThreshold(settings.computeLockThreshold >> 2);
  // Setting 1 forces the bit on and 2 forces it off. Any other value sets it when the threads,
  // rounded up to blocks of 64, fill a multiple of four blocks: 256 + 63 = 0x13F has bits 6 and 7
  // clear, so it is set; 64 + 63 = 0x7F has bit 6, so it is not.
  const bool oneWave = settings.setting389 == 1 || (settings.setting389 != 2 && ((threads + 63) & 0xC0) == 0);
  kOneWavePerUnit.Set(limitsWord_, oneWave);
  return true;
}

void ComputeInstance::AddCodeReferences() const { ReferenceCode(ReferenceKind::ComputeCode, Code()); }

void ComputeInstance::Bind() {
  constexpr u32 kWrites = 4;
  HwlCmdBuffer& stream = Device().Commands();
  stream.Reserve(kWrites * kRegisterWrite + pm4::SetRegsDwords(3), 1);
  AddCodeReferences();
  // The register holds the address in units of 256 bytes, so 0x12345600 is written as 0x123456.
  // Code must start on such a boundary, as the low eight bits are lost.
  stream.SetShReg(ShReg::ComputeProgram, u32(CodeAddress() >> 8));
  // The override is applied to copies at each bind, so the stored words stay as compiled and a
  // later bind can go without it.
  stream.SetShRegs(ShReg::ComputeResources,
                   OverriddenProgramWords(Device().GetComputeOverride(), programWord1_, programWord2_));
  stream.SetShRegs(ShReg::ComputeGroupSize, groupSize_);
  stream.SetShReg(ShReg::ComputeLimits, limitsWord_);
  BindConstantData();
}

}  // namespace qor
