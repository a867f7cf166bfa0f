// The video decoder, video processor, crypto-session and authenticated-channel operations, which the sibling library
// serves whole. Each finds the bridge, puts the library's objects in place of the driver's, calls one entry of the
// library's table, and gives the main stream its modes back.
//
// Without the library or the entry, queries leave their outputs 0, operations without a result do nothing, and the
// others answer NoInterface.
#include <cstring>
#include <optional>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/sibling/video_args.h"
#include "driver/device/view_object.h"
#include "driver/services/ddi_device.h"
#include "driver/services/heap_blocks.h"

namespace qor {
namespace {

// Queries that only read leave the library in its mode on thread-safe devices.
enum class Leave { Always, UnlessThreadSafe };

// Offsets in the library's table.
enum class VideoEntry : u32 {
  GetVideoDecoderProfileCount = 200,
  GetVideoDecoderProfile = 208,
  CheckVideoDecoderFormat = 216,
  GetVideoDecoderConfigCount = 224,
  GetVideoDecoderConfig = 232,
  GetVideoDecoderBufferTypeCount = 240,
  GetVideoDecoderBufferInfo = 248,
  VideoDecoderSize = 256,
  CreateVideoDecoder = 264,
  DestroyVideoDecoder = 272,
  VideoDecoderExtension = 280,
  VideoDecoderBeginFrame = 288,
  VideoDecoderEndFrame = 296,
  VideoDecoderSubmitBuffers = 304,
  VideoProcessorEnumSize = 312,
  CreateVideoProcessorEnum = 320,
  DestroyVideoProcessorEnum = 328,
  CheckVideoProcessorFormat = 336,
  GetVideoProcessorCaps = 344,
  GetVideoProcessorRateConversionCaps = 352,
  GetVideoProcessorCustomRate = 360,
  GetVideoProcessorFilterRange = 368,
  VideoProcessorSize = 376,
  CreateVideoProcessor = 384,
  DestroyVideoProcessor = 392,
  VideoProcessorSetOutputTargetRect = 400,
  VideoProcessorSetOutputBackgroundColor = 408,
  VideoProcessorSetOutputColorSpace = 416,
  VideoProcessorSetOutputAlphaFillMode = 424,
  VideoProcessorSetOutputConstriction = 432,
  VideoProcessorSetOutputStereoMode = 440,
  VideoProcessorSetOutputExtension = 448,
  VideoProcessorGetOutputExtension = 456,
  VideoProcessorSetStreamFrameFormat = 464,
  VideoProcessorSetStreamColorSpace = 472,
  VideoProcessorSetStreamOutputRate = 480,
  VideoProcessorSetStreamSourceRect = 488,
  VideoProcessorSetStreamDestRect = 496,
  VideoProcessorSetStreamAlpha = 504,
  VideoProcessorSetStreamPalette = 512,
  VideoProcessorSetStreamPixelAspectRatio = 520,
  VideoProcessorSetStreamLumaKey = 528,
  VideoProcessorSetStreamStereoFormat = 536,
  VideoProcessorSetStreamAutoProcessingMode = 544,
  VideoProcessorSetStreamFilter = 552,
  VideoProcessorSetStreamExtension = 560,
  VideoProcessorGetStreamExtension = 568,
  VideoProcessorBlt = 576,
  DecoderOutputViewSize = 584,
  CreateVideoDecoderOutputView = 592,
  DestroyVideoDecoderOutputView = 600,
  ProcessorInputViewSize = 608,
  CreateVideoProcessorInputView = 616,
  DestroyVideoProcessorInputView = 624,
  ProcessorOutputViewSize = 632,
  CreateVideoProcessorOutputView = 640,
  DestroyVideoProcessorOutputView = 648,
  VideoProcessorInputViewReadAfterWriteHazard = 656,
  GetCryptoSessionCaps = 664,
  GetCryptoKeyExchangeType = 672,
  CryptoSessionSize = 680,
  CreateCryptoSession = 688,
  DestroyCryptoSession = 696,
  GetCertificateSize = 704,
  GetCertificate = 712,
  NegotiateCryptoSessionKeyExchange = 720,
  EncryptionBlt = 728,
  DecryptionBlt = 736,
  StartSessionKeyRefresh = 744,
  FinishSessionKeyRefresh = 752,
  GetEncryptionBltKey = 760,
  AuthenticatedChannelSize = 768,
  CreateAuthenticatedChannel = 776,
  DestroyAuthenticatedChannel = 784,
  NegotiateAuthenticatedChannelKeyExchange = 792,
  QueryAuthenticatedChannel = 800,
  ConfigureAuthenticatedChannel = 808,
  VideoDecoderGetHandle = 816,
  GetCryptoSessionHandle = 824,
  VideoProcessorSetStreamRotation = 832,
  QueryVideoCapability = 840,
};

// The entries that make the library's objects.
struct CreationEntries {
  VideoEntry size;
  VideoEntry create;
};

void* SiblingObjectOf(const SiblingObject* wrapper) { return wrapper ? wrapper->siblingObject : nullptr; }

// Calls one entry, when the library and the entry are there. A void result is answered by the entry's presence.
template <typename Result, typename... Arguments>
std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> CallEntry(CoreDevice& core, VideoEntry entry,
                                                                                  Leave leave, Arguments... arguments) {
  MmdDeviceBridge* bridge = core.GetSiblingDevice();
  auto* function =
      bridge ? bridge->Entry<Result(SiblingHandle, Arguments...)>(SiblingEntry(ToUnderlying(entry))) : nullptr;
  if (!function) return std::nullopt;
  const auto leaveMode = [&] {
    if (leave == Leave::Always || !core.Device().IsThreadSafe()) bridge->LeaveSiblingMode();
  };
  if constexpr (std::is_void_v<Result>) {
    function(bridge->Handle(), arguments...);
    leaveMode();
    return true;
  } else {
    const Result result = function(bridge->Handle(), arguments...);
    leaveMode();
    return result;
  }
}

template <typename... Arguments>
HResult CallForResult(CoreDevice& core, VideoEntry entry, Leave leave, Arguments... arguments) {
  return CallEntry<HResult>(core, entry, leave, arguments...).value_or(HResult::NoInterface);
}

template <typename... Arguments>
void CallForNothing(CoreDevice& core, VideoEntry entry, Arguments... arguments) {
  (void)CallEntry<void>(core, entry, Leave::Always, arguments...);
}

// The library's name for a resource, which it is told of first when it does not know it; 0 for none.
HResult SiblingDataOf(Resource* resource, SiblingDataHandle& handle) {
  handle = 0;
  if (!resource) return HResult::Ok;
  QOR_TRY(resource->EnsureSiblingMirror());
  handle = resource->SiblingData();
  return HResult::Ok;
}

// Makes the library's object by its size and create entries, in memory of the size it asks for, which the caller then
// owns.
HResult CreateSiblingMemory(CoreDevice& core, CreationEntries entries, const void* arguments,
                            RuntimeHandle runtimeHandle, void*& memory) {
  memory = nullptr;
  MmdDeviceBridge* bridge = core.GetSiblingDevice();
  if (!bridge) return HResult::NoInterface;
  auto* size = bridge->Entry<u32(SiblingHandle, const void*)>(SiblingEntry(ToUnderlying(entries.size)));
  auto* create = bridge->Entry<HResult(SiblingHandle, const void*, void*, RuntimeHandle)>(
      SiblingEntry(ToUnderlying(entries.create)));
  if (!size || !create) return HResult::NoInterface;

  const bool threadSafe = core.Device().IsThreadSafe();
  const u32 bytes = size(bridge->Handle(), arguments);
  if (!threadSafe) bridge->LeaveSiblingMode();
  void* made = bytes != 0 ? DriverAlloc(bytes) : nullptr;
  if (!made) return HResult::OutOfMemory;
  std::memset(made, 0, bytes);
  const HResult result = create(bridge->Handle(), arguments, made, runtimeHandle);
  if (threadSafe) bridge->LeaveSiblingMode();
  if (Failed(result)) {
    DriverFree(made);
    return result;
  }
  memory = made;
  return HResult::Ok;
}

// Without the library's destroy entry its memory stays: the library may still refer to it.
void DestroySiblingMemory(CoreDevice& core, VideoEntry destroy, void* memory) {
  if (CallEntry<void>(core, destroy, Leave::Always, memory)) DriverFree(memory);
}

HResult CreateSiblingObject(CoreDevice& core, CreationEntries entries, const void* arguments,
                            RuntimeHandle runtimeHandle, SiblingObject*& created) {
  created = nullptr;
  SiblingObject* wrapper = New<SiblingObject>(&core, nullptr, runtimeHandle);
  if (!wrapper) return HResult::OutOfMemory;
  const HResult result = CreateSiblingMemory(core, entries, arguments, runtimeHandle, wrapper->siblingObject);
  if (Failed(result)) {
    Delete(wrapper);
    return result;
  }
  created = wrapper;
  return HResult::Ok;
}

void DestroySiblingObject(CoreDevice& core, VideoEntry destroy, SiblingObject* wrapper) {
  if (!wrapper) return;
  DestroySiblingMemory(core, destroy, wrapper->siblingObject);
  Delete(wrapper);
}

// A view of one subresource of a video surface, with the library's own view of it beside it. Only the library reads
// and writes through it; the core device keeps it as an input view.
class VideoView final : public ViewObject {
 public:
  VideoView(CoreDevice& device, VideoEntry destroy) : ViewObject(device, ViewKind::ShaderResource), destroy_(destroy) {}
  ~VideoView() override {
    if (!siblingView_) return;
    if (MmdDeviceBridge* bridge = Device().GetSiblingDevice()) bridge->RemoveSiblingView(*this);
    DestroySiblingMemory(Device(), destroy_, siblingView_);
  }

  HResult Init(Resource& resource, const VideoViewCreationArgs& args, CreationEntries entries) {
    QOR_TRY(InitSubresourceView(resource, args.viewWords[0]));
    const SiblingVideoViewRecord record{resource.SiblingData(), args.viewWords};
    QOR_TRY(CreateSiblingMemory(Device(), entries, &record, args.runtimeHandle, siblingView_));
    if (!Device().GetSiblingDevice()->AddSiblingView(*this, siblingView_)) return HResult::OutOfMemory;
    return HResult::Ok;
  }

  void Clear(std::span<const u32, 5> color, std::span<const ddi::Rect> rects) override {
    ClearSiblingView(color.first<4>(), rects);
  }

 private:
  const VideoEntry destroy_;
  void* siblingView_ = nullptr;
};

struct VideoViewEntries {
  CreationEntries creation;
  VideoEntry destroy;
};

HResult CreateVideoView(CoreDevice& core, VideoViewEntries entries, VideoViewCreationArgs& args) {
  args.created = nullptr;
  if (!core.GetSiblingDevice()) return HResult::Fail;
  if (!args.resource) return HResult::InvalidArg;
  QOR_TRY(args.resource->EnsureSiblingMirror());
  VideoView* view = New<VideoView>(core, entries.destroy);
  if (!view) return HResult::OutOfMemory;
  if (const HResult result = view->Init(*args.resource, args, entries.creation); Failed(result)) {
    Delete(view);
    return result;
  }
  args.created = view;
  return HResult::Ok;
}

}  // namespace

HResult CoreDevice::GetVideoDecoderProfileCount(GetVideoDecoderProfileCountArgs& args) {
  args.count = 0;
  return CallForResult(*this, VideoEntry::GetVideoDecoderProfileCount, Leave::UnlessThreadSafe, &args.count);
}

HResult CoreDevice::GetVideoDecoderProfile(GetVideoDecoderProfileArgs& args) {
  return CallForResult(*this, VideoEntry::GetVideoDecoderProfile, Leave::UnlessThreadSafe, args.index, args.profile);
}

HResult CoreDevice::CheckVideoDecoderFormat(CheckVideoDecoderFormatArgs& args) {
  args.supported = 0;
  return CallForResult(*this, VideoEntry::CheckVideoDecoderFormat, Leave::UnlessThreadSafe, args.profile,
                       ToUnderlying(args.format), &args.supported);
}

HResult CoreDevice::GetVideoDecoderConfigCount(GetVideoDecoderConfigCountArgs& args) {
  args.count = 0;
  return CallForResult(*this, VideoEntry::GetVideoDecoderConfigCount, Leave::UnlessThreadSafe, args.description,
                       &args.count);
}

HResult CoreDevice::GetVideoDecoderConfig(GetVideoDecoderConfigArgs& args) {
  return CallForResult(*this, VideoEntry::GetVideoDecoderConfig, Leave::UnlessThreadSafe, args.description, args.index,
                       args.out);
}

HResult CoreDevice::GetVideoDecoderBufferTypeCount(GetVideoDecoderBufferTypeCountArgs& args) {
  args.count = 0;
  return CallForResult(*this, VideoEntry::GetVideoDecoderBufferTypeCount, Leave::UnlessThreadSafe, args.description,
                       &args.count);
}

HResult CoreDevice::GetVideoDecoderBufferInfo(GetVideoDecoderBufferInfoArgs& args) {
  return CallForResult(*this, VideoEntry::GetVideoDecoderBufferInfo, Leave::UnlessThreadSafe, args.description,
                       args.index, args.out);
}

HResult CoreDevice::CreateVideoDecoder(CreateVideoDecoderArgs& args) {
  return CreateSiblingObject(*this, {VideoEntry::VideoDecoderSize, VideoEntry::CreateVideoDecoder}, args.arguments,
                             args.runtimeHandle, args.created);
}

void CoreDevice::DestroyVideoDecoder(DestroyVideoDecoderArgs& args) {
  DestroySiblingObject(*this, VideoEntry::DestroyVideoDecoder, args.object);
}

HResult CoreDevice::VideoDecoderExtension(VideoDecoderExtensionArgs& args) {
  if (!args.record) return HResult::InvalidArg;
  VideoDecoderExtensionRecord record = *args.record;
  Vector<SiblingDataHandle> handles;
  if (record.resourceCount != 0) {
    if (!handles.Resize(record.resourceCount)) return HResult::OutOfMemory;
    for (u32 i = 0; i < record.resourceCount; ++i) QOR_TRY(SiblingDataOf(record.resources[i], handles[i]));
    // The library reads handles where the runtime gave resources.
    static_assert(sizeof(SiblingDataHandle) == sizeof(Resource*));
    record.resources = reinterpret_cast<Resource* const*>(handles.data());
  }
  return CallForResult(*this, VideoEntry::VideoDecoderExtension, Leave::Always, SiblingObjectOf(args.decoder),
                       static_cast<const VideoDecoderExtensionRecord*>(&record));
}

HResult CoreDevice::VideoDecoderBeginFrame(VideoDecoderBeginFrameArgs& args) {
  if (!args.record) return HResult::InvalidArg;
  MmdDeviceBridge* bridge = GetSiblingDevice();
  VideoDecoderBeginFrameRecord record = *args.record;
  record.outputView = bridge ? bridge->SiblingViewOf(record.outputView) : nullptr;
  return CallForResult(*this, VideoEntry::VideoDecoderBeginFrame, Leave::Always, SiblingObjectOf(args.decoder),
                       static_cast<const VideoDecoderBeginFrameRecord*>(&record));
}

void CoreDevice::VideoDecoderEndFrame(VideoDecoderEndFrameArgs& args) {
  CallForNothing(*this, VideoEntry::VideoDecoderEndFrame, SiblingObjectOf(args.object));
}

HResult CoreDevice::VideoDecoderSubmitBuffers(VideoDecoderSubmitBuffersArgs& args) {
  if (args.count > VideoDecoderSubmitBuffersArgs::kMaxBuffers) return HResult::Fail;
  if (args.count != 0 && !args.buffers) return HResult::InvalidArg;
  std::array<VideoDecoderBufferDesc, VideoDecoderSubmitBuffersArgs::kMaxBuffers> buffers;
  for (u32 i = 0; i < args.count; ++i) {
    buffers[i] = args.buffers[i];
    SiblingDataHandle handle = 0;
    QOR_TRY(SiblingDataOf(args.buffers[i].buffer, handle));
    buffers[i].buffer = reinterpret_cast<Resource*>(handle);
  }
  return CallForResult(*this, VideoEntry::VideoDecoderSubmitBuffers, Leave::Always, SiblingObjectOf(args.decoder),
                       args.count, static_cast<const VideoDecoderBufferDesc*>(buffers.data()));
}

HResult CoreDevice::VideoDecoderGetHandle(VideoDecoderGetHandleArgs& args) {
  return CallForResult(*this, VideoEntry::VideoDecoderGetHandle, Leave::Always, SiblingObjectOf(args.object),
                       args.handle);
}

HResult CoreDevice::CreateVideoProcessorEnum(CreateVideoProcessorEnumArgs& args) {
  return CreateSiblingObject(*this, {VideoEntry::VideoProcessorEnumSize, VideoEntry::CreateVideoProcessorEnum},
                             args.arguments, args.runtimeHandle, args.created);
}

void CoreDevice::DestroyVideoProcessorEnum(DestroyVideoProcessorEnumArgs& args) {
  DestroySiblingObject(*this, VideoEntry::DestroyVideoProcessorEnum, args.object);
}

// The enumerator's queries pass the runtime's record on.
#define QOR_OBJECT_CALL(name, Leave)                                                                    \
  HResult CoreDevice::name(name##Args& args) {                                                          \
    return CallForResult(*this, VideoEntry::name, Leave, SiblingObjectOf(args.object), args.arguments); \
  }
QOR_OBJECT_CALL(CheckVideoProcessorFormat, Leave::Always)
QOR_OBJECT_CALL(GetVideoProcessorCaps, Leave::Always)
QOR_OBJECT_CALL(GetVideoProcessorRateConversionCaps, Leave::Always)
QOR_OBJECT_CALL(GetVideoProcessorCustomRate, Leave::Always)
QOR_OBJECT_CALL(GetVideoProcessorFilterRange, Leave::Always)
QOR_OBJECT_CALL(GetCertificateSize, Leave::Always)
QOR_OBJECT_CALL(GetCertificate, Leave::Always)
QOR_OBJECT_CALL(NegotiateCryptoSessionKeyExchange, Leave::Always)
QOR_OBJECT_CALL(GetEncryptionBltKey, Leave::Always)
QOR_OBJECT_CALL(NegotiateAuthenticatedChannelKeyExchange, Leave::Always)
QOR_OBJECT_CALL(QueryAuthenticatedChannel, Leave::Always)
QOR_OBJECT_CALL(ConfigureAuthenticatedChannel, Leave::Always)
#undef QOR_OBJECT_CALL

HResult CoreDevice::CreateVideoProcessor(CreateVideoProcessorArgs& args) {
  struct {
    void* enumerator;
    u32 rateConversionIndex;
  } const record{SiblingObjectOf(args.enumerator), args.rateConversionIndex};
  return CreateSiblingObject(*this, {VideoEntry::VideoProcessorSize, VideoEntry::CreateVideoProcessor}, &record,
                             args.runtimeHandle, args.created);
}

void CoreDevice::DestroyVideoProcessor(DestroyVideoProcessorArgs& args) {
  DestroySiblingObject(*this, VideoEntry::DestroyVideoProcessor, args.object);
}

#define QOR_OBJECT_SETTER(name)                                                            \
  void CoreDevice::name(name##Args& args) {                                                \
    CallForNothing(*this, VideoEntry::name, SiblingObjectOf(args.object), args.arguments); \
  }
QOR_OBJECT_SETTER(VideoProcessorSetOutputTargetRect)
QOR_OBJECT_SETTER(VideoProcessorSetOutputBackgroundColor)
QOR_OBJECT_SETTER(VideoProcessorSetOutputColorSpace)
QOR_OBJECT_SETTER(VideoProcessorSetOutputAlphaFillMode)
QOR_OBJECT_SETTER(VideoProcessorSetOutputConstriction)
QOR_OBJECT_SETTER(VideoProcessorSetOutputStereoMode)
QOR_OBJECT_SETTER(StartSessionKeyRefresh)
QOR_OBJECT_SETTER(FinishSessionKeyRefresh)
#undef QOR_OBJECT_SETTER

#define QOR_STREAM_SETTER(name)                                                                         \
  void CoreDevice::name(name##Args& args) {                                                             \
    CallForNothing(*this, VideoEntry::name, SiblingObjectOf(args.object), args.stream, args.arguments); \
  }
QOR_STREAM_SETTER(VideoProcessorSetStreamFrameFormat)
QOR_STREAM_SETTER(VideoProcessorSetStreamColorSpace)
QOR_STREAM_SETTER(VideoProcessorSetStreamOutputRate)
QOR_STREAM_SETTER(VideoProcessorSetStreamSourceRect)
QOR_STREAM_SETTER(VideoProcessorSetStreamDestRect)
QOR_STREAM_SETTER(VideoProcessorSetStreamAlpha)
QOR_STREAM_SETTER(VideoProcessorSetStreamPalette)
QOR_STREAM_SETTER(VideoProcessorSetStreamPixelAspectRatio)
QOR_STREAM_SETTER(VideoProcessorSetStreamLumaKey)
QOR_STREAM_SETTER(VideoProcessorSetStreamStereoFormat)
QOR_STREAM_SETTER(VideoProcessorSetStreamAutoProcessingMode)
QOR_STREAM_SETTER(VideoProcessorSetStreamFilter)
#undef QOR_STREAM_SETTER

#define QOR_EXTENSION(name)                                                                                        \
  HResult CoreDevice::name(name##Args& args) {                                                                     \
    return CallForResult(*this, VideoEntry::name, Leave::Always, SiblingObjectOf(args.object), args.id, args.size, \
                         args.data);                                                                               \
  }
QOR_EXTENSION(VideoProcessorSetOutputExtension)
QOR_EXTENSION(VideoProcessorGetOutputExtension)
#undef QOR_EXTENSION

#define QOR_STREAM_EXTENSION(name)                                                                                   \
  HResult CoreDevice::name(name##Args& args) {                                                                       \
    return CallForResult(*this, VideoEntry::name, Leave::Always, SiblingObjectOf(args.object), args.stream, args.id, \
                         args.size, args.data);                                                                      \
  }
QOR_STREAM_EXTENSION(VideoProcessorSetStreamExtension)
QOR_STREAM_EXTENSION(VideoProcessorGetStreamExtension)
#undef QOR_STREAM_EXTENSION

void CoreDevice::VideoProcessorSetStreamRotation(VideoProcessorSetStreamRotationArgs& args) {
  CallForNothing(*this, VideoEntry::VideoProcessorSetStreamRotation, SiblingObjectOf(args.processor), args.stream,
                 args.enable, args.rotation);
}

HResult CoreDevice::VideoProcessorBlt(VideoProcessorBltArgs& args) {
  using Stream = VideoProcessorStream;
  if (args.streamCount > VideoProcessorBltArgs::kMaxStreams) return HResult::Fail;
  if (args.streamCount != 0 && !args.streams) return HResult::InvalidArg;
  MmdDeviceBridge* bridge = GetSiblingDevice();
  const auto viewOf = [bridge](ViewObject* view) { return bridge ? bridge->SiblingViewOf(view) : nullptr; };

  // Each stream names up to six lists of views; the library gets its own views in local copies of them.
  std::array<Stream, VideoProcessorBltArgs::kMaxStreams> streams;
  std::array<std::array<ViewObject*, Stream::kMaxFrames>, 4 * VideoProcessorBltArgs::kMaxStreams> frames{};
  for (u32 i = 0; i < args.streamCount; ++i) {
    const Stream& given = args.streams[i];
    if (given.pastFrames > Stream::kMaxFrames || given.futureFrames > Stream::kMaxFrames) return HResult::Fail;
    Stream& stream = streams[i] = given;
    const auto convert = [&](ViewObject* const* list, u32 count, u32 slot) -> ViewObject* const* {
      if (!list) return nullptr;
      for (u32 j = 0; j < count; ++j) frames[4 * i + slot][j] = viewOf(list[j]);
      return frames[4 * i + slot].data();
    };
    stream.pastSurfaces = convert(given.pastSurfaces, given.pastFrames, 0);
    stream.futureSurfaces = convert(given.futureSurfaces, given.futureFrames, 1);
    stream.pastSurfacesRight = convert(given.pastSurfacesRight, given.pastFrames, 2);
    stream.futureSurfacesRight = convert(given.futureSurfacesRight, given.futureFrames, 3);
    stream.inputSurface = viewOf(given.inputSurface);
    stream.inputSurfaceRight = viewOf(given.inputSurfaceRight);
  }
  return CallForResult(*this, VideoEntry::VideoProcessorBlt, Leave::Always, SiblingObjectOf(args.processor),
                       viewOf(args.outputView), args.outputFrame, args.streamCount,
                       static_cast<const Stream*>(streams.data()));
}

void CoreDevice::VideoProcessorInputViewReadAfterWriteHazard(VideoProcessorInputViewReadAfterWriteHazardArgs& args) {
  MmdDeviceBridge* bridge = GetSiblingDevice();
  if (!bridge) return;
  CallForNothing(*this, VideoEntry::VideoProcessorInputViewReadAfterWriteHazard, bridge->SiblingViewOf(args.view),
                 args.resource ? args.resource->SiblingData() : SiblingDataHandle{0});
}

void CoreDevice::QueryVideoCapability(QueryVideoCapabilityArgs& args) {
  struct Record {
    SiblingDataHandle resource;
    u32 argument;
    std::array<u32, 3> answer;
  } record{args.resource ? args.resource->SiblingData() : 0, args.argument, {}};
  static_assert(offsetof(Record, answer) == 12 && sizeof(Record) == 24);
  args.answer = {};
  if (CallEntry<void>(*this, VideoEntry::QueryVideoCapability, Leave::Always, &record)) args.answer = record.answer;
}

// A video view is a view of the core device whose resource the library knows, with the library's own view beside it.
// Its destruction is that of every view.
#define QOR_VIDEO_VIEW(name, sizeEntry)                                                                           \
  HResult CoreDevice::Create##name(Create##name##Args& args) {                                                    \
    return CreateVideoView(*this, {{VideoEntry::sizeEntry, VideoEntry::Create##name}, VideoEntry::Destroy##name}, \
                           args);                                                                                 \
  }                                                                                                               \
  void CoreDevice::Destroy##name(Destroy##name##Args& args) { Delete(args.view); }
QOR_VIDEO_VIEW(VideoDecoderOutputView, DecoderOutputViewSize)
QOR_VIDEO_VIEW(VideoProcessorInputView, ProcessorInputViewSize)
QOR_VIDEO_VIEW(VideoProcessorOutputView, ProcessorOutputViewSize)
#undef QOR_VIDEO_VIEW

HResult CoreDevice::GetCryptoSessionCaps(GetCryptoSessionCapsArgs& args) {
  return CallForResult(*this, VideoEntry::GetCryptoSessionCaps, Leave::Always, args.arguments);
}

HResult CoreDevice::GetCryptoKeyExchangeType(GetCryptoKeyExchangeTypeArgs& args) {
  return CallForResult(*this, VideoEntry::GetCryptoKeyExchangeType, Leave::Always, args.arguments);
}

HResult CoreDevice::CreateCryptoSession(CreateCryptoSessionArgs& args) {
  return CreateSiblingObject(*this, {VideoEntry::CryptoSessionSize, VideoEntry::CreateCryptoSession}, args.arguments,
                             args.runtimeHandle, args.created);
}

void CoreDevice::DestroyCryptoSession(DestroyCryptoSessionArgs& args) {
  DestroySiblingObject(*this, VideoEntry::DestroyCryptoSession, args.object);
}

HResult CoreDevice::GetCryptoSessionHandle(GetCryptoSessionHandleArgs& args) {
  return CallForResult(*this, VideoEntry::GetCryptoSessionHandle, Leave::Always, SiblingObjectOf(args.object),
                       args.handle);
}

// A resource that the library cannot be told of ends the operation without a word.
#define QOR_CRYPTO_BLT(name)                                                                                     \
  void CoreDevice::name(name##Args& args) {                                                                      \
    SiblingDataHandle source = 0;                                                                                \
    SiblingDataHandle destination = 0;                                                                           \
    if (Failed(SiblingDataOf(args.source, source)) || Failed(SiblingDataOf(args.destination, destination))) {    \
      return;                                                                                                    \
    }                                                                                                            \
    CallForNothing(*this, VideoEntry::name, SiblingObjectOf(args.session), source, destination, args.arguments); \
  }
QOR_CRYPTO_BLT(EncryptionBlt)
QOR_CRYPTO_BLT(DecryptionBlt)
#undef QOR_CRYPTO_BLT

HResult CoreDevice::CreateAuthenticatedChannel(CreateAuthenticatedChannelArgs& args) {
  return CreateSiblingObject(*this, {VideoEntry::AuthenticatedChannelSize, VideoEntry::CreateAuthenticatedChannel},
                             args.arguments, args.runtimeHandle, args.created);
}

void CoreDevice::DestroyAuthenticatedChannel(DestroyAuthenticatedChannelArgs& args) {
  DestroySiblingObject(*this, VideoEntry::DestroyAuthenticatedChannel, args.object);
}

}  // namespace qor
