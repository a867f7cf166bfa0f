// Creates a device's surface-addressing library and translates between its records and the core device's.
#include "driver/device/surface_addressing_client.h"

#include "common/bits.h"
#include "driver/services/heap.h"
#include "interface/adapter_info.h"

namespace qor {
namespace {

// Where one value sits in each of the two forms of a tile word, as first bit and width. Both
// widths must agree, or a value would lose its top bits on the way across.
struct TileWordField {
  BitField wide;
  BitField compact;
};

// The compact fields fill bits 0 to 26 without gaps or overlap. Wide bit 22 and the bits from 28
// up belong to no field, so they do not survive packing.
constexpr TileWordField kTileWordFields[] = {
    {{0, 16}, {0, 16}},  // Banks, bank size, aspect and tile split.
    {{16, 4}, {23, 4}},  // The tile split of the second plane.
    {{20, 2}, {16, 2}},  // The micro tile type.
    {{23, 5}, {18, 5}},  // The pipe configuration.
};

void* Allocate(const SurfaceAddressingAllocRequest* request) {
  return request->bytes != 0 ? DriverAlloc(request->bytes) : nullptr;
}

void Free(const SurfaceAddressingFreeRequest* request) {
  if (request) DriverFree(request->block);
}

}  // namespace

TileMode ToAddrTileMode(DriverTileMode mode) {
  // This test comes first because PagedThin, 21, lies above ExtraThick3D, 17, and the range check
  // below would turn it into LinearAligned.
  if (mode == DriverTileMode::PagedThin) return TileMode::PagedThin;
  return mode <= DriverTileMode::ExtraThick3D ? TileMode(mode) : TileMode::LinearAligned;
}

DriverTileMode FromAddrTileMode(TileMode mode) {
  if (mode == TileMode::PagedThin) return DriverTileMode::PagedThin;
  return mode <= TileMode::ExtraThick3D ? DriverTileMode(mode) : DriverTileMode::LinearAligned;
}

const SurfaceAddressingCallbacks SurfaceAddressingClient::kHeapCallbacks{Allocate, Free};

AddrResult SurfaceAddressingClient::Create(const AdapterCapsBlock& caps, const AdapterChipBlock& chip) {
  SurfaceAddressingCreateInput input{.gpuFamily = caps.gpuFamily,
                                     .chipFamily = ToUnderlying(chip.family),
                                     .chipRevision = chip.revision,
                                     .callbacks = kHeapCallbacks,
                                     .minPitchAlignment = chip.minPitchAlignment};
  // The derived class completes the input here, so its hook must run before the library is made.
  // It sees the fields set above and may change them.
  QOR_TRY(FillCreateConfig(chip, input));
  return SurfaceAddressing::Create(input, library_);
}

AddrResult SurfaceAddressingClient::ComputeSurfaceInfo(SimpleSurfaceRequest& request) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(library_.get());
  if (!library) return AddrResult::NotCreated;
  const SurfaceInfoRequest surface{.tileMode = ToAddrTileMode(request.tileMode),
                                   .bitsPerElement = request.bitsPerElement,
                                   .samples = 1,
                                   .width = request.width,
                                   .height = request.height,
                                   .slices = 1};
  SurfaceInfoResult result;
  // The answer fields are written only after success, so a failed request keeps what they held.
  QOR_TRY(library->ComputeSurfaceInfo(surface, result));
  request.baseAlignment = result.baseAlignment;
  request.pitchAlignment = result.pitchAlignment;
  request.heightAlignment = result.heightAlignment;
  request.pitch = result.pitch;
  request.sliceSize = result.sliceSize;
  return AddrResult::Ok;
}

void SurfaceAddressingClient::ConvertSurfaceInfo(const SurfaceInfoResult& result, bool isVolume, bool hasSecondImage,
                                                 SurfaceLayoutInfo& layout) {
  layout.pitch = result.pixelPitch;
  layout.height = result.pixelHeight;
  layout.depth = isVolume ? result.slices : 1;
  layout.baseAlignment = result.baseAlignment;
  layout.pitchAlignment = result.pitchAlignment;
  layout.heightAlignment = result.heightAlignment;
  // The row pitch counts elements, unlike the pixel pitch above: 32 bits and a pitch of 256 give
  // 1024 bytes.
  layout.rowPitch = result.bitsPerElement / 8 * result.pitch;
  // Widened before multiplying, since a large slice would wrap in 32 bits.
  layout.sliceSize = u64{layout.rowPitch} * result.height;
  const u64 total = layout.sliceSize * layout.depth;
  // The product computed here counts only from 4 GiB up; below that the library's own slice size
  // stands.
  layout.surfaceSize = High32(total) != 0 ? total : result.sliceSize;
  layout.tileMode = FromAddrTileMode(result.tileMode);
  if (hasSecondImage) layout.secondImage = result.secondImage;
  layout.tileIndex = result.tileIndex;
  layout.macroModeIndex = result.macroModeIndex;
}

// Moves each field to its compact place: 0x00A50123 holds 0x0123, 5, 2 and 1 in table order and
// becomes 0x02860123.
u32 SurfaceAddressingClient::PackTileWord(u32 wide) const {
  u32 compact = 0;
  for (const TileWordField& field : kTileWordFields) compact |= field.compact(field.wide.Get(wide));
  return compact;
}

// Walks the same table backwards, so 0x02860123 gives 0x00A50123 again. Compact bits from 27 up
// are dropped.
u32 SurfaceAddressingClient::UnpackTileWord(u32 compact) const {
  u32 wide = 0;
  for (const TileWordField& field : kTileWordFields) wide |= field.wide(field.compact.Get(compact));
  return wide;
}

}  // namespace qor
