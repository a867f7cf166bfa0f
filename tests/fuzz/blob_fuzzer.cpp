// Any bytes, offered as a pipeline blob, are refused or give a pipeline that can be bound and saved again.
#include "host/runtime/commands.h"
#include "host/runtime/error.h"
#include "host/runtime/pipeline.h"
#include "tests/support/driver_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const qor::u8* data, size_t size) {
  using namespace qor;
  static test::Driver driver;
  try {
    const host::Pipeline pipeline(driver.device, std::span(data, size));
    host::CommandList list(driver.device);
    list.Call(&ddi::CommandListFuncs::setPipelineState, pipeline);
    list.Close();
    (void)pipeline.Serialize();
  } catch (const host::CallError&) {
  }
  return 0;
}
