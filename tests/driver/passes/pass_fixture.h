// Buffers of known bytes, textures that are filled and read through footprints, and lists that run at once.
#pragma once

#include <deque>
#include <random>

#include "driver/d3d12/resource/resource.h"
#include "tests/driver/d3d12/command_fixture.h"

namespace qor::test {

using Bytes = std::vector<u8>;
using Funcs = ddi::CommandListFuncs;
using host::QueueType;

template <typename T>
Bytes BytesOf(const std::vector<T>& values) {
  const auto* first = reinterpret_cast<const u8*>(values.data());
  return {first, first + values.size() * sizeof(T)};
}

template <typename T>
std::vector<T> ValuesOf(const Bytes& bytes) {
  // The count is rounded down to whole elements, so trailing bytes that do not fill a T are
  // dropped. Copying with memcpy puts no demand on the alignment of the bytes.
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

inline ddi::CopyLocation InTexture(ddi::HResource texture, u32 subresource = 0) {
  return {texture, ddi::CopyLocationKind::Subresource, subresource};
}

// The elements of one subresource, without padding.
struct Texels {
  u32 RowBytes() const { return width * elementBytes; }
  // Elements run along x, then y, then z: with a width of 200 and elements of 4 bytes, At(3, 2) is
  // byte (2 * 200 + 3) * 4 = 1612.
  u8* At(u32 x, u32 y, u32 z = 0) { return &bytes[((z * height + y) * width + x) * elementBytes]; }

  DxgiFormat format;
  u32 elementBytes, width, height, depth = 1, block = 1;
  // Sized from the members above, so it must stay declared after them. An initializer list that
  // stops before it gets zeroed bytes of the right size.
  Bytes bytes = Bytes(RowBytes() * height * depth);
};

class PassTest : public CommandTest {
 protected:
  static constexpr u32 kFootprintOffset = 512;

  Bytes Noise(size_t size) {
    Bytes bytes(size);
    // The generator has the default seed, so a test sees the same noise on every run.
    for (u8& byte : bytes) byte = u8(random_());
    return bytes;
  }
  u32 Below(u32 limit) { return random_() % limit; }

  host::Resource& Create(const ddi::ResourceDesc& desc) { return resources_.emplace_back(Device(), desc); }
  // The deque owns the buffer until the fixture ends, and growing it does not move its elements,
  // so references from earlier calls stay valid.
  host::Resource& Buffer(const Bytes& bytes) {
    host::Resource& buffer = resources_.emplace_back(Device(), host::BufferDesc(bytes.size()), host::HeapType::Upload);
    buffer.Write(bytes);
    return buffer;
  }

  template <typename Record>
  void Run(QueueType type, Record record) {
    host::CommandList list(Device(), type);
    record(list);
    list.Close();
    Execute(type, list);
  }
  void Execute(QueueType type, host::CommandList& list) {
    // The queue type is the index. A queue is made on first use and kept for the later lists of
    // the same test.
    std::optional<host::Queue>& queue = queues_[u32(type)];
    if (!queue) queue.emplace(Device(), type);
    queue->Execute({list});
  }

  static u32 PitchOf(const Texels& texels) { return AlignUp(texels.RowBytes(), 256); }
  static ddi::CopyLocation InBuffer(ddi::HResource buffer, const Texels& t) {
    // Texels counts elements but a footprint counts texels: 150 blocks with a block of 4 give a
    // width of 600.
    return {buffer,
            ddi::CopyLocationKind::Footprint,
            0,
            kFootprintOffset,
            {t.format, t.width * t.block, t.height * t.block, t.depth, PitchOf(t)}};
  }
  // Noise, with the rows at the places of the footprint.
  static Bytes Padded(const Texels& texels, Bytes noise) {
    // Slices follow one another without a gap. Rows of 800 bytes start 1,024 bytes apart, and the
    // 224 bytes between them stay noise.
    for (u32 row = 0; row < texels.height * texels.depth; ++row) {
      std::copy_n(&texels.bytes[row * texels.RowBytes()], texels.RowBytes(),
                  &noise[kFootprintOffset + row * PitchOf(texels)]);
    }
    return noise;
  }
  Bytes NoiseFor(const Texels& t) { return Noise(2 * kFootprintOffset + PitchOf(t) * t.height * t.depth); }

  void Upload(QueueType type, const ddi::CopyLocation& texture, const Texels& texels) {
    const ddi::CopyLocation rows = InBuffer(Buffer(Padded(texels, NoiseFor(texels))), texels);
    Run(type,
        [&](host::CommandList& list) { list.Call(&Funcs::copyTextureRegion, &texture, 0, 0, 0, &rows, nullptr); });
  }

  // Also checks that the copy leaves the padding alone.
  testing::AssertionResult Holds(QueueType type, const ddi::CopyLocation& texture, const Texels& texels) {
    // The same noise fills the buffer and the expected bytes, so a write outside the rows shows up
    // as a difference.
    const Bytes noise = NoiseFor(texels);
    host::Resource& buffer = Buffer(noise);
    const ddi::CopyLocation rows = InBuffer(buffer, texels);
    Run(type,
        [&](host::CommandList& list) { list.Call(&Funcs::copyTextureRegion, &rows, 0, 0, 0, &texture, nullptr); });
    return Same(buffer.Read(), Padded(texels, noise));
  }

  static testing::AssertionResult Same(const Bytes& actual, const Bytes& expected) {
    const auto [is, wanted] = std::ranges::mismatch(actual, expected);
    if (is == actual.end()) return testing::AssertionSuccess();
    // The unary plus turns a byte into an int, which prints as a number and not as a character.
    return testing::AssertionFailure() << "byte " << is - actual.begin() << " is " << +*is << ", not " << +*wanted;
  }

 private:
  std::mt19937 random_;
  std::deque<host::Resource> resources_;
  // Declared after the resources, so the queues are destroyed before them.
  std::optional<host::Queue> queues_[3];
};

}  // namespace qor::test
