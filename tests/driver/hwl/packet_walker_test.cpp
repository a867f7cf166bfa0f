// What a device writes when it opens, read by a walker of its own: every dword belongs to a whole type-3 packet or is
// filler, every register write stays in its register space, and every address that a packet reads or writes lies in
// an allocation that the buffer's allocation list names. Opening fails, and leaves nothing behind, whichever
// call of the kernel-mode driver fails.
#include <functional>
#include <set>
#include <sstream>

#include "platform/posix/testing.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/support/setting_values.h"

namespace qor::test {
namespace {

// The two fillers of one dword: a type-2 packet, and a no-op whose count field is all ones.
constexpr u32 kFiller = 0x80000000, kOneDwordNop = 0xFFFF1000;
constexpr BitField kType{30, 2}, kCount{16, 14}, kOpcode{8, 8};
constexpr u32 kType3 = 3;

struct RegisterSpace {
  u32 opcode;
  u32 size;  // registers from the space's base
};
// Config registers begin at 0x2000 on the oldest chips and at 0xC000 on the others.
constexpr RegisterSpace kOldSpaces[] = {{0x68, 0xC00}, {0x69, 0x1000}, {0x76, 0x400}};
constexpr RegisterSpace kNewSpaces[] = {{0x69, 0x1000}, {0x76, 0x400}, {0x79, 0x4000}};

template <typename... Parts>
std::string Text(const Parts&... parts) {
  std::ostringstream out;
  out << std::hex;
  (out << ... << parts);
  return out.str();
}

// The memory that a packet reads or writes, by where its address lies in the body: the low dword at `low` and bits
// 32-47 in the next, or bits 32-39 for the predicate. A packet whose selector names a register or a constant has none.
struct NamedAddress {
  u32 dword;  // of the body
  u64 address;
};

NamedAddress AddressAt(std::span<const u32> body, u32 low, u32 highBits = 16) {
  if (body.size() <= low + 1) return {low, 0};
  return {low, body[low] | u64{body[low + 1] & ((1u << highBits) - 1)} << 32};
}

bool SelectsMemory(u32 select) { return select == 1 || select == 2 || select == 5; }

// A base that is set before anything uses it may be left unset, below every address that memory can have.
constexpr u64 kLowestAddress = u64{1} << 32;
std::vector<NamedAddress> Set(NamedAddress base) {
  return base.address >= kLowestAddress ? std::vector{base} : std::vector<NamedAddress>{};
}

std::vector<NamedAddress> AddressesOf(u32 opcode, std::span<const u32> body) {
  const auto word = [&](u32 i) { return i < body.size() ? body[i] : 0; };
  constexpr u32 kFromMemory = 0;
  switch (opcode) {
    case 0x11: return Set(AddressAt(body, 1));  // indirect arguments
    case 0x1F: return {AddressAt(body, 0), AddressAt(body, 2)};
    case 0x20: return Bits<16, 3>(word(1)) != 0 ? std::vector{AddressAt(body, 0, 8)} : std::vector<NamedAddress>{};
    case 0x22: return {AddressAt(body, 0)};
    case 0x26: return Set(AddressAt(body, 0));  // indices
    case 0x33:
    case 0x3F: return {AddressAt(body, 0)};
    case 0x37:
      return SelectsMemory(Bits<8, 4>(word(0))) ? std::vector{AddressAt(body, 1)} : std::vector<NamedAddress>{};
    case 0x3C: return Bit<4>(word(0)) ? std::vector{AddressAt(body, 1)} : std::vector<NamedAddress>{};
    case 0x40: {
      std::vector<NamedAddress> addresses;
      if (SelectsMemory(Bits<0, 4>(word(0)))) addresses.push_back(AddressAt(body, 1));
      if (SelectsMemory(Bits<8, 4>(word(0)))) addresses.push_back(AddressAt(body, 3));
      return addresses;
    }
    case 0x41:
    case 0x50: {
      const u32 control = opcode == 0x41 ? word(1) : word(0), first = opcode == 0x41 ? 0 : 1;
      std::vector<NamedAddress> addresses;
      if (Bits<29, 2>(control) == kFromMemory) addresses.push_back(AddressAt(body, first));
      if (Bits<20, 2>(control) == kFromMemory) addresses.push_back(AddressAt(body, first + 2));
      return addresses;
    }
    case 0x46: return body.size() >= 3 ? std::vector{AddressAt(body, 1)} : std::vector<NamedAddress>{};
    case 0x47: return Bits<29, 3>(word(2)) != 0 ? std::vector{AddressAt(body, 1)} : std::vector<NamedAddress>{};
    case 0x48: return {AddressAt(body, 1)};
    case 0x49: return Bits<29, 3>(word(1)) != 0 ? std::vector{AddressAt(body, 2)} : std::vector<NamedAddress>{};
    case 0x5E:
    case 0x5F:
    case 0x60:
    case 0x61:
    case 0x80: return {AddressAt(body, 0)};
    case 0x83: return {AddressAt(body, 2)};
    default: return {};
  }
}

// `Covers` answers whether the GPU may touch an address, named at a byte of the buffer, while the buffer runs; and
// why not.
using Covers = std::function<std::optional<std::string>(u64 address, u32 byte)>;

std::vector<std::string> Walk(std::span<const u32> words, bool oldSpaces, const Covers& covers) {
  const std::span<const RegisterSpace> spaces = oldSpaces ? std::span(kOldSpaces) : std::span(kNewSpaces);
  std::vector<std::string> faults;
  for (size_t at = 0; at < words.size();) {
    const u32 header = words[at];
    if (header == kFiller || header == kOneDwordNop) {
      ++at;
      continue;
    }
    if (kType.Get(header) != kType3) {
      faults.push_back(Text("dword 0x", at, " is no packet: 0x", header));
      ++at;
      continue;
    }
    const size_t bodySize = kCount.Get(header) + 1;
    if (at + 1 + bodySize > words.size()) {
      faults.push_back(Text("packet 0x", kOpcode.Get(header), " at dword 0x", at, " runs past the end"));
      break;
    }
    const std::span<const u32> body = words.subspan(at + 1, bodySize);
    for (const RegisterSpace& space : spaces) {
      if (kOpcode.Get(header) != space.opcode) continue;
      if (body.size() < 2 || body[0] + body.size() - 1 > space.size) {
        faults.push_back(
            Text("registers 0x", body[0], "+", body.size() - 1, " of packet 0x", space.opcode, " leave their space"));
      }
    }
    if (kOpcode.Get(header) == 0) faults.push_back(Text("packet 0 at dword 0x", at));
    for (const auto [dword, address] : AddressesOf(kOpcode.Get(header), body)) {
      if (const std::optional<std::string> fault = covers(address, u32(at + 1 + dword) * sizeof(u32)))
        faults.push_back(
            Text("packet 0x", kOpcode.Get(header), " at dword 0x", at, " names 0x", address, ", ", *fault));
    }
    at += 1 + bodySize;
  }
  return faults;
}

// The buffers that a device submits, kept as the kernel-mode driver sees them.
class WalkedDriver : public HwlDriver {
 public:
  explicit WalkedDriver(const host::ChipProfile& chip) : HwlDriver(chip), oldSpaces_(chip.family == 110) {
    kernel.SetRenderObserver([this](const host::RenderedLists& lists) {
      listed_ = std::set(lists.allocations.begin(), lists.allocations.end());
      patched_ = std::set(lists.patchedBytes.begin(), lists.patchedBytes.end());
    });
    // The buffer's addresses are resolved now, while what they name is still there.
    kernel.SetSubmissionObserver([this](const gpu::Submission& submission) {
      const Covers covers = [this](u64 address, u32 byte) -> std::optional<std::string> {
        // A kernel that patches addresses writes this one before the buffer runs.
        if (patched_.contains(byte)) return std::nullopt;
        const std::optional<KernelHandle> allocation = kernel.OwnerOf(address);
        if (!allocation) return "which no memory shows";
        if (listed_.contains(*allocation) || kernel.IsResident(*allocation)) return std::nullopt;
        return "whose allocation is neither listed nor resident";
      };
      for (const gpu::CommandBuffer commands : {submission.commands, submission.constantCommands}) {
        if (commands.sizeInBytes == 0) continue;
        std::ranges::move(Walk(Read(commands.address, commands.sizeInBytes / 4), oldSpaces_, covers),
                          std::back_inserter(faults_));
        ++submitted_;
        largestBytes_ = std::max(largestBytes_, commands.sizeInBytes);
      }
    });
  }

  // Of the main engine's submissions since the device was opened.
  u32 LargestBytes() const { return largestBytes_; }

  // Submits what is recorded, and walks everything submitted since the device was opened.
  std::vector<std::string> SubmitAndWalk() {
    Hwl().Commands().FlushAlways(FlushReason::Application);
    std::vector<std::string> faults = faults_;
    if (submitted_ == 0) faults.push_back("nothing was submitted");
    return faults;
  }

 private:
  const bool oldSpaces_;
  std::set<KernelHandle> listed_;
  std::set<u32> patched_;
  u32 submitted_ = 0;
  u32 largestBytes_ = 0;
  std::vector<std::string> faults_;
};

// The walker itself: of these packets only the end-of-pipe write and the load of registers name memory, each by the
// dword where its address begins.
TEST(PacketWalker, FindsTheAddressesThatPacketsName) {
  constexpr u32 kEndOfPipe = 0xC0044700, kSetContext = 0xC0016900, kLoadShader = 0xC0035F00;
  const u32 words[] = {kSetContext, 0x10,        0x12345678, kEndOfPipe, 0x28, 0x1000, 0x40000002, 7,
                       0,           kLoadShader, 0x2000,     0x1,        0x10, 4,      kFiller};
  std::vector<std::pair<u64, u32>> named;
  const Covers nothing = [&](u64 address, u32 byte) -> std::optional<std::string> {
    named.emplace_back(address, byte);
    return "uncovered";
  };
  EXPECT_EQ(Walk(words, false, nothing).size(), 2u);
  EXPECT_EQ(named, (std::vector<std::pair<u64, u32>>{{0x200001000, 5 * 4}, {0x100002000, 10 * 4}}));
}

class PacketWalkerTest : public testing::TestWithParam<host::ChipProfile> {};
QOR_ON_EACH_CHIP(PacketWalkerTest);

TEST_P(PacketWalkerTest, AnOpenedDeviceWritesWholePacketsInTheirRegisterSpaces) {
  WalkedDriver driver(GetParam());
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EXPECT_EQ(driver.SubmitAndWalk(), std::vector<std::string>());
}

// A command buffer barely larger than what opening writes: every packet is written where it was reserved, so no
// buffer holds more than its room, and none cuts a packet.
TEST_P(PacketWalkerTest, ATinyCommandBufferHoldsWholePacketsAndNothingBeyondItsRoom) {
  constexpr u32 kBufferBytes = 4096;
  SetSetting(&SettingsBlock::graphicsMinCommandBytes0, std::to_string(kBufferBytes));
  SetSetting(&SettingsBlock::graphicsMaxCommandBytes0, std::to_string(kBufferBytes));
  {
    WalkedDriver driver(GetParam());
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    // The queries' segments and the state of a new buffer, many times over.
    for (int i = 0; i < 2000; ++i) driver.Hwl().WriteOcclusionCountBit();
    EXPECT_EQ(driver.SubmitAndWalk(), std::vector<std::string>());
    EXPECT_LE(driver.LargestBytes(), kBufferBytes);
  }
  platform::testing::ClearRegistry();
}

// Each GPU allocation, then each heap allocation, fails in turn. GPU memory that runs out fails the device; a heap
// allocation that fails once may be one that the device does without or tries again, and then the device it opens
// must be whole. Every attempt leaves nothing behind.
TEST_P(PacketWalkerTest, OpeningFailsOrIsWholeWheneverAnAllocationFails) {
  for (const bool failsHeap : {false, true}) {
    SCOPED_TRACE(failsHeap ? "heap" : "GPU memory");
    for (u32 n = 1;; ++n) {
      SCOPED_TRACE(n);
      WalkedDriver driver(GetParam());
      failsHeap ? platform::testing::FailHeapAllocationAfter(n - 1) : driver.kernel.FailAllocation(n);
      const HResult result = driver.CreateDevice();
      const bool failed = failsHeap ? !platform::testing::HeapFailurePending() : driver.kernel.HasFailedCall();
      platform::testing::FailHeapAllocationAfter({});
      driver.kernel.FailAllocation(0);
      if (!failed) {
        EXPECT_EQ(result, HResult::Ok);
        break;
      }
      if (!failsHeap) {
        EXPECT_TRUE(Failed(result));
      }
      if (Succeeded(result)) {
        EXPECT_EQ(driver.SubmitAndWalk(), std::vector<std::string>());
      }
      driver.reportedErrors.clear();
    }
  }
}

}  // namespace
}  // namespace qor::test
