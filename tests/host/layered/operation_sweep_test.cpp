// Every operation of the layer interface, and every operation of the core device behind it, called with arguments
// that make sense and with arguments that do not: each does its work or answers with its error, and the device is
// left whole. The rows of kValidCalls grow with the operations that are built.
#include <gtest/gtest.h>

#include <set>

#include "compiler/api/shader_result.h"
#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/layer_chain.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/hwl/hwl_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "host/layered/sibling_library.h"
#include "host/layered/zero_calls.h"
#include "host/runtime/error.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

// The answers that the operations document; anything else is a fault.
const std::set<HResult> kDocumentedResults = {
    HResult::Ok,          HResult::False,           HResult::Fail,           HResult::InvalidArg,
    HResult::OutOfMemory, HResult::NoInterface,     HResult::NotImplemented, HResult::Pointer,
    HResult::Pending,     HResult::WasStillDrawing, HResult::MoreData,       HResult::Unsupported};

// Members are built in the order they are declared and destroyed in reverse, so the layers rest on
// one another from the top down. The destructor's body runs before any member goes, so its checks
// still see a live device and kernel.
struct Sweep : testing::Test {
  ~Sweep() override {
    EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
    // A reported error is allowed here as long as it is in the documented set, whereas a single
    // kernel error fails the test.
    for (HResult error : device.TakeReportedErrors()) EXPECT_TRUE(kDocumentedResults.contains(error));
  }

  CoreDevice& Core() const { return device.Device().Core(); }

  SiblingLibraryStandIn sibling;  // outlives the adapter, which keeps it loaded
  Kernel kernel{DefaultChipProfile()};
  DriverLibrary library{DllMain, OpenAdapter12};
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
  // Has to follow `device`, since its initializer calls Record on it.
  RecordingLayer& recorder = device.Record(RecordingLayer::Mode::Forward);
};

// Calls one operation through the entry table with arguments that make sense, and checks what it did.
struct ValidCall {
  // The operation that must be the first to arrive at the recorder once `run` returns; `run` may
  // make further calls after it.
  LayerOp op;
  // A plain function pointer, so a row's lambda can capture nothing and reaches all its state
  // through the fixture.
  void (*run)(Sweep&);
};

const ValidCall kValidCalls[] = {
    {LayerOp::Flush, [](Sweep& s) { s.device.Call<LayerOp::Flush>({0}); }},
    {LayerOp::GetGammaCaps,
     [](Sweep& s) {
       GammaCaps caps{};
       EXPECT_EQ(s.device.Call<LayerOp::GetGammaCaps>({&caps}), HResult::Ok);
     }},
    {LayerOp::CheckPresentDurationSupport,
     [](Sweep& s) {
       PresentDurations closest{};
       EXPECT_EQ(s.device.Call<LayerOp::CheckPresentDurationSupport>({0, 166667, &closest}), HResult::Ok);
     }},
    {LayerOp::GetMultiplaneOverlayCaps,
     [](Sweep& s) {
       // Starts at a value other than the expected 0, so the check below fails if the operation
       // leaves it unwritten.
       u32 planes = 9;
       EXPECT_EQ(s.device.Call<LayerOp::GetMultiplaneOverlayCaps>({0, &planes}), HResult::Ok);
       EXPECT_EQ(planes, 0u);
     }},
    {LayerOp::GetMultiplaneOverlayGroupCaps,
     [](Sweep& s) {
       OverlayGroupCaps caps{};
       EXPECT_EQ(s.device.Call<LayerOp::GetMultiplaneOverlayGroupCaps>({0, 0, &caps}), HResult::Ok);
     }},
    {LayerOp::QueryDisplaySyncCounter,
     [](Sweep& s) {
       u64 counter = 7;
       s.device.Call<LayerOp::QueryDisplaySyncCounter>({&counter});
     }},
    {LayerOp::GetVideoDecoderProfileCount,
     [](Sweep& s) {
       GetVideoDecoderProfileCountArgs args{};
       EXPECT_EQ(s.device.Call<LayerOp::GetVideoDecoderProfileCount>({&args}), HResult::Ok);
       EXPECT_EQ(args.count, s.sibling.profileCount);
     }},
    {LayerOp::CreateVideoDecoder,
     [](Sweep& s) {
       CreateVideoDecoderArgs create{};
       // An ASSERT returns from this lambda only: the failure is recorded, the destroy is skipped,
       // and the test goes on to its checks of what arrived.
       ASSERT_EQ(s.device.Call<LayerOp::CreateVideoDecoder>({&create}), HResult::Ok);
       DestroyVideoDecoderArgs destroy{create.created};
       s.device.Call<LayerOp::DestroyVideoDecoder>({&destroy});
       // Back to 0 only if the destroy reached the sibling as well as the create.
       EXPECT_EQ(s.sibling.liveObjects, 0u);
     }},
    {LayerOp::VideoProcessorSetOutputTargetRect,
     [](Sweep& s) {
       // Only the address matters: the check below compares pointers, showing that the sibling was
       // handed this very argument and not a copy of it.
       int rect = 0;
       VideoProcessorSetOutputTargetRectArgs args{};
       args.arguments = &rect;
       s.device.Call<LayerOp::VideoProcessorSetOutputTargetRect>({&args});
       EXPECT_EQ(s.sibling.lastArguments.back(), &rect);
     }},
    {LayerOp::VideoProcessorBlt,
     [](Sweep& s) {
       const VideoProcessorStream streams[2]{};
       VideoProcessorBltArgs args{
           .processor = nullptr, .outputView = nullptr, .outputFrame = 1, .streamCount = 2, .streams = streams};
       EXPECT_EQ(s.device.Call<LayerOp::VideoProcessorBlt>({&args}), HResult::Ok);
     }},
    {LayerOp::GetCryptoSessionHandle,
     [](Sweep& s) {
       GetCryptoSessionHandleArgs args{};
       EXPECT_EQ(s.device.Call<LayerOp::GetCryptoSessionHandle>({&args}), HResult::Ok);
     }},
    {LayerOp::CreateVideoDecoderOutputView,
     [](Sweep& s) {
       const MipSize size{16, 16, 1, 16, 16, 1};
       ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Texture2D,
                                                             BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm);
       // Made on the core device directly, not through the entry table, so that the view's
       // creation is the first call the recorder sees in this row.
       Resource* surface = s.Core().CreateResource(request);
       ASSERT_NE(surface, nullptr);
       CreateVideoDecoderOutputViewArgs create{{.resource = surface}};
       EXPECT_EQ(s.device.Call<LayerOp::CreateVideoDecoderOutputView>({&create}), HResult::Ok);
       DestroyVideoDecoderOutputViewArgs destroy{create.created};
       s.device.Call<LayerOp::DestroyVideoDecoderOutputView>({&destroy});
       // The surface goes after the view made over it.
       s.Core().DestroyResource(surface);
       EXPECT_EQ(s.sibling.liveObjects, 0u);
     }},
};

// Runs each row and then looks at both ends: the recorder must have seen the row's operation
// first, and the kernel must have nothing to complain of.
TEST_F(Sweep, ValidArgumentsReachTheCoreDeviceAndDoTheirWork) {
  std::set<LayerOp> seen;
  for (const ValidCall& call : kValidCalls) {
    SCOPED_TRACE(LayerOpName(ToUnderlying(call.op)));
    // insert gives false for an operation already in the set, so a repeated row is caught here.
    EXPECT_TRUE(seen.insert(call.op).second) << "a second row";
    call.run(*this);
    // Taken once for each row, so that front() is this row's first call and not an earlier row's.
    const std::vector<ArrivedCall> arrived = recorder.Take();
    // Stops the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(arrived.front().op, call.op);
    EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  }
}

// Null objects, empty lists and zeroed records.
// Zeroed arguments satisfy these creations; a runtime destroys what they make before the device, and so does the sweep.
template <LayerOp create, LayerOp destroy, typename CreateArgs, typename DestroyArgs>
bool CreateAndDestroyWithZeros(LayeredDevice& device, u32 number) {
  // The operations are template arguments but the number is known only at run time, so a mismatch
  // returns false and lets the caller try the next pair.
  if (number != ToUnderlying(create)) return false;
  CreateArgs args{};
  const HResult result = device.Call<create>({&args});
  EXPECT_TRUE(result == HResult::Ok || kDocumentedResults.contains(result));
  DestroyArgs destroyArgs{args.created};
  // `created` starts null in the zeroed arguments; if creation leaves it so, there is nothing to
  // destroy.
  if (args.created) device.Call<destroy>({&destroyArgs});
  return true;
}

// The || chain stops at the first pair whose creating operation has this number. True means that
// the number was dealt with, even if the creation answered with an error.
bool CreatesAnObjectFromZeros(LayeredDevice& device, u32 number) {
  return CreateAndDestroyWithZeros<LayerOp::CreateVideoDecoder, LayerOp::DestroyVideoDecoder, CreateVideoDecoderArgs,
                                   DestroyVideoDecoderArgs>(device, number) ||
         CreateAndDestroyWithZeros<LayerOp::CreateVideoProcessor, LayerOp::DestroyVideoProcessor,
                                   CreateVideoProcessorArgs, DestroyVideoProcessorArgs>(device, number);
}

TEST_F(Sweep, BadArgumentsGetADocumentedAnswerAndHarmNothing) {
  for (u32 number = 0; number < kLayerOpCount; ++number) {
    SCOPED_TRACE(LayerOpName(number));
    // This skips the checks at the foot of the loop as well, so errors left by these creations
    // surface in a later round, under that operation's trace, or in the fixture's destructor.
    if (CreatesAnObjectFromZeros(device, number)) continue;
    try {
      const std::string shown = CallWithZeros(device, recorder, number);
      // Only results printed with a leading 8, the failures, are looked up. rfind takes the last
      // arrow, in case the arguments' text holds one too.
      if (const size_t arrow = shown.rfind(" -> 0x8"); arrow != std::string::npos) {
        // The arrow and its spaces are 4 characters, so the text from arrow + 4 starts at the
        // digits: " -> 0x80004005" gives "0x80004005", which stoul reads in base 16, prefix
        // included.
        const auto result = HResult(std::stoul(shown.substr(arrow + 4), nullptr, 16));
        EXPECT_TRUE(kDocumentedResults.contains(result)) << shown;
      }
    } catch (const Error& error) {
      // The one exception accepted is the helper's statement that it has no zero for some
      // argument; another message fails.
      EXPECT_TRUE(std::string_view(error.what()).ends_with("cannot zero")) << error.what();
    }
    for (HResult error : device.TakeReportedErrors()) EXPECT_TRUE(kDocumentedResults.contains(error));
    EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  }
  // The device still works.
  device.Call<LayerOp::Flush>({0});
  GetVideoDecoderProfileCountArgs count{};
  EXPECT_EQ(device.Call<LayerOp::GetVideoDecoderProfileCount>({&count}), HResult::Ok);
}

// The object that a core-device operation's reference names: the main stream for a stream, the driver's own record
// where the operation is handed one, and zeros for everything else.
template <typename Object>
struct ZeroObject {
  using Type = Object;
};
template <>
struct ZeroObject<sc::SCOutputBufferDesc> {
  using Type = ShaderCode;
};

// Parameters passed by value: Parameter{} gives a null pointer, a zero number or an empty record.
// The unused device lets every kind of argument be constructed alike.
template <typename Parameter>
struct CoreArgument {
  explicit CoreArgument(CoreDevice&) {}
  Parameter Get() { return Parameter{}; }
};
// Parameters passed by reference need an object to refer to, which this holds as a member. It must
// therefore outlive the call that uses what Get returns.
template <typename Parameter>
requires std::is_lvalue_reference_v<Parameter>
struct CoreArgument<Parameter> {
  using Object = std::remove_cvref_t<Parameter>;
  static constexpr bool kIsStream = std::is_same_v<Object, CmdStream>;

  explicit CoreArgument(CoreDevice& core) {
    if constexpr (kIsStream) stream = &core.MainStream();
  }
  Parameter Get() {
    if constexpr (kIsStream) {
      return *stream;
    } else {
      return zero;
    }
  }

  CmdStream* stream = nullptr;
  // An int stands in for the stream case, so that no second CmdStream is constructed.
  std::conditional_t<kIsStream, int, typename ZeroObject<Object>::Type> zero{};
};

// A copy names a subresource to write: an empty box of a buffer of the device's own, copied onto itself.
template <>
struct CoreArgument<const BlitRecord&> {
  explicit CoreArgument(CoreDevice& core) : core_(core) {
    const MipSize size{256, 1, 1, 256, 1, 1};
    buffer_ = core.CreateCoreResource(test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ShaderResource));
    EXPECT_NE(buffer_, nullptr);
    // Source and destination are the same subresource; the rest of the record keeps its defaults.
    if (buffer_) record_.destination = record_.source = &buffer_->SubresourceAt(0);
  }
  ~CoreArgument() {
    if (buffer_) core_.DestroyCoreResource(buffer_);
  }
  // Building the tuple moves each argument out of a temporary. Emptying the temporary's pointer
  // keeps its destructor from destroying the buffer that the record still points into.
  CoreArgument(CoreArgument&& other) noexcept
      : core_(other.core_), buffer_(std::exchange(other.buffer_, nullptr)), record_(other.record_) {}
  CoreArgument& operator=(CoreArgument&&) = delete;
  const BlitRecord& Get() { return record_; }

 private:
  CoreDevice& core_;
  Resource* buffer_ = nullptr;
  BlitRecord record_;
};

// The tuple keeps all the arguments alive until the call has returned. The result is dropped: the
// sweep asks only that the operation comes back and leaves no kernel error.
template <typename Result, typename Class, typename... Parameters>
void CallWithZeros(CoreDevice& core, Result (Class::*member)(Parameters...)) {
  std::tuple<CoreArgument<Parameters>...> arguments{CoreArgument<Parameters>(core)...};
  std::apply([&](auto&... each) { (void)(core.*member)(each.Get()...); }, arguments);
}
// A pointer to a const member function is a different type, which the overload above does not
// match.
template <typename Result, typename Class, typename... Parameters>
void CallWithZeros(CoreDevice& core, Result (Class::*member)(Parameters...) const) {
  std::tuple<CoreArgument<Parameters>...> arguments{CoreArgument<Parameters>(core)...};
  std::apply([&](auto&... each) { (void)(core.*member)(each.Get()...); }, arguments);
}

// Operations that the core device serves itself are called; those that only the hardware layer serves are not
// reachable from here, nor are those that only bring the device up.
template <typename Device>
struct CoreOperationCall {
// `Device` is a template parameter so that a member the device lacks makes the requires-expression
// false instead of stopping the build. The function then returns false and the operation is not
// counted.
#define QOR_CORE_OP(slot, name, member)            \
  static bool name(Device& core) {                 \
    if constexpr (requires { &Device::member; }) { \
      CallWithZeros(core, &Device::member);        \
      return true;                                 \
    }                                              \
    return false;                                  \
  }
// An unbuilt operation takes no arguments here and must answer NotImplemented; it counts as
// called.
#define QOR_UNBUILT_CORE_OP(slot, name)                       \
  static bool name(Device& core) {                            \
    EXPECT_EQ(core.name(), HResult::NotImplemented) << #name; \
    return true;                                              \
  }
#include "driver/device/core_operations.def"
};

// The same list of operations is expanded twice: in the class above into one function each, and
// here into calls of those functions.
TEST_F(Sweep, EveryOperationOfTheCoreDeviceAnswersOrDeclaresItselfUnbuilt) {
  CoreDevice& core = Core();
  u32 called = 0;
#define QOR_CORE_OP(slot, name, member) called += CoreOperationCall<CoreDevice>::name(core);
#define QOR_UNBUILT_CORE_OP(slot, name) called += CoreOperationCall<CoreDevice>::name(core);
#include "driver/device/core_operations.def"
  // Operations that cannot be reached are skipped silently, so this floor catches a sweep that has
  // come to call too few of them.
  EXPECT_GT(called, kCoreOpCount / 2);
  // Sends on whatever the calls recorded, before the fixture's destructor looks for kernel errors.
  device.Call<LayerOp::Flush>({0});
}

}  // namespace
}  // namespace qor::host
