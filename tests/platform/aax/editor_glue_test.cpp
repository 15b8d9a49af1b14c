/*
 * Tests the glue between an AAX host view and a plug-in editor client. The GUI object opens and
 * closes the client's editor and stores the host's view container on the client's view interface
 * while the editor is open. ResizeAaxEditor asks that container for a new size only when it
 * differs from the stored one.
 */
#include "platform/aax/editor_glue.h"

#include <gtest/gtest.h>

#include "platform/aax/recording_view_container.h"
#include "platform/aax/view_interface.h"

namespace vardel::aax {
namespace {

// Records what the glue asks of it; the two flags let a test take away the editor or the view
// interface.
class FakeEditorClient final : public AaxEditorClient {
public:
  bool HasEditor() const override { return hasEditor; }
  void OpenEditor(void* nativeView) override { openedIn.push_back(nativeView); }
  void CloseEditor() override { ++closeCount; }
  IPlugAAXView_Interface* GetAaxViewInterface() override { return withViewInterface ? &view : nullptr; }

  bool hasEditor = true;
  bool withViewInterface = true;
  IPlugAAXView_Interface view;
  std::vector<void*> openedIn;
  int closeCount = 0;
};

TEST(AaxEditorResize, AsksTheContainerOnlyForAnotherSize) {
  IPlugAAXView_Interface view;
  RecordingViewContainer container;
  view.SetViewContainer(&container);
  AaxEditorSize stored{800, 600};

  // An unchanged size still reports success but sends no request.
  EXPECT_TRUE(ResizeAaxEditor(&view, stored, 800, 600));
  EXPECT_TRUE(container.requests.empty());

  EXPECT_TRUE(ResizeAaxEditor(&view, stored, 912, 684));
  ASSERT_EQ(container.requests.size(), 1u);
  // The container receives height and width as separate float fields, and the stored size follows
  // the request.
  EXPECT_EQ(container.requests[0].vert, 684.0f);
  EXPECT_EQ(container.requests[0].horz, 912.0f);
  EXPECT_EQ(stored, (AaxEditorSize{912, 684}));

  // One dimension changing is enough.
  EXPECT_TRUE(ResizeAaxEditor(&view, stored, 912, 700));
  EXPECT_EQ(container.requests.size(), 2u);
}

TEST(AaxEditorResize, WithoutContainerOrViewOnlyStoresTheSize) {
  IPlugAAXView_Interface view;
  AaxEditorSize stored{800, 600};
  EXPECT_TRUE(ResizeAaxEditor(&view, stored, 400, 300));
  EXPECT_EQ(stored, (AaxEditorSize{400, 300}));
  // With no container, or with no view at all, resizing still succeeds and keeps the new size for
  // later.
  EXPECT_TRUE(ResizeAaxEditor(nullptr, stored, 500, 350));
  EXPECT_EQ(stored, (AaxEditorSize{500, 350}));
}

TEST(AaxEditorGlue, OpeningInAHostViewStoresItsContainerAndClosingForgetsIt) {
  FakeEditorClient client;
  RecordingViewContainer first;
  RecordingViewContainer second;
  int nativeView = 0;
  AAX_CEffectGUI_IPLUG gui;
  gui.Initialize(&client);

  gui.CreateViewContents(&first, &nativeView);
  EXPECT_EQ(client.openedIn, std::vector<void*>{&nativeView});
  EXPECT_EQ(client.view.GetViewContainer(), &first);

  gui.DeleteViewContents();
  EXPECT_EQ(client.closeCount, 1);
  EXPECT_EQ(client.view.GetViewContainer(), nullptr);
  // A second delete with nothing open does not close the editor again.
  gui.DeleteViewContents();
  EXPECT_EQ(client.closeCount, 1);

  gui.CreateViewContents(&second, &nativeView);
  EXPECT_EQ(client.view.GetViewContainer(), &second);
}

TEST(AaxEditorGlue, NoEditorOrNoPluginMeansNoView) {
  FakeEditorClient client;
  client.hasEditor = false;
  RecordingViewContainer container;
  AAX_CEffectGUI_IPLUG gui;
  // Before Initialize there is no client to open anything in.
  gui.CreateViewContents(&container, nullptr);  // not connected yet
  gui.Initialize(&client);
  gui.CreateViewContents(&container, nullptr);
  EXPECT_TRUE(client.openedIn.empty());
  EXPECT_EQ(client.view.GetViewContainer(), nullptr);
  gui.DeleteViewContents();
  EXPECT_EQ(client.closeCount, 0);
}

TEST(AaxEditorGlue, HighlightSucceedsOnlyWithAViewInterface) {
  FakeEditorClient client;
  AAX_CEffectGUI_IPLUG gui;
  // Highlighting needs a client that supplies a view interface; without one the call answers with
  // an invalid parameter id.
  EXPECT_EQ(gui.SetControlHighlightInfo(0, true, 1), AAX_ERROR_INVALID_PARAMETER_ID);
  gui.Initialize(&client);
  EXPECT_EQ(gui.SetControlHighlightInfo(0, true, 1), AAX_SUCCESS);
  EXPECT_EQ(gui.SetControlHighlightInfo(99, false, 0), AAX_SUCCESS);
  client.withViewInterface = false;
  EXPECT_EQ(gui.SetControlHighlightInfo(0, true, 1), AAX_ERROR_INVALID_PARAMETER_ID);
}

}  // namespace
}  // namespace vardel::aax
