// Opens an adapter on corrupted kernel records, and applies a corrupted profile blob to it.
//
// The input is a count of patches, the patches (a 16-bit word index and a 32-bit value), and the blob.
#include <cstdlib>
#include <cstring>

#include "driver/services/adapter.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/settings/hwl_settings.h"
#include "host/kernel/chip_profile.h"
#include "platform/posix/testing.h"

namespace qor {
namespace {

constexpr size_t kPatchSize = 6;

HResult QueryPatchedInfo(RuntimeHandle handle, const QueryAdapterInfoArgs* args) {
  const std::span buffer(static_cast<std::byte*>(args->buffer), args->size);
  if (!host::WriteAdapterInfo(host::DefaultChipProfile(), buffer)) return HResult::InvalidArg;
  for (auto patches = *static_cast<std::span<const u8>*>(handle); !patches.empty();
       patches = patches.subspan(kPatchSize)) {
    const size_t offset = sizeof(u32) * (patches[0] | patches[1] << 8);
    if (offset < buffer.size()) std::memcpy(&buffer[offset], &patches[2], sizeof(u32));
  }
  return HResult::Ok;
}

void Fuzz(std::span<const u8> input) {
  if (input.empty()) return;
  const size_t patchBytes = std::min<size_t>(input[0], (input.size() - 1) / kPatchSize) * kPatchSize;
  std::span<const u8> patches = input.subspan(1, patchBytes);

  const AdapterCallbacks callbacks{QueryPatchedInfo};
  AdapterFuncs funcs;
  OpenAdapterArgs args{&patches, {}, &callbacks, &funcs};
  if (OpenAdapter12(&args) == HResult::Ok) {
    const Adapter& adapter = static_cast<DdiAdapter*>(args.adapter.memory)->Parent();
    adapter.SettingsObject().ApplyProfileBlob(input.subspan(1 + patchBytes), true, adapter.Registry());
    static_cast<void>(funcs.closeAdapter(args.adapter));
  }
  if (platform::testing::LiveHeapBlocks() != 0) std::abort();
}

}  // namespace
}  // namespace qor

extern "C" int LLVMFuzzerTestOneInput(const qor::u8* data, size_t size) {
  qor::Fuzz({data, size});
  return 0;
}
