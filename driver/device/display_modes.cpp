// The list of display modes, which the kernel-mode driver keeps, filtered by format and scanline ordering.
#include "driver/device/display_modes.h"

#include <algorithm>

#include "driver/device/core_device.h"
#include "driver/formats/format_info.h"
#include "driver/services/ddi_device.h"
#include "interface/mode_table_escape.h"

namespace qor {
namespace {

// The kernel-mode driver answers at most this many entries an escape.
constexpr u32 kEntriesPerEscape = 256;

ScanlineOrdering ScanlineOf(u32 code) {
  // The codes 1 to 3 are the enum's own values, so 2 becomes UpperFieldFirst. A code such as 0 or
  // 7 becomes Unspecified and not a value outside the enum.
  return code >= 1 && code <= 3 ? ScanlineOrdering(code) : ScanlineOrdering::Unspecified;
}

DisplayMode ToMode(const ModeTableEntry& entry) {
  return {entry.width,
          entry.height,
          entry.refreshNumerator,
          entry.refreshDenominator,
          FourCcToFormat(entry.formatCode),
          ScanlineOf(entry.scanlineCode),
          0};
}

// An sRGB format lists the modes of its linear twin.
DxgiFormat ModeFormat(DxgiFormat format) {
  // GetDisplayModeList compares the table with this reduced format, then writes the caller's own
  // format into the modes it hands out.
  switch (format) {
    case DxgiFormat::R8G8B8A8UnormSrgb: return DxgiFormat::R8G8B8A8Unorm;
    case DxgiFormat::B8G8R8A8UnormSrgb: return DxgiFormat::B8G8R8A8Unorm;
    default: return format;
  }
}

bool IsInterlaced(ScanlineOrdering ordering) {
  return ordering == ScanlineOrdering::UpperFieldFirst || ordering == ScanlineOrdering::LowerFieldFirst;
}

// A packet with room for `capacity` entries after its head.
class ModeTablePacket {
 public:
  HResult Allocate(u32 capacity) {
    // The 64-bit arithmetic keeps the product from wrapping before the test against UINT32_MAX, on
    // which Send relies when it narrows the size to u32.
    const u64 size = sizeof(ModeTableEscapeHead) + u64{capacity} * sizeof(ModeTableEntry);
    if (size > UINT32_MAX || !bytes_.Resize(size)) return HResult::OutOfMemory;
    // Both sizes cover the head's block plus the entries, so a capacity of 0 leaves kBlockSize
    // alone.
    Head() = {};
    Head().outputSize = Head().outputBlockSize =
        u32(size - sizeof(ModeTableEscapeHead) + ModeTableEscapeHead::kBlockSize);
    return HResult::Ok;
  }

  ModeTableEscapeHead& Head() { return *reinterpret_cast<ModeTableEscapeHead*>(bytes_.data()); }
  const ModeTableEntry& Entry(u32 index) const {
    return reinterpret_cast<const ModeTableEntry*>(bytes_.data() + sizeof(ModeTableEscapeHead))[index];
  }
  HResult Send(const DdiDevice& device) {
    return device.SendEscape(
        {device.RuntimeDevice(), EscapeFlag::HardwareAccess, bytes_.data(), u32(bytes_.size()), 0});
  }

 private:
  Vector<std::byte> bytes_;
};

}  // namespace

// A kernel that answers more entries than were asked for is taken at what was asked.
HResult CoreDevice::QueryModeTable(u32& count, DisplayMode* modes) {
  const u32 capacity = modes ? count : 0;
  ModeTablePacket packet;
  const HResult allocated = packet.Allocate(capacity);
  if (Failed(allocated)) {
    count = 0;
    return allocated;
  }
  if (!modes) {
    // The head goes out as Allocate left it, with no range of entries set, and `answered` comes
    // back as the number of modes.
    const HResult result = packet.Send(Device());
    count = Succeeded(result) ? packet.Head().answered : 0;
    return result;
  }
  if (capacity == 0) {
    count = 0;
    return HResult::Fail;
  }
  HResult result = HResult::Ok;
  u32 filled = 0;
  for (;;) {
    ModeTableEscapeHead& head = packet.Head();
    // The same packet carries question and answer, so the head is cleared before each round. The
    // output sizes are carried over, since they describe the allocation.
    const u32 outputSize = head.outputSize;
    head = {};
    head.outputSize = head.outputBlockSize = outputSize;
    // A capacity of 600 is asked for as 256, 256 and 88 entries, from first index 0, 256 and 512.
    head.requested = std::min(capacity - filled, kEntriesPerEscape);
    head.firstIndex = filled;
    result = packet.Send(Device());
    if (Failed(result)) break;
    const u32 answered = std::min(packet.Head().answered, packet.Head().requested);
    // An answer's entries start at 0 in the packet, whichever range was asked for, but land from
    // `filled` on in `modes`.
    for (u32 k = 0; k < answered; ++k) modes[filled + k] = ToMode(packet.Entry(k));
    filled += answered;
    // A short answer, even an empty one, ends the table. A full one moves `filled` on by 256, so
    // the loop comes to an end either way.
    if (answered < kEntriesPerEscape || filled >= capacity) break;
  }
  // After a failed escape the modes of earlier rounds are still counted, though the result is the
  // failure.
  count = filled;
  return result;
}

HResult CoreDevice::GetDisplayModeList(GetDisplayModeListArgs& args) {
  if (!args.count || (args.modes && *args.count == 0)) return HResult::InvalidArg;
  u32 tableSize = 0;
  // An empty table is no error: the count becomes 0 and the successful result is passed on.
  if (const HResult counted = QueryModeTable(tableSize, nullptr); Failed(counted) || tableSize == 0) {
    *args.count = 0;
    return counted;
  }
  Vector<DisplayMode> table;
  if (!table.Resize(tableSize)) {
    *args.count = 0;
    return HResult::OutOfMemory;
  }
  // `tableSize` goes in as the capacity and comes back as the number filled, so the loop below
  // stays within the entries read even if the table has shrunk since it was counted.
  if (const HResult filled = QueryModeTable(tableSize, table.data()); Failed(filled)) {
    *args.count = 0;
    return filled;
  }

  const DxgiFormat format = ModeFormat(args.format);
  // The capacity is read here because the same variable receives the number of matches at the end.
  const u32 capacity = args.modes ? *args.count : 0;
  HResult result = HResult::Ok;
  u32 matches = 0;
  for (u32 index = 0; index < tableSize; ++index) {
    const DisplayMode& mode = table[index];
    if (mode.format != format) continue;
    if (!args.flags.Has(ModeListFlag::Interlaced) && IsInterlaced(mode.scanlineOrdering)) continue;
    if (args.modes) {
      // MoreData needs one more match than there is room for. With room for 3, three matches give
      // Ok and a fourth gives MoreData with a count of 3.
      if (matches == capacity) {
        result = HResult::MoreData;
        break;
      }
      args.modes[matches] = mode;
      args.modes[matches].format = args.format;
    }
    ++matches;
  }
  *args.count = matches;
  return result;
}

// A primary whose refresh rate matches no mode of its size takes that of the last mode of its size.
HResult CoreDevice::MatchPrimaryMode(PrimaryDesc& primary) {
  u32 count = 0;
  // The primary's flag bits are passed on unchanged, so its bit 0 decides whether interlaced modes
  // take part.
  GetDisplayModeListArgs request{primary.format, Flags<ModeListFlag>::FromBits(primary.flags.Bits()), &count, nullptr};
  HResult result = GetDisplayModeList(request);
  if (Failed(result) || count == 0) return result;
  Vector<DisplayMode> modes;
  if (!modes.Resize(count)) return result;
  // `request.count` still points at `count`, which is now the capacity of `modes` and is then
  // overwritten with the number listed.
  request.modes = modes.data();
  result = GetDisplayModeList(request);
  if (Failed(result)) return result;

  const DisplayMode* sizeMatch = nullptr;
  for (u32 index = 0; index < count; ++index) {
    const DisplayMode& mode = modes[index];
    if (mode.width != primary.width || mode.height != primary.height) continue;
    // The fractions are compared term by term, not by value: 60/1 does not match 60000/1000.
    if (mode.refreshNumerator == primary.refreshNumerator && mode.refreshDenominator == primary.refreshDenominator) {
      return result;
    }
    sizeMatch = &mode;
  }
  if (sizeMatch) {
    primary.refreshNumerator = sizeMatch->refreshNumerator;
    primary.refreshDenominator = sizeMatch->refreshDenominator;
  }
  return result;
}

}  // namespace qor
