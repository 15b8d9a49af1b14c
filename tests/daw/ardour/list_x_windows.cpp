// Every window of the X11 display, one line each, depth first from the root:
//
//   <id> <parent id> <viewable 0|1> <width> <height> <_NET_WM_PID or 0> <name or "">
//
// ids in hexadecimal. Windows that go away during the walk are left out (or end the line early);
// the server's errors for them are not fatal.
//
//   list-x-windows

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

unsigned long WindowPid(Display* display, Window window, Atom pidAtom) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && items == 1)
    pid = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return pid;
}

void Walk(Display* display, Window window, Window parent, Atom pidAtom) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return;
  char* name = nullptr;
  std::string shown;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    shown = name;
    XFree(name);
  }
  for (char& c : shown)
    if (c == '\n' || c == '\t') c = ' ';
  std::printf("0x%lx 0x%lx %d %d %d %lu %s\n", window, parent, attributes.map_state == IsViewable ? 1 : 0,
              attributes.width, attributes.height, WindowPid(display, window, pidAtom), shown.c_str());
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &up, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) Walk(display, children[i], window, pidAtom);
  if (children != nullptr) XFree(children);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "list-x-windows: cannot open the X11 display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  // One consistent picture: no client changes the tree while it is read.
  XGrabServer(display);
  Walk(display, DefaultRootWindow(display), 0, XInternAtom(display, "_NET_WM_PID", False));
  XUngrabServer(display);
  XCloseDisplay(display);
  return 0;
}
