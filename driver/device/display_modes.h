// The display modes that the kernel-mode driver offers, in the shape of DXGI's mode descriptions.
#pragma once

#include "common/flags.h"
#include "interface/dxgi_format.h"

namespace qor {

enum class ScanlineOrdering : u32 { Unspecified = 0, Progressive = 1, UpperFieldFirst = 2, LowerFieldFirst = 3 };

struct DisplayMode {
  u32 width;
  u32 height;
  u32 refreshNumerator;
  u32 refreshDenominator;
  DxgiFormat format;
  ScanlineOrdering scanlineOrdering;
  u32 scaling;
};
static_assert(sizeof(DisplayMode) == 28);

enum class ModeListFlag : u32 { Interlaced = 1 << 0 };
QOR_FLAGS(ModeListFlag)

struct GetDisplayModeListArgs {
  DxgiFormat format;
  Flags<ModeListFlag> flags;
  u32* count;          // in: the capacity of `modes`; out: the modes listed
  DisplayMode* modes;  // null: only count them
};

}  // namespace qor
