// A device of the statically linked driver, on a kernel stand-in of its own.
#pragma once

#include <gtest/gtest.h>

#include "host/runtime/device.h"

namespace qor::test {

struct Driver {
  explicit Driver(const host::ChipProfile& chip = host::DefaultChipProfile()) : kernel(chip) {}

  host::DriverLibrary library{DllMain, OpenAdapter12};
  host::Kernel kernel;
  host::Adapter adapter{library, kernel};
  host::Device device{adapter};
};

// Derive a suite from this, and name it in QOR_ON_EACH_CHIP, to have its TEST_P cases run on every chip.
class DriverTest : public testing::TestWithParam<host::ChipProfile>, public Driver {
 public:
  DriverTest() : Driver(GetParam()) {}
};

inline std::string ChipTestName(const testing::TestParamInfo<host::ChipProfile>& info) {
  return std::to_string(info.param.family) + '_' + std::to_string(info.param.revision);
}

}  // namespace qor::test

#define QOR_ON_EACH_CHIP(Suite)                                                                                       \
  INSTANTIATE_TEST_SUITE_P(Chips, Suite,                                                                              \
                           testing::ValuesIn(::qor::host::ChipProfiles().begin(), ::qor::host::ChipProfiles().end()), \
                           ::qor::test::ChipTestName)
