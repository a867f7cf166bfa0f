// The blit library's numbers for the driver's formats.
#pragma once

#include "driver/blit/core/blit_format.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/formats/format_info.h"
#include "interface/dxgi_format.h"

namespace qor {

// BlitFormat::None for a format that the library has no number for.
BlitFormat ToBlitFormat(DxgiFormat format);
// The library's tile mode for one in the core device's numbering; LinearGeneral for a mode it has no number for.
BlitTileMode ToBlitTileMode(u32 driverMode);

// A format of the element's size, whose bits a copy moves unchanged; the video formats keep their own.
BlitFormat GetCopyFormat(const FormatInfo& format);

// The driver's resolve modes: the colour hardware, a shader, through a depth surface, through the fragment mask, a
// second shader mode, and depth-stencil.
enum class DriverResolveMode : u32 { None, Hardware, Shader, TwoStep, FragmentMask, Shader5, DepthStencil };
BlitResolveMode ToBlitResolveMode(DriverResolveMode mode);

// The clear colour of a video format as its codes give it back: each channel rounded to a code of its width, then
// normalised again. Other formats keep their colour. `integers` says that the colour already holds the codes.
BlitColor QuantizeClearColor(const FormatInfo& format, const BlitColor& color, bool integers);

}  // namespace qor
