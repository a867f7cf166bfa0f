// qorhost: runs jobs through libqorumd.so on the software GPU, and calls the operations of a layered device.
#include <stb/stb_image_write.h>

#include <CLI/CLI.hpp>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "driver/services/settings/known_settings.h"
#include "host/jobs/run_job.h"
#include "host/layered/layered_job.h"
#include "host/layered/zero_calls.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

namespace fs = std::filesystem;

constexpr int kUsageError = 2;

struct RunOptions {
  std::string chip = DefaultChipProfile().Name();
  std::string queue = "direct";
  std::string road = "d3d12";
  std::vector<std::string> settings;
  std::string pictureFolder;
  bool stats = false;
  std::vector<std::string> jobs;
};

// The counts are summed over the job's waves, the sizes over its shaders, the time over its dispatches and draws.
std::string DescribeStatistics(const std::string& job, const gpu::ShaderStatistics& statistics) {
  const gpu::ShaderSize& size = statistics.size;
  return "stats " + job + ": " + std::to_string(statistics.Instructions()) + " instructions, " +
         std::to_string(statistics.cycles) + " cycles, " + std::to_string(statistics.stallCycles) + " stall cycles, " +
         std::to_string(size.codeBytes) + " code bytes, " + std::to_string(size.vectorRegisters) +
         " vector registers, " + std::to_string(size.scalarRegisters) + " scalar registers, " +
         std::to_string(size.scratchBytes) + " scratch bytes, " + std::to_string(statistics.wavesPerSimd) +
         " waves per SIMD";
}

// Floats are clamped to [0, 1] and integers to 255. Alpha is left out.
Bytes ToRgb(const Image& image, const Bytes& texels) {
  const DxgiFormat format = image.texel.format;
  const auto channel = [&](const u8* texel, u32 index) -> u8 {
    if (format == DxgiFormat::R8G8B8A8Unorm) return texel[index];
    u32 word = 0;
    if (index < image.texel.size / sizeof(u32)) std::memcpy(&word, texel + index * sizeof(u32), sizeof(u32));
    if (format == DxgiFormat::R32Uint || format == DxgiFormat::R32G32B32A32Uint) return u8(std::min(word, 255u));
    return u8(std::lround(255 * std::fmin(std::fmax(std::bit_cast<float>(word), 0.0f), 1.0f)));
  };
  Bytes rgb;
  for (size_t at = 0; at < texels.size(); at += image.texel.size) {
    for (u32 index = 0; index < 3; ++index) rgb.push_back(channel(&texels[at], index));
  }
  return rgb;
}

void WritePicture(const fs::path& path, const Image& image, const Bytes& texels) {
  if (!stbi_write_png(path.c_str(), int(image.width), int(image.height), 3, ToRgb(image, texels).data(), 0)) {
    throw Error("cannot write " + Cut(path.string()));
  }
}

// The folder of the pictures is made before any job runs, so that a path that cannot be one fails once, at the start.
void MakePictureFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw CLI::ValidationError("--png", "cannot make the folder " + Cut(folder.string()) + ": " + error.message());
}

// Each job gets a kernel and a device of its own, so that one that faults the GPU cannot fail the next. Once the job
// has run, `statistics` holds what the GPU counted of the shaders made with the job's pipeline, also when its results
// are wrong; the driver's own shaders, which copy the job's data, are not counted, neither there nor against the GPU's
// limit of the work of a submission.
// The layered road links the driver statically; its shaders are the device's, and not counted apart.
JobResults RunLayered(const RunOptions& options, const Job& job) {
  const DriverLibrary library(DllMain, OpenAdapter12);
  Kernel kernel(*FindChipProfile(options.chip));
  Adapter adapter(library, kernel);
  LayeredDevice device(adapter);
  return RunLayeredJob(device, job);
}

// False when the job does not take the road asked for.
bool RunOne(const DriverLibrary& library, const RunOptions& options, const fs::path& path,
            std::optional<gpu::ShaderStatistics>& statistics) {
  const Job job = ReadJob(path);
  if (options.road == "layered") {
    if (!job.Takes(Road::Layered)) return false;
    CheckResults(job, RunLayered(options, job));
    return true;
  }
  Kernel kernel(*FindChipProfile(options.chip));
  Adapter adapter(library, kernel);
  Device device(adapter);
  const GpuAddress pipelineStart = kernel.NextGpuAddress();
  GpuAddress pipelineEnd = pipelineStart;
  const JobResults results = RunJob(device, job, options.queue == "compute" ? QueueType::Compute : QueueType::Direct,
                                    [&] {
                                      pipelineEnd = kernel.NextGpuAddress();
                                      kernel.CountGpuWorkOf(pipelineStart, pipelineEnd);
                                    });
  statistics = kernel.TakeGpuStatistics().Sum(pipelineStart, pipelineEnd);
  if (!options.pictureFolder.empty() && results.contains(kTargetName)) {
    WritePicture(options.pictureFolder / path.filename().replace_extension(".png"), *job.target,
                 results.at(kTargetName));
  }
  CheckResults(job, results);
  return true;
}

// Empty when the driver reads the setting, and takes its value as it stands; else why not. The registry of the
// stand-ins is NAME=VALUE;NAME=VALUE...: a ';' would start another setting.
std::string CheckSetting(const std::string& text) {
  if (text.find(';') != text.npos) return '"' + text + "\" holds a \";\"";
  return RefuseSettingAssignment(text).value_or("");
}

// Of two values with one name the driver takes the first, so each goes in front of those given before it.
void AddToRegistry(const std::vector<std::string>& settings) {
  constexpr const char* kVariable = "QOR_REGISTRY";
  for (const std::string& setting : settings) {
    const char* earlier = std::getenv(kVariable);
    setenv(kVariable, (earlier ? setting + ';' + earlier : setting).c_str(), 1);
  }
}

int Run(const RunOptions& options) {
  // A layered device translates and compiles its shaders only when this setting asks it to; the jobs draw with them.
  constexpr const char* kCompileLayeredShaders = "ceb3e5be20c3a7c17e833c943597af830f6eb63f=1";
  if (options.road == "layered") AddToRegistry({kCompileLayeredShaders});
  AddToRegistry(options.settings);
  if (!options.pictureFolder.empty()) MakePictureFolder(options.pictureFolder);
  const DriverLibrary library(fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib/libqorumd.so");
  size_t failed = 0, skipped = 0;
  for (const std::string& path : options.jobs) {
    std::optional<gpu::ShaderStatistics> statistics;
    try {
      if (!RunOne(library, options, path, statistics)) {
        ++skipped;
        continue;
      }
      std::cout << "PASS " << path << std::endl;
    } catch (const std::exception& error) {
      std::cout << "FAIL " << path << ": " << error.what() << std::endl;
      ++failed;
    }
    if (options.stats && statistics) std::cout << DescribeStatistics(path, *statistics) << std::endl;
  }
  std::cout << options.jobs.size() - failed - skipped << " passed, " << failed << " failed";
  if (skipped != 0) std::cout << ", " << skipped << " skipped";
  std::cout << '\n';
  return failed != 0;
}

struct LayeredOptions {
  std::string chip = DefaultChipProfile().Name();
  std::vector<std::string> settings;
  bool stop = false;
  std::vector<std::string> operations;
};

u32 LayerOpNumber(const std::string& operation) {
  for (u32 number = 0; number < kLayerOpCount; ++number) {
    if (LayerOpName(number) == operation) return number;
  }
  // A number, in decimal or with 0x in hexadecimal.
  const bool isHex = operation.starts_with("0x") || operation.starts_with("0X");
  const std::string_view digits = std::string_view(operation).substr(isHex ? 2 : 0);
  u32 number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, isHex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw Error("no operation is named " + Cut(operation));
  }
  return number;
}

// Opens a device of the statically linked driver as a layered runtime does, and calls the operations named with records
// of zeros, showing what arrives above the core device.
int Layered(const LayeredOptions& options) {
  AddToRegistry(options.settings);
  const DriverLibrary library(DllMain, OpenAdapter12);
  Kernel kernel(*FindChipProfile(options.chip));
  Adapter adapter(library, kernel);
  LayeredDevice device(adapter);
  RecordingLayer& recorder = device.Record(options.stop ? RecordingLayer::Mode::Stop : RecordingLayer::Mode::Forward);
  for (const std::string& operation : options.operations) {
    std::cout << CallWithZeros(device, recorder, LayerOpNumber(operation)) << std::endl;
  }
  return 0;
}

void AddLayeredOptions(CLI::App& layered, LayeredOptions& options) {
  std::vector<std::string> chips;
  for (const ChipProfile& chip : ChipProfiles()) chips.push_back(chip.Name());
  layered.add_option("--chip", options.chip, "FAMILY:REVISION")->check(CLI::IsMember(chips))->capture_default_str();
  layered.add_option("--set", options.settings, "Put NAME=VALUE in the registry")
      ->check(CheckSetting)
      ->allow_extra_args(false);
  layered.add_flag("--stop", options.stop, "End each call above the core device");
  layered.add_option("operations", options.operations, "NAME or NUMBER...")->required();
}

int ListChips() {
  for (const ChipProfile& chip : ChipProfiles()) {
    std::cout << chip.Name() << (chip.Name() == DefaultChipProfile().Name() ? " (default)" : "") << '\n';
  }
  return 0;
}

void AddRunOptions(CLI::App& run, RunOptions& options) {
  std::vector<std::string> chips;
  for (const ChipProfile& chip : ChipProfiles()) chips.push_back(chip.Name());

  run.add_option("--chip", options.chip, "FAMILY:REVISION")->check(CLI::IsMember(chips))->capture_default_str();
  run.add_option("--queue", options.queue, "The queue for dispatches")
      ->check(CLI::IsMember({"direct", "compute"}))
      ->capture_default_str();
  run.add_option("--road", options.road, "Through a Direct3D 12 command list, or a layered device's operations")
      ->check(CLI::IsMember({"d3d12", "layered"}))
      ->capture_default_str();
  run.add_option("--set", options.settings, "Put NAME=VALUE in the registry")
      ->check(CheckSetting)
      ->allow_extra_args(false);
  run.add_flag("--stats", options.stats,
               "After each job, what its waves issued and what the latency model makes of it, and the sizes of its "
               "shaders");
  run.add_option("--png", options.pictureFolder, "Write each colour target as a picture into this folder")
      ->check([](const std::string& folder) { return folder.empty() ? "the folder needs a name" : ""; });
  run.add_option("jobs", options.jobs, "JOB.json...")->required();
}

// The layered road has one queue, and gives neither statistics nor pictures.
void RefuseWhatTheRoadIgnores(const CLI::App& run, const RunOptions& options) {
  if (!run || options.road != "layered") return;
  for (const char* option : {"--queue", "--stats", "--png"}) {
    if (run.count(option) != 0) throw CLI::ValidationError(option, "the layered road does not take it");
  }
}

// The parser would only say that a subcommand is required, whatever stands in its place.
std::optional<std::string> RefuseSubcommand(const CLI::App& app, int argc, char** argv) {
  std::string names;
  for (const CLI::App* subcommand : app.get_subcommands({})) {
    names += (names.empty() ? "" : ", ") + subcommand->get_name();
  }
  if (argc < 2) return "a subcommand is required: " + names;
  const std::string_view first = argv[1];
  if (first == "-h" || first == "--help") return std::nullopt;
  for (const CLI::App* subcommand : app.get_subcommands({})) {
    if (subcommand->get_name() == first) return std::nullopt;
  }
  if (first.starts_with('-')) return Cut(first) + " is no option of qorhost: a subcommand comes first: " + names;
  return "no subcommand is called \"" + Cut(first) + "\": " + names;
}

int Main(int argc, char** argv) {
  CLI::App app("Runs jobs through the driver on the software GPU.", "qorhost");
  app.require_subcommand(1);
  RunOptions options;
  CLI::App& run = *app.add_subcommand("run", "Run jobs and check their results");
  AddRunOptions(run, options);
  LayeredOptions layeredOptions;
  CLI::App& layered = *app.add_subcommand("layered", "Call operations of a device opened as a layered runtime does");
  AddLayeredOptions(layered, layeredOptions);
  app.add_subcommand("chips", "List the chips");
  // A wrong command line gets one line, as every other error does.
  app.failure_message([](const CLI::App* tool, const CLI::Error& error) {
    return tool->get_name() + ": " + Cut(error.what(), kShownOfAnError) + '\n';
  });
  if (const std::optional<std::string> wrong = RefuseSubcommand(app, argc, argv)) {
    std::cerr << "qorhost: " << *wrong << '\n';
    return kUsageError;
  }
  try {
    app.parse(argc, argv);
    if (layered) return Layered(layeredOptions);
    RefuseWhatTheRoadIgnores(run, options);
    return run ? Run(options) : ListChips();
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kUsageError;
  } catch (const std::exception& error) {
    std::cerr << "qorhost: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace
}  // namespace qor::host

int main(int argc, char** argv) { return qor::host::Main(argc, argv); }
