// The module as a host first meets it: exports, factory, class information, creation and the
// interfaces of an instance.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

#include "platform/vst3/plugin_factory.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/string128.h"
#include "probe_class.h"
#include "probe_fixture.h"

namespace vardel::vst3::test {
namespace {

// The probe's class ID as the build's deliverable lays it out.
std::array<uint8_t, 16> ProbeClassId() {
  // Builds the 16 class ID bytes from the probe's ID words in the probe's byte order, laid out the
  // way the module lays them out, so tests can compare them with what the factory reports.
  return ClassIdBytes(kProbeIdWords, kProbeIdByteOrder);
}

// Looks up the exported GetPluginFactory in the loaded probe module and calls it directly, as a
// host would; each call adds a reference.
v3_plugin_factory** CallGetPluginFactory() {
  auto fn = reinterpret_cast<v3_plugin_factory** (*)()>(ProbeModule().Symbol("GetPluginFactory"));
  return fn();
}

// Both calls must return the same pointer, and that pointer must be the module's own factory.
TEST(Vst3Factory, GetPluginFactoryReturnsOneSharedFactoryWithAReferencePerCall) {
  v3_plugin_factory** a = CallGetPluginFactory();
  v3_plugin_factory** b = CallGetPluginFactory();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, ProbeModule().Factory());
  // The module holds one reference, we hold two more: releasing ours leaves the module's.
  EXPECT_EQ(Release(a), 2u);
  // After both releases the count is back at 1, the reference the module keeps for itself.
  EXPECT_EQ(Release(b), 1u);
#if defined(_WIN32)
  // Windows builds must export InitDll and ExitDll; other platforms must export ModuleEntry and
  // ModuleExit instead.
  EXPECT_NE(ProbeModule().Symbol("InitDll"), nullptr);
  EXPECT_NE(ProbeModule().Symbol("ExitDll"), nullptr);
#else
  EXPECT_NE(ProbeModule().Symbol("ModuleEntry"), nullptr);
  EXPECT_NE(ProbeModule().Symbol("ModuleExit"), nullptr);
#endif
}

// The factory answers the base interface and all three factory versions with its own pointer. Each
// query adds a reference, which is released at once.
TEST(Vst3Factory, AnswersEveryFactoryInterfaceAndRefusesOthers) {
  auto** factory = ProbeModule().Factory();
  for (const auto* iid : {v3_funknown_iid, v3_plugin_factory_iid, v3_plugin_factory_2_iid, v3_plugin_factory_3_iid}) {
    void* obj = nullptr;
    EXPECT_EQ(QueryInterface(factory, iid, &obj), kResultOk);
    EXPECT_EQ(obj, factory);
    Release(obj);
  }
  // obj starts non-null, so the test can see that a refused query clears it rather than leaving it
  // alone.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(QueryInterface(factory, v3_component_iid, &obj), kResultNoInterface);
  EXPECT_EQ(obj, nullptr);
}

// Checks the vendor fields, that there is exactly one class, and that the basic, second and UTF-16
// class info forms all describe it.
TEST(Vst3Factory, PublishesVendorAndOneClassInEveryInfoForm) {
  auto** factory = ProbeModule().Factory();
  v3_factory_info vendor{};
  ASSERT_EQ(Vtbl(factory)->get_factory_info(factory, &vendor), kResultOk);
  EXPECT_STREQ(vendor.vendor, "Vardel");
  EXPECT_STREQ(vendor.url, "https://vardel.example/");
  EXPECT_STREQ(vendor.email, "plugins@vardel.example");
  EXPECT_EQ(vendor.flags, 16);
  EXPECT_EQ(Vtbl(factory)->num_classes(factory), 1);

  const auto expectedId = ProbeClassId();
  v3_class_info basic{};
  // Index 0 carries the probe's class ID. Index 1 is past the single class and gets
  // kResultInvalidArg.
  ASSERT_EQ(Vtbl(factory)->get_class_info(factory, 0, &basic), kResultOk);
  EXPECT_TRUE(v3_tuid_match(basic.class_id, expectedId.data()));
  // The GUID layout starts with the first word's least significant byte.
  const bool comOrder = kProbeIdByteOrder == ClassIdByteOrder::kComCompatible;
  EXPECT_EQ(basic.class_id[0], comOrder ? 0x78 : 0x12);
  EXPECT_EQ(basic.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(basic.category, "Audio Module Class");
  EXPECT_STREQ(basic.name, "Probe");
  EXPECT_EQ(Vtbl(factory)->get_class_info(factory, 1, &basic), kResultInvalidArg);

  // The same pointer is cast to the second and third factory interfaces, which the test above
  // showed the factory answers with itself.
  auto** f2 = reinterpret_cast<v3_plugin_factory_2**>(factory);
  v3_class_info_2 info2{};
  ASSERT_EQ(Vtbl(f2)->get_class_info_2(f2, 0, &info2), kResultOk);
  EXPECT_TRUE(v3_tuid_match(info2.class_id, expectedId.data()));
  EXPECT_EQ(info2.class_flags, 2u);
  EXPECT_STREQ(info2.sub_categories, "Fx|Equalizer");
  // The class-level vendor string is empty.
  EXPECT_STREQ(info2.vendor, "");
  EXPECT_STREQ(info2.version, "0.0.1");
  EXPECT_STREQ(info2.sdk_version, "VST 3.7.7");

  auto** f3 = reinterpret_cast<v3_plugin_factory_3**>(factory);
  v3_class_info_3 info3{};
  // The UTF-16 form carries the same name and versions, converted back to UTF-8 for comparison. A
  // null host context is accepted.
  ASSERT_EQ(Vtbl(f3)->get_class_info_utf16(f3, 0, &info3), kResultOk);
  EXPECT_EQ(Utf16ToUtf8(info3.name), "Probe");
  EXPECT_EQ(Utf16ToUtf8(info3.version), "0.0.1");
  EXPECT_EQ(Utf16ToUtf8(info3.sdk_version), "VST 3.7.7");
  EXPECT_EQ(info3.class_flags, 2u);
  EXPECT_EQ(Vtbl(f3)->set_host_context(f3, nullptr), kResultOk);
}

TEST(Vst3Factory, CreateInstanceChecksClassAndInterface) {
  auto** factory = ProbeModule().Factory();
  const auto ourId = ProbeClassId();
  const uint8_t* ours = ourId.data();
  const v3_tuid other = V3_ID(1, 2, 3, 4);
  void* obj = reinterpret_cast<void*>(1);
  // An unknown class ID and a known class asked for an interface it lacks both give
  // kResultNoInterface and clear obj. A null out pointer gives kResultInvalidArg instead.
  EXPECT_EQ(Vtbl(factory)->create_instance(factory, other, v3_component_iid, &obj), kResultNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(Vtbl(factory)->create_instance(factory, ours, v3_bstream_iid, &obj), kResultNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(Vtbl(factory)->create_instance(factory, ours, v3_component_iid, nullptr), kResultInvalidArg);
  // Hosts may ask for the processor first.
  ASSERT_EQ(Vtbl(factory)->create_instance(factory, ours, v3_audio_processor_iid, &obj), kResultOk);
  // The new instance's only reference goes with this release, so its count falls to 0.
  EXPECT_EQ(Release(obj), 0u);
}

TEST(Vst3Instance, AnswersEveryInterfaceOfOneObjectWithSharedReferenceCount) {
  auto** factory = ProbeModule().Factory();
  const auto ourId = ProbeClassId();
  const uint8_t* ours = ourId.data();
  void* component = nullptr;
  ASSERT_EQ(Vtbl(factory)->create_instance(factory, ours, v3_component_iid, &component), kResultOk);
  // An interface ID the instance must refuse, as the case table below shows.
  const v3_tuid kEditorViewIid = V3_ID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

  struct Case {
    const uint8_t* iid;
    bool answered;
  };
  const Case cases[] = {
      {v3_funknown_iid, true},          {v3_plugin_base_iid, true},
      {v3_component_iid, true},         {v3_audio_processor_iid, true},
      {v3_edit_controller_iid, true},   {v3_process_context_requirements_iid, true},
      {v3_unit_information_iid, true},  {kInfoListenerIid, true},
      {v3_connection_point_iid, false}, {kEditorViewIid, false},
  };
  // Counts references to the one object: the creation reference plus one for each answered face.
  uint32_t held = 1;
  std::vector<void*> faces;
  for (const Case& c : cases) {
    void* face = nullptr;
    EXPECT_EQ(QueryInterface(component, c.iid, &face), c.answered ? kResultOk : kResultNoInterface);
    if (c.answered) {
      ASSERT_NE(face, nullptr);
      faces.push_back(face);
      ++held;
      // Any face leads back to the same object.
      void* unknown = nullptr;
      ASSERT_EQ(QueryInterface(face, v3_funknown_iid, &unknown), kResultOk);
      EXPECT_EQ(unknown, component);
      // The base interface reached from any face is the component pointer itself, and releasing it
      // returns held. On the first case held is 2, the query makes it 3, and the release gives
      // back 2, so all faces share one count.
      EXPECT_EQ(Release(unknown), held);
    } else {
      EXPECT_EQ(face, nullptr);
    }
  }
  // A null out pointer is refused with kResultInvalidArg.
  EXPECT_EQ(QueryInterface(component, v3_component_iid, nullptr), kResultInvalidArg);
  // The object lives until the last reference of any face is gone.
  EXPECT_EQ(Release(component), held - 1);
  for (void* face : faces) Release(face);

  // An instance can also be created through the process-context requirements interface. It asks
  // for transport state, and its single reference ends with one release.
  void* requirements = nullptr;
  ASSERT_EQ(Vtbl(factory)->create_instance(factory, ours, v3_process_context_requirements_iid, &requirements),
            kResultOk);
  auto** req = static_cast<v3_process_context_requirements**>(requirements);
  EXPECT_TRUE(Vtbl(req)->get_process_context_requirements(req) & V3_PROCESS_CTX_NEED_TRANSPORT_STATE);
  EXPECT_EQ(Release(requirements), 0u);
}

// Two instances built at the same time on two threads each keep their own host name, read back
// through the probe's fields.
TEST(Vst3Instance, InstancesCreatedFromTwoThreadsAreIndependent) {
  std::unique_ptr<host::HostedPlugin> a, b;
  std::thread ta([&] { a = std::make_unique<host::HostedPlugin>(ProbeModule(), "Thread A"); });
  std::thread tb([&] { b = std::make_unique<host::HostedPlugin>(ProbeModule(), "Thread B"); });
  ta.join();
  tb.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ProbeFields(*a)["host"], "Thread A");
  EXPECT_EQ(ProbeFields(*b)["host"], "Thread B");
}

TEST(Vst3Instance, ComponentReportsOneAudioBusEachWayAndNoEvents) {
  host::HostedPlugin plugin(ProbeModule());
  auto** c = plugin.Component();
  // One audio bus in, one audio bus out, and no event input bus.
  EXPECT_EQ(Vtbl(c)->get_bus_count(c, V3_AUDIO, V3_INPUT), 1);
  EXPECT_EQ(Vtbl(c)->get_bus_count(c, V3_AUDIO, V3_OUTPUT), 1);
  EXPECT_EQ(Vtbl(c)->get_bus_count(c, V3_EVENT, V3_INPUT), 0);
  v3_bus_info info{};
  // The output bus is a stereo main bus, active by default and named "Output". Index 1 and any
  // event bus are out of range.
  ASSERT_EQ(Vtbl(c)->get_bus_info(c, V3_AUDIO, V3_OUTPUT, 0, &info), kResultOk);
  EXPECT_EQ(info.channel_count, 2);
  EXPECT_EQ(info.bus_type, V3_MAIN);
  EXPECT_EQ(info.flags, static_cast<uint32_t>(V3_DEFAULT_ACTIVE));
  EXPECT_EQ(Utf16ToUtf8(info.bus_name), "Output");
  EXPECT_EQ(Vtbl(c)->get_bus_info(c, V3_AUDIO, V3_OUTPUT, 1, &info), kResultInvalidArg);
  EXPECT_EQ(Vtbl(c)->get_bus_info(c, V3_EVENT, V3_INPUT, 0, &info), kResultInvalidArg);
  // After SetChannels(1), the input bus reports one channel.
  ASSERT_TRUE(plugin.SetChannels(1));
  ASSERT_EQ(Vtbl(c)->get_bus_info(c, V3_AUDIO, V3_INPUT, 0, &info), kResultOk);
  EXPECT_EQ(info.channel_count, 1);
  // The probe offers no editor view.
  EXPECT_EQ(Vtbl(plugin.Controller())->create_view(plugin.Controller(), "editor"), nullptr);
}

}  // namespace
}  // namespace vardel::vst3::test
