// A stand-in for the sibling user-mode driver library: it takes the driver's create record, hands back a function
// table with a few entries of each kind, keeps what the driver passes them, and calls the driver's callbacks when a
// test asks it to.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "interface/sibling.h"

namespace qor::host {

// One at a time. While it lives, the library can be loaded.
class SiblingLibraryStandIn {
 public:
  enum class Presence { Missing, WithoutExport, Present };

  explicit SiblingLibraryStandIn(Presence presence = Presence::Present);
  ~SiblingLibraryStandIn();
  SiblingLibraryStandIn(const SiblingLibraryStandIn&) = delete;
  SiblingLibraryStandIn& operator=(const SiblingLibraryStandIn&) = delete;

  HResult createAnswer = HResult::Ok;
  // Offsets of entries that the table leaves out.
  std::set<u32> missingEntries;
  // What the event list entry reports; the count may claim more than the ids.
  u32 eventCount = 0;
  std::vector<u32> eventIds;
  u32 profileCount = 3;
  u32 objectBytes = 40;
  // The resource-data entries' answers, and what they were asked.
  std::vector<u32> replySegments;
  u32 replyFlags = 0;
  u32 openFeatureWord = 0;
  std::vector<SiblingResourceDescription> resourceRequests;
  std::vector<SiblingOpenRequest> openRequests;
  std::vector<u32> mapKinds;
  std::vector<u32> unmaps;  // subresources
  std::vector<u32> notifications;
  std::vector<u32> registeredSubresources;
  std::vector<std::string> releases;  // "subresource N" and "resource"
  u32 copies = 0;

  // Runs inside each entry that does some work, as the library's use of the callbacks would.
  std::function<void()> duringCall;

  // What arrived.
  std::vector<SiblingCreateRecord> creations;
  std::vector<u32> deliveredEvents;
  std::vector<u32> calledEntries;  // offsets, in order
  std::vector<const void*> lastArguments;
  std::vector<u32> bltStreamCounts;
  // The resources' data handles that the decoder's extension and buffer entries read, in order.
  std::vector<u64> decoderResources;
  std::vector<SiblingVideoViewRecord> viewRecords;
  u32 destroyedDevices = 0;
  u32 liveObjects = 0;

  // The driver's callbacks, with the context of the latest creation.
  const SiblingCallbacks& Callbacks() const { return creations.back().callbacks; }
  SiblingContext Context() const { return creations.back().context; }

 private:
  static HResult CreateDevice(SiblingCreateRecord* record, SiblingFuncs* funcs);
};

}  // namespace qor::host
