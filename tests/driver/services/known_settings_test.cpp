// The catalogue of the registry values that the driver reads, by which tools refuse a setting before the driver
// misreads it.
#include "driver/services/settings/known_settings.h"

#include <gmock/gmock.h>

#include "driver/d3d12/pipeline/shader/compile_client.h"

namespace qor {
namespace {

TEST(KnownSettings, HoldEveryBlockAndTheValuesReadOneByOne) {
  // One value of each block of settings, of each of their types, and of those read one by one; case does not count.
  const std::pair<const char*, SettingForm> kCases[] = {
      {"e6eed7277d30d0c2ccd55b4600e7501bcccc09a5", SettingForm::Unsigned},  // the adapter's
      {"bc8c46eb258e89b5d136555be5cdb2caf066cf13", SettingForm::Truth},     // the hardware layer's
      {"04e741093186c216f0c8bb6af77556b422edb7c0", SettingForm::Unsigned},  // the Direct3D 12 objects'
      {"d144d714bf7512e53e15669cca14238c2bbd28e3", SettingForm::Real},      // one GPU's
      {"Tessellation", SettingForm::Real},
      {"logevent", SettingForm::Unsigned},
      {"VantorAI", SettingForm::Unsigned},
      {"COMPILERDISABLE", SettingForm::OptionNames},
  };
  for (const auto& [name, form] : kCases) {
    const std::optional<KnownSetting> setting = FindKnownSetting(name);
    ASSERT_TRUE(setting) << name;
    EXPECT_EQ(setting->form, form) << name;
  }
  // A derived setting has no registry value, so the empty name finds none.
  for (const char* name : {"", "Foo", "CompilerLevels"}) EXPECT_FALSE(FindKnownSetting(name)) << name;
}

TEST(KnownSettings, RefuseWhatTheDriverWouldMisread) {
  using namespace compiler_setting;
  const KnownSetting truth{"T", SettingForm::Truth}, integer{"I", SettingForm::Integer},
      whole{"U", SettingForm::Unsigned}, real{"R", SettingForm::Real};
  struct Case {
    const KnownSetting& setting;
    std::vector<std::string> taken, refused;
  };
  const Case kCases[] = {
      {truth, {"0", "1"}, {"2", "", "true", " 1"}},
      {integer, {"-5", "0x7fffffff", "010"}, {"2147483648", "-2147483649", "5x", "08", "--1", "99999999999999999999"}},
      {whole, {"0", "0x10", "4294967295"}, {"-1", "4294967296", "1 ", "+1", "abc", "", "0x", "-", "0x1g"}},
      {real, {"1.5", "-2e3", "0"}, {"inf", "nan", "x", "", "1.5f"}},
      {kLevel, {"0", "2"}, {"1", "3"}},
      {kVectorRegisters, {"1", "256"}, {"0", "257"}},
      {kDisable, {"Peephole", "Peephole,Schedule"}, {"", "Nope", "Peephole,", "Peephole,,Schedule"}},
  };
  for (const auto& [setting, taken, refused] : kCases) {
    for (const std::string& text : taken) EXPECT_EQ(RefuseSettingValue(setting, text), std::nullopt) << text;
    for (const std::string& text : refused) EXPECT_NE(RefuseSettingValue(setting, text), std::nullopt) << text;
  }
  EXPECT_EQ(RefuseSettingValue(kLevel, "1"), "CompilerLevel takes 0 or 2, not \"1\"");
  EXPECT_EQ(RefuseSettingValue(whole, std::string(256, '1')), "U takes at most 255 characters");
  std::string names = "Xnack";
  for (int count = 1; count < 32; ++count) names += ",Xnack";
  EXPECT_EQ(RefuseSettingValue(kEnable, names), std::nullopt);
  EXPECT_EQ(RefuseSettingValue(kEnable, names + ",Xnack"), "CompilerEnable takes at most 32 names");
}

TEST(KnownSettings, AnAssignmentNeedsAKnownNameAndAValueThatItTakes) {
  EXPECT_EQ(RefuseSettingAssignment("CompilerLevel=0"), std::nullopt);
  EXPECT_EQ(RefuseSettingAssignment("Foo=1"), "no setting is called \"Foo\"");
  EXPECT_EQ(RefuseSettingAssignment("=1"), "a setting needs a name before its \"=\"");
  EXPECT_EQ(RefuseSettingAssignment("CompilerLevel"), "expected NAME=VALUE");
  EXPECT_EQ(RefuseSettingAssignment("CompilerLevel=x=1"), "CompilerLevel takes 0 or 2, not \"x=1\"");
}

}  // namespace
}  // namespace qor
