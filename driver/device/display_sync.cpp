/*
 * Tracks whether the device belongs to a group of synchronised displays, switches that
 * synchronisation on and off, and reads the group's shared counter, all by escapes to the
 * kernel-mode driver. Init comes first: it probes for the group and, if there is one, fetches the
 * register lists. An absent group makes the switching and reset calls answer Unsupported. The
 * results of probing and the membership flags gather in `state_`, which RefreshState brings up to
 * date and returns, while the last counter value is cached between polls.
 */
#include "driver/device/display_sync.h"

#include "driver/device/core_device.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

using enum DisplaySyncFlag;

bool IsReady(const std::optional<SyncCounter>& counter) { return counter && counter->status == 1; }

}  // namespace

void DisplaySync::Init() {
  // Without the capability the probe stays Absent. Otherwise it must become Pending before the
  // refresh, as Probe asks for the member count in that state alone.
  if (!device_.Device().GetAdapter().Has(AdapterCap::DisplayEscapes)) return;
  state_.probe = DisplaySyncProbe::Pending;
  RefreshState();
  if (!IsAbsent()) FetchRegisterLists();
}

const GetDisplaySyncStateArgs& DisplaySync::RefreshState() {
  Probe();
  if (!IsAbsent()) RefreshMembership();
  return state_;
}

// Absent is final, while Failed can turn into Available at a later refresh. On an F110 the first
// answer stands: later calls just set `info` to 0 and return.
void DisplaySync::Probe() {
  state_.info = 0;
  if (state_.probe == DisplaySyncProbe::Pending) {
    if (QueryMemberCount() == 0) state_.probe = DisplaySyncProbe::Absent;
  } else if (device_.Device().GetAdapter().Chip().family == ChipFamily::F110) {
    return;
  }
  if (IsAbsent()) return;

  SyncInfoEscape escape;
  if (Failed(device_.Device().SendEscape(&escape))) {
    state_.probe = DisplaySyncProbe::Failed;
    state_.caps = {};
    return;
  }
  state_.probe = DisplaySyncProbe::Available;
  state_.caps.Set(DisplaySyncCap::InfoAnswered);
  state_.info = escape.output.info;
}

void DisplaySync::RefreshMembership() {
  // On is left alone, since SetOn owns it. If the list cannot be read, the device counts as
  // neither member nor master.
  state_.flags.Clear(Member | Master);
  state_.caps.Clear(DisplaySyncCap::MemberAnswered);
  SyncMemberListEscape list;
  if (Failed(device_.Device().SendEscape(&list))) return;

  const auto& members = list.output.members;
  // The count is held to the array's size, and the search stops at the first master, which also
  // counts as a member.
  for (u32 i = 0; i < std::min<size_t>(list.output.count, members.size()) && !state_.flags.Has(Master); ++i) {
    SyncMemberEscape query{.input = {members[i].id}};
    if (Failed(device_.Device().SendEscape(&query))) continue;
    state_.caps.Set(DisplaySyncCap::MemberAnswered);
    if (query.output.roles.Has(SyncRole::Member)) state_.flags |= Member;
    if (query.output.roles.Has(SyncRole::Master)) state_.flags |= Member | Master;
  }
}

// The last two lists are one list of the kernel's, which clears a register and sets it.
void DisplaySync::FetchRegisterLists() {
  constexpr u32 kClearList = 5, kSetList = 6;
  for (u32 kind = 0; kind < kListCount; ++kind) {
    SyncRegisterEscape escape;
    // Kinds 0 to 4 ask for codes 1 to 5, and kinds 5 and 6 both ask for code 6.
    escape.input[kSyncRegisterListCodeWord] = std::min(kind, kClearList) + 1;
    List& list = lists_[kind];
    const bool answered = Succeeded(device_.Device().SendEscape(&escape));
    list.count = answered ? std::min<u32>(escape.output.count, u32(list.writes.size())) : 0;
    std::copy_n(escape.output.writes.begin(), list.count, list.writes.begin());
  }
  // The two copies of the shared list differ in the value of their first write. After a failed
  // escape the count is 0, so RegisterList shows neither value.
  lists_[kClearList].writes[0].value = 0;
  lists_[kSetList].writes[0].value = 1;
}

u32 DisplaySync::QueryMemberCount() const {
  SyncMemberCountEscape escape;
  // A failed escape counts as no members, which a pending probe takes as an absent group.
  return Succeeded(device_.Device().SendEscape(&escape)) ? escape.output.count : 0;
}

HResult DisplaySync::SendMemberAction(SyncAction action) const {
  HResult result = HResult::Ok;
  for (u32 index = 0, count = QueryMemberCount(); index < count; ++index) {
    SyncActionEscape escape{.memberIndex = index, .action = action};
    result = device_.Device().SendEscape(&escape);
  }
  return result;
}

std::optional<SyncCounter> DisplaySync::ReadCounter(bool withValue) const {
  SyncCounterEscape escape{.input = {.code = withValue}};
  return Succeeded(device_.Device().SendEscape(&escape)) ? std::optional(escape.output) : std::nullopt;
}

void DisplaySync::SetOn(bool on) {
  // The hardware state is applied while IsOn still gives the old answer; the flag and the
  // announcement follow.
  device_.ApplyDisplayState(on ? DisplaySyncEvent::On : DisplaySyncEvent::Off);
  state_.flags.Set(On, on);
  device_.AnnounceDisplayFlag(DisplayStateFlag::DisplaySync, on);
}

HResult DisplaySync::SwitchOn() {
  if (IsAbsent()) return HResult::Unsupported;
  if (IsOn()) return HResult::Ok;
  // Joining comes first, so that a failed join leaves the display state and the On flag untouched.
  if (const HResult joined = SendMemberAction(SyncAction::Join); Failed(joined)) return joined;
  SetOn(true);

  const std::optional<SyncCounter> read = ReadCounter(true);
  // A failed read does not undo the switch; the counter just stays invalid until QueryCounter
  // reads one.
  counterBase_ = counter_ = read ? Make64(read->low, read->high) : kInvalidCounter;
  if (IsReady(read)) (void)SendMemberAction(SyncAction::AcknowledgeCounter);
  return HResult::Ok;
}

HResult DisplaySync::SwitchOff() {
  if (IsOn()) SetOn(false);
  return IsAbsent() ? HResult::Unsupported : HResult::Ok;
}

u64 DisplaySync::QueryCounter() {
  const bool wasReady = IsReady(ReadCounter(false));
  // Until a new value is ready the cached one is returned. If SwitchOn read 500, both fields hold
  // 500 and a poll gives 500; after ResetCounter `counter_` is 0, and 500 >= 0 still selects the
  // cached 0.
  if (!wasReady && (counterBase_ == kInvalidCounter || counterBase_ >= counter_)) return counter_;

  // If this second read fails, the earlier counter is kept and returned.
  const std::optional<SyncCounter> read = ReadCounter(true);
  if (read) counterBase_ = counter_ = Make64(read->low, read->high);
  if (wasReady || IsReady(read)) {
    (void)SendMemberAction(SyncAction::AcknowledgeCounter);
  } else {
    counterBase_ = kInvalidCounter;
  }
  return counter_;
}

HResult DisplaySync::ResetCounter() {
  if (IsAbsent()) return HResult::Unsupported;
  // The Master flag is as old as the last RefreshState; it is not asked for again here.
  if (!state_.flags.Has(Master)) return HResult::AccessDenied;
  const HResult result = SendMemberAction(SyncAction::ResetCounter);
  if (Succeeded(result)) counter_ = 0;
  return result;
}

void DisplaySync::Suspend() {
  if (!IsOn()) return;
  device_.ApplyDisplayState(DisplaySyncEvent::Suspend);
  // The On flag stays set. TakeSuspension reports the suspension once and clears it.
  suspended_ = true;
}

}  // namespace qor
