// The argument records of the video, crypto-session and authenticated-channel operations, which the core device
// serves through the sibling library. What a record passes unchanged belongs to the runtime's video interface and to
// the library; the driver replaces only its own objects by the library's.
#pragma once

#include <array>

#include "driver/device/device_objects.h"
#include "interface/dxgi_format.h"

namespace qor {

// What the runtime gets back for a decoder, processor enumerator, processor, crypto session or authenticated channel.
struct SiblingObject {
  class CoreDevice* device;
  void* siblingObject;  // memory of the size that the library asked for, which the wrapper owns
  RuntimeHandle runtimeHandle;
};
static_assert(sizeof(SiblingObject) == 24);

// The shapes that many operations share.
struct SiblingCreationArgs {
  const void* arguments;
  RuntimeHandle runtimeHandle;
  SiblingObject* created;  // out; null on failure
};
struct SiblingObjectArgs {
  SiblingObject* object;
};
struct SiblingObjectCallArgs {
  SiblingObject* object;
  void* arguments;  // unchanged
};
struct SiblingStreamCallArgs {
  SiblingObject* object;
  u32 stream;
  void* arguments;  // unchanged
};
struct SiblingExtensionArgs {
  SiblingObject* object;
  const void* id;
  u32 size;
  void* data;
};
struct SiblingStreamExtensionArgs {
  SiblingObject* object;
  u32 stream;
  const void* id;
  u32 size;
  void* data;
};
struct SiblingHandleArgs {
  SiblingObject* object;
  void* handle;  // out
};
struct SiblingCountArgs {
  const void* description;
  u32 count;  // out
};
struct SiblingIndexedQueryArgs {
  const void* description;
  u32 index;
  void* out;
};

struct GetVideoDecoderProfileCountArgs {
  u32 count;  // out
};
struct GetVideoDecoderProfileArgs {
  u32 index;
  void* profile;  // out
};
struct CheckVideoDecoderFormatArgs {
  const void* profile;
  DxgiFormat format;
  u32 supported;  // out
};
struct GetVideoDecoderConfigCountArgs : SiblingCountArgs {};
struct GetVideoDecoderConfigArgs : SiblingIndexedQueryArgs {};
struct GetVideoDecoderBufferTypeCountArgs : SiblingCountArgs {};
struct GetVideoDecoderBufferInfoArgs : SiblingIndexedQueryArgs {};

struct CreateVideoDecoderArgs : SiblingCreationArgs {};
struct DestroyVideoDecoderArgs : SiblingObjectArgs {};

// The library's view of the resources that a decoder extension names replaces the runtime's list for the call.
struct VideoDecoderExtensionRecord {
  u8 unchanged0[36];
  u32 resourceCount;
  Resource* const* resources;
};
static_assert(offsetof(VideoDecoderExtensionRecord, resources) == 40 && sizeof(VideoDecoderExtensionRecord) == 48);
struct VideoDecoderExtensionArgs {
  SiblingObject* decoder;
  const VideoDecoderExtensionRecord* record;
};

struct VideoDecoderBeginFrameRecord {
  ViewObject* outputView;
  u64 unchanged8;
  u64 unchanged16;
};
struct VideoDecoderBeginFrameArgs {
  SiblingObject* decoder;
  const VideoDecoderBeginFrameRecord* record;
};
struct VideoDecoderEndFrameArgs : SiblingObjectArgs {};

struct VideoDecoderBufferDesc {
  Resource* buffer;
  u8 unchanged8[72];
};
static_assert(sizeof(VideoDecoderBufferDesc) == 80);
struct VideoDecoderSubmitBuffersArgs {
  static constexpr u32 kMaxBuffers = 10;

  SiblingObject* decoder;
  u32 count;
  const VideoDecoderBufferDesc* buffers;
};
struct VideoDecoderGetHandleArgs : SiblingHandleArgs {};

struct CreateVideoProcessorEnumArgs : SiblingCreationArgs {};
struct DestroyVideoProcessorEnumArgs : SiblingObjectArgs {};
struct CheckVideoProcessorFormatArgs : SiblingObjectCallArgs {};
struct GetVideoProcessorCapsArgs : SiblingObjectCallArgs {};
struct GetVideoProcessorRateConversionCapsArgs : SiblingObjectCallArgs {};
struct GetVideoProcessorCustomRateArgs : SiblingObjectCallArgs {};
struct GetVideoProcessorFilterRangeArgs : SiblingObjectCallArgs {};

struct CreateVideoProcessorArgs {
  SiblingObject* enumerator;
  u32 rateConversionIndex;
  RuntimeHandle runtimeHandle;
  SiblingObject* created;  // out
};
struct DestroyVideoProcessorArgs : SiblingObjectArgs {};

struct VideoProcessorSetOutputTargetRectArgs : SiblingObjectCallArgs {};
struct VideoProcessorSetOutputBackgroundColorArgs : SiblingObjectCallArgs {};
struct VideoProcessorSetOutputColorSpaceArgs : SiblingObjectCallArgs {};
struct VideoProcessorSetOutputAlphaFillModeArgs : SiblingObjectCallArgs {};
struct VideoProcessorSetOutputConstrictionArgs : SiblingObjectCallArgs {};
struct VideoProcessorSetOutputStereoModeArgs : SiblingObjectCallArgs {};
struct VideoProcessorSetOutputExtensionArgs : SiblingExtensionArgs {};
struct VideoProcessorGetOutputExtensionArgs : SiblingExtensionArgs {};

struct VideoProcessorSetStreamFrameFormatArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamColorSpaceArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamOutputRateArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamSourceRectArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamDestRectArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamAlphaArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamPaletteArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamPixelAspectRatioArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamLumaKeyArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamStereoFormatArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamAutoProcessingModeArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamFilterArgs : SiblingStreamCallArgs {};
struct VideoProcessorSetStreamRotationArgs {
  SiblingObject* processor;
  u32 stream;
  u32 enable;
  u32 rotation;
};
struct VideoProcessorSetStreamExtensionArgs : SiblingStreamExtensionArgs {};
struct VideoProcessorGetStreamExtensionArgs : SiblingStreamExtensionArgs {};

// One input stream of a blit: the enable, the output index, the input frame or field, the past and future frame
// counts, the past surfaces, the input surface, the future surfaces, then the same three for the right eye.
struct VideoProcessorStream {
  static constexpr u32 kMaxFrames = 3;

  u32 enable;
  u32 outputIndex;
  u32 inputFrameOrField;
  u32 pastFrames;
  u32 futureFrames;
  ViewObject* const* pastSurfaces;
  ViewObject* inputSurface;
  ViewObject* const* futureSurfaces;
  ViewObject* const* pastSurfacesRight;
  ViewObject* inputSurfaceRight;
  ViewObject* const* futureSurfacesRight;
};
static_assert(sizeof(VideoProcessorStream) == 72);
struct VideoProcessorBltArgs {
  static constexpr u32 kMaxStreams = 10;

  SiblingObject* processor;
  ViewObject* outputView;
  u32 outputFrame;
  u32 streamCount;
  const VideoProcessorStream* streams;
};

struct VideoProcessorInputViewReadAfterWriteHazardArgs {
  ViewObject* view;
  Resource* resource;
};

struct QueryVideoCapabilityArgs {
  Resource* resource;
  u32 argument;
  std::array<u32, 3> answer;  // out
};

// The seven words of the runtime's view arguments; the first names the viewed subresource.
struct VideoViewCreationArgs {
  Resource* resource;
  std::array<u32, 7> viewWords;
  RuntimeHandle runtimeHandle;
  ViewObject* created;  // out
};
struct CreateVideoDecoderOutputViewArgs : VideoViewCreationArgs {};
struct CreateVideoProcessorInputViewArgs : VideoViewCreationArgs {};
struct CreateVideoProcessorOutputViewArgs : VideoViewCreationArgs {};
struct VideoViewArgs {
  ViewObject* view;
};
struct DestroyVideoDecoderOutputViewArgs : VideoViewArgs {};
struct DestroyVideoProcessorInputViewArgs : VideoViewArgs {};
struct DestroyVideoProcessorOutputViewArgs : VideoViewArgs {};

struct GetCryptoSessionCapsArgs {
  void* arguments;  // unchanged
};
struct GetCryptoKeyExchangeTypeArgs {
  void* arguments;  // unchanged
};
struct CreateCryptoSessionArgs : SiblingCreationArgs {};
struct DestroyCryptoSessionArgs : SiblingObjectArgs {};
struct GetCryptoSessionHandleArgs : SiblingHandleArgs {};
struct GetCertificateSizeArgs : SiblingObjectCallArgs {};
struct GetCertificateArgs : SiblingObjectCallArgs {};
struct NegotiateCryptoSessionKeyExchangeArgs : SiblingObjectCallArgs {};
struct SiblingCryptoBltArgs {
  SiblingObject* session;
  Resource* source;
  Resource* destination;
  void* arguments;  // unchanged
};
struct EncryptionBltArgs : SiblingCryptoBltArgs {};
struct DecryptionBltArgs : SiblingCryptoBltArgs {};
struct StartSessionKeyRefreshArgs : SiblingObjectCallArgs {};
struct FinishSessionKeyRefreshArgs : SiblingObjectCallArgs {};
struct GetEncryptionBltKeyArgs : SiblingObjectCallArgs {};

struct CreateAuthenticatedChannelArgs : SiblingCreationArgs {};
struct DestroyAuthenticatedChannelArgs : SiblingObjectArgs {};
struct NegotiateAuthenticatedChannelKeyExchangeArgs : SiblingObjectCallArgs {};
struct QueryAuthenticatedChannelArgs : SiblingObjectCallArgs {};
struct ConfigureAuthenticatedChannelArgs : SiblingObjectCallArgs {};

}  // namespace qor
