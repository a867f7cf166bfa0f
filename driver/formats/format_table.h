// A device's table of formats with their capabilities, and the answers that the runtime gets from it.
#pragma once

#include <optional>

#include "driver/formats/format_info.h"
#include "interface/d3d12/handles.h"

namespace qor {

// What the runtime is told that a format can be used for.
enum class FormatSupport : u32 {
  ShaderSample = 0x1,
  RenderTarget = 0x2,
  Blendable = 0x4,
  MultisampleRenderTarget = 0x8,
  MultisampleLoad = 0x10,
  DecoderOutput = 0x20,
  VideoProcessorInput = 0x40,
  VideoProcessorOutput = 0x80,
  UnorderedAccessWrites = 0x200,
  LogicOp = 0x2000,
  Bit16 = 0x10000,
  UnorderedAccessReads = 0x20000,
  NotSupported = 0x80000000,
};
QOR_FLAGS(FormatSupport)

// The one flag of a query for quality levels.
inline constexpr u32 kQualityOfTiledResource = 1;

// What a table needs to know of its device. The defaults are those of Direct3D 12.
struct FormatTableConfig {
  static constexpr u32 kQualityLevelsOfHardware = 255;

  u32 featureTier = 2;  // Below 2, the signed normalised formats cannot be blended.
  bool hideVideoFormats = true;
  bool internalFormatCodes = true;  // The kernel-mode driver knows them.
  u32 qualityLevels = kQualityLevelsOfHardware;
  bool extraCoverageSamples = false;  // The higher quality levels have more coverage samples than fragments.
};

struct FormatCapsAnswer {
  Flags<FormatFlag> capabilities;
  u32 sampleMask = 0;
};

// Read-only once built.
class FormatTable {
 public:
  virtual ~FormatTable() = default;

  // A number beyond the formats gets the row of Unknown.
  const FormatInfo& operator[](DxgiFormat format) const {
    return rows_[IsKnownFormat(format) ? ToUnderlying(format) : 0];
  }

  // Adds to `support`, but for typeless and hidden formats, which replace it.
  void GetFormatSupportFlags(DxgiFormat format, Flags<FormatSupport>& support) const;

  // The number of quality levels; 0 when the format cannot have that many samples.
  u32 GetFormatSampleSupport(DxgiFormat format, u32 sampleCount, u32 flags) const;

 protected:
  explicit FormatTable(const FormatTableConfig& config) : config_(config) {}

  // For the constructor of the final class.
  void Build();

  // Without an answer the format keeps its static flags.
  virtual std::optional<FormatCapsAnswer> QueryFormatCaps(DxgiFormat format) const = 0;
  virtual u32 GetQualityLevels(DxgiFormat, u32 /*sampleCount*/) const { return 1; }

  const FormatTableConfig config_;

 private:
  void AddCapabilities(FormatInfo& row);
  bool CanMultisample(const FormatInfo& row) const;

  std::array<FormatInfo, kDxgiFormatCount> rows_;
};

class HwlFormatTable : public FormatTable {
 public:
  explicit HwlFormatTable(const FormatTableConfig& config) : FormatTable(config) { Build(); }

 private:
  std::optional<FormatCapsAnswer> QueryFormatCaps(DxgiFormat format) const final;
  u32 GetQualityLevels(DxgiFormat format, u32 sampleCount) const final;
};

// The answers of a Direct3D 12 device.
class DdiFormatSupportTable {
 public:
  explicit DdiFormatSupportTable(bool extraCoverageSamples) : table_({.extraCoverageSamples = extraCoverageSamples}) {}

  void CheckFormatSupport(DxgiFormat format, u32& support) const;
  u32 CheckMultisampleQualityLevels(DxgiFormat format, u32 sampleCount, u32 flags) const {
    return table_.GetFormatSampleSupport(format, sampleCount, flags);
  }

 private:
  HwlFormatTable table_;
};

// The blocks that a box of pixels touches; whole pairs, still in pixels, for the pixel-pair formats.
ddi::Box ConvertBoxToBlocks(DxgiFormat format, ddi::Box box);

}  // namespace qor
