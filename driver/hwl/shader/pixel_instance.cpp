// Pixel instances, and the copies of their programs whose colour exports are patched for other target formats.
#include <algorithm>
#include <cstring>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using pm4::ContextReg;
using pm4::HwStage;
using pm4::StageField;
using pm4::StageReg;
using sc::SCChipFlag;

constexpr u32 kRegisterWrite = pm4::SetRegsDwords(1);
constexpr u32 kNibbleBits = 4;
// A program that exports nothing still needs a key that is not 0.
constexpr u32 kEmptyExportKey = 1;
constexpr BitField kForcedWaveLimit{24};
constexpr BitField kWaveLimitByte{8, 8};

u32 Nibble(u32 word, u32 index) { return word >> kNibbleBits * index & 0xF; }

}  // namespace

ShaderInstance* CreatePixelInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                    bool async) {
  auto& shader = const_cast<HwlPixelShader&>(static_cast<const HwlPixelShader&>(*key.shader));
  PixelInstance* instance = CompileNewInstance<PixelInstance>(device, key, parent, async, nullptr, shader);
  // The plain program, which the device draws with when it has no draw's key.
  if (instance && key.variant == 0 && Low32(key.derivation) == 0) shader.SetDefaultInstance(instance);
  return instance;
}

PixelInstance::PixelInstance(HwlDevice& device, const InstanceKey& key, const HwlShader& shader)
    : ShaderInstance(device, StageCode::Pixel, key, StageReg(HwStage::Pixel, StageField::UserData)),
      onChipOverride_(shader.Options().Has(ShaderOption::PixelOption1)),
      waveLimit_(shader.ClientValues()[1]),
      variantLock_(device.Device().IsThreadSafe() && !device.Device().Has(DeviceFlag::Linked)) {}

PixelInstance::~PixelInstance() {
  Retire();
  auto& shader = const_cast<HwlPixelShader&>(static_cast<const HwlPixelShader&>(*Key().shader));
  shader.ForgetDefaultInstance(*this);
}

void PixelInstance::DeleteVariant::operator()(Variant* variant) const { Delete(variant); }

bool PixelInstance::PrepareCompile(CompileRecord& record) {
  if (!ShaderInstance::PrepareCompile(record)) return false;
  sc::SCChipInfo& chip = record.chip;
  chip.exportFormats.fill(sc::SCExportFormat::Float16);
  chip.hardwareStage = sc::SCHardwareStage::Pixel;
  if (Key().variant & 1) {
    chip.flags.Set(SCChipFlag::PrimitiveIdUsed);
  } else {
    chip.flags.Clear(SCChipFlag::PrimitiveIdUsed);
  }
  if (Device().Settings().setting491) {
    chip.flags.Set(SCChipFlag::InterpolateHalfFromVertex0);
  } else {
    chip.flags.Clear(SCChipFlag::InterpolateHalfFromVertex0);
  }
  return variants_.Init();
}

bool PixelInstance::FinishCompile(const CompileRecord& record) {
  if (!ShaderInstance::FinishCompile(record)) return false;
  const SettingsBlock& settings = Device().Settings();
  const sc::SCPixelResult& pixel = Pixel();
  modeValue_ = pixel.inputEnableWord;
  programWord_ = ProgramResourceWord(Output(), 0) | kForcedWaveLimit(settings.setting395);
  secondProgramWord_ = Output().resourceWord2;
  if (waveLimit_ != 0) {
    // Waves that the pixel attributes and the shared memory leave room for, at `waveLimit_` per group.
    const u32 waveSize = settings.oldPacketSet ? 64 : 128;
    const u32 byAttributes = 128 - pm4::pixel_attribute_count::kInputs.Get(pixel.inputControlWord) * 192 / waveSize;
    const u32 byMemory = 65536 / (waveSize * 4) / std::max(waveLimit_, 2u);
    kWaveLimitByte.Set(secondProgramWord_, std::min(byAttributes, byMemory) & 0xFF);
  }
  fourthValue_ =
      pm4::barycentric_control::kPositionLocation(pixel.positionLocation) | pm4::barycentric_control::kFaceAsMask(true);
  const u32 key = DefaultExportKey(record);
  Owned<Variant> own = MakeOwned<Variant>(Variant{this, nullptr});
  const LockGuard guard(variantLock_);
  if (own && Succeeded(variants_.Insert(key, own.get()))) own.release();
  return true;
}

// What the program exports as it was compiled: each written target in the format that the record asked for.
u32 PixelInstance::DefaultExportKey(const CompileRecord& record) const {
  u32 key = 0;
  for (u32 target = 0; target < sc::kMaxColorTargets; ++target) {
    if (Nibble(ExportMask(), target) != 0)
      key |= ToUnderlying(record.chip.exportFormats[target]) << kNibbleBits * target;
  }
  return key != 0 || Pixel().depthExportFormat != 0 ? key : kEmptyExportKey;
}

bool PixelInstance::HasNegativeInput() const {
  return std::ranges::any_of(Pixel().inputs, [](const sc::SCPsInputEntry& input) { return input.isNegative; });
}

void PixelInstance::SelectExportVariant(u32 key) {
  if (key == 0 && Pixel().depthExportFormat == 0) key = kEmptyExportKey;
  // A variant that could not be made is asked for again.
  if (key == currentKey_ && CanDraw()) return;
  currentKey_ = key;
  currentVariant_ = GetExportVariant(key);
}

// The lock is held while a missing variant is made, so that it is made once.
GpuAllocation* PixelInstance::GetExportVariant(u32 key) {
  const LockGuard guard(variantLock_);
  if (Variant* variant = variants_.Find(key)) return variant->code ? variant->code.get() : Code();
  return CreateExportVariant(key);
}

// A copy of the program in which each written target's export takes the replacement for its format. The caller holds
// the variant lock.
GpuAllocation* PixelInstance::CreateExportVariant(u32 key) {
  GpuAllocation* source = Code();
  if (!source) return nullptr;
  const u32 size = u32(source->GetSize());
  AllocationPtr copy = Device().CreateShaderCodeAllocation(size);
  if (!copy) return nullptr;
  const void* from = source->Map();
  auto* to = static_cast<u32*>(copy->Map());
  if (!from || !to) {
    source->Unmap();
    copy->Unmap();
    return nullptr;
  }
  std::memcpy(to, from, size);
  // A program whose exports were moved behind all the conversions has them in a table of their own.
  for (const sc::SCExportPatchTable& patches : Pixel().ExportPatchesInUse()) {
    const u32 dwords = std::min(patches.dwordsPerVariant, sc::SCExportPatch::kMaxDwords);
    for (u32 target = 0; target < sc::kMaxColorTargets; ++target) {
      const sc::SCExportPatch& patch = patches.targets[target];
      const u32 format = Nibble(key, target);
      if (Nibble(ExportMask(), target) == 0 || patch.codeOffset == sc::SCExportPatch::kNoExport) continue;
      if (format >= sc::kNumExportFormats || (patch.codeOffset + dwords) * sizeof(u32) > size) continue;
      std::memcpy(to + patch.codeOffset, patch.variants[format].data(), dwords * sizeof(u32));
    }
  }
  source->Unmap();
  copy->Unmap();

  GpuAllocation* code = copy.get();
  Owned<Variant> variant = MakeOwned<Variant>(Variant{this, std::move(copy)});
  if (!variant) return nullptr;
  if (Failed(variants_.Insert(key, variant.get()))) return nullptr;
  variant.release();
  return code;
}

void PixelInstance::AddCodeReferences() const { ReferenceCode(ReferenceKind::PixelCode, CurrentVariant()); }

void PixelInstance::Bind() {
  // One write for each register, the program's low address among them.
  constexpr u32 kWrites = 11;
  HwlCmdBuffer& stream = Device().Commands();
  const sc::SCPixelResult& pixel = Pixel();
  GpuAllocation* code = CurrentVariant();
  if (!code) return;
  stream.Reserve(kWrites * kRegisterWrite + HighAddressDwords(), 1);
  BindCode(StageReg(HwStage::Pixel, StageField::ProgramLow), code->GetGpuAddress());
  stream.SetShReg(StageReg(HwStage::Pixel, StageField::Resources1), programWord_);
  stream.SetShReg(StageReg(HwStage::Pixel, StageField::Resources2), secondProgramWord_);
  stream.SetContextReg(ContextReg::ColorExportFormats, currentKey_);
  stream.SetContextReg(ContextReg::DepthExportFormat, pixel.depthExportFormat);
  stream.SetContextReg(ContextReg::PixelInputsLoaded, modeValue_);
  stream.SetContextReg(ContextReg::PixelInputsPlaced, pixel.inputEnableWord);
  stream.SetContextReg(ContextReg::PixelAttributeCount, pixel.inputControlWord);
  stream.SetContextReg(ContextReg::BarycentricControl, fourthValue_);
  stream.SetContextReg(ContextReg::PixelShaderControl, pixel.shaderControlWord);
  stream.SetContextReg(ContextReg::ShaderMask, pixel.colorExportMask);
  Device().OnDepthControlWritten(pixel.shaderControlWord);
  BindConstantData();
}

}  // namespace qor
