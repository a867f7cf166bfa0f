/*
 * Packs views of buffers and images into the descriptor words that shaders read, and turns the
 * descriptor of an unordered-access view back into a view. Buffer descriptors with a record count
 * go through BuildBuffer, which settles whether the chip counts bytes or records. Image
 * descriptors are assembled from one mip level's layout, with the view's flags changing how its
 * extents, type and levels are expressed. Decoding first tells buffer from image by the type field
 * and then undoes the same packing, so a change to how a field is built needs its counterpart
 * there. No state is kept between calls.
 */
#include "driver/d3d12/resource/descriptors.h"

#include <algorithm>

#include "common/descriptor_fields.h"
#include "driver/formats/chip_config.h"
#include "driver/formats/number_conversion.h"
#include "driver/formats/sample_pattern.h"

namespace qor {
namespace {

constexpr u32 kDwordSize = 4;

// Selects below X are constants, and everything there but One reads as zero. A channel keeps its
// distance from X, so both enumerations must list the channels in the same order.
constexpr HwSelect ToHwSelect(ComponentSelect select) {
  if (select < ComponentSelect::X) return select == ComponentSelect::One ? HwSelect::One : HwSelect::Zero;
  return HwSelect(ToUnderlying(HwSelect::X) + ToUnderlying(select) - ToUnderlying(ComponentSelect::X));
}

constexpr u32 PackSelects(const ComponentSelects& selects) {
  u32 word = 0;
  for (u32 i = 0; i < selects.size(); ++i) word |= SelectField(i)(ToHwSelect(selects[i]));
  return word;
}

constexpr u32 BufferFormatBits(HwDataFormat data, HwNumberFormat number) {
  return buffer_word3::kDataFormat(data) | buffer_word3::kNumberFormat(number);
}

// The element's buffer format is used here; image descriptors take `imageFormat` and their own
// number formats instead.
u32 BufferFormatBits(ViewFormat format) {
  return BufferFormatBits(ElementFormatOf(format.formatClass).bufferFormat, BufferNumberFormatOf(format.numberType));
}

// For views whose shader code decides how the dwords are interpreted: raw, structured, root,
// counter and vertex buffers.
constexpr u32 kUntypedWord = kIdentitySelects | BufferFormatBits(HwDataFormat::C32, HwNumberFormat::Uint);
// Constant buffers are read sixteen bytes to a record, as unsigned dwords.
constexpr u32 kConstantBufferWord =
    kIdentitySelects | BufferFormatBits(HwDataFormat::C32_32_32_32, HwNumberFormat::Uint);
static_assert(kConstantBufferWord == 0x74FAC);

// Without a stride every chip counts bytes.
bool CountsBytes(const ChipConfig& chip, u32 stride) { return stride == 0 || chip.Has(ChipTrait::WriteBackCache); }

BufferDescriptor BuildBuffer(const ChipConfig& chip, GpuAddress address, u64 size, u32 stride, u32 word3) {
  // For 256 bytes with a stride of 16, a chip with a write-back cache stores 256 and any other
  // stores 16. The division drops an incomplete record at the end: 100 bytes with a stride of 12
  // hold 8.
  const u64 records = CountsBytes(chip, stride) ? size : size / stride;
  // Sizes are computed in 64 bits and held at the largest 32-bit count, so a huge view is
  // shortened instead of wrapping to a small one.
  return {Low32(address), buffer_word1::kAddressHigh(High32(address)) | buffer_word1::kStride(stride),
          u32(std::min<u64>(records, ~0u)), word3};
}

struct Extents {
  u32 width, height, pitch;
};

// The flags are applied one after another, each to the result of the one before. Padded extents
// come first because the later steps rescale whatever extents they find.
Extents ExtentsOf(const ImageView& view, const MipLayout& mip) {
  Extents extents{u32(mip.width), mip.height, mip.pitch};
  if (view.flags.Has(ImageViewFlag::PaddedExtents)) extents = {mip.pitch, mip.alignedHeight, mip.pitch};
  if (view.flags.Has(ImageViewFlag::BlocksAsTexels)) {
    // A partly filled block still counts: a level of 10 by 6 texels is 3 by 2 blocks, and a pitch
    // of 16 becomes 4.
    extents = {DivRoundUp(extents.width, kBlockExtent), DivRoundUp(extents.height, kBlockExtent),
               extents.pitch / kBlockExtent};
  }
  if (view.flags.Has(ImageViewFlag::PairsAsTexels)) {
    // Pairs exist only along a row, so the height is kept; a width of 7 becomes 4.
    extents = {DivRoundUp(extents.width, 2u), extents.height, extents.pitch / 2};
  }
  // A row of elements of three bytes may end inside a dword, which is then seen whole.
  if (view.flags.Has(ImageViewFlag::DwordsAsTexels)) {
    // The element size is that of the resource's format, not of the view's. Five elements of three
    // bytes are 15 bytes and so 4 dwords, while a pitch of 8 elements is 6 dwords.
    const u32 elementSize = ElementFormatOf(view.resource->Desc().formatClass).ByteSize();
    extents.width = DivRoundUp(extents.width * elementSize, kDwordSize);
    extents.pitch = extents.pitch * elementSize / kDwordSize;
  }
  return extents;
}

u32 LayerCount(const ImageView& view, const MipLayout& mip) {
  const u32 arraySize = view.resource->Desc().arraySize;
  // Cubes are counted whole, so 12 slices are 2 layers. For the other dimensions an array's size
  // takes precedence, and without an array the level's own depth is used, which shrinks from level
  // to level in a volume.
  if (view.dimension == ddi::ResourceDimension::TextureCube) return arraySize / kCubeFaces;
  return arraySize > 1 ? arraySize : mip.depth;
}

HwImageType ImageTypeOf(const ImageView& view, bool multisampled) {
  // This flag overrides the dimension, because the program expects a volume while the memory holds
  // samples.
  if (view.flags.Has(ImageViewFlag::SamplesAsDepth)) return HwImageType::Multisample2D;
  switch (view.dimension) {
    case ddi::ResourceDimension::Texture1D: return HwImageType::Array1D;
    case ddi::ResourceDimension::Texture2D:
      // A 2D texture is described as an array even if it has a single slice; the slice range in
      // word 5 narrows it.
      return multisampled ? HwImageType::MultisampleArray2D : HwImageType::Array2D;
    case ddi::ResourceDimension::Texture3D: return HwImageType::Image3D;
    case ddi::ResourceDimension::TextureCube: return HwImageType::Cube;
    default: return HwImageType::Image2D;
  }
}

u32 MipFields(const ImageView& view, u32 sampleCount) {
  using namespace image_word3;
  // Multisampled images have no further levels, and the last-level field carries the log2 of the
  // sample count instead: 3 for 8 samples.
  if (sampleCount > 1) return kLastMip(Log2(sampleCount));
  // The address already points at the wanted level, so the descriptor numbers it 0.
  if (view.flags.Has(ImageViewFlag::SingleMip)) return 0;
  // The last level is inclusive: three levels from level 2 on give 2 and 4.
  return kBaseMip(view.firstMip) | kLastMip(view.firstMip + view.mipCount - 1);
}

// The log2 of the coverage samples; from four samples on, three more for the patterns of the higher quality levels. A
// level past those of the sample count counts as 0.
u32 SampleMaskCode(const ResourceLayout& layout) {
  const u32 log2Samples = layout.log2CoverageSamples;
  const u32 quality =
      layout.desc.sampleQuality < QualityLevelCount(layout.desc.sampleCount) ? layout.desc.sampleQuality : 0;
  // Four samples give 2 at quality 0 and 5 at a higher valid level. Two samples give 1 at any
  // quality.
  return log2Samples >= 2 && quality != 0 ? log2Samples + 3 : log2Samples;
}

// Fills the last two words, which otherwise stay zero and leave compressed reading off. The
// addresses are those of level 0, so this suits only descriptors that start there.
void AddMetadata(const ImageView& view, ImageDescriptor& words) {
  const HwlZuResource& resource = *view.resource;
  const MipLayout& mip = resource.Mip(0);
  const bool isDepth = resource.Desc().Has(LayoutDescFlag::DepthStencil);
  // The comparison depends on the order of the enumeration, in which the reversed swaps stand from
  // StandardReversed on.
  const bool isReversed = ComponentSwapOf(view.format.formatClass) >= HwComponentSwap::StandardReversed;
  words[6] = image_word6::kMetadataEnable(true) | image_word6::kAlphaIsHighest(!isDepth && !isReversed);
  words[7] = u32((isDepth ? resource.MetadataAddress(mip.hierDepth) : resource.MetadataAddress(mip.compression)) >>
                 kImageAddressShift);
}

// The format class and number type that a descriptor's formats come from. Classes that share a data format differ in
// where x comes from: the class that takes it from elsewhere than the first channel is told apart by its x select.
struct InverseFormat {
  u32 dataFormat;
  FormatClass formatClass;
};
// Each data format appears once, with the class that is assumed first; DecodeFormat then corrects
// the class from the selects or the number type. A format that is not listed decodes as
// Unclassified.
constexpr InverseFormat kInverseFormats[] = {
    {0, FormatClass(0)},   {1, FormatClass(6)},   {2, FormatClass(13)},  {3, FormatClass(7)},   {4, FormatClass(16)},
    {5, FormatClass(14)},  {6, FormatClass(11)},  {7, FormatClass(10)},  {9, FormatClass(12)},  {10, FormatClass(8)},
    {11, FormatClass(17)}, {12, FormatClass(15)}, {13, FormatClass(18)}, {14, FormatClass(19)}, {16, FormatClass(3)},
    {17, FormatClass(5)},  {19, FormatClass(2)},  {21, FormatClass(21)}, {22, FormatClass(22)}, {32, FormatClass(34)},
    {33, FormatClass(35)}, {34, FormatClass(23)}, {35, FormatClass(24)}, {36, FormatClass(25)}, {37, FormatClass(26)},
    {38, FormatClass(27)}, {39, FormatClass(28)}, {40, FormatClass(29)}, {41, FormatClass(31)}, {57, FormatClass(1)},
    {59, FormatClass(33)},
};
struct InverseNumberType {
  HwNumberFormat numberFormat;
  ViewNumberType type;
};
// The types that decoding can name; any other number format decodes as Typeless.
constexpr InverseNumberType kInverseNumberTypes[] = {
    {HwNumberFormat(0), ViewNumberType::Unorm}, {HwNumberFormat(1), ViewNumberType::Snorm},
    {HwNumberFormat(4), ViewNumberType::Uint},  {HwNumberFormat(5), ViewNumberType::Sint},
    {HwNumberFormat(7), ViewNumberType::Float}, {HwNumberFormat(9), ViewNumberType::Srgb},
};

ViewFormat DecodeFormat(HwDataFormat data, HwNumberFormat number, u32 word3) {
  using enum FormatClass;
  ViewFormat format{.formatClass = Unclassified, .numberType = ViewNumberType::Typeless};
  for (const InverseFormat& entry : kInverseFormats) {
    if (entry.dataFormat == ToUnderlying(data)) format.formatClass = entry.formatClass;
  }
  for (const InverseNumberType& entry : kInverseNumberTypes) {
    if (entry.numberFormat == number) format.numberType = entry.type;
  }
  // The selects lie in word 3 of buffer and image descriptors alike, so one function serves both.
  const HwSelect x = HwSelect(SelectField(0).Get(word3));
  // Without the resource's layout to tell them apart, a one in w marks the class of four channels whose alpha is
  // not stored.
  const bool alphaIsOne = HwSelect(SelectField(3).Get(word3)) == HwSelect::One;
  if (format.formatClass == R4G4B4A4 && x == HwSelect::Z) format.formatClass = B4G4R4A4;
  if (format.formatClass == R5G6B5 && x == HwSelect::Z) format.formatClass = B5G6R5;
  if (format.formatClass == R8 && x == HwSelect::Zero) format.formatClass = A8;
  // An x taken from Z means blue is stored first. With a one in w the result is B8G8R8X8,
  // otherwise B8G8R8A8.
  if (format.formatClass == R8G8B8A8 && x == HwSelect::Z) format.formatClass = alphaIsOne ? B8G8R8X8 : B8G8R8A8;
  // Both BC6 classes share one data format, and only the number type tells the signed one apart.
  if (format.formatClass == BC6Unsigned && format.numberType == ViewNumberType::Snorm) format.formatClass = BC6Signed;
  return format;
}

void DecodeBuffer(const ChipConfig& chip, const ImageDescriptor& words, TargetView& view) {
  view.format = DecodeFormat(HwDataFormat(buffer_word3::kDataFormat.Get(words[3])),
                             HwNumberFormat(buffer_word3::kNumberFormat.Get(words[3])), words[3]);
  view.stride = buffer_word1::kStride.Get(words[1]);
  // A descriptor without a stride is measured in dwords, as a raw view is.
  const u32 elementSize = view.stride != 0 ? view.stride : kDwordSize;
  // The index is relative to the start of the resource, so the descriptor's address must not lie
  // before it. An address 64 bytes in, with a stride of 16, gives element 4.
  view.firstElement =
      (Make64(words[0], buffer_word1::kAddressHigh.Get(words[1])) - view.resource->Address()) / elementSize;
  // Reverses the choice of unit in BuildBuffer: a count of 256 with a stride of 16 becomes 16
  // elements where the chip counts bytes, and is taken as it stands where it counts records.
  view.elementCount = CountsBytes(chip, view.stride) ? words[2] / elementSize : words[2];
}

// A descriptor of a single level names it by its address alone: the first subresource at that address gives it.
void DecodeImage(const ImageDescriptor& words, TargetView& view) {
  view.format = DecodeFormat(HwDataFormat(image_word1::kDataFormat.Get(words[1])),
                             HwNumberFormat(image_word1::kNumberFormat.Get(words[1])), words[3]);
  // A base level other than 0 is the answer already, and the search below is skipped.
  view.mip = image_word3::kBaseMip.Get(words[3]);
  // The stored address lacks its low bits; shifting it back makes it comparable with the
  // resource's addresses.
  const GpuAddress address = Make64(words[0], image_word1::kAddressHigh.Get(words[1])) << kImageAddressShift;
  const LayoutDesc& desc = view.resource->Desc();
  const u32 subresources = desc.mipCount * desc.arraySize;
  // Only the first plane's subresources are searched. If no address matches, the level stays 0.
  for (u32 subresource = 0; view.mip == 0 && subresource < subresources; ++subresource) {
    if (view.resource->Address(view.resource->Split(subresource)) == address) {
      // The levels of a slice are numbered consecutively: with 10 levels, subresource 13 is level
      // 3 of the second slice.
      view.mip = subresource % desc.mipCount;
      break;
    }
  }
  view.firstSlice = image_word5::kFirstSlice.Get(words[5]);
  // The field holds the last slice itself, hence the one added.
  view.sliceCount = image_word5::kLastSlice.Get(words[5]) - view.firstSlice + 1;
}

}  // namespace

BufferDescriptor BuildBufferViewDescriptor(const ChipConfig& chip, const BufferView& view) {
  const ElementFormat& element = ElementFormatOf(view.format.formatClass);
  // A view without a stride, of a format under a byte or with a structure of none, counts its elements.
  const auto build = [&](u32 firstElementSize, u32 elementSize, u32 stride, u32 word3) {
    // The offset and the length use separate element sizes because a raw view starts in units of
    // its format but is counted in dwords. An element size of 0 counts as 1 in the length, so 100
    // elements remain 100.
    return BuildBuffer(chip, view.base + view.firstElement * firstElementSize,
                       u64{view.elementCount} * std::max(elementSize, 1u), stride, word3);
  };
  switch (view.kind) {
    // A raw view starts at an element of its format, and reads dwords from there.
    case BufferView::Kind::Raw: return build(element.ByteSize(), kDwordSize, 0, kUntypedWord);
    case BufferView::Kind::Structured:
      // A structure stride of 0 also removes the offset, so such a view starts at `base` whatever
      // its first element is.
      return build(view.structureStride, view.structureStride, view.structureStride, kUntypedWord);
    default:
      // Only typed views use the format's own selects, which put its stored channels in the order
      // that shaders expect.
      return build(element.ByteSize(), element.ByteSize(), element.ByteSize(),
                   PackSelects(element.selects) | BufferFormatBits(view.format));
  }
}

// The channels are passed through in stored order, whatever the format's own selects, and the
// stride is independent of the element size. The shader rings use this with a stride of 0 as well
// as 16.
BufferDescriptor BuildTypedBufferDescriptor(const ChipConfig& chip, GpuAddress address, u32 size, u32 stride,
                                            ViewFormat format) {
  return BuildBuffer(chip, address, size, stride, kIdentitySelects | BufferFormatBits(format));
}

BufferDescriptor BuildVertexBufferDescriptor(const ChipConfig& chip, GpuAddress address, u32 size, u32 stride) {
  return address == 0 ? BufferDescriptor{} : BuildBuffer(chip, address, size, stride, kUntypedWord);
}

IndexBufferRecord BuildIndexBufferRecord(const IndexBufferView& view) {
  if (!view.resource) return {};
  // The first element is scaled by `elementSize`, which is independent of `format`; the caller
  // must keep the two consistent. The size is in bytes and is not reduced by the offset.
  return {.type = view.format == FormatClass::R16 ? pm4::IndexType::Uint16 : pm4::IndexType::Uint32,
          .address = view.resource->Address({}) + view.firstElement * view.elementSize,
          .size = view.size};
}

BufferDescriptor BuildConstantBufferDescriptor(const ChipConfig& chip, GpuAddress address, u32 size) {
  // The default size of 65536 bytes is 4096 records of 16 bytes on chips that count records.
  return address == 0 ? BufferDescriptor{} : BuildBuffer(chip, address, size, 4 * kDwordSize, kConstantBufferWord);
}

BufferDescriptor BuildRootBufferDescriptor(const ChipConfig& chip, GpuAddress address) {
  // A root view brings only an address, so the count is the largest that the field can hold.
  return BuildBuffer(chip, address, ~0u, 0, kUntypedWord);
}

BufferDescriptor BuildCounterDescriptor(const ChipConfig& chip, GpuAddress address) {
  // One dword is all that can be reached: the count is 4 where the chip counts bytes and 1 where
  // it counts records.
  return BuildBuffer(chip, address, kDwordSize, kDwordSize, kUntypedWord);
}

GpuAddress StreamOutTarget::Address() const {
  // Only the address field of word 1 is read, so the result stays right once a stride has been
  // added to that word.
  return Make64(descriptor[0], buffer_word1::kAddressHigh.Get(descriptor[1]));
}

StreamOutTarget BuildStreamOutTarget(GpuAddress address, u64 size, GpuAddress filledSizeAddress) {
  return {.descriptor = {Low32(address), buffer_word1::kAddressHigh(High32(address)), 0,
                         kUntypedWord | buffer_word3::kAddThreadId(true)},
          .size = size,
          .filledSizeAddress = filledSizeAddress};
}

ImageDescriptor BuildImageDescriptor(const ImageView& view) {
  const bool singleMip = view.flags.Has(ImageViewFlag::SingleMip);
  // Even without a resource, a single-level view selects one for w; every other word and field is
  // zero.
  if (!view.resource) return {0, 0, 0, singleMip ? SelectField(3)(HwSelect::One) : 0};

  const HwlZuResource& resource = *view.resource;
  // The address and tile index belong to level 0 unless the view has a single level, since the
  // base-level field in word 3 does the choosing otherwise. The extents must come from the same
  // level as the address.
  const SubresourceIndex first{.mip = singleMip ? view.firstMip : 0, .plane = view.plane};
  const MipLayout& mip = resource.Mip(first.mip);
  const bool isMask = view.flags.Has(ImageViewFlag::FragmentMask);
  const u64 address =
      (isMask ? resource.MetadataAddress(mip.fragmentMask) : resource.Address(first)) >> kImageAddressShift;
  // The fragment mask holds one element per pixel, so it is described as an image with one sample
  // even though its resource has several.
  const u32 sampleCount = isMask ? 1 : resource.Desc().sampleCount;
  const ElementFormat& element = ElementFormatOf(view.format.formatClass);
  const Extents extents = ExtentsOf(view, mip);

  ImageDescriptor words{Low32(address)};
  // The lowest level of detail is a fixed-point number with 8 fraction bits: 1.5 is stored as 384.
  words[1] = image_word1::kAddressHigh(High32(address)) |
             image_word1::kMinLod(FloatToUnsignedFixed(view.minLod, 4, 8, Rounding::Nearest)) |
             image_word1::kDataFormat(element.imageFormat) |
             image_word1::kNumberFormat(ImageNumberFormatOf(view.format.numberType));
  // Extents are stored as the last index, 255 for a width of 256, so neither may be 0 or the field
  // would wrap.
  words[2] = image_word2::kLastColumn(extents.width - 1) | image_word2::kLastRow(extents.height - 1);
  // The view's own selects replace those of the format entirely; the two are not combined.
  words[3] = PackSelects(view.selects.value_or(element.selects)) | MipFields(view, sampleCount) |
             image_word3::kTileIndex(isMask ? mip.fragmentMask.tileIndex : resource.TileIndex(first)) |
             image_word3::kPadMips(view.flags.Has(ImageViewFlag::PadMipsToPowersOfTwo)) |
             image_word3::kType(ImageTypeOf(view, sampleCount > 1));
  words[4] = image_word4::kLastLayer(LayerCount(view, mip) - 1) | image_word4::kLastPitchColumn(extents.pitch - 1) |
             image_word4::kSampleMaskCode(sampleCount > 1 ? SampleMaskCode(resource.Layout()) : 0);
  // Inclusive like the level range: 3 slices from slice 2 on store 2 and 4. DecodeImage reads them
  // back the same way.
  words[5] = image_word5::kFirstSlice(view.firstSlice) | image_word5::kLastSlice(view.firstSlice + view.sliceCount - 1);
  // A single-level view is left without metadata, because AddMetadata gives the surfaces of level
  // 0 and the view may start at another level.
  if (!singleMip && resource.IsReadCompressed(0)) AddMetadata(view, words);
  return words;
}

TargetView DecodeViewDescriptor(const ChipConfig& chip, const HwlZuResource& resource, const ImageDescriptor& words) {
  TargetView view{&resource};
  // The type is read first because the other words mean different things in the two kinds. For a
  // buffer only the first four words are used; the rest of the slot belongs to its counter.
  if (HwImageType(image_word3::kType.Get(words[3])) == HwImageType::Buffer) {
    DecodeBuffer(chip, words, view);
    view.decoded = DecodedAs::Buffer;
  } else {
    DecodeImage(words, view);
    view.decoded = DecodedAs::Image;
  }
  return view;
}

}  // namespace qor
