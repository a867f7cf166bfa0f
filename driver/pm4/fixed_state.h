// The context registers that hold the same value in every draw.
#pragma once

#include "driver/pm4/register_fields.h"
#include "driver/pm4/registers.h"

namespace qor::pm4 {

struct ContextValue {
  ContextReg reg;
  u32 value;
};

inline constexpr u32 kOnePixelWide = point_size::kHalfHeight(8) | point_size::kHalfWidth(8);  // and its limits

inline constexpr ContextValue kFixedContext[] = {
    {ContextReg::WindowOffset, 0},
    {ContextReg::WindowScissor, scissor::kIgnoreWindowOffset(1)},
    {ContextReg::WindowScissor + 1, scissor::kFarthestCorner},
    {ContextReg::ClipRectRule, 0xFFFF},     // every pixel passes
    {ContextReg::EdgeRule, 0xAA99AAAA},     // top-left
    {ContextReg::InterpolationControl, 1},  // flat shading is allowed
    {ContextReg::ViewportControl, viewport_control::kFullTransform},
    {ContextReg::NanControl, 0},
    {ContextReg::PointSize, kOnePixelWide},
    {ContextReg::PointSizeLimits, kOnePixelWide},
    {ContextReg::VertexRounding, 0x2D},  // pixel centres at halves, rounded to even 256ths
    {ContextReg::ScreenOffset, 0},
    {ContextReg::MaxVertexIndex, ~0u},
    {ContextReg::MinVertexIndex, 0},
    {ContextReg::IndexOffset, 0},
    {ContextReg::VertexCounting, 0},
};

// Of the chips that compress colour.
inline constexpr u32 kCompressionControl = 0x12;

// Of a unit mask: the stage's waves may run anywhere.
inline constexpr u32 kAllUnits = ~0u;

}  // namespace qor::pm4
