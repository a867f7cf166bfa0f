// The core device's streams of the engines that the sibling library runs its work on. They are shared by the
// library's users, and hold no kernel context while none has them open.
#include <optional>

#include "driver/device/core_device.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/memory/stream/cmd_stream.h"

namespace qor {
namespace {

struct SiblingStreamKind {
  EngineType engine;
  StreamKind kind;  // the creation flags of a new stream
};

// Kind 4 has no engine.
std::optional<SiblingStreamKind> SiblingStreamOfKind(u32 kind) {
  using enum StreamKind;
  constexpr std::optional<SiblingStreamKind> kKinds[] = {
      SiblingStreamKind{EngineType(5), Copy},
      SiblingStreamKind{EngineType(6), Kind2},
      SiblingStreamKind{EngineType(7), Kind4},
      SiblingStreamKind{EngineType(8), Kind5},
      std::nullopt,
      SiblingStreamKind{EngineType(9), Kind6},
      SiblingStreamKind{EngineType(10), Kind7},
  };
  return kind < std::size(kKinds) ? kKinds[kind] : std::nullopt;
}

// The last release closed the context of a stream without users.
HResult OpenExistingStream(CmdStream& stream, u32 users) {
  if (users != 0) return HResult::Ok;
  return Failed(stream.ReopenKernelContext()) ? HResult::Fail : HResult::Ok;
}

// A stream that another thread stored meanwhile is refused by its slot; any other failure of a creation is one of
// memory.
HResult CreateSiblingStream(CoreDevice& core, const StreamRequest& request) {
  if (Succeeded(core.CreateStream(request))) return HResult::Ok;
  return core.Stream(request.engine) ? HResult::InvalidArg : HResult::OutOfMemory;
}

}  // namespace

HResult SiblingOpenStream(SiblingContext context, const SiblingOpenStreamRequest* request, SiblingStreamOut* out) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  if (!bridge || !request || !out) return HResult::Fail;
  const std::optional<SiblingStreamKind> kind = SiblingStreamOfKind(request->kind);
  if (!kind) return HResult::Fail;

  CoreDevice& core = bridge->Device();
  const LockGuard guard(core.SyncLock());
  u32& users = bridge->StreamUsers(kind->engine);
  if (CmdStream* stream = core.Stream(kind->engine)) {
    QOR_TRY(OpenExistingStream(*stream, users));
  } else {
    BufferSizes limits{.allocationEntries = request->allocationEntries, .patchEntries = request->patchEntries};
    limits.commandBytes[0] = request->commandBytes;
    const StreamRequest streamRequest{.engine = kind->engine,
                                      .kind = kind->kind,
                                      .contextKindCode = 0,
                                      .siblingOrdinal = request->engineOrdinal,
                                      .largestSizes = limits};
    QOR_TRY(CreateSiblingStream(core, streamRequest));
  }
  ++users;
  out->stream = core.Stream(kind->engine);
  return HResult::Ok;
}

void SiblingReleaseStream(SiblingContext context, const SiblingStreamWrapper* wrapper) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  if (!bridge || !wrapper) return;
  CoreDevice& core = bridge->Device();
  const LockGuard guard(core.SyncLock());
  for (u32 engine = ToUnderlying(EngineType::FirstSibling); engine <= ToUnderlying(EngineType::LastSibling); ++engine) {
    CmdStream* stream = core.Stream(EngineType(engine));
    u32& users = bridge->StreamUsers(EngineType(engine));
    if (!stream || stream != wrapper->stream || users == 0) continue;
    if (--users == 0) stream->CloseKernelContext();
    return;
  }
}

}  // namespace qor
