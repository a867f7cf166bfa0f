// What a device writes when it opens, read by a walker of its own: every dword belongs to a whole type-3 packet or is
// filler, and every register write stays in its register space. Opening fails, and leaves nothing behind, whichever
// call of the kernel-mode driver fails.
#include <sstream>

#include "platform/posix/testing.h"
#include "tests/driver/hwl/hwl_fixture.h"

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

std::vector<std::string> Walk(std::span<const u32> words, bool oldSpaces) {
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
    at += 1 + bodySize;
  }
  return faults;
}

// The buffers that a device submits, kept as the kernel-mode driver sees them.
class WalkedDriver : public HwlDriver {
 public:
  explicit WalkedDriver(const host::ChipProfile& chip) : HwlDriver(chip), oldSpaces_(chip.family == 110) {
    kernel.SetSubmissionObserver([this](const gpu::Submission& submission) {
      for (const gpu::CommandBuffer commands : {submission.commands, submission.constantCommands}) {
        if (commands.sizeInBytes != 0) submitted_.push_back(Read(commands.address, commands.sizeInBytes / 4));
      }
    });
  }

  // Submits what is recorded, and walks everything submitted since the device was opened.
  std::vector<std::string> SubmitAndWalk() {
    Hwl().Commands().FlushAlways(FlushReason::Application);
    std::vector<std::string> faults;
    if (submitted_.empty()) faults.push_back("nothing was submitted");
    for (const std::vector<u32>& words : submitted_)
      std::ranges::move(Walk(words, oldSpaces_), std::back_inserter(faults));
    return faults;
  }

 private:
  const bool oldSpaces_;
  std::vector<std::vector<u32>> submitted_;
};

class PacketWalkerTest : public testing::TestWithParam<host::ChipProfile> {};
QOR_ON_EACH_CHIP(PacketWalkerTest);

TEST_P(PacketWalkerTest, AnOpenedDeviceWritesWholePacketsInTheirRegisterSpaces) {
  WalkedDriver driver(GetParam());
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EXPECT_EQ(driver.SubmitAndWalk(), std::vector<std::string>());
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
