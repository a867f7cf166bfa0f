/*
 * Redirects the standard error descriptor to a temporary file and hands back the last line
 * written, passing earlier lines on. The redirection covers the whole process, so output of other
 * threads is taken too.
 */
#include <unistd.h>

#include <cstdio>

#include "host/runtime/debug_output.h"

namespace qor::host {

DebugOutputCapture::DebugOutputCapture() {
  std::fflush(stderr);
  file_ = std::tmpfile();
  savedError_ = file_ ? dup(STDERR_FILENO) : -1;
  if (savedError_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) Stop();
}

DebugOutputCapture::~DebugOutputCapture() {
  const std::string last = TakeLastLine();
  if (!last.empty()) std::fprintf(stderr, "%s\n", last.c_str());
}

void DebugOutputCapture::Stop() {
  if (savedError_ >= 0) {
    std::fflush(stderr);
    dup2(savedError_, STDERR_FILENO);
    close(savedError_);
    savedError_ = -1;
  }
}

std::string DebugOutputCapture::TakeLastLine() {
  // Restoring the descriptor first keeps the print below from going back into the file.
  Stop();
  if (!file_) return {};
  std::string text;
  std::rewind(file_);
  for (int c; (c = std::fgetc(file_)) != EOF;) text += char(c);
  std::fclose(file_);
  file_ = nullptr;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // For "a\nb\n" the trimmed text is "a\nb": "a" is printed and "b" returned.
  const size_t lineStart = text.rfind('\n');
  if (lineStart == std::string::npos) return text;
  std::fprintf(stderr, "%.*s\n", int(lineStart), text.data());
  return text.substr(lineStart + 1);
}

}  // namespace qor::host
