// How calls find their way down the layer chain, and what the two upper layers do with them.
#include "driver/device/layer_chain.h"

#include <thread>

#include "driver/device/layers/packet_queue_layer.h"
#include "driver/device/layers/system_memory_layer.h"
#include "tests/driver/memory/memory_fixture.h"

namespace qor::test {
namespace {

struct RecordingLayer : DdiLayer {
  using DdiLayer::DdiLayer;
  void DrawIndexed(u32 count, u32 first, i32 base) override { seen = {count, first, u32(base)}; }
  void SetPrimitiveTopology(u32 topology) override { seen = {topology}; }
  void DestroyResource(Resource*) override { seen = {1}; }
  HResult SetResourcePriority(Resource*, u32 priority) override {
    seen = {priority};
    return HResult::False;
  }
  bool Flush(u32) override {
    ++flushes;
    return true;
  }

  std::vector<u32> seen;
  std::atomic<u32> flushes = 0;
};

class LayerChainTest : public testing::Test, public CoreDriver {
 protected:
  void Build(bool withSystemMemory) {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    chain.Append(Owned<DdiLayer>(top = New<PacketQueueLayer>(Device())));
    chain.Append(withSystemMemory ? CreateSystemMemoryLayer(Device()) : MakeOwned<DdiLayer>(Device()));
    chain.Append(Owned<DdiLayer>(bottom = New<RecordingLayer>(Device())));
  }
  std::vector<u32> Seen() { return std::exchange(bottom->seen, {}); }

  LayerChain chain;
  PacketQueueLayer* top = nullptr;
  RecordingLayer* bottom = nullptr;
};

TEST_F(LayerChainTest, ForwardingLayersAreBypassedAfterTheFirstCall) {
  Build(false);
  EXPECT_EQ(&chain.Entry(LayerOp::DrawIndexed), top);
  for (u32 call = 0; call < 2; ++call) {
    chain.Entry(LayerOp::DrawIndexed).DrawIndexed(3, call, 5);
    EXPECT_EQ(Seen(), (std::vector<u32>{3, call, 5}));
    EXPECT_EQ(&chain.Entry(LayerOp::DrawIndexed), bottom);
    chain.Entry(LayerOp::SetPrimitiveTopology).SetPrimitiveTopology(4);
    EXPECT_EQ(Seen(), std::vector<u32>{4});
    EXPECT_EQ(&chain.Entry(LayerOp::SetPrimitiveTopology), top);
  }
}

// The tables are read without the lock while a bypass writes them: every call arrives, once.
TEST_F(LayerChainTest, CallsFromManyThreadsArriveWhileTheTablesChange) {
  Build(false);
  constexpr u32 kThreads = 4, kCalls = 2000;
  std::vector<std::thread> threads;
  for (u32 i = 0; i < kThreads; ++i) {
    threads.emplace_back([this] {
      for (u32 call = 0; call < kCalls; ++call) EXPECT_TRUE(chain.Entry(LayerOp::Flush).Flush(0));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bottom->flushes, kThreads * kCalls);
  EXPECT_EQ(&chain.Entry(LayerOp::Flush), bottom);
}

TEST_F(LayerChainTest, WhatNoLayerImplementsFailsLoudly) {
  Build(false);
  EXPECT_EQ(chain.Entry(LayerOp::WaitComputeWork).WaitComputeWork(), HResult::NotImplemented);
  chain.Entry(LayerOp::DrawAuto).DrawAuto();
  EXPECT_EQ(reportedErrors, std::vector{HResult::NotImplemented});
}

TEST_F(LayerChainTest, ThePacketQueueKeepsTaggedPrioritiesAndOverridesOneTopology) {
  Build(false);
  FakeResource packet;
  EXPECT_EQ(top->SetResourcePriority(&packet, PacketQueueLayer::kPacketTag), HResult::Ok);
  EXPECT_EQ(top->Packets().Front(), static_cast<Resource*>(&packet));
  EXPECT_TRUE(Seen().empty());
  EXPECT_EQ(top->SetResourcePriority(&packet, 9), HResult::False);
  EXPECT_EQ(top->ResetState(), HResult::Ok);
  EXPECT_TRUE(top->Packets().Empty());

  top->OverrideNextTopology(7);
  for (u32 expected : {7, 4}) {
    top->SetPrimitiveTopology(4);
    EXPECT_EQ(Seen(), std::vector{expected});
  }
}

TEST_F(LayerChainTest, TheSystemMemoryLayerSwallowsWorkButNotObjects) {
  Build(true);
  for (u32 call = 0; call < 2; ++call) chain.Entry(LayerOp::DrawIndexed).DrawIndexed(3, 4, 5);
  EXPECT_TRUE(Seen().empty());
  chain.Entry(LayerOp::DestroyResource).DestroyResource(nullptr);
  EXPECT_FALSE(Seen().empty());

  FakeResource texture;
  texture.layout = {.bitsPerElement = 32, .width = 1024, .height = 1024, .depth = 1};
  MappedSubresource mapped{};
  top->MapDynamic(&texture, 0, 0, 0, mapped);
  EXPECT_TRUE(mapped.data && mapped.rowPitch == 4096 && mapped.depthPitch == 4 << 20);
  texture.layout.depth = 1024;  // 4 GiB, which is 0 in 32 bits
  top->MapDynamic(&texture, 0, 0, 0, mapped);
  EXPECT_EQ(mapped.data, nullptr);
}

}  // namespace
}  // namespace qor::test
