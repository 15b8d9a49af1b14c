/*
 * Decodes the stored editor page and loads it into the editor's web view as HTML.
 */
#include "editor/load_editor_page.h"

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "editor/editor_page.h"
#include "platform/framework/base64.h"
#include "platform/framework/web_view_editor_delegate.h"

namespace vardel {

void LoadEditorPage(WebViewEditorDelegate& editor) {
  std::vector<std::uint8_t> page(kEditorPageSize + 1, 0);
  Base64Decode(std::string_view(EditorPage, kEditorPageTextLength), std::span(page).first(kEditorPageSize));
  const auto* text = reinterpret_cast<const char*>(page.data());
  // The text ends at the first zero byte, so unwritten zero-filled bytes stay out of the page.
  editor.LoadHtml(std::string_view(text, ::strnlen(text, kEditorPageSize)));
}

}  // namespace vardel
