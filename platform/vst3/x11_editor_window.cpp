#include "platform/vst3/x11_editor_window.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: an answer without waiting for it

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vardel::vst3 {
namespace {

// What shows while no view program has drawn yet (the first start, or one started again): a
// neutral dark grey instead of whatever the host's window held.
constexpr std::uint32_t kBackground = 0x202020;
// X11 sizes are 16 bits and never 0.
std::uint32_t Extent(int pixels) { return static_cast<std::uint32_t>(std::clamp(pixels, 1, 32767)); }

// XEmbed's messages (freedesktop.org's XEmbed protocol, version 0) and GTK's own two.
enum XEmbedMessage : std::uint32_t {
  kEmbeddedNotify = 0,
  kWindowActivate = 1,
  kWindowDeactivate = 2,
  kRequestFocus = 3,
  kFocusIn = 4,
  kFocusOut = 5,
  kFocusNext = 6,
  kFocusPrev = 7,
  kRegisterAccelerator = 12,
  kUnregisterAccelerator = 13,
  kGtkGrabKey = 108,
  kGtkUngrabKey = 109,
};
constexpr std::uint32_t kFocusCurrent = 0;
constexpr std::uint32_t kXEmbedMapped = 1;

// Messages a client sends its embedder; every other one goes from an embedder to its client.
bool FromClient(std::uint32_t message) {
  switch (message) {
    case kRequestFocus:
    case kFocusNext:
    case kFocusPrev:
    case kRegisterAccelerator:
    case kUnregisterAccelerator:
    case kGtkGrabKey:
    case kGtkUngrabKey: return true;
    default: return false;
  }
}

std::uint32_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint32_t atom = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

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
  // The view's window appearing inside and going is what tells where XEmbed messages go down.
  const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  const xcb_void_cookie_t created = xcb_create_window_checked(
      connection, XCB_COPY_FROM_PARENT, window, parent, 0, 0, static_cast<std::uint16_t>(Extent(width)),
      static_cast<std::uint16_t>(Extent(height)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const std::uint32_t xembed = Atom(connection, "_XEMBED");
  const std::uint32_t xembedInfo = Atom(connection, "_XEMBED_INFO");
  // An XEmbed client that wants to be shown: a GTK socket then maps it and talks focus with it.
  const std::uint32_t info[] = {0, kXEmbedMapped};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, xembedInfo, xembedInfo, 32, 2, info);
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
  return std::unique_ptr<X11EditorWindow>(new X11EditorWindow(connection, window, parent, xembed));
}

X11EditorWindow::X11EditorWindow(xcb_connection_t* connection, std::uint32_t window, std::uint32_t parent,
                                 std::uint32_t xembed)
    : connection_(connection), window_(window), parent_(parent), xembed_(xembed) {}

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

void X11EditorWindow::SendXEmbed(std::uint32_t to, std::uint32_t time, std::uint32_t opcode, std::uint32_t detail,
                                 std::uint32_t data1, std::uint32_t data2) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = to;
  message.type = xembed_;
  message.data.data32[0] = time;
  message.data.data32[1] = opcode;
  message.data.data32[2] = detail;
  message.data.data32[3] = data1;
  message.data.data32[4] = data2;
  // No event mask: the event goes to the program that made the window, as XEmbed asks.
  xcb_send_event(connection_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

void X11EditorWindow::HandleXEmbed(const void* event) {
  const auto* message = static_cast<const xcb_client_message_event_t*>(event);
  const std::uint32_t* data = message->data.data32;
  const std::uint32_t opcode = data[1];
  if (FromClient(opcode)) {
    SendXEmbed(parent_, data[0], opcode, data[2], data[3], data[4]);
    return;
  }
  if (opcode == kWindowActivate || opcode == kWindowDeactivate) active_ = opcode == kWindowActivate;
  if (opcode == kFocusIn || opcode == kFocusOut) focused_ = opcode == kFocusIn;
  if (opcode != kEmbeddedNotify && view_ != 0) SendXEmbed(view_, data[0], opcode, data[2], data[3], data[4]);
}

void X11EditorWindow::HandleEvents() {
  bool relayed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    switch (event->response_type & 0x7f) {
      case 0: {
        const auto* failure = reinterpret_cast<const xcb_generic_error_t*>(event);
        if (failure->error_code == XCB_WINDOW && failure->resource_id == window_) visibility_ = Visibility::kGone;
        break;
      }
      case XCB_CREATE_NOTIFY: {
        const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
        if (created->parent != window_) break;
        // A view started (again): embedded into a window that may have the focus already.
        view_ = created->window;
        SendXEmbed(view_, XCB_CURRENT_TIME, kEmbeddedNotify, 0, window_, 0);
        if (active_) SendXEmbed(view_, XCB_CURRENT_TIME, kWindowActivate, 0, 0, 0);
        if (focused_) SendXEmbed(view_, XCB_CURRENT_TIME, kFocusIn, kFocusCurrent, 0, 0);
        relayed = true;
        break;
      }
      case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == view_) view_ = 0;
        break;
      case XCB_CLIENT_MESSAGE:
        if (reinterpret_cast<const xcb_client_message_event_t*>(event)->type == xembed_) {
          HandleXEmbed(event);
          relayed = true;
        }
        break;
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
        // Keys a GTK socket forwards to the window it holds, for the view.
        if (view_ != 0) {
          auto key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
          key.response_type &= 0x7f;
          key.event = view_;
          key.child = XCB_WINDOW_NONE;
          xcb_send_event(connection_, 0, view_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
          relayed = true;
        }
        break;
      default: break;
    }
    std::free(event);
  }
  if (relayed) xcb_flush(connection_);
}

X11EditorWindow::Visibility X11EditorWindow::Poll() {
  HandleEvents();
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
