// A hardware-layer device whose submissions are decoded by a walker that shares no code with the driver.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "driver/hwl/hwl_device.h"
#include "driver/services/adapter.h"
#include "driver/services/settings/settings_block.h"
#include "host/gpu/gpu.h"
#include "tests/support/core_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/packet_decoder.h"

namespace qor::test {

struct DecodedBuffer {
  size_t Count(u32 opcode) const { return std::ranges::count(packets, opcode, &Packet::opcode); }
  bool Has(const Packet& packet) const { return std::ranges::count(packets, packet) != 0; }

  std::vector<Packet> packets;   // without padding
  std::map<u32, u32> registers;  // the last value written to each, by its absolute number
};

class HwlDriver : public CoreDriver {
 public:
  explicit HwlDriver(const host::ChipProfile& chip = host::DefaultChipProfile()) : CoreDriver(chip) {
    kernel.SetSubmissionObserver([this](const gpu::Submission& submission) {
      if (submission.commands.sizeInBytes != 0) buffers.push_back(Decode(submission.commands));
    });
  }
  ~HwlDriver() {
    DestroyDevice();
    EXPECT_EQ(reportedErrors, std::vector<HResult>());
  }

  HwlDevice& Hwl() { return static_cast<HwlDevice&>(Core()); }

  DecodedBuffer Submit() {
    Hwl().Commands().FlushAlways(FlushReason::Application);
    return buffers.back();
  }

  AllocationPtr Allocate(u32 size) {
    return CreateAllocation(Core().Memory(), {.size = size,
                                              .alignment = 256,
                                              .flags = AllocationFlag::CpuVisible,
                                              .segments = {MemorySegment::SystemCached}});
  }

  // Binds the two shaders and the layout for a draw of a triangle list, each marked to be written again.
  void BindTriangleDraw(ShaderObject& vertex, ShaderObject& pixel, ElementLayout& layout) {
    constexpr u32 kTriangleList = 4;
    BindingState& bindings = Core().Bindings();
    bindings.Stage(StageCode::Vertex).shader = &vertex;
    bindings.Stage(StageCode::Pixel).shader = &pixel;
    bindings.inputLayout = &layout;
    bindings.primitiveTopology = kTriangleList;
    Core().MarkTopologyDirty();
    Core().MarkShaderDirty(StageCode::Vertex);
    Core().MarkShaderDirty(StageCode::Pixel);
    Core().MarkInputLayoutDirty();
  }
  // Lets go of them before they go.
  void UnbindTriangleDraw() {
    BindingState& bindings = Core().Bindings();
    bindings.Stage(StageCode::Vertex).shader = bindings.Stage(StageCode::Pixel).shader = nullptr;
    bindings.inputLayout = nullptr;
  }

  // Makes the device again on a chip whose kernel patches every buffer, so that each reference takes an entry of
  // the buffer's lists.
  void RecreateDeviceWithPatchedBuffers() {
    auto& chip = const_cast<AdapterChipBlock&>(Device().GetAdapter().Chip());
    const auto alignments = chip.lowChunkAlignments;
    DestroyDevice();
    chip.lowChunkAlignments = {};
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    chip.lowChunkAlignments = alignments;
  }

  std::vector<u32> Read(GpuAddress address, u32 dwords) const {
    std::vector<u32> words(dwords);
    EXPECT_TRUE(kernel.ReadGpuMemory(address, std::as_writable_bytes(std::span(words))));
    return words;
  }

  std::vector<DecodedBuffer> buffers;

 private:
  DecodedBuffer Decode(gpu::CommandBuffer commands) const {
    static const std::map<u32, u32> kSpaces = {{0x68, 0x2000}, {0x69, 0xA000}, {0x76, 0x2C00}, {0x79, 0xC000}};
    const std::vector<u32> words = Read(commands.address, commands.sizeInBytes / 4);
    DecodedBuffer buffer{DecodePackets(words)};
    for (const Packet& packet : buffer.packets) {
      if (!kSpaces.contains(packet.opcode)) continue;
      for (u32 i = 1; i < packet.body.size(); ++i) {
        buffer.registers[kSpaces.at(packet.opcode) + packet.body[0] + i - 1] = packet.body[i];
      }
    }
    return buffer;
  }
};

class HwlTest : public testing::TestWithParam<host::ChipProfile>, public HwlDriver {
 public:
  HwlTest() : HwlDriver(GetParam()) {}
};

}  // namespace qor::test
