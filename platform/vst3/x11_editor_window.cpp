#include "platform/vst3/x11_editor_window.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: an answer without waiting for it

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vardel::vst3 {
namespace {

// What shows while no view program has drawn yet (the first start, or one started again): a
// neutral dark grey instead of whatever the host's window held.
constexpr std::uint32_t kBackground = 0x202020;
// X11 sizes are 16 bits and never 0.
std::uint32_t Extent(int pixels) { return static_cast<std::uint32_t>(std::clamp(pixels, 1, 32767)); }

}  // namespace

std::unique_ptr<X11EditorWindow> X11EditorWindow::Create(std::uint32_t parent, int width, int height,
                                                         std::string* error) {
  auto fail = [error](std::string reason) -> std::unique_ptr<X11EditorWindow> {
    if (error != nullptr) *error = std::move(reason);
    return nullptr;
  };
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return fail("cannot open the X11 display");
  }
  const std::uint32_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {kBackground};
  const xcb_void_cookie_t created =
      xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, window, parent, 0, 0,
                                static_cast<std::uint16_t>(Extent(width)), static_cast<std::uint16_t>(Extent(height)),
                                0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(connection, window);
  // One round trip at attach time tells a bad parent from a good one.
  if (xcb_generic_error_t* failure = xcb_request_check(connection, created)) {
    const int code = failure->error_code;
    std::free(failure);
    xcb_disconnect(connection);
    char id[24];
    std::snprintf(id, sizeof id, "0x%x", parent);
    if (code == XCB_WINDOW) return fail(std::string("the host's window ") + id + " does not exist");
    return fail(std::string("the display refused a window inside the host's window ") + id + " (X11 error " +
                std::to_string(code) + ")");
  }
  return std::unique_ptr<X11EditorWindow>(new X11EditorWindow(connection, window));
}

X11EditorWindow::X11EditorWindow(xcb_connection_t* connection, std::uint32_t window)
    : connection_(connection), window_(window) {}

X11EditorWindow::~X11EditorWindow() {
  xcb_destroy_window(connection_, window_);
  xcb_flush(connection_);
  xcb_disconnect(connection_);
}

void X11EditorWindow::Resize(int width, int height) {
  const std::uint32_t values[] = {Extent(width), Extent(height)};
  xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(connection_);
}

void X11EditorWindow::DrainEvents() {
  // No events are selected: only errors arrive, and only BadWindow for this window matters.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if (event->response_type == 0) {
      const auto* failure = reinterpret_cast<const xcb_generic_error_t*>(event);
      if (failure->error_code == XCB_WINDOW && failure->resource_id == window_) visibility_ = Visibility::kGone;
    }
    std::free(event);
  }
}

X11EditorWindow::Visibility X11EditorWindow::Poll() {
  DrainEvents();
  if (asked_) {
    void* reply = nullptr;
    xcb_generic_error_t* failure = nullptr;
    if (xcb_poll_for_reply(connection_, question_, &reply, &failure) != 0) {
      asked_ = false;
      if (reply != nullptr) {
        const auto* attributes = static_cast<const xcb_get_window_attributes_reply_t*>(reply);
        visibility_ = attributes->map_state == XCB_MAP_STATE_VIEWABLE ? Visibility::kViewable : Visibility::kHidden;
      } else if (failure != nullptr && failure->error_code == XCB_WINDOW) {
        visibility_ = Visibility::kGone;
      }
      std::free(reply);
      std::free(failure);
    }
  }
  if (xcb_connection_has_error(connection_) != 0) visibility_ = Visibility::kGone;
  if (!asked_ && visibility_ != Visibility::kGone) {
    question_ = xcb_get_window_attributes(connection_, window_).sequence;
    asked_ = true;
    xcb_flush(connection_);
  }
  return visibility_;
}

}  // namespace vardel::vst3
