// A device's part in a group of synchronised displays, which the kernel-mode driver manages.
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "interface/display_sync_escapes.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;

// The moments at which the hardware layer writes the group's register lists.
enum class DisplaySyncEvent : u32 { Present, On, Off, Suspend };

enum class DisplaySyncCap : u32 { MemberAnswered = 1 << 2, InfoAnswered = 1 << 4 };
// Member and Master are worked out anew by each membership refresh, whereas On changes just when
// the device switches.
enum class DisplaySyncFlag : u32 { Member = 1 << 0, On = 1 << 1, Master = 1 << 2 };
QOR_FLAGS(DisplaySyncCap)
QOR_FLAGS(DisplaySyncFlag)

enum class DisplaySyncProbe : u32 { Absent = 0, Failed = 1, Available = 2, Pending = ~0u };

struct GetDisplaySyncStateArgs {
  Flags<DisplaySyncCap> caps;
  Flags<DisplaySyncFlag> flags;
  // Absent by default, so that the switching calls are refused until Init has found a group.
  DisplaySyncProbe probe = DisplaySyncProbe::Absent;
  u32 info = 0;
  u32 reserved[13] = {};
};

class DisplaySync {
 public:
  static constexpr u32 kListCount = 7;
  // Stands for a counter that has not been read. Being the largest u64, it also compares as
  // greater than or equal to whatever `counter_` holds.
  static constexpr u64 kInvalidCounter = ~u64{0};

  explicit DisplaySync(CoreDevice& device) : device_(device) {}

  void Init();
  bool IsOn() const { return state_.flags.Has(DisplaySyncFlag::On); }
  // The span points into this object and covers the first `count` writes. `kind` must be below
  // kListCount, as it is not checked.
  std::span<const SyncRegisterWrite> RegisterList(u32 kind) const {
    return {lists_[kind].writes.data(), lists_[kind].count};
  }

  HResult SwitchOn();
  HResult SwitchOff();
  u64 QueryCounter();
  HResult ResetCounter();
  // Sends escapes when a group may be present. The reference is to the live state, so later calls
  // change what it shows.
  const GetDisplaySyncStateArgs& RefreshState();
  void Suspend();
  // Whether the wait for this frame is skipped.
  bool TakeSuspension() { return std::exchange(suspended_, false); }

 private:
  struct List {
    u32 count = 0;
    std::array<SyncRegisterWrite, 6> writes{};
  };

  bool IsAbsent() const { return state_.probe == DisplaySyncProbe::Absent; }
  void Probe();
  void RefreshMembership();
  void FetchRegisterLists();
  u32 QueryMemberCount() const;
  HResult SendMemberAction(SyncAction action) const;
  std::optional<SyncCounter> ReadCounter(bool withValue) const;
  void SetOn(bool on);

  // Held by reference, so the device must outlive this object.
  CoreDevice& device_;
  GetDisplaySyncStateArgs state_;
  // The value at the last successful read, kept apart from `counter_` because ResetCounter sets
  // just the latter to 0.
  u64 counterBase_ = kInvalidCounter;
  u64 counter_ = kInvalidCounter;
  std::array<List, kListCount> lists_;
  bool suspended_ = false;
};

}  // namespace qor
