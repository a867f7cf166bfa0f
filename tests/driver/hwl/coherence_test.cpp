// What making a subresource's writes visible to later reads writes into the stream.
#include "driver/device/resource.h"
#include "driver/front/ddi_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/pm4/packets.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kSurfaceSync = 0x43, kEvent = 0x46, kSyncMarker = 0x42;

class Coherence : public HwlTest {
 public:
  void SetUp() override {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    resources_.emplace(Core());
  }
  void TearDown() override { resources_.reset(); }

  HwlSubresource& Create(const TestShape& shape) {
    return static_cast<HwlSubresource&>(resources_->Create(shape).SubresourceAt(0));
  }

  // The idle events that one synchronisation waits for before its SURFACE_SYNC, which the sync marker follows.
  std::vector<u32> IdleEventsBeforeTheSync(HwlSubresource& subresource) {
    using pm4::Event;
    Submit();
    subresource.Synchronise();
    const std::vector<Packet> packets = Submit().packets;
    const auto marker = std::ranges::find(packets, kSyncMarker, &Packet::opcode);
    EXPECT_NE(marker, packets.end());
    if (marker == packets.end() || marker == packets.begin()) return {};
    const auto sync = marker - 1;
    EXPECT_EQ(sync->opcode, kSurfaceSync);
    const std::array<u32, 3> kIdle = {pm4::EventWord(Event::ComputeIdle), pm4::EventWord(Event::PixelIdle),
                                      pm4::EventWord(Event::VertexIdle)};
    auto first = sync;
    while (first != packets.begin() && (first - 1)->opcode == kEvent &&
           std::ranges::count(kIdle, (first - 1)->body.at(0)) != 0) {
      --first;
    }
    std::vector<u32> events;
    for (auto it = first; it != sync; ++it) events.push_back(it->body.at(0));
    return events;
  }

 private:
  std::optional<TestResources> resources_;
};

// Shaders that write a resource out of order may still be running: their stages go idle before the caches over it
// are written back, the vertex stages too where the interface has them write.
TEST_P(Coherence, AResourceThatShadersWriteWaitsForThemBeforeItsCachesAreFlushed) {
  using pm4::Event;
  const bool vertexWrites = Core().Device().Kind() > RuntimeKind::Tier3;
  for (const Flags<BindFlag> bind :
       {BindFlag::ShaderResource | BindFlag::UnorderedAccess, Flags<BindFlag>(BindFlag::ShaderResource)}) {
    SCOPED_TRACE(bind.Bits());
    std::vector<u32> expected;
    if (bind.Has(BindFlag::UnorderedAccess)) {
      expected = {pm4::EventWord(Event::ComputeIdle), pm4::EventWord(Event::PixelIdle)};
      if (vertexWrites) expected.push_back(pm4::EventWord(Event::VertexIdle));
    }
    EXPECT_EQ(IdleEventsBeforeTheSync(Create({.bind = bind, .width = 64, .height = 64})), expected);
  }
}

QOR_ON_EACH_CHIP(Coherence);

}  // namespace
}  // namespace qor
