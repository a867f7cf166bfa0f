#include "host/layered/sibling_library.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/posix/testing.h"

namespace qor::host {
namespace {

SiblingLibraryStandIn* current = nullptr;

SiblingLibraryStandIn& Library(SiblingHandle handle) {
  if (handle != current) throw std::logic_error("an entry was called with another device");
  return *current;
}

// The entries, each at its offset of the table.
struct Entry {
  u32 offset;
  void* function;
};

// Logs a call before its entry does its work. Integers are widened to pointer size, so a count of
// 2 is kept as the pointer value 2; the handle itself is left out. The callback runs last, when
// this call is already logged, and an entry it calls in turn may replace lastArguments.
template <typename... Arguments>
void Note(SiblingHandle handle, u32 offset, Arguments... arguments) {
  SiblingLibraryStandIn& library = Library(handle);
  library.calledEntries.push_back(offset);
  library.lastArguments = {reinterpret_cast<const void*>(std::uintptr_t(arguments))...};
  if (library.duringCall) library.duringCall();
}

void DestroyDevice(SiblingHandle handle) { ++Library(handle).destroyedDevices; }

HResult ListEvents(SiblingHandle handle, const SiblingEventListRequest*, SiblingEventList* reply) {
  SiblingLibraryStandIn& library = Library(handle);
  reply->count = library.eventCount;
  // The count goes out as set, but the copy stops at the shorter side: with eventCount 5 and two
  // ids, the reply claims 5 and carries at most two.
  std::copy_n(library.eventIds.begin(), std::min<size_t>(library.eventIds.size(), reply->ids.size()),
              reply->ids.begin());
  return HResult::Ok;
}

HResult DeliverEvent(SiblingHandle handle, const SiblingEvent* event, const SiblingEventListRequest*) {
  Library(handle).deliveredEvents.push_back(event->id);
  return HResult::Ok;
}

HResult ProfileCount(SiblingHandle handle, u32* count) {
  Note(handle, 200);
  *count = Library(handle).profileCount;
  return HResult::Ok;
}

// Five table slots share this function. It skips Note, so size queries neither appear in
// calledEntries nor run duringCall.
u32 ObjectSize(SiblingHandle handle, const void*) { return Library(handle).objectBytes; }

// The decoder's extension record holds its count of resources at byte 36 and the pointer to their handles at 40.
HResult DecoderExtension(SiblingHandle handle, const void* decoder, const std::byte* record) {
  Note(handle, 280, decoder, record);
  u32 count = 0;
  const u64* handles = nullptr;
  std::memcpy(&count, record + 36, sizeof(count));
  std::memcpy(&handles, record + 40, sizeof(handles));
  Library(handle).decoderResources.assign(handles, handles + count);
  return HResult::Ok;
}

// Each buffer description is 80 bytes, and begins with its resource's data handle.
HResult SubmitDecoderBuffers(SiblingHandle handle, const void* decoder, u32 count, const std::byte* buffers) {
  Note(handle, 304, decoder, count, buffers);
  std::vector<u64>& seen = Library(handle).decoderResources;
  // The list is replaced, not extended, so it shows the latest call alone. With a count of 3,
  // handles are read from bytes 0, 80 and 160.
  seen.resize(count);
  for (u32 i = 0; i < count; ++i) std::memcpy(&seen[i], buffers + 80 * i, sizeof(u64));
  return HResult::Ok;
}

// Slots 264 and 384 both lead here, so objects created through either share the liveObjects count,
// and both calls are logged as 264.
HResult CreateObject(SiblingHandle handle, const void* arguments, void* memory, RuntimeHandle runtimeHandle) {
  Note(handle, 264, arguments, memory, runtimeHandle);
  ++Library(handle).liveObjects;
  return HResult::Ok;
}

void DestroyObject(SiblingHandle handle, void* object) {
  Note(handle, 272, object);
  --Library(handle).liveObjects;
}

// The three kinds of video view, each at its own three offsets.
template <u32 kCreate>
HResult CreateView(SiblingHandle handle, const SiblingVideoViewRecord* record, void* memory, RuntimeHandle runtime) {
  // The template argument is the entry's offset, so the log tells the three view kinds apart; it
  // must match the offset beside it in kEntries.
  Note(handle, kCreate, record, memory, runtime);
  Library(handle).viewRecords.push_back(*record);
  ++Library(handle).liveObjects;
  return HResult::Ok;
}

template <u32 kDestroy>
void DestroyView(SiblingHandle handle, void* view) {
  Note(handle, kDestroy, view);
  --Library(handle).liveObjects;
}

void SetOutputTargetRect(SiblingHandle handle, void* processor, const void* arguments) {
  Note(handle, 400, processor, arguments);
}

HResult Blt(SiblingHandle handle, void* processor, void* output, u32 frame, u32 streamCount, const void* streams) {
  Note(handle, 576, processor, output, frame, streamCount, streams);
  Library(handle).bltStreamCounts.push_back(streamCount);
  return HResult::Ok;
}

HResult GetCryptoSessionHandle(SiblingHandle handle, void* session, void* out) {
  Note(handle, 824, session, out);
  return HResult::Ok;
}

constexpr SiblingDataHandle kFirstDataHandle = 0x5000;

HResult CreateResourceData(SiblingHandle handle, const SiblingResourceDescription* request,
                           SiblingResourceDataReply* reply) {
  SiblingLibraryStandIn& library = Library(handle);
  library.resourceRequests.push_back(*request);
  // The request is already stored, so the size counts it: the first handle is 0x5001, the second
  // 0x5002, and none repeats while the requests are kept.
  reply->handle = kFirstDataHandle + library.resourceRequests.size();
  reply->segmentCount = u32(library.replySegments.size());
  std::copy_n(library.replySegments.begin(), std::min(library.replySegments.size(), reply->segments.size()),
              reply->segments.begin());
  reply->flags = library.replyFlags;
  return HResult::Ok;
}

void ReleaseResourceData(SiblingHandle handle, SiblingDataHandle) { Library(handle).releases.push_back("resource"); }

void ReleaseSubresource(SiblingHandle handle, SiblingDataHandle, u32 index) {
  Library(handle).releases.push_back("subresource " + std::to_string(index));
}

HResult OpenResourceData(SiblingHandle handle, const SiblingOpenRequest* request, SiblingOpenReply* reply) {
  SiblingLibraryStandIn& library = Library(handle);
  library.openRequests.push_back(*request);
  reply->featureWord = library.openFeatureWord;
  return HResult::Ok;
}

HResult MapResource(SiblingHandle handle, const SiblingMapRequest* request, u32, SiblingMapped* out) {
  SiblingLibraryStandIn& library = Library(handle);
  library.mapKinds.push_back(request->mapKind);
  // Static, so the pointer stays valid after the call. Every mapping returns these same 64 bytes,
  // and what is written through one shows in the next.
  static u32 memory[16];
  *out = {memory, 64, 64};
  return HResult::Ok;
}

HResult UnmapResource(SiblingHandle handle, const SiblingMapRequest* request) {
  Library(handle).unmaps.push_back(request->subresource);
  return HResult::Ok;
}

HResult CopyAnything(SiblingHandle handle, const void*) {
  ++Library(handle).copies;
  return HResult::Ok;
}

HResult RegisterSubresource(SiblingHandle handle, const SiblingSubresourceRecord* record) {
  Library(handle).registeredSubresources.push_back(record->subresource);
  return HResult::Ok;
}

void Notify(SiblingHandle handle, const SiblingSurfaceNotification* notification, const SiblingEventListRequest*) {
  Library(handle).notifications.push_back(notification->flags);
}

// The casts drop the signatures, so the compiler cannot check that a function fits its slot. Row
// order does not matter, as CreateDevice places each function by its offset.
const Entry kEntries[] = {
    {32, reinterpret_cast<void*>(&CreateResourceData)},    {40, reinterpret_cast<void*>(&ReleaseResourceData)},
    {48, reinterpret_cast<void*>(&OpenResourceData)},      {56, reinterpret_cast<void*>(&ReleaseSubresource)},
    {64, reinterpret_cast<void*>(&RegisterSubresource)},   {72, reinterpret_cast<void*>(&CopyAnything)},
    {80, reinterpret_cast<void*>(&CopyAnything)},          {96, reinterpret_cast<void*>(&MapResource)},
    {104, reinterpret_cast<void*>(&UnmapResource)},        {128, reinterpret_cast<void*>(&Notify)},
    {24, reinterpret_cast<void*>(&DestroyDevice)},         {112, reinterpret_cast<void*>(&ListEvents)},
    {120, reinterpret_cast<void*>(&DeliverEvent)},         {200, reinterpret_cast<void*>(&ProfileCount)},
    {256, reinterpret_cast<void*>(&ObjectSize)},           {264, reinterpret_cast<void*>(&CreateObject)},
    {272, reinterpret_cast<void*>(&DestroyObject)},        {280, reinterpret_cast<void*>(&DecoderExtension)},
    {304, reinterpret_cast<void*>(&SubmitDecoderBuffers)}, {376, reinterpret_cast<void*>(&ObjectSize)},
    {384, reinterpret_cast<void*>(&CreateObject)},         {392, reinterpret_cast<void*>(&DestroyObject)},
    {400, reinterpret_cast<void*>(&SetOutputTargetRect)},  {576, reinterpret_cast<void*>(&Blt)},
    {584, reinterpret_cast<void*>(&ObjectSize)},           {592, reinterpret_cast<void*>(&CreateView<592>)},
    {600, reinterpret_cast<void*>(&DestroyView<600>)},     {608, reinterpret_cast<void*>(&ObjectSize)},
    {616, reinterpret_cast<void*>(&CreateView<616>)},      {624, reinterpret_cast<void*>(&DestroyView<624>)},
    {632, reinterpret_cast<void*>(&ObjectSize)},           {640, reinterpret_cast<void*>(&CreateView<640>)},
    {648, reinterpret_cast<void*>(&DestroyView<648>)},     {824, reinterpret_cast<void*>(&GetCryptoSessionHandle)},
};

}  // namespace

SiblingLibraryStandIn::SiblingLibraryStandIn(Presence presence) {
  if (current) throw std::logic_error("one sibling library at a time");
  current = this;
  platform::testing::RemoveModule(kSiblingLibrary);
  if (presence == Presence::WithoutExport) platform::testing::AddModuleExport(kSiblingLibrary, "", nullptr);
  if (presence == Presence::Present) {
    platform::testing::AddModuleExport(kSiblingLibrary, kSiblingCreateDeviceExport,
                                       reinterpret_cast<void*>(&CreateDevice));
  }
}

SiblingLibraryStandIn::~SiblingLibraryStandIn() {
  platform::testing::RemoveModule(kSiblingLibrary);
  current = nullptr;
}

HResult SiblingLibraryStandIn::CreateDevice(SiblingCreateRecord* record, SiblingFuncs* funcs) {
  SiblingLibraryStandIn& library = *current;
  // Stored before the answer is chosen, so a refused creation is logged too, and Callbacks() then
  // refers to it.
  library.creations.push_back(*record);
  if (Failed(library.createAnswer)) return library.createAnswer;
  if (funcs->size != sizeof(SiblingFuncs)) return HResult::InvalidArg;
  funcs->device = &library;
  for (const Entry& entry : kEntries) {
    // The slot keeps whatever the caller had in it; it is not set to null here.
    if (library.missingEntries.contains(entry.offset)) continue;
    // Offsets count bytes and slots count pointers: with 8-byte pointers, offsets 24 and 32 fall
    // in neighbouring slots.
    funcs->entries[(entry.offset - SiblingFuncs::kFirstEntryOffset) / sizeof(void*)] = entry.function;
  }
  return HResult::Ok;
}

}  // namespace qor::host
