// Colour clears of the hardware layer through the blit library, on every chip: the target holds the colour as a byte
// model of its format class quantises it, in the cleared boxes only, written by the GPU. A clear stores the codes of
// the processor's pack whichever road writes it; an sRGB target is encoded by the colour buffer after the export.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/services/ddi_device.h"
#include "host/gpu/tile_tables.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

enum class Kind { Unorm, Snorm, Srgb, Uint, Sint, Float, SmallFloat };

// Where one channel of the colour lands in the element.
struct Field {
  u32 channel;  // 0-3: red, green, blue, alpha
  u32 offset, width;
};

struct FormatModel {
  const char* name;
  DxgiFormat format;
  Kind kind;
  u32 bytes;
  std::vector<Field> fields;
};

// The pack's normalised codes: the value scaled in single precision, half a code added away from zero, then cut
// toward zero and saturated, never giving the most negative signed code; NaN is 0, and a 1-bit field is set by any
// positive value.
u64 NormCode(float value, u32 width, bool isSigned) {
  if (std::isnan(value)) return 0;
  if (width == 1 && !isSigned) return value > 0;
  const i64 highest = i64((u64{1} << (width - (isSigned ? 1 : 0))) - 1);
  const i64 lowest = isSigned ? -highest : 0;
  float scaled = value * float(highest);
  scaled += scaled > 0 ? 0.5f : -0.5f;
  const i64 code = scaled >= float(highest) ? highest : scaled <= float(lowest) ? lowest : i64(scaled);
  return u64(code) & ((u64{1} << width) - 1);
}

// What the colour buffer stores of an sRGB target: the encoded value rounded to the nearest code, ties to even.
u64 SrgbCode(float encoded, u32 width) {
  const double max = double((u64{1} << width) - 1);
  return u64(std::nearbyint(std::clamp(double(encoded), 0.0, 1.0) * max));
}

u64 IntegerCode(float value, u32 width, bool isSigned) {
  if (std::isnan(value)) return 0;
  const double low = isSigned ? -double(u64{1} << (width - 1)) : 0.0;
  const double high = double((u64{1} << (width - (isSigned ? 1 : 0))) - 1);
  return u64(i64(std::clamp(std::trunc(double(value)), low, high))) & ((u64{1} << width) - 1);
}

float SrgbEncode(float linear) {
  if (std::isnan(linear) || linear <= 0) return 0;
  if (linear >= 1) return 1;
  return linear <= 0.0031308f ? linear * 12.92f : float(1.055 * std::pow(double(linear), 1 / 2.4) - 0.055);
}

// Floats of a 5-bit exponent, as the pack makes them: the mantissa cut toward zero, finite values saturating at the
// largest finite code, infinities kept, NaN all ones below the sign; the unsigned 11- and 10-bit floats give 0 for
// every negative value, and only the half keeps a sign.
u64 SmallFloatCode(float value, u32 width) {
  const bool isHalf = width == 16;
  const u32 mantissa = isHalf ? 10 : width - 5;
  const u64 infinity = u64{31} << mantissa;
  if (std::isnan(value)) return (u64{1} << (isHalf ? 15 : width)) - 1;
  if (!isHalf && std::signbit(value)) return 0;
  const u64 sign = isHalf && std::signbit(value) ? u64{1} << 15 : 0;
  const double magnitude = std::fabs(double(value));
  if (std::isinf(magnitude)) return sign | infinity;
  if (magnitude == 0) return sign;
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // magnitude = f x 2^exponent, f in [0.5, 1)
  const double unit = std::ldexp(1.0, std::max(exponent - 1, -14) - i32(mantissa));
  const double units = std::trunc(magnitude / unit);
  // The leading one, and a carry out of the mantissa, add themselves to the exponent field.
  const int biased = std::max(exponent - 1 + 15, 1);
  const u64 code = exponent - 1 < -14 ? u64(units) : (u64(biased - 1) << mantissa) + u64(units);
  return sign | std::min(code, infinity - 1);
}

u64 FieldCode(Kind kind, float value, u32 width) {
  switch (kind) {
    case Kind::Unorm: return NormCode(value, width, false);
    case Kind::Snorm: return NormCode(value, width, true);
    case Kind::Srgb: return SrgbCode(SrgbEncode(value), width);
    case Kind::Uint: return IntegerCode(value, width, false);
    case Kind::Sint: return IntegerCode(value, width, true);
    case Kind::Float: return std::bit_cast<u32>(value);
    case Kind::SmallFloat: return SmallFloatCode(value, width);
  }
  return 0;
}

std::vector<std::byte> Element(const FormatModel& model, const std::array<float, 4>& colour) {
  std::vector<std::byte> element(model.bytes);
  for (const Field& field : model.fields) {
    // sRGB leaves alpha linear, rounded by the colour buffer as the encoded channels are.
    const float value = colour[field.channel];
    const bool linearAlpha = model.kind == Kind::Srgb && field.channel == 3;
    const u64 code =
        linearAlpha ? SrgbCode(std::isnan(value) ? 0 : value, field.width) : FieldCode(model.kind, value, field.width);
    for (u32 bit = 0; bit < field.width; ++bit) {
      const u32 at = field.offset + bit;
      if ((code >> bit) & 1) element[at / 8] |= std::byte(1u << (at % 8));
    }
  }
  return element;
}

std::vector<Field> Channels(std::initializer_list<u32> widths, std::initializer_list<u32> order = {0, 1, 2, 3}) {
  std::vector<Field> fields;
  u32 offset = 0;
  auto channel = order.begin();
  for (const u32 width : widths) {
    fields.push_back({*channel++, offset, width});
    offset += width;
  }
  return fields;
}

const std::vector<FormatModel>& Formats() {
  using enum Kind;
  static const std::vector<FormatModel> formats = {
      {"R8G8B8A8_UNORM", DxgiFormat::R8G8B8A8Unorm, Unorm, 4, Channels({8, 8, 8, 8})},
      {"B8G8R8A8_UNORM", DxgiFormat::B8G8R8A8Unorm, Unorm, 4, Channels({8, 8, 8, 8}, {2, 1, 0, 3})},
      {"R8G8B8A8_UNORM_SRGB", DxgiFormat::R8G8B8A8UnormSrgb, Srgb, 4, Channels({8, 8, 8, 8})},
      {"R8G8B8A8_SNORM", DxgiFormat::R8G8B8A8Snorm, Snorm, 4, Channels({8, 8, 8, 8})},
      {"R8G8B8A8_UINT", DxgiFormat::R8G8B8A8Uint, Uint, 4, Channels({8, 8, 8, 8})},
      {"R8G8B8A8_SINT", DxgiFormat::R8G8B8A8Sint, Sint, 4, Channels({8, 8, 8, 8})},
      {"R8_UNORM", DxgiFormat::R8Unorm, Unorm, 1, Channels({8})},
      {"A8_UNORM", DxgiFormat::A8Unorm, Unorm, 1, Channels({8}, {3})},
      {"R8G8_SNORM", DxgiFormat::R8G8Snorm, Snorm, 2, Channels({8, 8})},
      {"R16G16B16A16_UNORM", DxgiFormat::R16G16B16A16Unorm, Unorm, 8, Channels({16, 16, 16, 16})},
      {"R16G16B16A16_SNORM", DxgiFormat::R16G16B16A16Snorm, Snorm, 8, Channels({16, 16, 16, 16})},
      {"R16G16B16A16_FLOAT", DxgiFormat::R16G16B16A16Float, SmallFloat, 8, Channels({16, 16, 16, 16})},
      {"R16G16_UINT", DxgiFormat::R16G16Uint, Uint, 4, Channels({16, 16})},
      {"R16_SINT", DxgiFormat::R16Sint, Sint, 2, Channels({16})},
      {"R32G32B32A32_FLOAT", DxgiFormat::R32G32B32A32Float, Float, 16, Channels({32, 32, 32, 32})},
      {"R32_UINT", DxgiFormat::R32Uint, Uint, 4, Channels({32})},
      {"R32G32_SINT", DxgiFormat::R32G32Sint, Sint, 8, Channels({32, 32})},
      {"R10G10B10A2_UNORM", DxgiFormat::R10G10B10A2Unorm, Unorm, 4, Channels({10, 10, 10, 2})},
      {"R10G10B10A2_UINT", DxgiFormat::R10G10B10A2Uint, Uint, 4, Channels({10, 10, 10, 2})},
      {"R11G11B10_FLOAT", DxgiFormat::R11G11B10Float, SmallFloat, 4, Channels({11, 11, 10})},
      {"B5G6R5_UNORM", DxgiFormat::B5G6R5Unorm, Unorm, 2, Channels({5, 6, 5}, {2, 1, 0})},
      {"B5G5R5A1_UNORM", DxgiFormat::B5G5R5A1Unorm, Unorm, 2, Channels({5, 5, 5, 1}, {2, 1, 0, 3})},
  };
  return formats;
}

// Each colour meets the rounding of some class: ties, codes at both ends, out of range, NaN, floats too small and
// too large for the small floats, signed zeros and denormals.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<std::array<float, 4>, 6> kColours{{
    {0.5f, 0.25f, 1.0f, 0.5f},
    {0.0f, 0.75f, 0.2f, 0.0f},
    {-0.5f, 1.5f, 0.333333f, 0.7f},
    {kNaN, -1.0f, 200.7f, -3.9f},
    {1e-6f, 100000.0f, 0.0031308f, 70000.5f},
    {-0.0f, 0x1p-130f, -0x1p-130f, 1.5f * 0x1p-24f},
}};

class ColorClears : public LayeredDeviceTest {
 protected:
  static constexpr u32 kWidth = 16, kHeight = 8;

  Resource* Target(DxgiFormat format) {
    MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
    ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Texture2D,
                                                          BindFlag::RenderTarget | BindFlag::ShaderResource, format);
    return CreateResource(request);
  }

  // The memory of the subresource's rows as it lies, from its start.
  std::vector<std::byte> Bytes(const Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    std::vector<std::byte> bytes(u64(layout.pitch) * layout.height * ElementBytes(subresource));
    EXPECT_TRUE(kernel_.ReadGpuMemory(subresource.GpuAddress(), bytes));
    return bytes;
  }

  // Every element of the pitch and height, in rows, wherever the chip's addressing of the layout puts it.
  std::vector<std::byte> Texels(const Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    if (!layout.IsTiled()) return Bytes(subresource);
    const u32 bytes = ElementBytes(subresource);
    const gpu::Tiling tiling(GetParam().family, GetParam().revision);
    const std::optional<ElementAddresser> addresser = tiling.Addresser({.tileIndex = layout.tileIndex,
                                                                        .pitch = layout.pitch,
                                                                        .height = layout.alignedHeight,
                                                                        .bitsPerElement = bytes * 8,
                                                                        .swizzle = layout.swizzles[0]});
    std::vector<std::byte> texels(u64(layout.pitch) * layout.height * bytes);
    EXPECT_TRUE(addresser) << "the chip cannot address the layout";
    if (!addresser) return texels;
    for (u32 y = 0; y < layout.height; ++y) {
      for (u32 x = 0; x < layout.pitch; ++x) {
        const u64 at = (u64{y} * layout.pitch + x) * bytes;
        EXPECT_TRUE(kernel_.ReadGpuMemory(subresource.GpuAddress() + addresser->Address({x, y, 0, 0}),
                                          std::span(texels).subspan(at, bytes)));
      }
    }
    return texels;
  }

  static u32 ElementBytes(const Subresource& subresource) {
    return StaticFormatInfo(subresource.Layout().format).bitsPerElement / 8;
  }
};

// Two boxes, one reaching the target's right and bottom edges: every texel in them holds the colour as the model
// quantises it, every other keeps its bytes, and nothing is written before the GPU runs the clear.
TEST_P(ColorClears, EachFormatClassHoldsTheColourAsItsModelQuantisesIt) {
  const std::array<ddi::Box, 2> boxes{{{1, 1, 0, 5, 3, 1}, {9, 4, 0, kWidth, kHeight, 1}}};
  for (const FormatModel& model : Formats()) {
    Resource* target = Target(model.format);
    ASSERT_NE(target, nullptr) << model.name;
    Subresource& subresource = target->SubresourceAt(0);
    const u32 pitchBytes = subresource.Layout().pitch * model.bytes;
    for (const std::array<float, 4>& colour : kColours) {
      SCOPED_TRACE(testing::Message() << model.name << " (" << colour[0] << ", " << colour[1] << ", " << colour[2]
                                      << ", " << colour[3] << ")");
      device_.Call<LayerOp::Flush>({0});
      std::vector<std::byte> expected = Texels(subresource);
      ClearRecord record{.boxes = boxes.data(), .format = model.format, .boxCount = u32(boxes.size())};
      for (u32 channel = 0; channel < 4; ++channel) record.values[channel] = std::bit_cast<u32>(colour[channel]);
      record.flags.Set(ClearFlag::SrgbFormat, model.kind == Kind::Srgb);
      subresource.Clear(record);
      EXPECT_TRUE(Texels(subresource) == expected) << "cleared on the CPU";
      const std::vector<std::byte> element = Element(model, colour);
      for (const ddi::Box& box : boxes) {
        for (u32 y = box.top; y < box.bottom; ++y) {
          for (u32 x = box.left; x < box.right; ++x) {
            std::memcpy(&expected[y * pitchBytes + x * model.bytes], element.data(), model.bytes);
          }
        }
      }
      device_.Call<LayerOp::Flush>({0});
      const std::vector<std::byte> cleared = Texels(subresource);
      ASSERT_EQ(cleared.size(), expected.size());
      u32 wrong = 0, first = 0;
      for (u32 i = 0; i < cleared.size(); ++i) {
        if (cleared[i] != expected[i] && wrong++ == 0) first = i;
      }
      EXPECT_EQ(wrong, 0u) << "first at byte " << first << ": " << u32(cleared[first]) << " for "
                           << u32(expected[first]);
    }
  }
  ExpectNoErrors();
}

// With the caller's flag the record's words are the codes of an integer target's channels, written as they are.
TEST_P(ColorClears, TheCallersFlagWritesTheWordsAsCodes) {
  struct Case {
    DxgiFormat format;
    std::array<u32, 4> words;
    std::vector<u8> element;
  };
  const Case cases[] = {
      {DxgiFormat::R8G8B8A8Uint, {7, 200, 3, 250}, {7, 200, 3, 250}},
      {DxgiFormat::R32Uint, {0x12345678, 0, 0, 0}, {0x78, 0x56, 0x34, 0x12}},
  };
  const std::array<ddi::Box, 1> boxes{{{2, 1, 0, 11, 6, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(u32(c.format));
    Resource* target = Target(c.format);
    ASSERT_NE(target, nullptr);
    Subresource& subresource = target->SubresourceAt(0);
    device_.Call<LayerOp::Flush>({0});
    std::vector<std::byte> expected = Texels(subresource);
    ClearRecord record{.flags = ClearFlag::CallerFlag,
                       .values = c.words,
                       .boxes = boxes.data(),
                       .format = c.format,
                       .boxCount = u32(boxes.size())};
    subresource.Clear(record);
    const u32 bytes = u32(c.element.size()), pitchBytes = subresource.Layout().pitch * bytes;
    for (const ddi::Box& box : boxes) {
      for (u32 y = box.top; y < box.bottom; ++y) {
        for (u32 x = box.left; x < box.right; ++x)
          std::memcpy(&expected[y * pitchBytes + x * bytes], c.element.data(), bytes);
      }
    }
    device_.Call<LayerOp::Flush>({0});
    EXPECT_TRUE(Texels(subresource) == expected);
  }
  ExpectNoErrors();
}

// Rows of the width from the start of an allocation hold the value's words in the format, and the rest of it is
// untouched; a width that no colour buffer of several rows can have is refused.
TEST_P(ColorClears, AnAllocationIsClearedInRowsOfItsWidth) {
  Resource* target = Target(DxgiFormat::R16G16Uint);
  ASSERT_NE(target, nullptr);
  Subresource& subresource = target->SubresourceAt(0);
  ASSERT_EQ(subresource.GpuAddress(), subresource.Allocation()->GetGpuAddress());
  device_.Call<LayerOp::Flush>({0});
  std::vector<std::byte> expected = Bytes(subresource);
  auto& client = static_cast<HwlBlitClient&>(*device_.Device().Core().Blits());
  constexpr u32 kRowElements = 8, kRows = 3;
  const ClearColorValue value{{7, 0xFFFF, 0, 0}, DxgiFormat::R16G16Uint};
  EXPECT_EQ(client.ClearAllocationRect(*subresource.Allocation(), value, kRowElements - 2, kRows), BlitResult::Invalid);
  ASSERT_EQ(client.ClearAllocationRect(*subresource.Allocation(), value, kRowElements, kRows), BlitResult::Ok);
  const std::array<std::byte, 4> element{std::byte(7), std::byte(0), std::byte(0xFF), std::byte(0xFF)};
  for (u32 i = 0; i < kRowElements * kRows; ++i) std::memcpy(&expected[4 * i], element.data(), element.size());
  device_.Call<LayerOp::Flush>({0});
  EXPECT_TRUE(Bytes(subresource) == expected);
  EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
}

// A buffer is cleared through a view of some of its elements: the bytes from the view's first element, or from a
// rectangle's left edge within it, to the end of its count hold the colour in the view's format, whatever the element's
// size, and every other byte keeps its value.
TEST_P(ColorClears, ABufferHoldsTheColourInTheViewsElementsAlone) {
  constexpr u32 kBufferBytes = 96;
  constexpr std::byte kKept{0xEE};
  constexpr std::array<float, 4> kColour = {7, 8, 9, 10};
  struct Case {
    DxgiFormat format;
    u32 firstElement, elementCount;
    std::optional<ddi::Rect> rect;  // in the view's elements
    std::vector<u8> element;        // the colour as the format lays it down
  };
  const std::vector<Case> cases = {
      {DxgiFormat::R32Uint, 3, 5, std::nullopt, {7, 0, 0, 0}},
      {DxgiFormat::R8Uint, 5, 7, std::nullopt, {7}},
      {DxgiFormat::R16G16Uint, 1, 6, ddi::Rect{2, 0, 4, 1}, {7, 0, 8, 0}},
      {DxgiFormat::R32G32B32A32Uint, 1, 2, std::nullopt, {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << u32(c.format) << ", elements " << c.firstElement << " + "
                                    << c.elementCount << (c.rect ? ", a rectangle" : ""));
    const std::vector<std::byte> kept(kBufferBytes, kKept);
    Resource* buffer = UploadedBuffer(kept, BindFlag::RenderTarget | BindFlag::UnorderedAccess);
    ASSERT_NE(buffer, nullptr);
    device_.Call<LayerOp::Flush>({0});
    ViewObject* view = View(ViewKind::RenderTarget, {buffer, c.format, ViewDimension::Buffer, 0, 1, 0, 1,
                                                     c.firstElement, c.elementCount, 0, 0, 0, 0});
    ASSERT_NE(view, nullptr);
    const std::span<const ddi::Rect> rects = c.rect ? std::span(&*c.rect, 1) : std::span<const ddi::Rect>();
    device_.Call<LayerOp::ClearView>({view, kColour.data(), rects});
    device_.Call<LayerOp::Flush>({0});

    const u32 bytes = u32(c.element.size());
    const u32 first = c.firstElement + (c.rect ? u32(c.rect->left) : 0);
    const u32 end = c.firstElement + (c.rect ? u32(c.rect->right) : c.elementCount);
    std::vector<std::byte> expected = kept;
    for (u32 element = first; element < end; ++element) {
      std::memcpy(&expected[element * bytes], c.element.data(), bytes);
    }
    Mapping mapping;
    device_.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapping});
    ASSERT_NE(mapping.data, nullptr);
    std::vector<std::byte> cleared(kBufferBytes);
    std::memcpy(cleared.data(), mapping.data, kBufferBytes);
    device_.Call<LayerOp::UnmapSubresource>({buffer, 0});
    u32 wrong = 0, at = 0;
    for (u32 i = 0; i < kBufferBytes; ++i) {
      if (cleared[i] != expected[i] && wrong++ == 0) at = i;
    }
    EXPECT_EQ(wrong, 0u) << "first at byte " << at << ": " << u32(cleared[at]) << " for " << u32(expected[at]);
  }
  ExpectNoErrors();
}

QOR_ON_EACH_CHIP(ColorClears);

}  // namespace
}  // namespace qor::host
