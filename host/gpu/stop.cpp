// Formatting and throwing of faults.
#include "host/gpu/stop.h"

#include <cstdarg>
#include <cstdio>

namespace qor::gpu {
namespace {

[[gnu::format(printf, 1, 0)]] std::string PrintList(const char* format, va_list arguments) {
  // The text lives on the stack until the return copies it into a string. vsnprintf cuts a longer
  // message to 1023 characters and still ends it with a null.
  char text[1024];
  std::vsnprintf(text, sizeof(text), format, arguments);
  return text;
}

}  // namespace

std::string Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = PrintList(format, arguments);
  va_end(arguments);
  return text;
}

void Stop(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The message must be complete before va_end, after which the arguments can't be read.
  Fault fault{PrintList(format, arguments)};
  va_end(arguments);
  throw fault;
}

}  // namespace qor::gpu
