/*
 * Checks that assertion reports go to the innermost installed service and carry the caller's file,
 * line and condition text. It also checks that a scoped install hands reports back to the outer
 * service when it ends, and that reports made with no service installed are dropped.
 */
#include "platform/aax/assertion_service.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/aax/recording_assertion_service.h"

namespace vardel::aax {
namespace {

TEST(AaxAssertionService, ReportsCarryTheCallersPositionAndGoToTheInstalledService) {
  ReportAaxAssertFailure("dropped");  // no service installed: nothing to receive it, no crash

  RecordingAssertionService outer;
  RecordingAssertionService inner;
  {
    ScopedAaxAssertionService installOuter(outer);
    {
      ScopedAaxAssertionService installInner(inner);
      // The report call sits on the next line, so its recorded line must equal this one plus one;
      // moving either line apart breaks the check.
      const int line = __LINE__ + 1;
      ReportAaxAssertFailure("err == AAX_SUCCESS");
      ASSERT_EQ(inner.reports.size(), 1u);
      EXPECT_NE(inner.reports[0].file.find("assertion_service_test.cpp"), std::string::npos);
      EXPECT_EQ(inner.reports[0].line, line);
      EXPECT_EQ(inner.reports[0].condition, "err == AAX_SUCCESS");
    }
    ReportAaxAssertFailure("second");
    ASSERT_EQ(outer.reports.size(), 1u);
    EXPECT_EQ(outer.reports[0].condition, "second");
  }
  ReportAaxAssertFailure("dropped again");
  EXPECT_EQ(outer.reports.size(), 1u);
  EXPECT_EQ(inner.reports.size(), 1u);
}

}  // namespace
}  // namespace vardel::aax
