/*
 * Turns the descriptions of the blend, rasterizer, depth-stencil, sampler and stream-output states
 * into register and descriptor words, so that binding a state is little more than copying words.
 * Each InitHardware reads the description that the core has already filled, through Desc(), and
 * stores the packed words in members; the write methods later put those into a command stream, and
 * samplers go into a resource table instead. A few values arrive after that step: the blend
 * factor, the sample mask, the stencil reference, the depth bounds and the final clip control.
 * Stream output has its own Init, which copies the declaration before it derives strides from it.
 * The device's Construct functions at the end only allocate the objects.
 */
#include "driver/hwl/state/hwl_states.h"

#include <bit>
#include <cmath>

#include "common/descriptor_fields.h"
#include "compiler/api/chip_info.h"
#include "driver/formats/number_conversion.h"
#include "driver/hwl/hwl_device.h"
#include "driver/pm4/register_fields.h"
#include "driver/pm4/state_codes.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

ddi::TargetBlendDesc ToTargetBlendDesc(const BlendTargetRecord& target) {
  return {.blendEnable = target.blendEnable,
          .logicOpEnable = target.logicOpEnable,
          .color = {target.srcBlend, target.dstBlend, target.blendOp},
          .alpha = {target.srcBlendAlpha, target.dstBlendAlpha, target.blendOpAlpha},
          .logicOp = target.logicOp,
          .writeMask = u8(target.writeMask)};
}

// A range test, which holds only while the second-source factors stay consecutive in the
// enumeration.
bool IsSecondSourceFactor(ddi::Blend factor) {
  return factor >= ddi::Blend::Src1Color && factor <= ddi::Blend::InvSrc1Alpha;
}

bool ReadsSecondSource(const BlendTargetRecord& target) {
  return IsSecondSourceFactor(target.srcBlend) || IsSecondSourceFactor(target.dstBlend) ||
         IsSecondSourceFactor(target.srcBlendAlpha) || IsSecondSourceFactor(target.dstBlendAlpha);
}

// Of RasterizerRecord::switches.
namespace raster_switch {
inline constexpr BitField kFrontCounterClockwise{0};
inline constexpr BitField kDepthClip{1};
inline constexpr BitField kScissor{2};
inline constexpr BitField kMultisample{3};
inline constexpr BitField kAntialiasedLines{4};
inline constexpr BitField kQuadLines{5};
}  // namespace raster_switch

// The slope scale is given per pixel; the hardware takes it per 1/16 pixel.
constexpr float kSlopeScaleUnits = 16.0f;

// The bits of the depth control that a state leaves as they were.
constexpr u32 kKeptDepthControl = 0x3F8FF800;
// Lies outside kKeptDepthControl, so InitHardware clears it and Bind sets it afresh from the
// bounds that it is given.
constexpr BitField kDepthBoundsEnable{3};

// Packs one face's word. InitHardware passes a reference of 0 as a placeholder, and Bind later
// replaces that field alone, leaving the masks and the step.
u32 StencilMaskWord(const ddi::DepthStencilDesc& desc, u32 reference) {
  return stencil_reference::kReference(reference) | stencil_reference::kReadMask(desc.stencilReadMask) |
         stencil_reference::kWriteMask(desc.stencilWriteMask) | stencil_reference::kStep(1);
}

constexpr u32 kAnisotropicTexelFilters = 15;  // both texel filters anisotropic
constexpr u32 kAnisotropicMipFilter = 2;
constexpr u32 kFullyAnisotropicFilter = 0x55;
constexpr u32 kAnisotropyBiasBase = 6;

namespace sampler_fields {
// This field and the bias below belong to word 0 of the descriptor.
inline constexpr BitField kAnisotropyThreshold{16, 3};
inline constexpr BitField kAnisotropyBias{21, 6};
inline constexpr BitField kPerfMip{24, 4};           // of word 1
inline constexpr BitField kLodBiasSecondary{14, 6};  // of word 2
inline constexpr BitField kTexelFilters{20, 4};      // of word 2
inline constexpr BitField kTruncateCoordinates{29};  // of word 2
inline constexpr BitField kDisableCubeWrap{30};      // of word 2
inline constexpr u32 kMaxAnisotropyThreshold = 7;
}  // namespace sampler_fields

// The log2 of the anisotropy, from 2 up.
u32 AnisotropyRatio(const ddi::SamplerState& state) {
  // Only the low seven bits are compared, so the reduction mode above them does not matter:
  // comparison, minimum and maximum variants of the anisotropic filter qualify too.
  if ((state.filter & LowMask(7)) != kFullyAnisotropicFilter) return 0;
  const u32 degree = state.maxAnisotropy;
  if (degree < 2 || degree > 16) return 0;
  // Rounds down to a power of two: 16 has a bit width of 5 and gives 4, while 10 has a width of 4
  // and gives 3, the same as 8. Degrees of 0, 1 or above 16 have already answered 0.
  return std::bit_width(degree) - 1;
}

}  // namespace

HResult HwlBlendState::InitHardware() {
  using namespace blend_control;
  const BlendRecord& desc = Desc();
  alphaToMask_ =
      alpha_to_coverage::kDitherPattern | alpha_to_coverage::kEnable(kAlphaToCoverageSwitch.Get(desc.switches));
  // The loop below gathers the mask with OR, so it has to start from zero.
  writeMask_ = 0;
  // Decided before the loop, because the control word of target 1 and the discard codes of all
  // targets depend on it. Only the factors of target 0 are looked at, whether or not its blending
  // is enabled.
  dualSource_ = ReadsSecondSource(desc.targets[0]);
  for (u32 i = 0; i < kTargets; ++i) {
    const BlendTargetRecord& target = desc.targets[i];
    // Places the mask in the target's own nibble: a mask of 0xF on target 1 adds 0xF0.
    writeMask_ |= TargetField(i)(target.writeMask);
    // The alpha equation is always given separately, even where it equals the colour's, so the
    // hardware never has to derive one from the other. Target 1 is switched on for a dual-source
    // blend even if its own description leaves it off.
    controls_[i] = BlendEquationBits({target.srcBlend, target.dstBlend, target.blendOp}) |
                   BlendEquationBits({target.srcBlendAlpha, target.dstBlendAlpha, target.blendOpAlpha}) << kAlphaShift |
                   kSeparateAlpha(true) | kEnable(target.blendEnable == 1 || (i == 1 && dualSource_));
    skipReadCodes_[i] = 0;
    // A code of 0 stands for a target with blending off, and for every target of a dual-source
    // state, which is not classified at all.
    discardCodes_[i] = IsEnabled(i) && !dualSource_ ? ClassifyBlendDiscard(ToTargetBlendDesc(target)) : 0;
  }
  sampleMask_ = {~0u, 0};
  return HResult::Ok;
}

// The blend factor and the sample mask are written as the setters last left them, so both setters
// have to run before this call for their values to reach the stream.
void HwlBlendState::WriteRegisters(HwlCmdBuffer& stream) const {
  auto out = stream.Packets(kWriteRoom.dwords[0]);
  out.SetContextRegs(ContextReg::BlendControls, std::span<const u32>(controls_));
  out.SetContextRegs(ContextReg::BlendFactor, std::span<const u32>(blendFactor_));
  out.SetContextReg(ContextReg::AlphaToCoverage, alphaToMask_);
  out.SetContextReg(ContextReg::TargetMask, writeMask_);
  out.SetContextRegs(ContextReg::SampleMask, std::span<const u32>(sampleMask_));
}

HResult HwlRasterizerState::InitHardware() {
  const RasterizerRecord& desc = Desc();
  const u32 switches = desc.switches;
  const bool solid = desc.fillMode == ddi::FillMode::Solid;
  // Any fill mode other than solid is drawn as lines. The modes are filled in for both faces
  // either way, but kUsePolygonModes is set only for the non-solid case.
  const PolygonMode mode = solid ? PolygonMode::Triangles : PolygonMode::Lines;
  {
    using namespace raster_control;
    rasterControl_ =
        kCullFront(desc.cullMode == ddi::CullMode::Front) | kCullBack(desc.cullMode == ddi::CullMode::Back) |
        kFrontIsClockwise(!raster_switch::kFrontCounterClockwise.Get(switches)) | kUsePolygonModes(!solid) |
        kFrontMode(mode) | kBackMode(mode) | kBiasFront(true) | kBiasBack(true) | kSeparatePrimitives(true);
  }
  scanControl_ =
      scan_control::kMultisample(raster_switch::kMultisample.Get(switches)) | scan_control::kViewportScissors(true);
  const bool antialiased = raster_switch::kAntialiasedLines.Get(switches);
  const bool quad = raster_switch::kQuadLines.Get(switches);
  lineControl_ = line_control::kDiamondTest(true) | line_control::kExpandWidth(antialiased || quad);
  // Antialiasing wins when both line switches are set; the quad width applies only without it.
  lineWidth_ = line_width::kWidth(antialiased ? line_width::kAntialiased
                                  : quad      ? line_width::kQuad
                                              : line_width::kPlain);
  const bool clips = raster_switch::kDepthClip.Get(switches);
  // The depth-clip switch governs the near and the far plane together, so turning it off disables
  // both.
  clipControl_ =
      clip_control::kDepthFromZero(true) | clip_control::kNoNearClip(!clips) | clip_control::kNoFarClip(!clips);
  // The registers take the bits of floats, not integers. A slope scale of 1.5 becomes 24.0, stored
  // as 0x41C00000.
  frontSlope_ = std::bit_cast<u32>(desc.slopeScaledDepthBias * kSlopeScaleUnits);
  // The bias is converted to a float by value first and only then reinterpreted as bits, so a bias
  // of 1 is stored as 0x3F800000.
  frontOffset_ = std::bit_cast<u32>(float(desc.depthBias));
  biasClamp_ = std::bit_cast<u32>(desc.depthBiasClamp);
  return HResult::Ok;
}

bool HwlRasterizerState::ScissorEnabled() const { return raster_switch::kScissor.Get(Desc().switches); }

// Writes the caller's clip control rather than clipControl_, so a caller has to start from
// ClipControl() to keep the near and far choices made here. kRegisterCount sizes the reservation
// and has to grow with any register added below.
void HwlRasterizerState::WriteRegisters(HwlCmdBuffer& stream, u32 clipControl) const {
  auto out = stream.Packets(kWriteRoom.dwords[0]);
  out.SetContextReg(ContextReg::RasterControl, rasterControl_);
  out.SetContextReg(ContextReg::ScanControl, scanControl_);
  out.SetContextReg(ContextReg::LineWidth, lineWidth_);
  out.SetContextReg(ContextReg::LineControl, lineControl_);
  out.SetContextReg(ContextReg::PolygonOffsetFrontOffset, frontOffset_);
  out.SetContextReg(ContextReg::PolygonOffsetFrontScale, frontSlope_);
  out.SetContextReg(ContextReg::PolygonOffsetBackOffset, frontOffset_);
  out.SetContextReg(ContextReg::PolygonOffsetBackScale, frontSlope_);
  out.SetContextReg(ContextReg::DepthBiasClamp, biasClamp_);
  out.SetContextReg(ContextReg::ClipControl, clipControl);
}

HResult HwlDepthStencilState::InitHardware() {
  using namespace depth_control;
  const ddi::DepthStencilDesc& desc = Desc();
  // The bits in the kept mask survive from the previous value, which is zero on the first call;
  // the remaining ones are rebuilt. Two-sided stencil is always on, so the back face uses its own
  // function and operations even when they match the front's.
  depthControl_ = (depthControl_ & kKeptDepthControl) | kStencilEnable(desc.stencilEnable == 1) |
                  kDepthEnable(desc.depthEnable == 1) | kDepthWrite(desc.depthWriteMask != 0) |
                  kDepthFunc(ToHwCompare(desc.depthFunc)) | kTwoSidedStencil(true) |
                  kFrontStencilFunc(ToHwCompare(desc.front.func)) | kBackStencilFunc(ToHwCompare(desc.back.func));
  stencilOps_ = StencilOpBits(desc.front) | StencilOpBits(desc.back) << stencil_ops::kBackFaceShift;
  stencilMasks_ = {StencilMaskWord(desc, 0), StencilMaskWord(desc, 0)};
  return HResult::Ok;
}

// Changes the object as well as the stream: DepthControl() and StencilMasks() answer the values of
// the latest bind afterwards. Both members are updated before the packets are built, since the
// writes below read them.
void HwlDepthStencilState::Bind(HwlCmdBuffer& stream, u32 stencilReference, const DepthBounds& bounds) {
  for (u32& mask : stencilMasks_) stencil_reference::kReference.Set(mask, stencilReference);
  kDepthBoundsEnable.Set(depthControl_, bounds.enable);
  auto out = stream.Packets(kBindRoom.dwords[0]);
  // The range is written only while the test is on; otherwise the registers keep their former
  // values, and the cleared enable bit makes them irrelevant.
  if (bounds.enable) {
    out.SetContextRegs(ContextReg::DepthBoundsMin,
                       {std::bit_cast<u32>(bounds.minimum), std::bit_cast<u32>(bounds.maximum)});
  }
  out.SetContextReg(ContextReg::DepthControl, depthControl_);
  out.SetContextReg(ContextReg::StencilOps, stencilOps_);
  out.SetContextRegs(ContextReg::StencilReferences, std::span<const u32>(stencilMasks_));
}

// Answers the field already shifted into its place in word 2. The number has six integer and eight
// fraction bits, so a bias of 1.5 is 384 before the shift.
u32 HwlSampler::LodBiasField(float bias) {
  return sampler_word2::kLodBias(FloatToSignedFixed(bias, 6, 8, Rounding::Truncate));
}

HResult HwlSampler::InitHardware() {
  namespace filter = ddi::filter;
  const ddi::SamplerDesc& desc = Desc();
  const ddi::SamplerState& state = desc.state;
  const SettingsBlock& settings = Device().Settings();
  const u32 ratio = AnisotropyRatio(state);
  const auto isLinear = [&](BitField field) { return filter::Type(field.Get(state.filter)) == filter::Type::Linear; };
  const u32 reduction = filter::kReduction.Get(state.filter);

  // The first setting forces the largest threshold, then a nonzero second one is used as given,
  // and otherwise half of the ratio: anisotropy 16 has a ratio of 4 and a threshold of 2.
  const u32 threshold = settings.setting397        ? sampler_fields::kMaxAnisotropyThreshold
                        : settings.setting494 != 0 ? settings.setting494
                                                   : ratio >> 1;
  // Zero means that the setting is absent, here and for setting493 below, so neither can be used
  // to force a value of zero.
  const u32 anisotropyBias = settings.setting495 != 0 ? settings.setting495 & LowMask(6) : ratio;
  descriptor_[0] = sampler_word0::kAddressU(ToHwAddressMode(state.addressU)) |
                   sampler_word0::kAddressV(ToHwAddressMode(state.addressV)) |
                   sampler_word0::kAddressW(ToHwAddressMode(state.addressW)) | sampler_word0::kLog2Anisotropy(ratio) |
                   sampler_word0::kCompareFunc(ToHwCompare(state.compareFunc)) |
                   sampler_fields::kAnisotropyThreshold(threshold) | sampler_fields::kAnisotropyBias(anisotropyBias) |
                   sampler_word0::kReduction(ToHwReduction(filter::Reduction(reduction))) |
                   sampler_word0::kCompatibilityMode(settings.variantB && !Device().Device().Has(DeviceFlag::Flag20));
  // Without a setting this is 6 for no anisotropy and 10 for a degree of 16.
  const u32 perfMip = settings.setting493 != 0 ? settings.setting493 & LowMask(4) : ratio + kAnisotropyBiasBase;
  descriptor_[1] = sampler_word1::kMinLod(LodCode(desc.minLod)) | sampler_word1::kMaxLod(LodCode(desc.maxLod)) |
                   sampler_fields::kPerfMip(perfMip);
  // Reads the filter's own bit, whereas the ratio also depends on maxAnisotropy. With a maximum of
  // 1 the texel filters are thus still anisotropic while the ratio is 0.
  const bool anisotropic = filter::kAnisotropic.Get(state.filter);
  const auto texelFilter = [&](BitField field) {
    return isLinear(field) ? HwTexelFilter::Linear : HwTexelFilter::Point;
  };
  // Magnification takes the low two bits and minification the next two.
  const u32 texelFilters =
      anisotropic ? kAnisotropicTexelFilters
                  : ToUnderlying(texelFilter(filter::kMagnify)) | ToUnderlying(texelFilter(filter::kMinify)) << 2;
  const u32 mipFilter = anisotropic              ? kAnisotropicMipFilter
                        : isLinear(filter::kMip) ? ToUnderlying(HwMipFilter::Linear)
                                                 : ToUnderlying(HwMipFilter::Point);
  descriptor_[2] = LodBiasField(state.mipLodBias) | sampler_fields::kLodBiasSecondary(settings.setting496) |
                   sampler_fields::kTexelFilters(texelFilters) | sampler_word2::kMipFilter(mipFilter) |
                   sampler_word2::kPrecisionBits(1) | sampler_fields::kTruncateCoordinates(settings.setting483) |
                   sampler_fields::kDisableCubeWrap(settings.setting484);
  // The border word is built only for samplers that use a border, since building it may take an
  // entry of the device's border colour table.
  descriptor_[3] = UsesBorder(state) ? BuildBorderWord() : 0;
  return HResult::Ok;
}

// A colour of the table that the sampler made of this one when the anisotropy setting changed it is shared.
u32 HwlSampler::BuildBorderWord() {
  const std::array<float, 4> color = std::to_array(Desc().borderColor);
  const HwBorderType type = ClassifyBorder(color);
  // Colours that the hardware knows by type need no table entry.
  if (type != HwBorderType::Custom) return sampler_word3::kBorderType(type);
  if (const auto* other = static_cast<const HwlSampler*>(Override())) {
    constexpr u32 kBorderFields = sampler_word3::kPaletteIndex.Mask() | sampler_word3::kBorderType.Mask();
    // Reads the other sampler's finished word 3, so that sampler must have been initialised first.
    // Sharing its index avoids a second table entry for the same colour.
    return other->descriptor_[3] & kBorderFields;
  }
  const std::optional<u32> index =
      static_cast<HwlDevice&>(Device()).BorderColors().Add(std::bit_cast<HwlBorderColorTable::Color>(color));
  // When the table gives no index the border falls back to opaque black, and creating the sampler
  // still succeeds.
  if (!index) return sampler_word3::kBorderType(HwBorderType::OpaqueBlack);
  return sampler_word3::kPaletteIndex(*index) | sampler_word3::kBorderType(HwBorderType::Custom);
}

u32 HwlSampler::CopyDescriptor(std::span<u32, 4> destination) const {
  std::ranges::copy(descriptor_, destination.begin());
  return sizeof(descriptor_);
}

SamplerWords HwlSampler::WithDeviceBias(float bias) const {
  SamplerWords words = descriptor_;
  // The two biases are added as floats and converted once, so that saturation applies to the sum.
  // LodBiasField answers a placed field, hence the Get before the Set. An own bias of 1.5 with a
  // device bias of -0.5 stores 256.
  sampler_word2::kLodBias.Set(words[2], sampler_word2::kLodBias.Get(LodBiasField(bias + Desc().state.mipLodBias)));
  return words;
}

// A sampler without a border has a zero word 3 and so answers false.
bool HwlSampler::UsesBorderTable() const {
  return HwBorderType(sampler_word3::kBorderType.Get(descriptor_[3])) == HwBorderType::Custom;
}

void HwlSampler::WriteNoBorder(u32 slot) const {
  // Works on a copy, so descriptor_ keeps its palette index and type for other uses.
  SamplerWords words = descriptor_;
  words[3] = (words[3] & ~(sampler_word3::kPaletteIndex.Mask() | sampler_word3::kBorderType.Mask())) |
             sampler_word3::kBorderType(HwBorderType::OpaqueBlack);
  static_cast<HwlDevice&>(Device()).ResourceTable().WriteEntries(TableKind::Of(StageCode::Compute, TableType::Samplers),
                                                                 slot, words);
}

// Overwrites the slot with a zeroed descriptor, so the sampler written there earlier does not stay
// in the table.
void HwlDevice::WriteNullSampler(StageCode stage, u32 slot) {
  constexpr SamplerWords kNull{};
  resourceTable_.WriteEntries(TableKind::Of(stage, TableType::Samplers), slot, kNull);
}

// The cache finds the dependent instances by this object's address, so they have to be removed
// before the address can belong to another state. The device must outlive this object.
HwlStreamOutState::~HwlStreamOutState() { device_.Pipelines().Cache().RemoveStreamOutUsers(this); }

// The two kinds of entry count differently. A register entry counts its set bits, so a mask of 0x5
// gives 2; a gap counts up to its highest set bit, at most 4, so 0x5 gives 3 and 0xF gives 4.
u32 StreamOutComponentCount(const StreamOutputDecl::Entry& entry) {
  const u32 mask = entry.mask;
  if (entry.componentWord != StreamOutputDecl::kGap) return std::popcount(mask & LowMask(4));
  return mask >= 8 ? 4 : mask >= 4 ? 3 : mask >= 2 ? 2 : mask;
}

HResult HwlStreamOutState::Init(const StreamOutputRecord* record) {
  QOR_TRY(InitStreamOutputDecl(decl_, record));
  // Each entry takes one of the compile record's declarations.
  if (decl_.entries.size() > sc::kMaxStreamOutDeclarations) return HResult::InvalidArg;
  bufferConfig_ = 0;
  u32 slotsUsed = 0;
  std::array<u32, kBuffers> components{};
  for (const StreamOutputDecl::Entry& entry : decl_.entries) {
    // The output slot of an entry is the buffer that it writes; a gap names no register.
    const u32 buffer = entry.outputRegister;
    // Has to come before the shifts and the array access below, which use the value as an index.
    if (buffer >= kBuffers) return HResult::InvalidArg;
    // Each stream has a group of kBuffers bits: with four buffers, stream 1 writing buffer 2 sets
    // bit 6.
    bufferConfig_ |= 1u << (kBuffers * entry.stream + buffer);
    slotsUsed |= 1u << buffer;
    // Gaps are added too, as they take room in the vertex although nothing is written there.
    components[buffer] += StreamOutComponentCount(entry);
  }
  const bool declaredStrides = ToUnderlying(device_.Device().Kind()) >= 3;
  for (u32 buffer = 0; buffer < kBuffers; ++buffer) {
    // The default stride is the sum of the buffer's entries: one of four components and one of two
    // make 6 dwords.
    u32 stride = components[buffer];
    // Device kinds from 3 up use the stride declared for each buffer. Below that, a declaration
    // using at most one slot takes the first declared stride for buffer 0 and zero for the others,
    // and one using several slots keeps the sums. Declared strides are in bytes, so 32 becomes 8.
    if (declaredStrides) {
      stride = decl_.strides[buffer] / sizeof(u32);
    } else if (std::popcount(slotsUsed) <= 1) {
      stride = buffer == 0 ? decl_.strides[0] / sizeof(u32) : 0;
    }
    // Keeps ten bits, so the largest stride that fits is 1023 dwords.
    strides_[buffer] = stride & LowMask(10);
  }
  return HResult::Ok;
}

// Writes the stride of every buffer, used or not, so none is left over from an earlier
// declaration.
void HwlStreamOutState::WriteRegisters(HwlCmdBuffer& stream) const {
  auto out = stream.Packets(kWriteRoom.dwords[0]);
  out.SetContextReg(ContextReg::StreamOutBuffers, bufferConfig_);
  for (u32 buffer = 0; buffer < kBuffers; ++buffer)
    out.SetContextReg(StreamOutReg(ContextReg::StreamOutStride, buffer), strides_[buffer]);
}

namespace {

// Makes the hardware class behind the core's pointer and turns a null result into OutOfMemory. No
// registers are computed here, because the description is not filled yet.
template <typename Hardware, typename Core>
HResult Construct(HwlDevice& device, Owned<Core>& object) {
  object = MakeOwned<Hardware>(device);
  return object ? HResult::Ok : HResult::OutOfMemory;
}

}  // namespace

HResult HwlDevice::ConstructBlendState(Owned<BlendState>& state) { return Construct<HwlBlendState>(*this, state); }
HResult HwlDevice::ConstructRasterizerState(Owned<RasterizerState>& state) {
  return Construct<HwlRasterizerState>(*this, state);
}
HResult HwlDevice::ConstructDepthStencilState(Owned<DepthStencilState>& state) {
  return Construct<HwlDepthStencilState>(*this, state);
}
HResult HwlDevice::ConstructSampler(Owned<SamplerState>& sampler) { return Construct<HwlSampler>(*this, sampler); }

}  // namespace qor
