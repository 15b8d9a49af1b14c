// The VardelOrvanthe bundle itself, loaded with dlopen as a DAW loads it: identity, parameters and
// programs as a host sees them, processing in every sample format and layout, state and tail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "allocation_guard.h"
#include "host/hosted_plugin.h"
#include "one_cut_state.h"
#include "parameter_table.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/string128.h"
#include "speech_over_resonances.h"

#if defined(_WIN32)
#include <windows.h>
#include <shlobj.h>
#endif

namespace vardel::vst3::test {
namespace {

// Instances read and write their settings folder: on Linux, one in the temporary folder. The
// Windows suite runs in a Wine prefix made for the run and uses its real settings folder.
class ProductEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
#if !defined(_WIN32)
    const auto dir = std::filesystem::temp_directory_path() / "vardel-vst3-module-test";
    std::filesystem::create_directories(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
#endif
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ProductEnvironment);

host::Vst3Module& Product() {
  static host::Vst3Module module(VARDEL_PRODUCT_BUNDLE);
  return module;
}

TEST(VardelModule, FactoryAndClassInformationFieldByField) {
  auto** factory = Product().Factory();
  v3_factory_info vendor{};
  ASSERT_EQ(Vtbl(factory)->get_factory_info(factory, &vendor), kResultOk);
  EXPECT_STREQ(vendor.vendor, "Vardel");
  EXPECT_STRNE(vendor.url, "");
  EXPECT_NE(std::strchr(vendor.email, '@'), nullptr);
  EXPECT_EQ(vendor.flags, 16);
  ASSERT_EQ(Vtbl(factory)->num_classes(factory), 1);
  auto getFactory = reinterpret_cast<v3_plugin_factory** (*)()>(Product().Symbol("GetPluginFactory"));
  v3_plugin_factory** again = getFactory();
  EXPECT_EQ(again, factory);  // one factory, a reference for each caller
  EXPECT_EQ(Release(again), 1u);

  // 0xF2AEE70D, 0x00DE4F4E, 'Vrdl', 'gCUy': Windows hosts read a GUID (the first word and the two
  // halves of the second least significant byte first), the others every word most significant
  // byte first.
  const uint8_t mostSignificantFirst[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                            'V',  'r',  'd',  'l',  'g',  'C',  'U',  'y'};
  const uint8_t comCompatible[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                     'V',  'r',  'd',  'l',  'g',  'C',  'U',  'y'};
  const bool windows = std::string_view(VARDEL_DELIVERABLE_NAME) == "win-vst3";
  const uint8_t* expectedId = windows ? comCompatible : mostSignificantFirst;
  auto** f2 = reinterpret_cast<v3_plugin_factory_2**>(factory);
  v3_class_info_2 info{};
  ASSERT_EQ(Vtbl(f2)->get_class_info_2(f2, 0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.class_id, expectedId, 16), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "VardelOrvanthe");
  EXPECT_EQ(info.class_flags, 2u);
  EXPECT_STREQ(info.sub_categories, "Fx|Equalizer");
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.version, "1.1.2");
  EXPECT_STREQ(info.sdk_version, "VST 3.7.7");
}

// The text a host reads a class ID from: the four 32-bit words in hexadecimal, whatever byte
// order the binary layout of this platform gives them (a GUID's first word and the halves of its
// second stored least significant byte first).
std::string ClassIdText(const v3_tuid id) {
  const bool comCompatible = std::string_view(VARDEL_DELIVERABLE_NAME) == "win-vst3";
  static constexpr int kComOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    const auto byte = static_cast<uint8_t>(id[comCompatible ? kComOrder[i] : static_cast<int>(i)]);
    text += "0123456789ABCDEF"[byte >> 4];
    text += "0123456789ABCDEF"[byte & 15];
  }
  return text;
}

// A host that scans the bundle's module information instead of loading the module must see what
// a loading host sees. A class without a vendor of its own is shown under the factory's vendor,
// so that is what the file must name.
TEST(VardelModule, ModuleInformationInTheBundleIsWhatALoadingHostSees) {
  std::ifstream file(std::filesystem::path(VARDEL_PRODUCT_BUNDLE) / "Contents" / "Resources" / "moduleinfo.json");
  ASSERT_TRUE(file);
  const auto info = nlohmann::json::parse(file);
  auto** factory = Product().Factory();
  v3_factory_info vendor{};
  ASSERT_EQ(Vtbl(factory)->get_factory_info(factory, &vendor), kResultOk);
  auto** f2 = reinterpret_cast<v3_plugin_factory_2**>(factory);
  v3_class_info_2 cls{};
  ASSERT_EQ(Vtbl(f2)->get_class_info_2(f2, 0, &cls), kResultOk);
  const std::string classVendor = cls.vendor[0] != '\0' ? cls.vendor : vendor.vendor;
  nlohmann::json subCategories = nlohmann::json::array();
  std::istringstream categories(cls.sub_categories);
  for (std::string category; std::getline(categories, category, '|');) subCategories.push_back(category);

  EXPECT_EQ(info.at("Name"), cls.name);
  EXPECT_EQ(info.at("Version"), cls.version);
  const auto& factoryInfo = info.at("Factory Info");
  EXPECT_EQ(factoryInfo.at("Vendor"), vendor.vendor);
  EXPECT_EQ(factoryInfo.at("URL"), vendor.url);
  EXPECT_EQ(factoryInfo.at("E-Mail"), vendor.email);
  // The factory's flag bits as the file spells them out.
  constexpr int32_t kClassesDiscardable = 1, kComponentNonDiscardable = 8, kUnicode = 16;
  const auto& flags = factoryInfo.at("Flags");
  EXPECT_EQ(flags.at("Unicode"), (vendor.flags & kUnicode) != 0);
  EXPECT_EQ(flags.at("Classes Discardable"), (vendor.flags & kClassesDiscardable) != 0);
  EXPECT_EQ(flags.at("Component Non Discardable"), (vendor.flags & kComponentNonDiscardable) != 0);
  ASSERT_EQ(info.at("Classes").size(), 1u);
  const auto& c = info.at("Classes")[0];
  EXPECT_EQ(c.at("CID"), ClassIdText(cls.class_id));
  EXPECT_EQ(c.at("Category"), cls.category);
  EXPECT_EQ(c.at("Name"), cls.name);
  EXPECT_EQ(c.at("Vendor"), classVendor);
  EXPECT_EQ(c.at("Version"), cls.version);
  EXPECT_EQ(c.at("SDKVersion"), cls.sdk_version);
  EXPECT_EQ(c.at("Sub Categories"), subCategories);
  EXPECT_EQ(c.at("Class Flags"), cls.class_flags);
  EXPECT_EQ(c.at("Cardinality"), cls.cardinality);
}

#if defined(_WIN32)
// No WebView2 in this build: hosts show their generic controls.
TEST(VardelModule, TheWindowsModuleOffersNoEditorView) {
  host::HostedPlugin plugin(Product());
  auto** ctrl = plugin.Controller();
  EXPECT_EQ(Vtbl(ctrl)->create_view(ctrl, "editor"), nullptr);
}

// The module's instances keep their settings in the user's local application data (inside the
// Wine prefix of the run): a new instance makes the folder.
TEST(VardelModule, AnInstanceMakesTheSettingsFolderInTheUsersLocalApplicationData) {
  wchar_t base[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)));
  host::HostedPlugin plugin(Product());
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(base) / L"VardelOrvanthe"));
}
#endif

TEST(VardelModule, InstancesCreatedFromTwoThreadsBothWork) {
  std::unique_ptr<host::HostedPlugin> a, b;
  std::thread ta([&] { a = std::make_unique<host::HostedPlugin>(Product()); });
  std::thread tb([&] { b = std::make_unique<host::HostedPlugin>(Product()); });
  ta.join();
  tb.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->SaveState().value(), b->SaveState().value());
  EXPECT_EQ(a->Parameters().size(), 8u);
}

TEST(VardelModule, ParametersAsAHostSeesThem) {
  host::HostedPlugin plugin(Product());
  ExpectHostParameters(plugin, 13);
  auto** ctrl = plugin.Controller();
  EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 4, 0.5), 20.0 * std::sqrt(50.0), 1e-6);
  EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 5, 0.5), 1000.0 * std::sqrt(20.0), 1e-6);

  struct Text {
    v3_param_id id;
    double plain;
    const char* text;
  };
  for (const Text& t : {Text{0, 80.3125, "80"}, Text{1, 1, "on"}, Text{2, 0, "off"}, Text{3, 0, "Auto"},
                        Text{3, 1, "From Play to Stop"}, Text{4, 40, "40.0"}, Text{5, 4000, "4000.0"}}) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(plugin.TextFromNormalised(t.id, plugin.PlainToNormalised(t.id, t.plain)), t.text);
    const auto back = plugin.NormalisedFromText(t.id, t.text);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, t.id, *back), std::trunc(t.plain), 1e-9);
  }
}

TEST(VardelModule, ProgramSelectorListsTheFourteenPresets) {
  host::HostedPlugin plugin(Product());
  void* obj = nullptr;
  ASSERT_EQ(QueryInterface(plugin.Component(), v3_unit_information_iid, &obj), kResultOk);
  auto** units = static_cast<v3_unit_information**>(obj);
  v3_program_list_info list{};
  ASSERT_EQ(Vtbl(units)->get_program_list_info(units, 0, &list), kResultOk);
  ASSERT_EQ(list.programCount, 14);
  const char* names[] = {"Empty",          "Bass Guitar",     "Distorted Guitar", "Drums Bus",  "Drums Kick",
                         "Drums Overheads", "Drums Room",     "Drums Snare",      "Drums Tom",  "Guitars Bus",
                         "Master Full Band", "Synth & Keyboards", "Vocal Bus",    "Vocals"};
  for (int32_t i = 0; i < 14; ++i) {
    v3_str_128 name{};
    ASSERT_EQ(Vtbl(units)->get_program_name(units, list.id, i, name), kResultOk);
    EXPECT_EQ(Utf16ToUtf8(name), names[i]);
  }
  Release(obj);
  // "Drums Kick" through the program selector.
  const auto kick = plugin.NormalisedFromText(kProgramParamId, "Drums Kick");
  ASSERT_TRUE(kick.has_value());
  auto** ctrl = plugin.Controller();
  ASSERT_EQ(Vtbl(ctrl)->set_parameter_normalised(ctrl, kProgramParamId, *kick), kResultOk);
  EXPECT_EQ(plugin.TextFromNormalised(0, plugin.ControllerValue(0)), "80");
  EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 0, plugin.ControllerValue(0)), 80.3125, 1e-9);
  EXPECT_EQ(plugin.TextFromNormalised(3, plugin.ControllerValue(3)), "Auto");
  EXPECT_EQ(plugin.TextFromNormalised(4, plugin.ControllerValue(4)), "40.0");
  EXPECT_EQ(plugin.TextFromNormalised(5, plugin.ControllerValue(5)), "4000.0");
}

template <class T>
void ExpectUnchangedWhileLearning(int channels) {
  SCOPED_TRACE(::testing::Message() << channels << " channels, " << sizeof(T) * 8 << "-bit");
  host::HostedPlugin plugin(Product());
  ASSERT_TRUE(plugin.SetChannels(channels));
  ASSERT_TRUE(plugin.Start(44100, 512, sizeof(T) == 8));
  std::vector<std::vector<T>> in(static_cast<std::size_t>(channels), std::vector<T>(512));
  std::vector<std::vector<T>> out = in;
  std::vector<T*> pin, pout;
  for (std::size_t c = 0; c < in.size(); ++c) {
    pin.push_back(in[c].data());
    pout.push_back(out[c].data());
  }
  for (int block = 0; block < 8; ++block) {
    for (std::size_t c = 0; c < in.size(); ++c)
      for (int i = 0; i < 512; ++i)
        in[c][static_cast<std::size_t>(i)] =
            static_cast<T>(0.3 * std::sin(0.02 * (block * 512 + i) + static_cast<double>(c)));
    ASSERT_EQ(plugin.Process(pin.data(), pout.data(), channels, 512, {.playing = true}), kResultOk);
    // No cut touches the audio before learning has completed.
    for (std::size_t c = 0; c < in.size(); ++c) ASSERT_EQ(out[c], in[c]) << "block " << block;
  }
}

TEST(VardelModule, ProcessingFloatAndDoubleMonoAndStereo) {
  ExpectUnchangedWhileLearning<float>(1);
  ExpectUnchangedWhileLearning<float>(2);
  ExpectUnchangedWhileLearning<double>(1);
  ExpectUnchangedWhileLearning<double>(2);
}

TEST(VardelModule, AutomationInABlockTakesEffectFromItsFirstFrame) {
  host::HostedPlugin plugin(Product());
  ASSERT_TRUE(plugin.Start(48000, 256, true));
  std::vector<double> l(256), r(256), ol(256, 9.0), or_(256, 9.0);
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.5 * std::sin(0.03 * static_cast<double>(i));
  double* in[2] = {l.data(), r.data()};
  double* out[2] = {ol.data(), or_.data()};
  // "Delta" while learning: nothing is filtered yet, so what the cuts remove is silence.
  plugin.QueueChange(1, 0.0, 0);
  plugin.QueueChange(1, 1.0, 200);
  ASSERT_EQ(plugin.Process(in, out, 2, 256, {.playing = true}), kResultOk);
  for (std::size_t i = 0; i < ol.size(); ++i) ASSERT_EQ(ol[i], 0.0) << i;
  plugin.QueueChange(1, 1.0, 0);
  plugin.QueueChange(1, 0.0, 255);
  ASSERT_EQ(plugin.Process(in, out, 2, 256, {.playing = true}), kResultOk);
  // Off from the first frame, faded over 5 ms (240 frames): the input returns from frame 0 on.
  EXPECT_GT(std::abs(ol[100]), 0.0);
  EXPECT_LT(std::abs(ol[100]), std::abs(l[100]));
  for (std::size_t i = 240; i < ol.size(); ++i) ASSERT_EQ(ol[i], l[i]) << i;
  EXPECT_EQ(plugin.ControllerValue(1), 0.0);
}

TEST(VardelModule, StateSavedThenRestoredIntoANewInstanceGivesTheSameBytes) {
  host::HostedPlugin source(Product());
  ASSERT_TRUE(source.Start(48000, 256, false));
  source.QueueChange(0, 0.3);
  source.QueueChange(3, 1.0);
  source.QueueChange(kHostBypassParamId, 1.0);
  ASSERT_EQ(source.Flush(), kResultOk);
  const auto saved = source.SaveState().value();
  int32_t length = 0;
  std::memcpy(&length, saved.data(), 4);
  ASSERT_EQ(saved.size(), 4u + static_cast<std::size_t>(length) + 4u);
  const std::string text(saved.begin() + 4, saved.begin() + 4 + length);
  EXPECT_EQ(text.rfind("{\"filters\":[", 0), 0u);
  EXPECT_NE(text.find("{\"name\":\"Effect amount\",\"value\":30.0}"), std::string::npos);
  int32_t flag = 0;
  std::memcpy(&flag, saved.data() + saved.size() - 4, 4);
  EXPECT_EQ(flag, 1);

  host::HostedPlugin target(Product());
  ASSERT_TRUE(target.LoadState(saved, 100));
  EXPECT_EQ(target.SaveState().value(), saved);
  EXPECT_EQ(target.ControllerValue(kHostBypassParamId), 1.0);
  EXPECT_DOUBLE_EQ(target.ControllerValue(0), 0.3);
}

TEST(VardelModule, AStreamWithoutTheFlagReportsFailureAfterSettingTheValues) {
  host::HostedPlugin source(Product());
  ASSERT_TRUE(source.Start(48000, 256, false));
  source.QueueChange(0, 0.3);
  ASSERT_EQ(source.Flush(), kResultOk);
  auto saved = source.SaveState().value();
  saved.resize(saved.size() - 4);

  host::HostedPlugin target(Product());
  host::MemoryStream stream(saved);
  EXPECT_NE(Vtbl(target.Component())->set_state(target.Component(), stream.AsStream()), kResultOk);
  const auto after = target.SaveState().value();
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end() - 4), saved);  // the plug-in took the values
  EXPECT_DOUBLE_EQ(target.ControllerValue(0), 0.5);                       // the host side did not
}

TEST(VardelModule, DamagedAndForeignStatesReportFailureAndChangeNothing) {
  host::HostedPlugin source(Product());
  ASSERT_TRUE(source.Start(48000, 256, false));
  source.QueueChange(0, 0.3);
  ASSERT_EQ(source.Flush(), kResultOk);
  const auto saved = source.SaveState().value();
  const std::string text(saved.begin(), saved.end());
  auto replaced = [&](const std::string& what, const std::string& with) {
    std::string changed = text;
    changed.replace(changed.find(what), what.size(), with);
    return std::vector<uint8_t>(changed.begin(), changed.end());
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"cut to 1000 bytes", std::vector<uint8_t>(saved.begin(), saved.begin() + 1000)},
      {"cut to 300 bytes", std::vector<uint8_t>(saved.begin(), saved.begin() + 300)},
      {"a later version's \"filtersSetup\"", replaced("\"filtersSetup\":false", "\"filtersSetup\":2")},
      {"overwritten text", replaced("\"params\":[", "\"params\":\xff\xfe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::HostedPlugin target(Product());
    const auto before = target.SaveState().value();
    host::MemoryStream stream(c.bytes);
    EXPECT_NE(Vtbl(target.Component())->set_state(target.Component(), stream.AsStream()), kResultOk);
    EXPECT_EQ(target.ControllerValue(1), 0.0);  // "Delta"
    EXPECT_EQ(target.ControllerValue(2), 0.0);  // "Bypass"
    EXPECT_EQ(target.ControllerValue(kHostBypassParamId), 0.0);
    EXPECT_DOUBLE_EQ(target.ControllerValue(0), 0.5);
    EXPECT_EQ(target.SaveState().value(), before);
  }
}

TEST(VardelModule, TailIsAnnouncedForLogicOnly) {
  for (const char* name : {"Logic Pro", "Bitwig Studio"}) {
    host::HostedPlugin plugin(Product(), name);
    ASSERT_TRUE(plugin.Start(44100, 512, false));
    EXPECT_EQ(plugin.TailSamples(), std::string(name) == "Logic Pro" ? 0xffffffu : 0u) << name;
  }
}

TEST(VardelModule, ProcessingWithAutomationAllocatesNothing) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows module carries its own operator new, which a host's guard cannot see";
#endif
  host::HostedPlugin plugin(Product());
  ASSERT_TRUE(plugin.Start(48000, 256, false));
  std::vector<float> l(1000, 0.1f), r(1000, -0.1f);
  float* io[2] = {l.data(), r.data()};
  ASSERT_EQ(plugin.Process(io, io, 2, 256, {.playing = true}), kResultOk);  // first block may settle
  vardel::test::AllocationGuard guard;
  for (int block = 0; block < 50; ++block) {
    plugin.QueueChange(0, (block % 10) / 10.0, block % 7);
    plugin.QueueChange(1, block % 2);
    plugin.QueueChange(5, 0.8);
    ASSERT_EQ(plugin.Process(io, io, 2, block % 3 == 0 ? 1 : 256, {.playing = block < 40}), kResultOk);
  }
  EXPECT_EQ(guard.Count(), 0u);
}

TEST(VardelModule, AProgramChangeInABlockAllocatesNothingAndRestoresOnTheUiThread) {
  host::HostedPlugin plugin(Product());
  ASSERT_TRUE(plugin.Start(48000, 256, false));
  std::vector<float> l(256, 0.1f), r(256, -0.1f);
  float* io[2] = {l.data(), r.data()};
  ASSERT_EQ(plugin.Process(io, io, 2, 256, {.playing = true}), kResultOk);
  const auto vocals = plugin.NormalisedFromText(kProgramParamId, "Vocals");
  ASSERT_TRUE(vocals.has_value());
  {
    vardel::test::AllocationGuard guard;
    plugin.QueueAutomation(kProgramParamId, *vocals, 17);
    ASSERT_EQ(plugin.Process(io, io, 2, 256, {.playing = true}), kResultOk);
    plugin.QueueAutomation(kProgramParamId, *vocals, 0);
    ASSERT_EQ(plugin.Process(io, io, 2, 256, {.playing = true}), kResultOk);
    EXPECT_EQ(guard.Count(), 0u);
  }
  // The host's next read from its UI thread finds the preset restored.
  EXPECT_EQ(plugin.ControllerValue(kProgramParamId), *vocals);
  auto** ctrl = plugin.Controller();
  EXPECT_EQ(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 0, plugin.ControllerValue(0)), 69.6875);
  EXPECT_EQ(plugin.TextFromNormalised(3, plugin.ControllerValue(3)), "From Play to Stop");
  EXPECT_EQ(plugin.TextFromNormalised(4, plugin.ControllerValue(4)), "200.0");
  EXPECT_EQ(plugin.TextFromNormalised(5, plugin.ControllerValue(5)), "10000.0");
}

// Speech over a room that rings at a few narrow resonances, both channels alike, played through
// an instance block by block; channel 0 of the output is kept.
std::vector<double> SpeechMaterial(double seconds, unsigned seed) {
  vardel::test::SpeechOverResonances source(48000, {700.0, 1250.0, 2900.0, 4700.0}, seed);
  std::vector<double> x(static_cast<std::size_t>(seconds * 48000));
  source.Fill(x.data(), static_cast<int>(x.size()));
  return x;
}

struct Player {
  static constexpr int kBlock = 256;
  explicit Player(host::HostedPlugin& hosted) : plugin(hosted) {}
  void Play(const std::vector<double>& x, std::size_t fromBlock, std::size_t blocks, bool playing) {
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), or_(kBlock);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), or_.data()};
    for (std::size_t b = fromBlock; b < fromBlock + blocks; ++b) {
      std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(b * kBlock), kBlock, l.begin());
      r = l;
      ASSERT_EQ(plugin.Process(in, out, 2, kBlock, {.playing = playing}), kResultOk);
      heard.insert(heard.end(), ol.begin(), ol.end());
    }
  }
  host::HostedPlugin& plugin;
  std::vector<double> heard;
};

double WindowDb(const std::vector<double>& x, std::size_t start, std::size_t n) {
  double sum = 0;
  for (std::size_t i = start; i < start + n; ++i) sum += x[i] * x[i];
  return 10 * std::log10(sum / static_cast<double>(n) + 1e-30);
}

// A stop ends "From Play to Stop" learning once it has lasted half a second: the cuts start in the
// stop's kStopBlocks-th block.
constexpr std::size_t kStopBlocks = (48000 / 2 + Player::kBlock - 1) / Player::kBlock;

// Learning in "From Play to Stop" with "Effect amount" at 100 % for learnBlocks blocks.
void Learn(host::HostedPlugin& plugin, Player& player, const std::vector<double>& x, std::size_t learnBlocks) {
  ASSERT_TRUE(plugin.Start(48000, Player::kBlock, true));
  plugin.QueueChange(0, 1.0);
  plugin.QueueChange(3, 1.0);
  player.Play(x, 0, learnBlocks, true);
}

// The plug-in's state document inside a host state (int32 length, the text, the host's flag).
nlohmann::json StateDocumentOf(const std::vector<uint8_t>& state) {
  std::int32_t length = 0;
  std::memcpy(&length, state.data(), 4);
  return nlohmann::json::parse(state.begin() + 4, state.begin() + 4 + length);
}

// How far each 5 ms window of the first 60 ms of `heard` from startBlock on lies above the same
// audio x through a twin that restored `state` and has been filtering with it for `preRollBlocks`
// already (a second: its cuts are steady; none: they start from rest in startBlock, as a new
// instance's do), in dB.
std::vector<double> OverTheTwin(const std::vector<double>& heard, const std::vector<double>& x, std::size_t startBlock,
                                const std::vector<uint8_t>& state, std::size_t preRollBlocks) {
  const std::size_t window = 240;
  host::HostedPlugin twin(Product());
  EXPECT_TRUE(twin.LoadState(state));
  EXPECT_TRUE(twin.Start(48000, Player::kBlock, true));
  Player steady(twin);
  steady.Play(x, startBlock - preRollBlocks, preRollBlocks + 20, false);
  std::vector<double> over;
  for (std::size_t w = 0; w < 12; ++w) {
    over.push_back(WindowDb(heard, startBlock * Player::kBlock + w * window, window) -
                   WindowDb(steady.heard, preRollBlocks * Player::kBlock + w * window, window));
  }
  return over;
}

std::vector<double> OverTheSteadyLevel(const std::vector<double>& heard, const std::vector<double>& x,
                                       std::size_t startBlock, const std::vector<uint8_t>& state) {
  return OverTheTwin(heard, x, startBlock, state, 48000 / Player::kBlock);
}

// When learning completes the cuts start whole: the first 60 ms of filtered output stay within
// 1 dB, 5 ms window by 5 ms window, of the same audio through an instance that has been filtering
// it with the same learned state for a second already.
TEST(VardelModule, AfterLearningTheFirstSixtyMillisecondsStayAtTheSteadyLevel) {
  const std::vector<double> x = SpeechMaterial(8, 11);
  const std::size_t learnBlocks = 6 * 48000 / Player::kBlock;
  host::HostedPlugin learner(Product());
  Player heard(learner);
  Learn(learner, heard, x, learnBlocks);
  heard.Play(x, learnBlocks, kStopBlocks + 20, false);
  const auto state = learner.SaveState().value();
  ASSERT_TRUE(StateDocumentOf(state)["filtersSetup"].get<bool>());

  const std::vector<double> over = OverTheSteadyLevel(heard.heard, x, learnBlocks + kStopBlocks - 1, state);
  for (std::size_t w = 0; w < over.size(); ++w) EXPECT_NEAR(over[w], 0.0, 1.0) << "window " << w;
}

// However the peak list moves while it learns on speech, no frequency ends up with more than the
// deepest learned cut, 18 dB, and no two bands share a frequency.
TEST(VardelModule, LearnedCutsOnSpeechNeverExceedEighteenDecibelsAtAnyFrequency) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<double> x = SpeechMaterial(11, seed);
    host::HostedPlugin plugin(Product());
    Player player(plugin);
    Learn(plugin, player, x, 10 * 48000 / Player::kBlock);
    player.Play(x, 10 * 48000 / Player::kBlock, kStopBlocks, false);
    const auto document = StateDocumentOf(plugin.SaveState().value());
    ASSERT_TRUE(document["filtersSetup"].get<bool>());
    std::map<double, double> cutAt;
    int enabled = 0;
    for (const auto& band : document["filters"]) {
      if (!band["e"].get<bool>()) continue;
      ++enabled;
      cutAt[band["f"].get<double>()] += band["g"].get<double>();
    }
    EXPECT_GT(enabled, 0);
    EXPECT_EQ(cutAt.size(), static_cast<std::size_t>(enabled));
    for (const auto& [hz, cut] : cutAt) EXPECT_GE(cut, -18.0 - 1e-9) << hz << " Hz";
  }
}

// The largest second difference of x over [from, to): how hard the output clicks.
double LargestSecondDifference(const std::vector<double>& x, std::size_t from, std::size_t to) {
  double largest = 0;
  for (std::size_t i = std::max<std::size_t>(from, 2); i < to; ++i)
    largest = std::max(largest, std::abs(x[i] - 2 * x[i - 1] + x[i - 2]));
  return largest;
}

// A DAW's bypass button (the host-bypass parameter) against the plug-in's own "Bypass", switched
// on and off at block boundaries over a sine under an 18 dB cut, with blocks shorter and longer
// than the 5 ms fade: the same output sample for sample (the fade both ways, the bands from clean
// state when it is released), the input bit for bit once the fade has ended, and no click.
TEST(VardelModule, TheHostsBypassFadesAsBypassDoes) {
  const std::string text = vardel::test::OneCutStateText(738.0, 8.0, -18.0);
  // The host's state: the length and text of the plug-in's chunk, then the host-bypass flag (off).
  std::vector<uint8_t> state;
  for (int shift = 0; shift < 32; shift += 8) state.push_back(static_cast<uint8_t>(text.size() >> shift));
  state.insert(state.end(), text.begin(), text.end());
  state.insert(state.end(), 4, uint8_t{0});
  const double w = 2 * 3.14159265358979323846 * 738.0 / 48000.0;
  const double sineOwn = 0.5 * 4 * std::sin(w / 2) * std::sin(w / 2);
  constexpr std::size_t kFade = 240;

  for (const int block : {64, 100, 512}) {
    SCOPED_TRACE(block);
    const auto frames = static_cast<std::size_t>(block);
    host::HostedPlugin hosts(Product()), owns(Product());
    for (auto* p : {&hosts, &owns}) {
      ASSERT_TRUE(p->LoadState(state));
      ASSERT_TRUE(p->Start(48000, block, true));
    }
    const std::size_t onBlock = 9600 / frames, offBlock = 2 * onBlock, endBlock = 3 * onBlock;
    std::vector<double> l(frames), r(frames), ol(frames), or_(frames), input, byHost, byOwn;
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), or_.data()};
    for (std::size_t b = 0; b < endBlock; ++b) {
      if (b == onBlock || b == offBlock) {
        const double on = b == onBlock ? 1.0 : 0.0;
        hosts.QueueChange(kHostBypassParamId, on);
        owns.QueueChange(2, on);
      }
      for (std::size_t i = 0; i < frames; ++i) l[i] = r[i] = 0.5 * std::sin(w * static_cast<double>(b * frames + i));
      input.insert(input.end(), l.begin(), l.end());
      ASSERT_EQ(hosts.Process(in, out, 2, block, {.playing = true}), kResultOk);
      byHost.insert(byHost.end(), ol.begin(), ol.end());
      ASSERT_EQ(owns.Process(in, out, 2, block, {.playing = true}), kResultOk);
      byOwn.insert(byOwn.end(), ol.begin(), ol.end());
    }

    const std::size_t on = onBlock * frames, off = offBlock * frames, window = 960;  // 20 ms
    const double clickOn = LargestSecondDifference(byHost, on - 2, on + window);
    const double clickOff = LargestSecondDifference(byHost, off - 2, off + window);
    std::printf(
        "%d-frame blocks: the host's bypass steps the output's second difference to %.4f going on, %.4f "
        "going off (the sine's own: %.4f)\n",
        block, clickOn, clickOff, sineOwn);
    EXPECT_LT(clickOn, 1.5 * sineOwn);
    EXPECT_LT(clickOff, 1.5 * sineOwn);
    auto firstDifference = [](const std::vector<double>& a, const std::vector<double>& b, std::size_t from,
                              std::size_t to) {
      const auto at =
          std::mismatch(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(to),
                        b.begin() + static_cast<std::ptrdiff_t>(from));
      return static_cast<std::size_t>(at.first - a.begin());
    };
    EXPECT_EQ(firstDifference(byHost, byOwn, 0, byHost.size()), byHost.size()) << "the frame where they part";
    EXPECT_EQ(firstDifference(byHost, input, on + kFade, off), off) << "the frame where the output leaves the input";
  }
}

// Learn in "From Play to Stop", play on with the cuts applied (with a loud tone at the deepest
// cut's frequency, or without), load a fresh instance's state while the transport plays, learn
// again in "From Play to Stop" on material 20 dB quieter and stop: the first 60 ms after filtering
// resumes stay within 1 dB, 5 ms window by 5 ms window, of an instance that has been filtering the
// same audio with the new cuts for a second already.
TEST(VardelModule, AStateLoadedWhilePlayingLetsNoEarlierFilterStateRingOut) {
  const std::size_t second = 48000 / Player::kBlock, learnBlocks = 6 * second, loadBlock = 15 * second,
                    startBlock = 20 * second;
  const std::vector<uint8_t> fresh = host::HostedPlugin(Product()).SaveState().value();
  for (const double tone : {0.0, 0.3}) {
    SCOPED_TRACE(tone);
    std::vector<double> x = SpeechMaterial(22, 5);
    host::HostedPlugin plugin(Product());
    Player heard(plugin);
    Learn(plugin, heard, x, learnBlocks);
    heard.Play(x, learnBlocks, kStopBlocks, false);  // learning completes
    const auto document = StateDocumentOf(plugin.SaveState().value());
    double deepestHz = 0, deepest = 0;
    for (const auto& band : document["filters"]) {
      if (band["e"].get<bool>() && band["g"].get<double>() < deepest) {
        deepest = band["g"].get<double>();
        deepestHz = band["f"].get<double>();
      }
    }
    ASSERT_LT(deepest, -6.0);
    for (std::size_t i = (learnBlocks + kStopBlocks) * Player::kBlock; i < loadBlock * Player::kBlock; ++i)
      x[i] += tone * std::sin(2 * 3.14159265358979323846 * deepestHz * static_cast<double>(i) / 48000.0);
    for (std::size_t i = loadBlock * Player::kBlock; i < x.size(); ++i) x[i] *= 0.1;

    heard.Play(x, learnBlocks + kStopBlocks, loadBlock - learnBlocks - kStopBlocks, true);
    ASSERT_TRUE(plugin.LoadState(fresh));
    plugin.QueueChange(3, 1.0);
    heard.Play(x, loadBlock, startBlock - loadBlock, true);
    heard.Play(x, startBlock, kStopBlocks + 20, false);  // the stop completes learning; filtering resumes
    const auto relearned = plugin.SaveState().value();
    ASSERT_TRUE(StateDocumentOf(relearned)["filtersSetup"].get<bool>());

    // Earlier filter state ringing out would show against cuts that start from rest in the same
    // block, as a new instance's do. Against steady cuts, the first 5 ms also carry that start from
    // rest (a wide deep cut, as this material may learn, is not whole in its first milliseconds).
    const std::size_t resumed = startBlock + kStopBlocks - 1;
    const std::vector<double> overRest = OverTheTwin(heard.heard, x, resumed, relearned, 0);
    const std::vector<double> over = OverTheSteadyLevel(heard.heard, x, resumed, relearned);
    std::printf(
        "tone %.1f: the first 5 ms after filtering resumes are %+.2f dB over cuts started from rest, %+.1f dB "
        "over the steady level\n",
        tone, overRest[0], over[0]);
    for (std::size_t w = 0; w < over.size(); ++w) {
      EXPECT_NEAR(overRest[w], 0.0, 0.1) << "window " << w;
      EXPECT_NEAR(over[w], 0.0, w == 0 ? 1.5 : 1.0) << "window " << w;
    }
  }
}

}  // namespace
}  // namespace vardel::vst3::test
