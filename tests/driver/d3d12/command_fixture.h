// Lets tests reach into command lists, and see what the GPU made of them, without any shader.
#pragma once

#include <gmock/gmock.h>

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/handles.h"
#include "host/gpu/gpu.h"
#include "host/runtime/commands.h"
#include "host/runtime/error.h"
#include "host/runtime/resource.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"

namespace qor::test {

inline constexpr host::QueueType kQueueTypes[] = {host::QueueType::Direct, host::QueueType::Compute,
                                                  host::QueueType::Copy};

inline DdiCommandList& Inside(ddi::HCommandList list) { return *ObjectOf<DdiCommandList>(list); }

// The device opens on first use, so that a test can change settings before.
class CommandTest : public testing::TestWithParam<host::ChipProfile> {
 protected:
  ~CommandTest() override { platform::testing::ClearRegistry(); }

  host::Device& Device() { return Open().device; }
  host::Kernel& Kernel() { return Open().kernel; }

  std::vector<u32> Read(GpuAddress address, size_t dwords) {
    std::vector<u32> words(dwords);
    EXPECT_TRUE(Kernel().ReadGpuMemory(address, std::as_writable_bytes(std::span(words))));
    return words;
  }

  // The dwords that `record` adds to the main stream, which must fit its current chunk.
  template <typename Record>
  static std::vector<u32> Recorded(host::CommandList& list, Record record) {
    const u32* begin = Inside(list).Hwl().Main(512).Position();
    record();
    const u32* end = Inside(list).Hwl().Main(0).Position();
    return {begin, end};
  }

  // Has the GPU copy shader registers to memory.
  static void SaveShRegs(host::CommandList& list, pm4::ShReg first, u32 count, GpuAddress destination) {
    constexpr u32 kRegisterToMemory = 0x500;
    for (u32 i = 0; i < count; ++i, destination += sizeof(u32)) {
      Inside(list).Hwl().Main().Packet(
          pm4::Opcode::CopyData,
          {kRegisterToMemory, pm4::kShaderSpace + ToUnderlying(first + i), 0, Low32(destination), High32(destination)});
    }
  }

 private:
  Driver& Open() { return driver_ ? *driver_ : driver_.emplace(GetParam()); }

  std::optional<Driver> driver_;
};

}  // namespace qor::test
