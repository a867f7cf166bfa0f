// The three queries for an adapter's information.
#include "driver/services/adapter_info.h"

#include <cstring>

#include "interface/adapter.h"

namespace qor {
namespace {

struct InfoSource {
  HResult Ask(void* buffer, size_t size) const {
    const QueryAdapterInfoArgs args{buffer, u32(size)};
    return callbacks.queryAdapterInfo(runtimeAdapter, &args);
  }

  template <typename Record>
  HResult AskForRecords(u32 nodeCount, Vector<Record>& records) const {
    Vector<std::byte> answer;
    if (!answer.Resize(sizeof(AdapterInfoHeader) + nodeCount * sizeof(Record)) || !records.Resize(nodeCount)) {
      return HResult::OutOfMemory;
    }
    QOR_TRY(Ask(answer.data(), answer.size()));
    std::memcpy(records.data(), answer.data() + sizeof(AdapterInfoHeader), nodeCount * sizeof(Record));
    return HResult::Ok;
  }

  RuntimeHandle runtimeAdapter;
  const AdapterCallbacks& callbacks;
};

}  // namespace

HResult AdapterInfo::Query(RuntimeHandle runtimeAdapter, const AdapterCallbacks& callbacks) {
  const InfoSource source{runtimeAdapter, callbacks};
  AdapterInfoHeader header{};
  QOR_TRY(source.Ask(&header, sizeof(header)));
  const u32 nodeCount = std::max(header.nodeCount, 1u);
  if (nodeCount > kMaxGpuNodes) return HResult::Fail;

  QOR_TRY(source.AskForRecords(nodeCount, caps_));
  return source.AskForRecords(nodeCount, chips_);
}

}  // namespace qor
