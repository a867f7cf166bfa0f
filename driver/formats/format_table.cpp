// Builds a device's format table and answers the queries about it.
#include "driver/formats/format_table.h"

#include <utility>

#include "common/bits.h"
#include "driver/formats/addressing/addr_format.h"
#include "driver/formats/sample_pattern.h"

namespace qor {
namespace {

// Builds a device's own copy of the format rows, merges in what the hardware layer answers, and
// then serves the runtime's queries from it. Build runs once, from the constructor of the final
// class, because it reaches the virtual QueryFormatCaps. Multisampling is tracked on the typeless
// family row, so queries about it look there as well as at the format. The Direct3D 12 wrapper
// only converts between raw bits and flags and treats Unknown as a buffer format.
constexpr u32 SampleBit(u32 sampleCount) { return sampleCount - 2 < 32 ? 1u << (sampleCount - 2) : 0; }

// Multisample is left out because it depends on the family too; CanMultisample decides it.
constexpr std::pair<FormatFlag, Flags<FormatSupport>> kSupportOfFlag[] = {
    {FormatFlag::Filterable, FormatSupport::ShaderSample},
    {FormatFlag::RenderTarget, FormatSupport::RenderTarget},
    {FormatFlag::Blendable, FormatSupport::Blendable},
    {FormatFlag::MultisampleLoad, FormatSupport::MultisampleLoad},
    {FormatFlag::DecoderOutput, FormatSupport::DecoderOutput},
    {FormatFlag::VideoProcessorOutput, FormatSupport::VideoProcessorOutput},
    {FormatFlag::VideoProcessorInput, FormatSupport::VideoProcessorInput},
    {FormatFlag::UnorderedAccess, FormatSupport::UnorderedAccessWrites | FormatSupport::UnorderedAccessReads},
};

// Signed formats pass as well, so AddCapabilities has to tell them apart.
bool IsWideUnormTarget(const FormatInfo& row) {
  return row.flags.HasAll(FormatFlag::Normalized | FormatFlag::RenderTarget) && row.channels[kRed].width == 16;
}

}  // namespace

// All rows must be copied before any gets its capabilities, because AddCapabilities also writes to
// the family row. B8G8R8A8Unorm is 87 and its typeless format 90, so a single loop would overwrite
// the family's flags with the later copy.
void FormatTable::Build() {
  for (u32 number = 0; number < kDxgiFormatCount; ++number) {
    FormatInfo& row = rows_[number] = StaticFormatInfo(DxgiFormat(number));
    if (!config_.internalFormatCodes) row.legacyCode = MapInternalFormatCode(row.legacyCode);
  }
  for (FormatInfo& row : rows_) AddCapabilities(row);
}

void FormatTable::AddCapabilities(FormatInfo& row) {
  Flags<FormatFlag> queried = QueriedCapabilities(row.format);
  if (config_.featureTier < 2) {
    const bool snorm = row.flags.HasAll(FormatFlag::Normalized | FormatFlag::Signed);
    if (snorm || IsWideUnormTarget(row)) row.flags.Clear(FormatFlag::Blendable);
    // Having lost the static flag, a 16-bit unsigned target can be blended only if the hardware
    // layer says so.
    if (!snorm && IsWideUnormTarget(row)) queried |= FormatFlag::Blendable;
  }
  if (queried.Empty()) return;
  const std::optional<FormatCapsAnswer> answer = QueryFormatCaps(row.format);
  if (!answer) return;

  // The answer replaces just the queried flags. If Filterable and Blendable are queried and only
  // Filterable is granted, Blendable is cleared, while an unqueried RenderTarget keeps its static
  // value.
  row.flags = row.flags.Without(queried) | (answer->capabilities & queried);
  if (queried.Has(FormatFlag::Multisample)) {
    FormatInfo& family = rows_[ToUnderlying(row.family)];
    // One capable member is enough to set the family's flag, but the sample mask is that of the
    // member handled last. HwlFormatTable answers alike for a whole family, so there the order
    // makes no difference.
    family.flags |= answer->capabilities & FormatFlag::Multisample;
    family.sampleMask = row.sampleMask = answer->sampleMask;
  }
}

bool FormatTable::CanMultisample(const FormatInfo& row) const {
  return (*this)[row.family].Has(FormatFlag::Multisample) && !row.Has(FormatFlag::NoMultisample);
}

void FormatTable::GetFormatSupportFlags(DxgiFormat format, Flags<FormatSupport>& support) const {
  const FormatInfo& row = (*this)[format];
  // The number itself has to be tested, since operator[] has already swapped an unknown one for
  // the row of Unknown.
  if (!IsKnownFormat(format) || (config_.hideVideoFormats && IsVideoFormat(format))) {
    support = FormatSupport::NotSupported;
  } else if (row.Has(FormatFlag::NotSupported)) {
    support |= FormatSupport::NotSupported;
  } else if (row.Has(FormatFlag::Typeless)) {
    support = {};
  } else {
    for (const auto& [flag, bits] : kSupportOfFlag) {
      if (row.Has(flag)) support |= bits;
    }
    if (CanMultisample(row)) support |= FormatSupport::MultisampleRenderTarget;
    if (row.flags.HasAll(FormatFlag::RenderTarget | FormatFlag::Integer)) support |= FormatSupport::LogicOp;
    const bool special = IsVideoFormat(format) || IsPixelPairFormat(format) || format == DxgiFormat::R1Unorm;
    if (!special && row.bitsPerElement != 128) support |= FormatSupport::Bit16;
  }
}

u32 FormatTable::GetFormatSampleSupport(DxgiFormat format, u32 sampleCount, u32 flags) const {
  const FormatInfo& row = (*this)[format];
  // Counts of 0 and 1 wrap around in SampleBit and yield no bit, so they return 0 like unsupported
  // counts. HwlFormatTable's mask is 0x45, with bits 0, 2 and 6 for 2, 4 and 8 samples; a count of
  // 3 asks for bit 1 and fails.
  if (!CanMultisample(row) || !((*this)[row.family].sampleMask & SampleBit(sampleCount))) return 0;
  if ((flags & kQualityOfTiledResource) && (sampleCount != 4 || row.bitsPerElement == 128)) return 0;
  // Any configured number but 255 is returned as it is for each supported count.
  return config_.qualityLevels == FormatTableConfig::kQualityLevelsOfHardware ? GetQualityLevels(format, sampleCount)
                                                                              : config_.qualityLevels;
}

std::optional<FormatCapsAnswer> HwlFormatTable::QueryFormatCaps(DxgiFormat format) const {
  using enum FormatFlag;
  // An empty answer differs from none: it takes the queried flags away, whereas nullopt would
  // leave the static ones.
  if (StaticFormatInfo(format).family == DxgiFormat::R32G32B32Typeless) return FormatCapsAnswer{};
  return FormatCapsAnswer{{RenderTarget, Blendable, Multisample, MultisampleLoad, Filterable},
                          SampleBit(2) | SampleBit(4) | SampleBit(8)};
}

u32 HwlFormatTable::GetQualityLevels(DxgiFormat, u32 sampleCount) const {
  return config_.extraCoverageSamples ? QualityLevelCount(sampleCount) : 1;
}

// `support` is read as well as written, so bits that the caller has set survive unless the table
// replaces them. Video formats come back as NotSupported alone, because this table keeps the
// default of hiding them.
void DdiFormatSupportTable::CheckFormatSupport(DxgiFormat format, u32& support) const {
  auto flags = Flags<FormatSupport>::FromBits(support);
  if (format == DxgiFormat::Unknown) {
    flags |= FormatSupport::Bit16;  // Direct3D 12 takes it for the format of buffers, not for a typeless one.
  } else {
    table_.GetFormatSupportFlags(format, flags);
  }
  support = flags.Bits();
}

// The near edges round down and the far edges up, so partly covered blocks are included: with
// blocks of 4, pixels 3 to 9 become blocks 0 to 3, the end being exclusive. Front and back stay as
// they are.
ddi::Box ConvertBoxToBlocks(DxgiFormat format, ddi::Box box) {
  if (StaticFormatInfo(format).Has(FormatFlag::BlockCompressed)) {
    box.left /= kCompressedBlockSize;
    box.top /= kCompressedBlockSize;
    box.right = DivRoundUp(box.right, kCompressedBlockSize);
    box.bottom = DivRoundUp(box.bottom, kCompressedBlockSize);
  } else if (IsPixelPairFormat(format)) {
    box.right = AlignUp(box.right, 2);
  }
  return box;
}

}  // namespace qor
