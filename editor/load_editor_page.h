#pragma once
// Loading the stored editor page into the editor's web view.

namespace vardel {

class WebViewEditorDelegate;

// Decodes the stored page (EditorPage) into a zero-filled buffer of kEditorPageSize + 1 bytes and
// loads it into the editor's web view as an HTML document. Decoded anew on every call: the page
// is needed only while a view loads it, so nothing is kept in memory between loads.
void LoadEditorPage(WebViewEditorDelegate& editor);

}  // namespace vardel
