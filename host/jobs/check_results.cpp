// Compares what a job left in memory with what it expects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "host/jobs/job.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

// Integers of 32 bits must be equal; the tolerance is ignored.
bool Matches(u32 actual, u32 expected, double) { return actual == expected; }
// The operands promote to int, so the difference cannot wrap: 250 against 252 is off by 2.
bool Matches(u8 actual, u8 expected, double tolerance) { return std::abs(actual - expected) <= tolerance; }

bool Matches(float actual, float expected, double tolerance) {
  // A tolerance relative to an infinity would let anything pass.
  if (std::isinf(expected)) return actual == expected;
  // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.01 allows 0.01
  // around 0.5 but 1 around 100. A NaN never matches, not even an expected NaN.
  return actual == expected || std::abs(double{actual} - expected) <= tolerance * std::max(1.0f, std::abs(expected));
}

template <typename T>
std::string Show(T value) {
  // Nine significant digits tell any two floats apart, and the unary plus makes a u8 print as a
  // number instead of a character.
  std::ostringstream text;
  text.precision(9);
  text << +value;
  if constexpr (std::is_same_v<T, u32>) text << " (0x" << std::hex << value << ')';
  return text.str();
}

// Stops at the first mismatch. Both byte vectors must have the same size, which CheckResults tests
// first, since the loop's bound comes from `result` alone.
template <typename T>
void Compare(const std::string& name, const Bytes& result, const Expectation& expectation) {
  for (size_t i = 0; i < result.size() / sizeof(T); ++i) {
    T actual, expected;
    std::memcpy(&actual, &result[i * sizeof(T)], sizeof(T));
    std::memcpy(&expected, &expectation.bytes[i * sizeof(T)], sizeof(T));
    if (!Matches(actual, expected, expectation.tolerance)) {
      throw Error(name + '[' + std::to_string(i) + "] is " + Show(actual) + ", expected " + Show(expected));
    }
  }
}

}  // namespace

// Results that the job has no expectation for are ignored.
void CheckResults(const Job& job, const JobResults& results) {
  for (const auto& [name, expectation] : job.expect) {
    if (!results.contains(name)) throw Error("the job expects " + name + ", which it does not write");
    const Bytes& result = results.at(name);
    if (result.size() != expectation.bytes.size()) {
      throw Error(name + " has " + std::to_string(result.size()) + " bytes, expected " +
                  std::to_string(expectation.bytes.size()));
    }
    switch (expectation.type) {
      case DataType::U32: Compare<u32>(name, result, expectation); break;
      case DataType::F32: Compare<float>(name, result, expectation); break;
      case DataType::U8: Compare<u8>(name, result, expectation); break;
    }
  }
}

}  // namespace qor::host
