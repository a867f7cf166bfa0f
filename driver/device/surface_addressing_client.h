// The core device's access to the surface-addressing library. The hardware layer's class adds the chip's tables and
// the layout of whole resources.
#pragma once

#include "driver/formats/addressing/surface_addressing.h"
#include "interface/result.h"

namespace qor {

class Resource;
struct AdapterCapsBlock;
struct AdapterChipBlock;

// The core device's numbering of tile modes. From 2 to 17 it is that of the library.
enum class DriverTileMode : u32 {
  LinearGeneral = 0,
  LinearAligned = 1,
  Thin1D = 2,
  Thick1D = 3,
  Thin2D = 4,
  Thick2D = 7,
  Thin3D = 12,
  Thick3D = 13,
  BankSwappedThin3D = 14,
  BankSwappedThick3D = 15,
  ExtraThick2D = 16,
  ExtraThick3D = 17,
  PagedThin = 21,
};

// A mode that the other numbering lacks becomes LinearAligned.
TileMode ToAddrTileMode(DriverTileMode mode);
DriverTileMode FromAddrTileMode(TileMode mode);

// A flat, single-sampled surface. The first four fields are the question, the others the answer.
struct SimpleSurfaceRequest {
  u32 bitsPerElement = 0;
  u32 width = 0;
  u32 height = 0;
  DriverTileMode tileMode = DriverTileMode::LinearGeneral;
  u32 baseAlignment = 0;
  u32 pitchAlignment = 0;
  u32 heightAlignment = 0;
  u32 pitch = 0;
  u64 sliceSize = 0;
};

// The layout of one subresource of a core resource.
struct SurfaceLayoutInfo {
  u64 surfaceSize = 0;
  u64 sliceSize = 0;
  u32 rowPitch = 0;  // Bytes.
  u32 pitch = 0;     // This and the height are in pixels.
  u32 height = 0;
  u32 depth = 0;
  u32 baseAlignment = 0;
  u32 pitchAlignment = 0;
  u32 heightAlignment = 0;
  u32 swizzle = 0;
  DriverTileMode tileMode = DriverTileMode::LinearGeneral;
  SecondImageInfo secondImage;
  i32 tileIndex = kNoTileIndex;
  i32 macroModeIndex = kNoMacroMode;
};

class SurfaceAddressingClient {
 public:
  // For a library that lives on the driver's heap.
  static const SurfaceAddressingCallbacks kHeapCallbacks;

  virtual ~SurfaceAddressingClient() = default;

  // A client whose library could not be created answers every request with NotCreated. A configuration that the
  // client cannot fill is refused before any library is made.
  AddrResult Create(const AdapterCapsBlock& caps, const AdapterChipBlock& chip);

  AddrResult ComputeSurfaceInfo(SimpleSurfaceRequest& request) const;

  // Leaves the layout's swizzle alone, and its second image unless the result holds one: that of a request that asked
  // for it.
  static void ConvertSurfaceInfo(const SurfaceInfoResult& result, bool isVolume, bool hasSecondImage,
                                 SurfaceLayoutInfo& layout);

  // A tile word holds the shape of a resource's macro tiles. The kernel-mode driver takes it in a compact form.
  virtual u32 PackTileWord(u32 wide) const;
  virtual u32 UnpackTileWord(u32 compact) const;

  virtual HResult ComputeResourceLayout(Resource&, u32 /*tilePreference*/, u32& /*tileWord*/) { return HResult::Ok; }
  virtual HResult ResetLayoutState() { return HResult::Ok; }
  virtual i32 TileIndexOfTileWord(u32 /*tileWord*/, TileMode) const { return kNoTileIndex; }
  virtual DriverTileMode ComputeTileWord(i32 /*tileIndex*/, i32 /*macroModeIndex*/, u32& /*tileWord*/) const {
    return DriverTileMode::LinearGeneral;
  }
  virtual AddrFormat ClassifySurface(const Resource&) const { return AddrFormat::None; }

 protected:
  // Sets the flags and the configuration.
  virtual AddrResult FillCreateConfig(const AdapterChipBlock&, SurfaceAddressingCreateInput&) const {
    return AddrResult::Ok;
  }

  const SurfaceAddressing* Library() const { return library_.get(); }

 private:
  SurfaceAddressing::Handle library_;
};

}  // namespace qor
