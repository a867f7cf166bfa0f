// The layered client: operations called by number reach the bottom of the chain with the arguments that they left with.
#include "host/layered/layered_device.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/kernel/kernel.h"
#include "host/layered/zero_calls.h"
#include "host/runtime/error.h"
#include "tests/host/layered/layered_driver.h"

namespace qor::host {
namespace {

// Gives every field a value of its own, so that a forwarder that drops or swaps arguments is caught. The addresses
// are never read: the recorder stops the calls.
template <typename Field>
Field DistinctField(u64 seed) {
  if constexpr (std::is_pointer_v<Field>) {
    return reinterpret_cast<Field>(std::uintptr_t(0x10000 + 64 * seed));
  } else if constexpr (IsSpan<Field>::value) {
    return Field(reinterpret_cast<typename Field::pointer>(std::uintptr_t(0x20000 + 64 * seed)), seed);
  } else if constexpr (std::is_same_v<Field, bool>) {
    return seed % 2 == 1;
  } else {
    return Field(seed);
  }
}

template <LayerOp op>
LayerRecord<op> DistinctRecord(u64 seed) {
  return [&]<size_t... index>(std::index_sequence<index...>) {
    return LayerRecord<op>{DistinctField<std::tuple_element_t<index, LayerRecord<op>>>(seed + index)...};
  }
  (std::make_index_sequence<std::tuple_size_v<LayerRecord<op>>>());
}

template <LayerOp op>
void CallTwiceByNumber(LayeredDevice& device, RecordingLayer& recorder, u64 seed) {
  for (u64 round = 0; round < 2; ++round) {
    const LayerRecord<op> record = DistinctRecord<op>(seed + 7 * round + 1);
    std::conditional_t<std::is_void_v<LayerResult<op>>, char, LayerResult<op>> result{};
    ASSERT_TRUE(device.Call(ToUnderlying(op), &record, &result));
    const std::vector<ArrivedCall> arrived = recorder.Take();
    EXPECT_EQ(arrived, std::vector<ArrivedCall>({{op, FingerprintsOf<op>(record)}}))
        << LayerOpName(ToUnderlying(op)) << (round == 0 ? " on its first call" : " once bypassed");
  }
}

TEST(LayeredDevice, EveryOperationArrivesAtTheBottomWithItsArgumentsBeforeAndAfterTheBypass) {
  LayeredDriver driver;
  RecordingLayer& recorder = driver.device.Record(RecordingLayer::Mode::Stop);
  u64 seed = 0;
#define QOR_LAYER_OP(number, Result, name, parameters, arguments) \
  CallTwiceByNumber<LayerOp::name>(driver.device, recorder, seed += 16);
#include "driver/device/layer_operations.def"
}

TEST(LayeredDevice, NumbersNameTheOperationsOfTheInterfaceAndNoOthers) {
  LayeredDriver driver;
  u32 named = 0;
  for (u32 number = 0; number < kLayerOpCount + 10; ++number) named += !LayerOpName(number).empty();
  EXPECT_EQ(named, kLayerOpCount);
  EXPECT_EQ(LayerOpName(0), "Draw");
  EXPECT_FALSE(driver.device.Call(kLayerOpCount, nullptr, nullptr));
}

TEST(LayeredDevice, ARecorderThatForwardsLetsTheCoreDeviceAnswer) {
  LayeredDriver driver;
  RecordingLayer& recorder = driver.device.Record(RecordingLayer::Mode::Forward);
  u32 value = 9;
  // The answer is the core device's: without a stereo resource, no right eye.
  const HResult result = driver.device.Call<LayerOp::GetActiveResourceProperty>({&value});
  EXPECT_EQ(recorder.Take(), std::vector<ArrivedCall>(
                                 {{LayerOp::GetActiveResourceProperty, {reinterpret_cast<std::uintptr_t>(&value)}}}));
  EXPECT_EQ(result, HResult::Ok);
  EXPECT_EQ(value, 0u);
}

// Null objects and empty lists are bad arguments for most operations: each must answer them, or report them, and go on.
TEST(LayeredDevice, EveryOperationCalledWithZerosReturnsAndLeavesTheDeviceWhole) {
  Kernel kernel{DefaultChipProfile()};
  {
    DriverLibrary library{DllMain, OpenAdapter12};
    Adapter adapter{library, kernel};
    LayeredDevice device{adapter};
    RecordingLayer& recorder = device.Record(RecordingLayer::Mode::Forward);
    u32 called = 0;
    for (u32 number = 0; number < kLayerOpCount; ++number) {
      try {
        const std::string shown = CallWithZeros(device, recorder, number);
        EXPECT_TRUE(shown.starts_with(LayerOpName(number))) << shown;
        ++called;
      } catch (const Error& error) {
        EXPECT_TRUE(std::string_view(error.what()).ends_with("cannot zero")) << error.what();
      }
    }
    EXPECT_GT(called, kLayerOpCount / 3);
  }
  EXPECT_EQ(kernel.LiveObjects(), std::vector<std::string>());
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
}

}  // namespace
}  // namespace qor::host
