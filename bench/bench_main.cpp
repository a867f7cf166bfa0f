// The benchmarks' entry point. The comma-separated format writes its header once, from the counters of the first
// benchmark, and stops the run at a later benchmark that reports a counter of another name; so that format keeps
// every row until the end and writes them all under one header that names every counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <vector>

namespace qor::bench {
namespace {

// Deprecated by the library, but it is the format that `--benchmark_format=csv` asks for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class WholeTableCsvReporter final : public benchmark::CSVReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
  void Finalize() override {
    if (!runs_.empty()) CSVReporter::ReportRuns(runs_);
    CSVReporter::Finalize();
  }

 private:
  std::vector<Run> runs_;
};
#pragma GCC diagnostic pop

bool AsksForCsv(int argc, char** argv) {
  bool csv = false;
  for (int arg = 1; arg < argc; ++arg) {
    const std::string_view text = argv[arg];
    constexpr std::string_view kFlag = "--benchmark_format=";
    if (text.starts_with(kFlag)) csv = text.substr(kFlag.size()) == "csv";
  }
  return csv;
}

}  // namespace
}  // namespace qor::bench

int main(int argc, char** argv) {
  const bool csv = qor::bench::AsksForCsv(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::unique_ptr<benchmark::BenchmarkReporter> reporter;
  if (csv) reporter = std::make_unique<qor::bench::WholeTableCsvReporter>();
  benchmark::RunSpecifiedBenchmarks(reporter.get());
  benchmark::Shutdown();
  return 0;
}
