// The one place where an escape leaves the driver, and the queries that the device itself makes through it.
#include <cstring>

#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/system/text.h"
#include "interface/kernel_callbacks.h"
#include "interface/query_escapes.h"

namespace qor {

HResult DdiDevice::SendEscape(const EscapeArgs& args) const {
  const EscapePacketHeader header{.payloadSize = args.size};
  Vector<std::byte> packet;
  if (args.size > UINT32_MAX - sizeof(header) || !packet.Resize(sizeof(header) + args.size)) {
    return HResult::OutOfMemory;
  }
  const std::span payload(static_cast<std::byte*>(args.data), args.size);
  std::memcpy(packet.data(), &header, sizeof(header));
  std::ranges::copy(payload, packet.begin() + sizeof(header));

  EscapeArgs wrapped = args;
  wrapped.data = packet.data();
  wrapped.size = u32(packet.size());
  const HResult result = Kernel().escape(adapter_.RuntimeAdapter(), &wrapped);
  std::copy(packet.begin() + sizeof(header), packet.end(), payload.begin());
  return result;
}

RegistryBlob DdiDevice::QueryRegistryBlob(std::u16string_view modulePath, ProfileKind kind) const {
  QueryRegistryBlobEscape query{.kind = kind};
  const std::u16string_view fileName = FileNameOf(modulePath);
  if (fileName.size() >= std::size(query.fileName)) return {};
  std::ranges::copy(fileName, query.fileName);
  // Without the path, the kernel-mode driver still finds a profile by the file's name.
  if (modulePath.size() < std::size(query.modulePath)) std::ranges::copy(modulePath, query.modulePath);

  static_cast<void>(SendEscape(&query));
  return {query.blobKey, query.blobSize};
}

HResult DdiDevice::ReadRegistryBlob(const RegistryBlob& blob, void* destination) const {
  ReadRegistryBlobEscape read{
      .size = blob.size, .blobKey = blob.key, .destination = reinterpret_cast<std::uintptr_t>(destination)};
  const HResult result = SendEscape(&read);
  return read.bytesProvided == blob.size ? result : HResult::Fail;
}

OutputMode MapOutputMode(u32 modeIndex) {
  constexpr OutputMode kModes[] = {{9, 1}, {1, 2}, {7, 1}, {2, 2}, {3, 2}, {8, 1}, {5, 2}, {6, 3}, {4, 2}};
  return modeIndex < std::size(kModes) ? kModes[modeIndex] : OutputMode{};
}

const OutputMode& DdiDevice::QueryOutputMode() {
  if (!outputMode_) {
    QueryOutputModeEscape query;
    static_cast<void>(SendEscape(&query));
    outputMode_ = query.hasMode == 1 ? MapOutputMode(query.modeIndex) : OutputMode{};
  }
  return *outputMode_;
}

bool DdiDevice::HasOutputMode() {
  constexpr u32 kUnknownKind = 0;
  constexpr u32 kPlainKind = 9;
  if (adapter_.Has(AdapterCap::DisplayEscapes) && settings_.displayFeaturesEnable && settings_.outputModeQueryEnable) {
    QueryOutputMode();
  }
  return outputMode_ && outputMode_->kind != kUnknownKind && outputMode_->kind != kPlainKind;
}

}  // namespace qor
