// The trace provider: its registration, what controllers have enabled, and the writing of events.
#include "driver/services/trace/trace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "driver/services/containers/hash_table.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"
#include "driver/services/settings/known_settings.h"
#include "driver/services/settings/settings_source.h"
#include "driver/services/trace/flush_reason.h"
#include "platform/process.h"
#include "platform/trace.h"

namespace qor {
namespace {

// The process-wide provider and the registration of each adapter entry share this identity and the
// manifest.
constexpr platform::Guid kProviderGuid{0x915374C1, 0x54C3, 0x4AF9, {0x98, 0xA3, 0xBB, 0x76, 0x16, 0x0E, 0x6E, 0xC0}};
constexpr u8 kDebugChannel = 16;
// Added to the keyword of every event written here, so a controller whose any-mask has bit 63
// passes that test for all of them.
constexpr u64 kChannelKeyword = u64{1} << 63;
constexpr u8 kWarningLevel = 3;
constexpr u8 kInformationLevel = 4;
// A gate setting opens its gate with exactly this value. Any other value closes it.
constexpr u32 kGateOpenValue = 3;
constexpr size_t kMaxFields = 5;

// Cf and Co keep the manifest's names, which tell no more.
enum class Keyword : u64 {
  Cf = 0x1,
  Co = 0x2,
  CommandBuffer = 0x4,
  Memory = 0x8,
  VideoMemory = 0x10,
  Threading = 0x20,
  Recording = 0x40,
  Compiler = 0x80,
  Present = 0x100,
};

using trace_detail::U32;
using trace_detail::U64;

// One row of the event table. An event with fewer than kMaxFields fields leaves zeros at the end
// of fieldSizes; the real number of fields is in kFieldCounts.
struct EventInfo {
  u16 identifier;
  Keyword keyword;
  std::array<u8, kMaxFields> fieldSizes;
};

// Built from the same list as TraceId and kFieldCounts, so an id is also the index of its row in
// both tables. The three must keep expanding that list in the same order.
constexpr EventInfo kEvents[] = {
#define QOR_TRACE_EVENT(name, identifier, keyword, ...) {identifier, Keyword::keyword, {__VA_ARGS__}},
#include "driver/services/trace/trace_events.def"
#undef QOR_TRACE_EVENT
};
// Write fills arrays of kMaxFields entries without a check of its own, so an event with more
// fields has to stop the build here.
static_assert(std::ranges::all_of(trace_detail::kFieldCounts, [](size_t count) { return count <= kMaxFields; }));

constexpr platform::TraceName kKeywordNames[] = {
    {ToUnderlying(Keyword::Cf), "Cf"},
    {ToUnderlying(Keyword::Co), "Co"},
    {ToUnderlying(Keyword::CommandBuffer), "Cb"},
    {ToUnderlying(Keyword::Memory), "Mem"},
    {ToUnderlying(Keyword::VideoMemory), "Vm"},
    {ToUnderlying(Keyword::Threading), "Mt"},
    {ToUnderlying(Keyword::Recording), "Rec"},
    {ToUnderlying(Keyword::Compiler), "Sc"},
    {ToUnderlying(Keyword::Present), "Pre"},
};

// The names under which a controller sees the events, keyed by the identifier that Write puts into
// the descriptor.
constexpr platform::TraceEventEntry kEventEntries[] = {
#define QOR_TRACE_EVENT(name, identifier, ...) {identifier, #name, #name " event"},
#include "driver/services/trace/trace_events.def"
#undef QOR_TRACE_EVENT
};

constexpr platform::TraceManifest kManifest{
    .channel = {kDebugChannel, "QOR-Drivers-QLT-64/Debug"},
    .level = {kInformationLevel, "win:Informational"},
    .levelMessage = "Information",
    .opcode = {0, "win:Info"},
    .opcodeMessage = "Info",
    .keywords = kKeywordNames,
    .events = kEventEntries,
};

// The allocation events: created, created again for a controller that asked for a rundown, and destroyed.
constexpr u64 kAllocationKeyword = kChannelKeyword | ToUnderlying(Keyword::Cf);
constexpr u8 kAllocationLevel = 0;
constexpr u16 kAllocationTask = 1;
// Allocation events have identifiers and a task of their own, apart from the table above. Only the
// identifier and the opcode differ between the three.
constexpr platform::EventDescriptor AllocationDescriptor(u16 identifier, u8 opcode) {
  return {.id = identifier,
          .channel = kDebugChannel,
          .level = kAllocationLevel,
          .opcode = opcode,
          .task = kAllocationTask,
          .keyword = kAllocationKeyword};
}
constexpr platform::EventDescriptor kAllocationCreated = AllocationDescriptor(1, 1);
constexpr platform::EventDescriptor kAllocationRundown = AllocationDescriptor(2, 3);
constexpr platform::EventDescriptor kAllocationOther = AllocationDescriptor(3, 2);

// The text that an event also writes to the debug output, each "%d" standing for the next field in decimal.
const char* MessageOf(TraceId id) {
  switch (id) {
    case TraceId::CmdBufferFlush: return "Flush Command Buffer: CmdMgrType = %d, BufType = %d, Flush Reason = %d.";
    case TraceId::VMWait: return "Virtual memory wait - reason %d";
    default: return nullptr;
  }
}

// Values 1, 2 and 17 turn the flush text into "CmdMgrType = 1, BufType = 2, Flush Reason = 17."
// Values without a "%d" left are dropped, and text past 256 characters is cut. The output gets a
// length, not a terminator.
void WriteMessage(std::string_view format, std::span<const u64> values) {
  constexpr std::string_view kField = "%d";
  constexpr size_t kLongestMessage = 256;
  std::array<char, kLongestMessage> text;
  size_t size = 0;
  const auto append = [&](std::string_view part) {
    const size_t taken = std::min(part.size(), text.size() - size);
    std::copy_n(part.data(), taken, text.data() + size);
    size += taken;
  };
  for (u64 value : values) {
    const size_t field = format.find(kField);
    if (field == std::string_view::npos) break;
    append(format.substr(0, field));
    std::array<char, 24> digits;
    // Read as signed 32 bits, so 0xFFFFFFFF prints as -1. Such a number takes at most 11
    // characters, which is why the error is not looked at.
    const auto [end, error] = std::to_chars(digits.begin(), digits.end(), i32(value));
    append({digits.data(), size_t(end - digits.data())});
    format.remove_prefix(field + kField.size());
  }
  append(format);
  platform::WriteDebugOutput({text.data(), size});
}

// The flush reason must stay the last field of CmdBufferFlush, since it is taken from the back.
// The caller has checked the number of values, so there is one. Reasons 17 and 18 are raised to a
// warning, and still reach a controller that asks for level 3 at most.
u8 LevelOf(TraceId id, std::span<const u64> values) {
  if (id != TraceId::CmdBufferFlush) return kInformationLevel;
  const auto reason = FlushReason(values.back());
  return reason == FlushReason::PoolExhausted || reason == FlushReason::CpuWaits ? kWarningLevel : kInformationLevel;
}

// What the provider keeps for one adapter: the allocations that have trace records, and a registration of its own.
struct TraceAdapterEntry {
  ~TraceAdapterEntry() {
    if (registration) platform::UnregisterTraceProvider(registration);
  }

  // The nodes of this list are what callers hold as TraceRecord.
  PtrList<const void> records;
  bool enabled = false;
  bool rundown = false;
  platform::TraceRegistration* registration = nullptr;
};

// Two kinds of state live here under different rules. The filter is atomic: OnControl sets it and
// Write reads it without a lock. The adapter table is guarded by lock_, which the callers take
// through AdapterLock before they use the adapter methods.
class TraceProvider {
 public:
  // Registered in the body, after the filter has its initial values, so a control call that comes
  // at once is not overwritten. The system keeps `this`, so the object must stay at its address
  // until it is unregistered.
  TraceProvider() { registration_ = platform::RegisterTraceProvider(kProviderGuid, kManifest, OnControl, this); }
  ~TraceProvider() {
    if (registration_) platform::UnregisterTraceProvider(registration_);
  }

  // Must succeed before the provider is published, since the adapter methods use the table.
  [[nodiscard]] bool Init() { return adapters_.Init(); }

  Lock& AdapterLock() { return lock_; }
  // Under the lock.
  TraceAdapterEntry* FindAdapter(u64 key) { return adapters_.Find(key); }
  // Ownership passes to the table only after the insertion has succeeded. On failure `entry` still
  // owns the object and deletes it, which also ends its registration.
  HResult AddAdapter(u64 key, Owned<TraceAdapterEntry> entry) {
    QOR_TRY(adapters_.Insert(key, entry.get()));
    entry.release();
    return HResult::Ok;
  }
  void RemoveAdapter(u64 key) {
    adapters_.RemoveIf([key](u64 entryKey) { return entryKey == key; });
  }

  // Answers whether a controller takes the event.
  bool Write(const EventInfo& event, u8 level, std::span<const u64> values) const {
    const u64 keyword = kChannelKeyword | ToUnderlying(event.keyword);
    if (!registration_ || !IsEnabled(level, keyword)) return false;

    // A 32-bit field is the first four bytes of its value.
    static_assert(std::endian::native == std::endian::little);
    std::array<platform::EventField, kMaxFields> fields;
    // The fields point into `values` and copy nothing, so the values must live until the event is
    // written. With a size of 4, the value 0x100000005 is written as 5.
    for (size_t i = 0; i < values.size(); ++i) fields[i] = std::as_bytes(values.subspan(i)).first(event.fieldSizes[i]);

    const platform::EventDescriptor descriptor{
        .id = event.identifier, .channel = kDebugChannel, .level = level, .task = event.identifier, .keyword = keyword};
    platform::WriteTraceEvent(registration_, descriptor, std::span(fields).first(values.size()));
    return true;
  }

 private:
  static void OnControl(const platform::TraceControl& control, void* context) {
    using Code = platform::TraceControl::Code;
    // Other control codes leave the filter as it is.
    if (control.code != Code::Enable && control.code != Code::Disable) return;
    // Disabling stores an empty control, whose any-mask of 0 makes IsEnabled refuse every event.
    const platform::TraceControl wanted = control.code == Code::Enable ? control : platform::TraceControl{};
    // Taken from the context and not from the global pointer, which is still null while the
    // constructor registers.
    TraceProvider& provider = *static_cast<TraceProvider*>(context);
    provider.level_ = wanted.level;
    provider.matchAllKeyword_ = wanted.matchAllKeyword;
    provider.matchAnyKeyword_ = wanted.matchAnyKeyword;
  }

  bool IsEnabled(u8 level, u64 keyword) const {
    const u8 maxLevel = level_;
    // One bit of the any-mask must match, and the event must have every bit of the all-mask. An
    // event of keyword 0x4 passes an any-mask of 0x6, but an all-mask of 0x5 stops it. A level of
    // 0 sets no limit; a level of 3 stops events of level 4.
    return (keyword & matchAnyKeyword_) != 0 && (matchAllKeyword_ & ~keyword) == 0 &&
           (maxLevel == 0 || level <= maxLevel);
  }

  // A disabled provider matches no keyword.
  std::atomic<u8> level_ = 0;
  std::atomic<u64> matchAnyKeyword_ = 0;
  std::atomic<u64> matchAllKeyword_ = 0;
  platform::TraceRegistration* registration_ = nullptr;
  Lock lock_;
  HashTable<u64, TraceAdapterEntry> adapters_;
};

// Not an owning pointer: a process that ends leaves the provider alone.
TraceProvider* provider = nullptr;

// Open from the start, unlike gateOpen: without a setting, the adapter's entry alone decides
// whether allocation events are written.
std::atomic<bool> allocationGateOpen = true;

}  // namespace

// Read by TraceEvent before anything else, so while it is closed no event reaches Write.
std::atomic<bool> trace_detail::gateOpen = false;

HResult TraceProviderCreate() {
  // A second provider is refused while the first exists. The global is set only once Init has
  // succeeded, so other functions never find a half-made provider.
  if (provider) return HResult::Fail;
  Owned<TraceProvider> created = MakeOwned<TraceProvider>();
  if (!created || !created->Init()) return HResult::OutOfMemory;
  provider = created.release();
  return HResult::Ok;
}

// The pointer is cleared before the provider is deleted, so later calls find none and do nothing.
// It is a plain pointer: no other thread may be inside a trace call meanwhile.
void TraceProviderDestroy() { Delete(std::exchange(provider, nullptr)); }

void ReadTraceGate(const SettingsSource& source) {
  // A setting without a value leaves its gate as it was.
  if (u32 value; source.Read(kTraceGateSetting.name, value)) trace_detail::gateOpen = value == kGateOpenValue;
  if (u32 value; source.Read(kAllocationTraceGateSetting.name, value)) allocationGateOpen = value == kGateOpenValue;
}

TraceRecord* AddTraceRecord(u64 adapterKey, const void* allocation) {
  if (!provider) return nullptr;
  LockGuard guard(provider->AdapterLock());
  TraceAdapterEntry* entry = provider->FindAdapter(adapterKey);
  // The result is the list node under an opaque type. The list keeps it, so the caller must not
  // free it.
  return entry ? reinterpret_cast<TraceRecord*>(entry->records.PushBack(allocation)) : nullptr;
}

void RemoveTraceRecord(u64 adapterKey, TraceRecord* record, const void* allocation) {
  if (!provider || !record) return;
  LockGuard guard(provider->AdapterLock());
  // The entry that made the record may have gone, and another taken its place: only the allocation is sure.
  if (TraceAdapterEntry* entry = provider->FindAdapter(adapterKey))
    entry->records.Remove(entry->records.Find(allocation));
}

// Goes past the provider's own filter: the entry's flag decides, and the event goes out through
// the entry's registration. The lock is held until it is written, so the entry cannot be removed
// meanwhile.
void TraceAllocationEvent(const AllocationTraceRecord& record) {
  if (!allocationGateOpen || !provider) return;
  LockGuard guard(provider->AdapterLock());
  const TraceAdapterEntry* entry = provider->FindAdapter(record.adapterKey);
  if (!entry || !entry->enabled) return;
  // Rundown matters only for a creation: it gives identifier 2 instead of 1. A destruction gives 3
  // either way.
  const platform::EventDescriptor& descriptor = record.kind != AllocationEventKind::Created ? kAllocationOther
                                                : entry->rundown                            ? kAllocationRundown
                                                                                            : kAllocationCreated;
  // The order is the layout of the event's payload: four fields of 8 bytes and two of 4, 40 bytes
  // in all. The adapter key and the kind only steer the choice above and are not written.
  const std::array<platform::EventField, 6> fields{
      std::as_bytes(std::span(&record.ownerTag, 1)),   std::as_bytes(std::span(&record.kernelHandle, 1)),
      std::as_bytes(std::span(&record.reserved, 1)),   std::as_bytes(std::span(&record.allocatedSize, 1)),
      std::as_bytes(std::span(&record.usageFlags, 1)), std::as_bytes(std::span(&record.usageKind, 1))};
  platform::WriteTraceEvent(entry->registration, descriptor, fields);
}

void TraceProviderReleaseAdapter(u64 adapterKey) {
  if (!provider) return;
  LockGuard guard(provider->AdapterLock());
  provider->RemoveAdapter(adapterKey);
}

HResult TraceProviderAddAdapter(u64 adapterKey, bool enabled, bool rundown) {
  if (!provider) return HResult::Fail;
  Owned<TraceAdapterEntry> entry = MakeOwned<TraceAdapterEntry>();
  if (!entry) return HResult::OutOfMemory;
  entry->enabled = enabled;
  entry->rundown = rundown;
  // Without a callback no controller changes this entry, so `enabled` and `rundown` stay as the
  // caller gave them. It is registered before the lock is taken, which keeps that call out of the
  // locked section.
  entry->registration = platform::RegisterTraceProvider(kProviderGuid, kManifest, nullptr, nullptr);
  LockGuard guard(provider->AdapterLock());
  return provider->AddAdapter(adapterKey, std::move(entry));
}

void trace_detail::Write(TraceId id, std::initializer_list<u64> values) {
  const size_t index = ToUnderlying(id);
  // Checks again at run time what CheckedTraceId checks in the build, and also drops ids past the
  // table. The code below indexes by both without further tests.
  if (!provider || index >= std::size(kEvents) || values.size() != kFieldCounts[index]) return;
  // The debug text follows only an event that a controller took, so without a listening controller
  // nothing is printed.
  const bool written = provider->Write(kEvents[index], LevelOf(id, values), values);
  if (const char* message = MessageOf(id); written && message) WriteMessage(message, values);
}

}  // namespace qor
