// An attached library over a kernel whose adapter records a test can change. Nothing may outlive a test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/services/adapter.h"
#include "driver/services/ddi_adapter.h"
#include "host/kernel/kernel.h"
#include "tests/support/setting_values.h"

namespace qor {

namespace os = platform::testing;

// Loads the library over a fake kernel whose adapter queries are answered from the fields of the
// running test. The handle passed at opening leads the callback back to the test, so a test sets
// nodes or the failure counters first and then opens the adapter. TearDown closes and detaches
// before it counts heap blocks, since blocks still in use would look like leaks.
class FrontTest : public testing::Test, public host::KernelClient {
 protected:
  struct Node {
    AdapterCapsBlock caps;
    AdapterChipBlock chip;
  };

  void SetUp() override {
    nodes = {{DefaultRecord<AdapterCapsBlock>(), DefaultRecord<AdapterChipBlock>()}};
    os::SetExecutablePath(u"C:\\Games\\game.exe");
    os::SetCommandLine("game.exe");
    ASSERT_TRUE(DllMain(nullptr, AttachReason::ProcessAttach, nullptr));
  }

  void TearDown() override {
    Close();
    DllMain(nullptr, AttachReason::ProcessDetach, nullptr);
    EXPECT_EQ(os::LiveHeapBlocks(), 0u);
    os::ClearRegistry();
    os::ClearModules();
    os::SetOsVersion({});
  }

  HResult Open() {
    Close();
    OpenAdapterArgs args{Handle(), {}, &runtimeCallbacks, &funcs};
    const HResult result = OpenAdapter12(&args);
    adapter = args.adapter;
    return result;
  }

  void Close() {
    // The member is emptied before the call, so a second Close does nothing.
    if (adapter) static_cast<void>(funcs.closeAdapter(std::exchange(adapter, {})));
  }

  DdiAdapter& Ddi() const { return *static_cast<DdiAdapter*>(adapter.memory); }

  // Opens the adapter anew.
  SettingsBlock OpenedSettings() {
    EXPECT_EQ(Open(), HResult::Ok);
    return Ddi().Parent().Settings();
  }

  void UseChip(u32 family, u32 revision) {
    nodes[0].chip.family = ChipFamily(family);
    nodes[0].chip.revision = revision;
  }

  std::vector<Node> nodes;
  // Replaces only the count in the header; the records written still follow nodes, so the two can
  // disagree.
  std::optional<u32> reportedNodeCount;
  // Counts down with each query: 2 lets two succeed and refuses the third. The refusal wraps it
  // round to ~0u, so later queries succeed again.
  u32 queriesBeforeFailure = ~0u;
  HAdapter adapter;
  AdapterFuncs funcs{};
  AdapterCallbacks runtimeCallbacks{QueryAdapterInfo};

 private:
  template <typename Record>
  static Record DefaultRecord() {
    struct {
      AdapterInfoHeader header;
      Record record;
    } answer{};
    EXPECT_TRUE(host::WriteAdapterInfo(host::DefaultChipProfile(), std::as_writable_bytes(std::span(&answer, 1))));
    return answer.record;
  }

  static HResult QueryAdapterInfo(RuntimeHandle handle, const QueryAdapterInfoArgs* args) {
    // Two base classes can lie at different addresses, so the handle becomes a KernelClient first
    // and a FrontTest after.
    auto& test = static_cast<FrontTest&>(*static_cast<KernelClient*>(handle));
    if (test.queriesBeforeFailure-- == 0) return HResult::AccessDenied;
    auto* header = static_cast<AdapterInfoHeader*>(args->buffer);
    header->nodeCount = test.reportedNodeCount.value_or(u32(test.nodes.size()));
    // The buffer's size tells which record is wanted, which works while the two blocks differ in
    // size. An empty nodes would divide by zero.
    const size_t recordSize = (args->size - sizeof(*header)) / test.nodes.size();
    auto* next = reinterpret_cast<std::byte*>(header + 1);
    for (const Node& node : test.nodes) {
      std::memcpy(next, recordSize == sizeof(node.caps) ? static_cast<const void*>(&node.caps) : &node.chip,
                  recordSize);
      next += recordSize;
    }
    return HResult::Ok;
  }
};

}  // namespace qor
