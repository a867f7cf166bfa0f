// The process as /proc describes it, in the forms that the driver expects.
#include "platform/process.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/posix/testing.h"

namespace qor::platform {
namespace {

std::optional<std::u16string> pathOverride;
std::optional<std::string> commandLineOverride;
// The version of the system that this one stands in for.
constexpr std::pair<u32, u32> kStandInOsVersion{10, 0};
std::pair<u32, u32> osVersion = kStandInOsVersion;

// Writes as much of a text as fits, and keeps it terminated.
template <typename Char>
class TextWriter {
 public:
  explicit TextWriter(std::span<Char> buffer) : buffer_(buffer) { buffer_[0] = 0; }

  void Put(Char character, size_t count = 1) {
    for (; count > 0; --count) {
      if (++length_ >= buffer_.size()) continue;
      buffer_[length_ - 1] = character;
      buffer_[length_] = 0;
    }
  }
  // The buffer's size when the text was cut.
  size_t Length() const { return std::min(length_, buffer_.size()); }

 private:
  std::span<Char> buffer_;
  size_t length_ = 0;
};

// Takes one character off the front of a UTF-8 text.
char32_t TakeCodePoint(std::string_view& text) {
  const u8 lead = u8(text.front());
  const size_t length = std::clamp<size_t>(size_t(std::countl_one(lead)), 1, std::min<size_t>(4, text.size()));
  char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (char next : text.substr(1, length - 1)) code = code << 6 | (u8(next) & 0x3F);
  text.remove_prefix(length);
  return code;
}

// A code point beyond the basic plane takes a high and a low surrogate of ten bits each.
void PutUtf16(TextWriter<char16_t>& writer, char32_t code) {
  constexpr char32_t kFirstSupplementary = 0x10000, kHighSurrogate = 0xD800, kLowSurrogate = 0xDC00;
  constexpr char32_t kSurrogateBits = 0x3FF;
  if (code >= kFirstSupplementary) {
    writer.Put(char16_t(kHighSurrogate + ((code - kFirstSupplementary) >> 10)));
    code = kLowSurrogate + (code & kSurrogateBits);
  }
  writer.Put(char16_t(code));
}

// Backslashes are doubled only where a quotation mark follows them.
void PutQuoted(TextWriter<char>& writer, std::string_view argument) {
  writer.Put('"');
  size_t backslashes = 0;
  for (char character : argument) {
    if (character == '"') writer.Put('\\', backslashes + 1);
    writer.Put(character);
    backslashes = character == '\\' ? backslashes + 1 : 0;
  }
  writer.Put('\\', backslashes);
  writer.Put('"');
}

}  // namespace

size_t ExecutablePath(std::span<char16_t> path) {
  TextWriter writer(path);
  if (pathOverride) {
    for (char16_t unit : *pathOverride) writer.Put(unit);
    return writer.Length();
  }
  char native[PATH_MAX];
  std::string_view rest(native, size_t(std::max<ssize_t>(readlink("/proc/self/exe", native, sizeof(native)), 0)));
  while (!rest.empty()) {
    const char32_t code = TakeCodePoint(rest);
    PutUtf16(writer, code == '/' ? '\\' : code);
  }
  return writer.Length();
}

void CommandLine(std::span<char> text) {
  TextWriter writer(text);
  if (commandLineOverride) {
    for (char character : *commandLineOverride) writer.Put(character);
    return;
  }
  std::FILE* file = std::fopen("/proc/self/cmdline", "r");
  if (!file) return;
  char* argument = nullptr;
  for (size_t capacity = 0; writer.Length() < text.size() && getdelim(&argument, &capacity, 0, file) > 0;) {
    if (writer.Length() != 0) writer.Put(' ');
    PutQuoted(writer, argument);
  }
  std::free(argument);
  std::fclose(file);
}

const char* EnvironmentVariable(const char* name) { return std::getenv(name); }

bool SetPriorityClass(PriorityClass priority) {
  constexpr int kNiceValues[] = {19, 10, 0, -5, -10, -20};
  return setpriority(PRIO_PROCESS, id_t(getpid()), kNiceValues[ToUnderlying(priority)]) == 0;
}

bool IsOsVersionAtLeast(u32 major, u32 minor) { return std::pair(major, minor) <= osVersion; }

void testing::SetExecutablePath(std::optional<std::u16string> path) { pathOverride = std::move(path); }
void testing::SetCommandLine(std::optional<std::string> text) { commandLineOverride = std::move(text); }
void testing::SetOsVersion(std::optional<std::pair<u32, u32>> version) {
  osVersion = version.value_or(kStandInOsVersion);
}

// The debug output of a process without a debugger is its standard error, one write a line so that the lines of
// threads stay whole.
void WriteDebugOutput(std::string_view line) {
  constexpr size_t kLongestLine = 1024;
  char text[kLongestLine + 1];
  const size_t size = std::min(line.size(), kLongestLine);
  std::copy_n(line.data(), size, text);
  text[size] = '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, size + 1);
}

}  // namespace qor::platform
