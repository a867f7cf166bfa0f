// An element of an input layout: where a vertex shader's input register comes from.
#pragma once

#include "common/il/controls.h"
#include "interface/dxgi_format.h"

namespace qor {

// The formats that a vertex fetch can read, numbered from 0.
enum class VertexFormat : u32 { None = 44 };

struct VertexFormatInfo {
  DxgiFormat format{};
  il::NumberKind numberKind = il::NumberKind::None;
  il::DataLayout dataLayout = il::DataLayout::None;
  u8 channels = 0;
  bool blueFirst = false;
};

VertexFormat ToVertexFormat(DxgiFormat format);
VertexFormatInfo GetVertexFormatInfo(VertexFormat format);

enum class VertexStep : u32 { PerVertex, PerInstance };

// Saved in pipeline blobs.
struct VertexElement {
  u32 shaderRegister;
  u32 slot;
  u32 byteOffset;
  VertexFormat format;
  VertexStep step;
  u32 stepRate;  // instances per element; with 0, all read the same one
};
static_assert(sizeof(VertexElement) == 24);

}  // namespace qor
