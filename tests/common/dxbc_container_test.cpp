/*
 * Parses a compiled hull shader read from disk and checks what the parser finds in it, then checks
 * that it refuses the same bytes when they are cut short or when their size field is too small.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "common/dxbc/container.h"
#include "tests/support/test_files.h"

namespace qor::dxbc {
namespace {

std::vector<u8> HullShader() {
  std::ifstream file(test::TestFile("jobs/tessellation.hs.dxbc"), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(DxbcContainer, NamesEachTessellationFactor) {
  const std::optional<Container> container = ParseContainer(HullShader());
  ASSERT_TRUE(container);
  EXPECT_EQ(container->Type(), ProgramType::Hull);
  // The program's second word holds its length in words, the leading words included.
  EXPECT_EQ(container->program.size(), container->program[1]);
  EXPECT_EQ(container->inputs.at(0).componentType, ComponentType::Float);

  std::vector<SystemValue> factors;
  // Patch constants without a system value are passed over, so only the factors are compared, in
  // signature order.
  for (const SignatureElement& element : container->patchConstants) {
    if (element.systemValue != SystemValue::Undefined) factors.push_back(element.systemValue);
  }
  using enum SystemValue;
  EXPECT_EQ(factors, (std::vector{TriEdgeU, TriEdgeV, TriEdgeW, TriInside}));
}

TEST(DxbcContainer, RefusesEveryTruncation) {
  const std::vector<u8> bytes = HullShader();
  for (size_t size = 0; size < bytes.size(); ++size) EXPECT_FALSE(ParseContainer({bytes.data(), size})) << size;
}

TEST(DxbcContainer, NoChunkReachesPastTheSizeTheContainerGives) {
  constexpr size_t kSizeOffset = 24;
  std::vector<u8> bytes = HullShader();
  u32 size = 0;
  std::memcpy(&size, &bytes[kSizeOffset], sizeof size);
  // Confirms that the offset really holds the total size before the test changes it.
  ASSERT_EQ(size, bytes.size());
  // All the bytes are still there, but the stated end now lies one word before the real one.
  size -= 4;
  std::memcpy(&bytes[kSizeOffset], &size, sizeof size);
  EXPECT_FALSE(ParseContainer(bytes));
}

}  // namespace
}  // namespace qor::dxbc
