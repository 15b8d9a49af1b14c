#pragma once
// The editor's own X11 window, made by the plug-in in the host's process as a child of the window
// the host gives the view. Every editor view program, the first and each one started again,
// embeds into it, so the window a host's toolkit holds (GTK's socket in Ardour destroys itself
// when the window plugged into it goes) lives exactly as long as the view is attached, whatever
// happens to the view program.
//
// Between the host's toolkit and the view's window it passes on what XEmbed embedders and clients
// tell each other, as if the view were plugged in directly: focus and activation down (and the key
// events a GTK socket forwards to the window it holds), focus requests up. So a view started again
// gets the focus the host's window has.
//
// It speaks plain X11 protocol over a connection of its own (libxcb): no GUI toolkit is loaded
// into the host. Nothing here waits for the display except Create; everything runs on the host's
// UI thread, and what arrives is handled on the next Poll (the editor's idle tick).

#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace vardel::vst3 {

class X11EditorWindow {
public:
  // Whether the window can be seen: viewable means it and every ancestor up to the screen are mapped.
  enum class Visibility { kUnknown, kViewable, kHidden, kGone };

  // Opens a connection to the display ($DISPLAY) and maps a window of the given size at the top
  // left of `parent`. nullptr, and a reason in *error, when there is no display or no such parent.
  static std::unique_ptr<X11EditorWindow> Create(std::uint32_t parent, int width, int height, std::string* error);
  // Destroys the window and closes the connection.
  ~X11EditorWindow();
  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  std::uint32_t Id() const noexcept { return window_; }
  void Resize(int width, int height);
  // Passes on what has arrived for the window, and tells what the display last said about it,
  // without waiting: each call reads the answer to the question asked by an earlier one (if it has
  // arrived) and asks again. kUnknown until the first answer; kGone once the window no longer
  // exists (its parent was destroyed under it) or the display has gone.
  Visibility Poll();

private:
  X11EditorWindow(xcb_connection_t* connection, std::uint32_t window, std::uint32_t parent, std::uint32_t xembed);
  void HandleEvents();
  void HandleXEmbed(const void* message);
  // One XEmbed message to a window, as its embedder or its client sends it.
  void SendXEmbed(std::uint32_t to, std::uint32_t time, std::uint32_t opcode, std::uint32_t detail, std::uint32_t data1,
                  std::uint32_t data2);

  xcb_connection_t* connection_;
  std::uint32_t window_;
  std::uint32_t parent_;    // the host's window: its toolkit is our embedder
  std::uint32_t xembed_;    // the _XEMBED atom
  std::uint32_t view_ = 0;  // the view program's window inside ours, while there is one
  // What the embedder last said: a new view is told the same.
  bool active_ = false;
  bool focused_ = false;
  Visibility visibility_ = Visibility::kUnknown;
  bool asked_ = false;         // a question is on its way
  unsigned int question_ = 0;  // its sequence number
};

}  // namespace vardel::vst3
