// qorc: translates and compiles DXBC files without a device, and shows the forms that they pass through.
#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "common/il/printer.h"
#include "common/input_file.h"
#include "common/message_text.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "driver/services/system/text.h"
#include "host/gpu/isa/disassembler.h"
#include "tools/qorc/earlier_compiler.h"
#include "tools/qorc/offline_compiler.h"

namespace qor::qorc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsageError = 2;
constexpr u32 kMaxRepeat = 10000;

// The defaults hold for flags that are not given. AddOptions binds the fields by reference and
// Session keeps a reference, so one object has to outlive both the parse and the run.
struct Options {
  u32 generation = 14;
  // An interface generation code of the generations before 13, with what their client state block holds.
  std::optional<u32> earlierGeneration;
  u32 waveSize = 64;
  std::vector<std::string> stateWords;
  u32 level = 2;
  std::vector<std::string> disabled;
  std::vector<std::string> enabled;
  // A limit left at zero is no limit: ConfigFor then keeps the chip's own.
  CompilerConfig::RegisterLimits limits;
  CompilerConfig::Tuning tuning;
  std::string dump;
  u32 repeat = 1;
  std::vector<std::string> files;
};

// Both an unreadable file and a malformed container become a runtime_error, which Run catches, so
// one bad file does not stop the others.
dxbc::Container ReadContainer(const std::string& path) {
  const std::variant<std::vector<u8>, InputFileFault> read = ReadInputFile(path);
  if (const InputFileFault* fault = std::get_if<InputFileFault>(&read)) throw std::runtime_error(Describe(*fault));
  const std::vector<u8>& bytes = std::get<std::vector<u8>>(read);
  std::string fault;
  std::optional<dxbc::Container> container = dxbc::ParseContainer(bytes, &fault);
  if (!container) throw std::runtime_error("not a DXBC container: " + fault);
  return std::move(*container);
}

// The code size is in bytes and the disassembler takes words: 256 bytes make a span of 64.
void PrintCode(const sc::SCProgramResult& program, u32 generation) {
  const std::span words(static_cast<const u32*>(program.code), program.codeSize / sizeof(u32));
  std::cout << gpu::Disassemble(gpu::Generation(generation), words);
}

void PrintPrograms(const sc::SCShaderResult& result, u32 generation) {
  PrintCode(result, generation);
  if (result.stage != sc::SCStage::Geometry) return;
  std::cout << "--- copy shader\n";
  PrintCode(result.geometry.copyProgram, generation);
}

// Holds what all files share: the compiler options, looked up once, and one compiler that is
// reused from file to file. At most one of compiler_ and earlierCompiler_ is set, and neither is
// when the dump is il; Process tells the three cases apart by that alone.
class Session {
 public:
  explicit Session(const Options& options) : options_(options) {
    disabled_ = FindOptions("--disable", options.disabled);
    enabled_ = FindOptions("--enable", options.enabled);
    const std::vector<EarlierGenerationCompiler::StateWord> stateWords = ParseStateWords(options.stateWords);
    // The option names and state words are looked up before this return, so a mistake in them is
    // reported even when no compiler is made.
    if (options.dump == "il") return;
    if (options.earlierGeneration) {
      earlierCompiler_.emplace(*options.earlierGeneration, options.waveSize, stateWords);
    } else {
      compiler_.emplace(options.generation, sc::SCOptimizationLevel(options.level), options.limits, options.tuning);
    }
  }

  // What follows the file's name in its report. Throws the reason for a refusal.
  std::string Process(const std::string& path) {
    const dxbc::Container container = ReadContainer(path);
    const InventedBindings bindings(container.program, container.inputs);
    TranslatorInput input = bindings.InputFor(container.program);
    // With --earlier-generation this still compares the default generation, 14, because the two
    // flags exclude each other.
    input.options.Set(TranslatorOption::MinPrecision,
                      options_.generation >= OfflineCompiler::kFirstGenerationWith16Bits);

    TranslatedIl il;
    Clock::duration best = Clock::duration::max();
    // The command line keeps the count at 1 or more. With no round, il would stay empty and best
    // would stay at the largest duration.
    for (u32 round = 0; round < options_.repeat; ++round) {
      const Clock::time_point start = Clock::now();
      il = Translate(input);
      // Only the first round dumps, so the text appears once. That round's time includes the
      // printing, which a repeat above 1 lets the minimum leave out.
      if (compiler_ || earlierCompiler_) Compile(il, bindings, round == 0);
      best = std::min(best, Clock::now() - start);
    }
    const std::string time = std::to_string(std::chrono::round<std::chrono::microseconds>(best).count()) + " us";
    // This test has to come before the next one: compiler_ is empty here too, and the file would
    // be reported as if only translation had been asked for.
    if (earlierCompiler_) return std::to_string(earlierCompiler_->Result().codeSize) + " bytes, " + time;
    if (!compiler_) {
      std::cout << il::PrintProgram(il.tokens);
      return std::to_string(il.tokens.size()) + " tokens, " + time;
    }
    // Belongs to the last round; each round compiles the same program again.
    const sc::SCShaderResult& result = compiler_->Result();
    if (options_.dump == "code") PrintPrograms(result, options_.generation);
    return std::to_string(result.codeSize) + " bytes, " + std::to_string(result.vgprCount) + " vector registers, " +
           std::to_string(result.sgprCount) + " scalar registers, " +
           std::to_string(result.scratchDwords * sizeof(u32)) + " scratch bytes, " +
           (result.dynamicStack ? "a stack of fixed size for calls of unknown depth, " : "") + time;
  }

 private:
  // Starts from an empty TranslatedIl on each call, so a round takes nothing over from the one
  // before. A refusal leaves as an exception, and the caller never sees a partial translation.
  static TranslatedIl Translate(const TranslatorInput& input) {
    TranslatedIl il;
    const TranslateResult result = TranslateDxbcToIl(input, il);
    if (result == TranslateResult::Ok) return il;
    throw std::runtime_error(std::string(Describe(result, il)));
  }

  // Needs one of the two compilers to be set, which Process checks. Success leaves the result
  // inside that compiler, and failure throws its description, which becomes the REFUSED line of
  // the file.
  void Compile(const TranslatedIl& il, const InventedBindings& bindings, bool dumps) {
    sc::SCDiagnostics diagnostics{.enabledOptions = enabled_, .disabledOptions = disabled_};
    diagnostics.dumps.Set(sc::SCDumpForm::MiddleIr, dumps && options_.dump == "ir");
    diagnostics.dumps.Set(sc::SCDumpForm::MachineIr, dumps && options_.dump == "machine");
    // Flushed after each pass, so the text up to the last finished pass is out even if a later one
    // ends the process.
    diagnostics.dump = [](void*, std::string_view pass, std::string_view text) {
      std::cout << "--- after " << pass << '\n' << text << std::flush;
    };
    if (earlierCompiler_) {
      // The level travels in the option words here, whereas OfflineCompiler got it in its
      // constructor.
      sc::SCOptionWords flags{};
      sc::SCSetOptimizationLevel(flags, sc::SCOptimizationLevel(options_.level));
      if (!earlierCompiler_->Compile(il.tokens, flags, &diagnostics)) {
        throw std::runtime_error(earlierCompiler_->DescribeFailure());
      }
      return;
    }
    if (!compiler_->Compile(il.tokens, bindings, &diagnostics)) throw std::runtime_error(compiler_->DescribeFailure());
  }

  // Each is WORD=VALUE, in decimal or with 0x in hexadecimal: a word of the block and a value of 32 bits.
  static std::vector<EarlierGenerationCompiler::StateWord> ParseStateWords(const std::vector<std::string>& texts) {
    std::vector<EarlierGenerationCompiler::StateWord> words;
    for (const std::string& text : texts) {
      // For "3=0x20" the split is at 1, giving word 3 and value 32. Without an equals sign the
      // whole text is tried as the word, and the missing value then refuses it.
      const size_t equals = text.find('=');
      const std::optional<i64> word = ParseWholeInteger(std::string_view(text).substr(0, equals), false);
      const std::optional<i64> value =
          equals == text.npos ? std::nullopt : ParseWholeInteger(std::string_view(text).substr(equals + 1), false);
      if (!word || !value) throw CLI::ValidationError("--state", Cut(text) + " is not WORD=VALUE");
      // Compared as 64-bit numbers before the casts below, so a number that is too large is
      // refused and cannot wrap to a valid word. In the same way a value of 4294967295 passes and
      // 4294967296 does not.
      if (*word >= sc::kClientStateWords) {
        throw CLI::ValidationError("--state", "the block has words 0 to " + std::to_string(sc::kClientStateWords - 1) +
                                                  ", not " + std::to_string(*word));
      }
      if (*value > UINT32_MAX) throw CLI::ValidationError("--state", Cut(text) + " has a value past 32 bits");
      words.push_back({u32(*word), u32(*value)});
    }
    return words;
  }

  // Not a copy: the Options passed in must outlive the session.
  const Options& options_;
  std::optional<OfflineCompiler> compiler_;  // none when only QORIL is asked for
  // Set in place of compiler_ when an interface generation code is given, except for a dump of il.
  std::optional<EarlierGenerationCompiler> earlierCompiler_;
  // Throws a command line error for an unknown name, so Main exits with kUsageError and no file is
  // processed.
  static std::vector<u32> FindOptions(const std::string& flag, const std::vector<std::string>& names) {
    std::vector<u32> numbers;
    for (const std::string& name : names) {
      const std::optional<u32> option = sc::SCFindOption(name);
      if (!option) throw CLI::ValidationError(flag, "no compiler option is called \"" + Cut(name) + '"');
      numbers.push_back(*option);
    }
    return numbers;
  }

  std::vector<u32> disabled_;
  std::vector<u32> enabled_;
};

// The session is made outside the loop's try block, so a wrong option or a compiler that cannot be
// created ends the whole run, while a refused file is only counted. The status is 0 when no file
// failed and 1 otherwise.
int Run(const Options& options) {
  Session session(options);
  size_t failed = 0;
  for (const std::string& path : options.files) {
    // Only a runtime_error refuses a single file. Others, such as the bad_alloc that
    // OfflineCompiler::Compile may throw, go on to Main and end the run.
    try {
      // Dumps are printed during this call, so they stand above the line that names their file.
      const std::string report = session.Process(path);
      std::cout << "OK " << path << ": " << report << std::endl;
    } catch (const std::runtime_error& error) {
      std::cout << "REFUSED " << path << ": " << error.what() << std::endl;
      ++failed;
    }
  }
  std::cout << options.files.size() - failed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}

// Each limit takes what the driver's developer setting of the same meaning takes.
CLI::Range RangeOf(const KnownSetting& setting) { return CLI::Range(setting.low, setting.high); }

// Ties each flag to a field of options, which the parse fills later. The pointer to
// --earlier-generation is kept because other flags either need it or exclude it, and so it must be
// added before them.
void AddOptions(CLI::App& app, Options& options) {
  using namespace compiler_setting;
  app.add_option("--generation", options.generation, "The GPU generation")
      ->check(CLI::Range(OfflineCompiler::kFirstGeneration, OfflineCompiler::kLastGeneration))
      ->capture_default_str();
  CLI::Option* earlier =
      app.add_option("--earlier-generation", options.earlierGeneration,
                     "Compile for this interface generation code of the generations before 13, which no driver selects")
          ->check(CLI::Range(EarlierGenerationCompiler::kFirstCode, EarlierGenerationCompiler::kLastCode))
          ->excludes("--generation");
  app.add_option("--wave-size", options.waveSize, "Threads per wave, for --earlier-generation")
      ->check(CLI::IsMember({16, 32, 64}))
      ->needs(earlier)
      ->capture_default_str();
  // One argument for each flag, split at commas: in "--state 1=2,3=4 a.dxbc" the file name is not
  // taken as a third word.
  app.add_option("--state", options.stateWords,
                 "Words of the client state block, as WORD=VALUE, for --earlier-generation")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->needs(earlier);
  app.add_option("--level", options.level, "The optimisation level")
      ->check(CLI::IsMember(std::vector<u32>(std::begin(kLevels), std::end(kLevels))))
      ->capture_default_str();
  // Takes one argument, as --state does; JoinOptionNames has already merged names separated by
  // spaces into it.
  app.add_option("--disable", options.disabled, "Compiler options to switch off: NAME,NAME or NAME NAME")
      ->type_name("NAME...")
      ->delimiter(',')
      ->allow_extra_args(false);
  app.add_option("--enable", options.enabled, "Compiler options to switch on: NAME,NAME or NAME NAME")
      ->type_name("NAME...")
      ->delimiter(',')
      ->allow_extra_args(false);
  // The generations before 13 take their registers and their LDS from the client state block.
  app.add_option("--vgprs", options.limits.vector, "At most this many VGPRs")
      ->check(RangeOf(kVectorRegisters))
      ->excludes(earlier);
  app.add_option("--sgprs", options.limits.scalar, "At most this many SGPRs")
      ->check(RangeOf(kScalarRegisters))
      ->excludes(earlier);
  app.add_option("--lds-spill-dwords", options.tuning.ldsSpillDwords, "LDS that a compute shader may spill to")
      ->check(RangeOf(kLdsSpillDwords))
      ->excludes(earlier);
  app.add_option("--inline-depth", options.tuning.inlineDepth, "Keep as calls the subroutines called deeper than this")
      ->check(RangeOf(kInlineDepth))
      ->excludes(earlier);
  app.add_option("--dump", options.dump, "The form to print; il stops after translation")
      ->check(CLI::IsMember({"il", "ir", "machine", "code"}));
  app.add_option("--repeat", options.repeat, "Report the best time of this many runs")
      ->check(CLI::Range(1u, kMaxRepeat));
  app.add_option("files", options.files, "FILE.dxbc...")->required();
}

// `--enable A B` names two options, as `--enable A,B` does: the arguments that follow a list of option names join it
// while they name compiler options and no file. CLI11 takes the arguments last first.
std::vector<std::string> JoinOptionNames(int argc, char** argv) {
  // True only if each part between commas is a compiler option. An existing file wins over an
  // option of the same name, so a shader file is not swallowed by the list before it.
  const auto namesOptions = [](const std::string& text) {
    if (text.empty() || text.starts_with('-') || std::filesystem::exists(text)) return false;
    // For "A,B" the parts start at 0 and 2, and the next start, 4, is past the size of 3. The
    // comparison includes the size itself, so a trailing comma gives an empty last part that is
    // looked up as well.
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find(',', start), text.size());
      if (!sc::SCFindOption(std::string_view(text).substr(start, end - start))) return false;
      start = end + 1;
    }
    return true;
  };
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const bool isList = argument == "--enable" || argument == "--disable";
    const bool isJoinedList = argument.starts_with("--enable=") || argument.starts_with("--disable=");
    arguments.push_back(argument);
    // The first value is taken without a look at it, so a misspelt name reaches FindOptions and is
    // reported as an unknown option, not as a missing file.
    if (isList && index + 1 < argc) arguments.push_back(argv[++index]);
    // The loop below extends the argument pushed last: "--enable A B x.dxbc" becomes "--enable A,B
    // x.dxbc", and "--enable=A B" becomes "--enable=A,B".
    if (!isList && !isJoinedList) continue;
    while (index + 1 < argc && namesOptions(argv[index + 1])) arguments.back() += ',' + std::string(argv[++index]);
  }
  std::ranges::reverse(arguments);
  return arguments;
}

int Main(int argc, char** argv) {
  CLI::App app("Compiles DXBC shaders as the driver would.", "qorc");
  Options options;
  AddOptions(app, options);
  // A wrong command line gets one line, as every other error does.
  app.failure_message([](const CLI::App* tool, const CLI::Error& error) {
    return tool->get_name() + ": " + Cut(error.what(), kShownOfAnError) + '\n';
  });
  try {
    std::vector<std::string> arguments = JoinOptionNames(argc, argv);
    app.parse(arguments);
    // Process returns for an earlier generation before it reaches PrintPrograms, so without this
    // check the request would be dropped silently.
    if (options.earlierGeneration && options.dump == "code") {
      throw CLI::ValidationError("--dump", "code is printed for generations 13 to 16 alone");
    }
    // Stays inside the try block because the Session constructor throws command line errors too.
    return Run(options);
  } catch (const CLI::ParseError& error) {
    // A request for help also arrives as a ParseError, for which exit returns 0. CLI11's various
    // other codes are all turned into kUsageError.
    return app.exit(error) == 0 ? 0 : kUsageError;
  } catch (const std::exception& error) {
    std::cerr << "qorc: " << Cut(error.what(), kShownOfAnError) << '\n';
    return 1;
  }
}

}  // namespace
}  // namespace qor::qorc

int main(int argc, char** argv) { return qor::qorc::Main(argc, argv); }
