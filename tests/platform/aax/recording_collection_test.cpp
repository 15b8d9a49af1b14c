/*
 * Pins the recording collection's failure rules: a step can fail on every call or only on one
 * numbered call. A failed call is logged with its result but stores nothing.
 */
#include "platform/aax/recording_collection.h"

#include <gtest/gtest.h>

namespace vardel::aax {
namespace {

// The description tests lean on these failure rules, so they are pinned here once.
TEST(RecordingCollection, FailsEveryCallOrOneOccurrence) {
  RecordingCollection collection;
  collection.FailStep(AaxStep::kAddName, -1);
  // The third argument picks one call by zero-based position, here the second, which returns -2 in
  // place of the every-call -1.
  collection.FailStep(AaxStep::kAddName, -2, 1);
  AAX_IEffectDescriptor* descriptor = collection.NewDescriptor();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->AddName("a"), -1);
  EXPECT_EQ(descriptor->AddName("b"), -2);
  EXPECT_EQ(descriptor->AddName("c"), -1);
  EXPECT_EQ(descriptor->AddCategory(0), AAX_SUCCESS);
  EXPECT_TRUE(collection.Descriptors().front()->Names().empty());

  const auto names = collection.CallsOf(AaxStep::kAddName);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1].text, "b");
  EXPECT_EQ(names[1].result, -2);
}

TEST(RecordingCollection, FailingNewDescriptorAnswersNull) {
  RecordingCollection collection;
  // Failing the first new-descriptor call yields null and records no descriptor, though both calls
  // appear in the step log.
  collection.FailStep(AaxStep::kNewDescriptor, -20004, 0);
  EXPECT_EQ(collection.NewDescriptor(), nullptr);
  EXPECT_NE(collection.NewDescriptor(), nullptr);
  EXPECT_EQ(collection.Descriptors().size(), 1u);
  EXPECT_EQ(collection.Steps(), (std::vector<AaxStep>{AaxStep::kNewDescriptor, AaxStep::kNewDescriptor}));
}

}  // namespace
}  // namespace vardel::aax
