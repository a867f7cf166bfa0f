// Thread groups: their waves, shared memory and barriers.
#include "host/gpu/shader/dispatch.h"

#include <algorithm>

#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

namespace compute_resources2 = reg::compute_resources2;
namespace program_resources2 = reg::program_resources2;
namespace scratch_ring = reg::scratch_ring;

constexpr u32 kMaxGroupThreads = 1024;

// PushSgpr calls fill the scalar registers in turn, so their order here is the layout that the
// shader sees: user data from Start, group ids, group word, scratch offset. An input that is not
// enabled takes no register, and the later ones move down.
void RunGroup(Program& program, const Dispatch& dispatch, const std::array<u32, 3>& group) {
  const auto [width, height, depth] = dispatch.groupSize;
  const u32 threads = width * height * depth, waveCount = DivRoundUp(threads, kWaveSize);
  const u32 word2 = dispatch.stage.resourceWord2;
  std::vector<u32> sharedMemory(
      SharedMemoryDwords(program.machine, compute_resources2::kSharedMemoryGranules.Get(word2)), kJunk);

  std::vector<Wave> waves;
  waves.reserve(waveCount);
  for (u32 i = 0; i < waveCount; ++i) {
    // The last wave may be partly filled: with waves of 64 lanes, 100 threads make one full wave
    // and one with its low 36 lanes active.
    Wave& wave = waves.emplace_back(dispatch.stage.Start(program, LowMask<u64>(threads - i * kWaveSize)));
    wave.sharedMemory = sharedMemory;
    for (u32 axis = 0; axis < 3; ++axis) {
      if (compute_resources2::GroupId(axis).Get(word2)) wave.PushSgpr(group[axis]);
    }
    if (compute_resources2::kGroupInfo.Get(word2)) wave.PushSgpr(GroupWord(waveCount, i));
    dispatch.stage.PushScratchOffset(wave, i);
    for (u32 axis = 0; axis <= std::min(compute_resources2::kLastThreadId.Get(word2), 2u); ++axis) {
      Lanes& ids = wave.VgprForWrite(axis);
      const u32 step = axis == 0 ? 1 : axis == 1 ? width : width * height;
      // Splits the thread's number in the group into coordinates, x fastest. In a group of 8 x 4 x
      // 2, thread 45 gets x = 45 % 8 = 5, y = 45 / 8 % 4 = 1 and z = 45 / 32 % 2 = 1.
      for (u32 lane : SetBits(wave.Exec())) ids[lane] = (i * kWaveSize + lane) / step % dispatch.groupSize[axis];
    }
  }
  RunWaves(waves);
}

}  // namespace

u32 SharedMemoryDwords(const Machine& machine, u32 granules) {
  return granules * (machine.generation == Generation::Gen13 ? 64 : 128);
}

u32 GroupWord(u32 waveCount, u32 wave) {
  constexpr BitField kGroupWaveCount{0, 6}, kIsFirstWave{31};
  // Of three waves, the first finds 0x80000003 and the others find 3.
  return kGroupWaveCount(waveCount) | kIsFirstWave(wave == 0);
}

void RunWaves(std::span<Wave> waves) {
  for (Wave& wave : waves) wave.JoinGroupOf(waves.front());
  const auto any = [&](Wave::State state) { return std::ranges::count(waves, state, &Wave::state) > 0; };
  while (any(Wave::State::Running)) {
    for (Wave& wave : waves) wave.Run();
    if (any(Wave::State::Running)) continue;
    // Reached only once no wave is Running. A wave that has ended does not hold up the others, and
    // when none is AtBarrier nothing turns Running again and the outer loop ends.
    for (Wave& wave : waves) {
      if (wave.state == Wave::State::AtBarrier) wave.state = Wave::State::Running;
    }
  }
}

Wave Stage::Start(Program& program, u64 exec) const {
  const u32 count = program_resources2::kUserDataCount.Get(resourceWord2);
  // A larger count would read past the 16 words of userData.
  if (count > userData.size()) Stop("the shader asks for %u user-data registers", count);
  RecordScratch(program);
  Wave wave(program, exec);
  for (u32 i = 0; i < count; ++i) wave.PushSgpr(userData[i]);
  return wave;
}

void Stage::PushScratchOffset(Wave& wave, u32 slot) const {
  if (!program_resources2::kUsesScratch.Get(resourceWord2)) return;
  if (slot >= scratch_ring::kWaves.Get(scratchRing) || scratch_ring::kWaveKiB.Get(scratchRing) == 0) {
    Stop("the scratch ring (0x%x) has no room for wave %u", scratchRing, slot);
  }
  // The offset is in bytes: slot 3 of waves with 8 KiB each starts at 24576. RunGroup passes the
  // wave's index within its group, so successive groups reuse the same slots.
  wave.PushSgpr(slot * scratch_ring::kWaveKiB.Get(scratchRing) * 1024);
}

void Stage::RecordScratch(Program& program) const {
  const u32 bytesPerWave = scratch_ring::kWaveKiB.Get(scratchRing) * 1024;
  if (program_resources2::kUsesScratch.Get(resourceWord2)) program.statistics.size.scratchBytes = bytesPerWave;
}

void RunDispatch(Machine& machine, const Dispatch& dispatch) {
  const auto [width, height, depth] = dispatch.groupSize;
  const u64 threads = u64{width} * height * depth;
  if (threads == 0 || threads > kMaxGroupThreads)
    Stop("a group cannot have %u x %u x %u threads", width, height, depth);
  Program program(machine, dispatch.stage.address, dispatch.stage.resourceWord1);
  // The end is exclusive, so an axis whose first and end are equal runs no group.
  for (u32 z = dispatch.firstGroup[2]; z < dispatch.endGroup[2]; ++z) {
    for (u32 y = dispatch.firstGroup[1]; y < dispatch.endGroup[1]; ++y) {
      for (u32 x = dispatch.firstGroup[0]; x < dispatch.endGroup[0]; ++x) RunGroup(program, dispatch, {x, y, z});
    }
  }
}

}  // namespace qor::gpu
