// How calls find their way down the layer chain, and what the two upper layers do with them.
#include "driver/device/layer_chain.h"

#include <bit>
#include <latch>
#include <map>
#include <thread>

#include "driver/device/layers/packet_queue_layer.h"
#include "driver/device/layers/system_memory_layer.h"
#include "host/layered/layer_calls.h"
#include "platform/posix/testing.h"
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

using host::FingerprintsOf;
using host::IsSpan;

template <typename Result>
Result Nothing() {
  if constexpr (!std::is_void_v<Result>) return Result();
}

// Keeps what each operation brought.
struct EveryOperationLayer : DdiLayer {
  using DdiLayer::DdiLayer;
#define QOR_LAYER_OP(number, Result, name, parameters, arguments)                              \
  Result name parameters override {                                                            \
    arrived[LayerOp::name] = FingerprintsOf(&DdiLayer::name, std::forward_as_tuple arguments); \
    return Nothing<Result>();                                                                  \
  }
#include "driver/device/layer_operations.def"

  std::map<LayerOp, std::vector<u64>> arrived;
};

// Gives every argument a value of its own, so that a forwarder that swapped two of one type is caught. What a
// reference or a pointer names is never read.
class DistinctArguments {
 public:
  template <typename Result, typename... Parameters>
  std::vector<u64> Call(DdiLayer& layer, Result (DdiLayer::*operation)(Parameters...)) {
    static_assert(sizeof...(Parameters) <= kPlaces);
    return Call(layer, operation, std::index_sequence_for<Parameters...>());
  }

 private:
  template <typename Result, typename... Parameters, size_t... Index>
  std::vector<u64> Call(DdiLayer& layer, Result (DdiLayer::*operation)(Parameters...), std::index_sequence<Index...>) {
    std::tuple<Parameters...> arguments{Make<Parameters>(u32(Index))...};
    std::apply([&](auto&&... each) { static_cast<void>((layer.*operation)(std::forward<Parameters>(each)...)); },
               arguments);
    return FingerprintsOf(operation, arguments);
  }

  template <typename Parameter>
  Parameter Make(u32 index) {
    using T = std::remove_cvref_t<Parameter>;
    std::byte* const place = storage_.data() + kRoom * index;
    if constexpr (std::is_lvalue_reference_v<Parameter>) {
      return *reinterpret_cast<std::remove_reference_t<Parameter>*>(place);
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(place);
    } else if constexpr (IsSpan<T>::value) {
      return T(reinterpret_cast<typename T::element_type*>(place), index + 1);
    } else if constexpr (std::is_same_v<T, bool>) {
      return index % 2 == 0;
    } else {
      return T(index + 2);
    }
  }

  static constexpr size_t kRoom = 8192;  // the largest record passed by reference is the gamma capabilities
  static constexpr size_t kPlaces = 8;
  alignas(64) std::array<std::byte, kRoom * kPlaces> storage_{};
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

using LayerChainThreads = LayerChainTest;

// The tables are read without the lock while a bypass writes them: every call arrives, once. The threads start
// together, so that their first calls, which bypass the layer, meet.
TEST_F(LayerChainThreads, CallsFromManyThreadsArriveWhileTheTablesChange) {
  Build(false);
  constexpr u32 kThreads = 4, kCalls = 2000;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (u32 i = 0; i < kThreads; ++i) {
    threads.emplace_back([this, &start] {
      start.arrive_and_wait();
      for (u32 call = 0; call < kCalls; ++call) EXPECT_TRUE(chain.Entry(LayerOp::Flush).Flush(0));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bottom->flushes, kThreads * kCalls);
  EXPECT_EQ(&chain.Entry(LayerOp::Flush), bottom);
}

// Through a layer that overrides two operations and one that overrides none, before the bypass and after it.
TEST_F(LayerChainTest, EveryOperationArrivesWithItsArguments) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto* top = New<PacketQueueLayer>(Device());
  auto* everything = New<EveryOperationLayer>(Device());
  chain.Append(Owned<DdiLayer>(top));
  chain.Append(MakeOwned<DdiLayer>(Device()));
  chain.Append(Owned<DdiLayer>(everything));
  DistinctArguments caller;
  for (u32 round = 0; round < 2; ++round) {
#define QOR_LAYER_OP(number, Result, name, parameters, arguments)                                            \
  EXPECT_EQ(caller.Call(chain.Entry(LayerOp::name), &DdiLayer::name), everything->arrived[LayerOp::name])    \
      << #name << " in round " << round;                                                                     \
  everything->arrived.erase(LayerOp::name);                                                                  \
  EXPECT_EQ(&chain.Entry(LayerOp::name) == top,                                                              \
            LayerOp::name == LayerOp::SetPrimitiveTopology || LayerOp::name == LayerOp::SetResourcePriority) \
      << #name;
#include "driver/device/layer_operations.def"
  }
  EXPECT_TRUE(everything->arrived.empty());
}

// A chain without its core device fails, and keeps the layers above it for the device's destruction.
TEST_F(LayerChainTest, WithoutACoreDeviceThereIsNoChain) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  LayerChain failed;
  platform::testing::FailHeapAllocationAfter(1);  // the packet-queue layer, then not the core device
  EXPECT_EQ(failed.Build(Device()), HResult::Fail);
  platform::testing::FailHeapAllocationAfter({});
  EXPECT_NE(dynamic_cast<PacketQueueLayer*>(&failed.Entry(LayerOp::Draw)), nullptr);
}

// An upper layer that cannot be made is left out, and callers reach the core device directly.
TEST_F(LayerChainTest, ALayerThatCannotBeMadeLeavesItsPlaceEmpty) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  {
    LayerChain chain;
    platform::testing::FailHeapAllocationAfter(0);  // the packet-queue layer
    EXPECT_EQ(chain.Build(Device()), HResult::Ok);
    EXPECT_FALSE(platform::testing::HeapFailurePending());
    EXPECT_EQ(&chain.Entry(LayerOp::Draw), &chain.Core());
  }
  EXPECT_TRUE(reportedErrors.empty());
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
  Mapping mapped{};
  top->MapDynamic(&texture, 0, 0, 0, mapped, nullptr);
  EXPECT_TRUE(mapped.data && mapped.rowPitch == 4096 && mapped.depthPitch == 4 << 20);
  texture.layout.depth = 1024;  // 4 GiB, which is 0 in 32 bits
  top->MapDynamic(&texture, 0, 0, 0, mapped, nullptr);
  EXPECT_EQ(mapped.data, nullptr);
}

}  // namespace
}  // namespace qor::test
