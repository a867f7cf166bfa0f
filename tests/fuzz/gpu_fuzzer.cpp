// Compiles each input as the driver does, and runs one group of it on the software GPU with a small view of each
// kind that it declares: whatever the program and whatever the views' sizes and strides, no access may leave the
// memory that the job gave it. Seed it with the containers of tests/jobs.
//
// Only the GPU's stop on such an access ends the run; a refusal is an answer, and any other stop of the GPU is
// written out, for a reader of the log.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>

#include "host/jobs/run_job.h"
#include "host/jobs/shader_bindings.h"
#include "host/kernel/chip_profile.h"
#include "host/kernel/kernel.h"
#include "host/runtime/device.h"
#include "host/runtime/error.h"
#include "tests/fuzz/dxbc_input.h"
#include "tests/support/dxbc_builder.h"

namespace qor {
namespace {

using host::Binding;

constexpr u32 kViewBytes = 64;
// A program that declares longer ranges is not run: a job binds each register of a range, and Direct3D leaves an
// index past the descriptors bound to the application.
constexpr u32 kLongestRange = 16;
constexpr u32 kTextureSide = 4;

// A device for each chip, made on first use and kept: a job that the driver refuses leaves it as it was.
class Devices {
 public:
  host::Device& For(const host::ChipProfile& chip) {
    std::unique_ptr<Stack>& stack = stacks_[chip.Name()];
    if (!stack) stack = std::make_unique<Stack>(library_, chip);
    return stack->device;
  }

 private:
  struct Stack {
    Stack(const host::DriverLibrary& library, const host::ChipProfile& chip)
        : kernel(chip), adapter(library, kernel), device(adapter) {}
    host::Kernel kernel;
    host::Adapter adapter;
    host::Device device;
  };

  host::DriverLibrary library_{DllMain, OpenAdapter12};
  std::map<std::string, std::unique_ptr<Stack>> stacks_;
};

// Dwords of 0 and 1, so that a value that chooses a descriptor of a range stays in it: Direct3D leaves an index past
// the range's descriptors to the application.
host::Bytes Pattern(u32 bytes, u32 seed) {
  host::Bytes data(bytes);
  for (u32 i = 0; i < bytes; i += 4) data[i] = u8((seed + i / 4) % 2);
  return data;
}

// A view of each declared kind, its size and stride chosen by `choice`.
Binding ViewOf(Binding::Kind kind, u32 choice) {
  Binding binding{.kind = kind};
  switch (kind) {
    case Binding::Kind::Constants: binding.data = Pattern(256, choice); break;
    case Binding::Kind::Raw: binding.data = Pattern(kViewBytes >> choice % 3, choice); break;
    case Binding::Kind::Structured:
      binding.stride = 4u << choice % 4;
      binding.data = Pattern(std::max(binding.stride, kViewBytes >> choice % 3), choice);
      break;
    case Binding::Kind::Typed:
      binding.image.texel = {DxgiFormat::R32Uint, 4};
      binding.data = Pattern(kViewBytes, choice);
      break;
    case Binding::Kind::Texture2D:
      binding.image = {{DxgiFormat::R8G8B8A8Unorm, 4}, kTextureSide, kTextureSide};
      binding.data = Pattern(kTextureSide * kTextureSide * 4, choice);
      break;
    case Binding::Kind::Sampler: break;
  }
  return binding;
}

bool IsAccessOutsideMemory(const std::string& message) {
  return message.find("outside every live allocation") != message.npos ||
         message.find("bytes of shared memory") != message.npos;
}

void Fuzz(std::span<const u8> bytes) {
  static Devices devices;
  const dxbc::Container container = test::ReadFuzzedShader(bytes);
  if (container.program.size() < dxbc::kHeaderTokens || container.Type() != dxbc::ProgramType::Compute) return;
  const u32 choice = std::accumulate(container.program.begin(), container.program.end(), 0u) % 251;
  const std::span<const host::ChipProfile> chips = host::ChipProfiles();

  host::Job job;
  job.shaders["cs"] = test::ContainerOf(container.program);
  for (const host::DeclaredBinding& declared : host::ReadDeclaredBindings(container.program)) {
    if (declared.count == 0 || declared.count > kLongestRange) return;
    for (u32 i = 0; i < declared.count; ++i) {
      const host::Register reg{declared.first.kind, declared.first.index + i};
      job.bindings.emplace(reg, ViewOf(declared.kind, choice + reg.index));
    }
  }
  job.dispatch = {1, 1, 1};
  try {
    static_cast<void>(host::RunJob(devices.For(chips[choice % chips.size()]), job));
  } catch (const host::Error& error) {
    const std::string message = error.what();
    if (IsAccessOutsideMemory(message)) {
      std::fprintf(stderr, "chip %s: %s\n", chips[choice % chips.size()].Name().c_str(), message.c_str());
      std::abort();
    }
    if (message.starts_with("packet ")) std::fprintf(stderr, "the GPU stopped: %s\n", message.c_str());
  }
}

}  // namespace
}  // namespace qor

extern "C" int LLVMFuzzerTestOneInput(const qor::u8* data, size_t size) {
  qor::Fuzz({data, size});
  return 0;
}
