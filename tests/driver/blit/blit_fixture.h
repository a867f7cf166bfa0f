// A core device whose blit client has a context on the main stream and one on a copy stream, and memory to work on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "driver/blit/client/blit_client.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/front/settings/settings_block.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "tests/support/core_fixture.h"

namespace qor::test {

// GPU memory full of noise, and a model of what it should hold.
struct ModelledBuffer {
  ModelledBuffer(CoreDevice& core, u32 size, u32 seed)
      : allocation(CreateAllocation(core.Memory(),
                                    {size, 0x10000, AllocationFlag::CpuVisible, {MemorySegment::SystemUncached}})),
        model(size) {
    for (u8& byte : model) byte = u8((seed = seed * 1664525 + 1013904223) >> 24);
    std::memcpy(allocation->Map(), model.data(), size);
    allocation->Unmap();
  }

  BlitMemory Memory() const { return {allocation.get(), allocation->GetGpuAddress()}; }

  // Mapping waits for the GPU.
  ::testing::AssertionResult Matches() const {
    const u8* bytes = static_cast<const u8*>(allocation->Map());
    const auto wrong = std::mismatch(model.begin(), model.end(), bytes).first;
    allocation->Unmap();
    if (wrong == model.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "byte " << wrong - model.begin() << " differs";
  }

  AllocationPtr allocation;
  std::vector<u8> model;
};

class BlitTest : public ::testing::TestWithParam<host::ChipProfile> {
 protected:
  void SetUp() override {
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    if (!Core().Stream(EngineType::ExtraCopy)) {
      ASSERT_EQ(Core().CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
    }
    ASSERT_EQ(Client().CreateEngineContext(BlitEngineSlot::ExtraCopy, nullptr, Core().Stream(EngineType::ExtraCopy)),
              HResult::Ok);
  }
  void TearDown() override { EXPECT_TRUE(driver.reportedErrors.empty()); }

  static BlitEngineSlot SlotFor(BlitPath path) {
    return path == BlitPath::CopyEngine ? BlitEngineSlot::ExtraCopy : BlitEngineSlot::Main;
  }
  CoreDevice& Core() { return driver.Core(); }
  BlitClient& Client() { return *Core().Blits(); }
  BlitDevice& Library() { return *Client().Library(); }
  BlitEngineContext& Engine(BlitPath path = BlitPath::Draw) { return *Client().Context(SlotFor(path)); }

  CoreDriver driver{GetParam()};
};

#define QOR_ON_EVERY_CHIP(Suite)                                                                   \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      Chips, Suite, ::testing::ValuesIn(host::ChipProfiles().begin(), host::ChipProfiles().end()), \
      [](const auto& chip) { return std::to_string(chip.param.family) + "_" + std::to_string(chip.param.revision); })

}  // namespace qor::test
