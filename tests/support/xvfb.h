// A private X server (Xvfb) for the tests of the real window, and screenshots of a window on
// it by title. Tests skip themselves when no Xvfb binary exists.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace test {

class Xvfb {
 public:
  static const char* binary() {
    for (const char* p : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
      if (::access(p, X_OK) == 0) return p;
    return nullptr;
  }

  // Starts the server on a free display number and points DISPLAY at it.
  bool start() {
    const char* bin = binary();
    int fds[2];
    if (!bin || ::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execl(bin, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char buf[16] = {};
    size_t n = 0;
    while (n < sizeof buf - 1) {  // the server writes its display number once it is ready
      ssize_t r = ::read(fds[0], buf + n, 1);
      if (r <= 0 || buf[n] == '\n') break;
      ++n;
    }
    ::close(fds[0]);
    if (n == 0) return false;
    display_ = ":" + std::string(buf, n);
    ::setenv("DISPLAY", display_.c_str(), 1);
    return true;
  }

  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The top-level window with this title on the display, or 0.
inline ::Window find_window(Display* d, const char* title) {
  ::Window root_ret, parent, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The window's client area as 0xRRGGBB pixels.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Screenshot screenshot(Display* d, ::Window w) {
  Screenshot s;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(d, w, &attr)) return s;
  XImage* img = XGetImage(d, w, 0, 0, unsigned(attr.width), unsigned(attr.height), AllPlanes, ZPixmap);
  if (!img) return s;
  s.width = attr.width;
  s.height = attr.height;
  s.pixels.resize(size_t(s.width) * size_t(s.height));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.pixels[size_t(y) * size_t(s.width) + size_t(x)] =
        uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
  XDestroyImage(img);
  return s;
}

// Writes a screenshot as a 24-bit BMP (for looking at it).
inline void screenshot_save(const Screenshot& s, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return;
  const uint32_t row = uint32_t(s.width) * 3 + (uint32_t(s.width) & 3);
  uint8_t h[54] = {'B', 'M'};
  auto put32 = [&h](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
  };
  put32(2, 54 + row * uint32_t(s.height));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(s.width));
  put32(22, uint32_t(-s.height));
  h[26] = 1;
  h[28] = 24;
  std::fwrite(h, 1, 54, f);
  std::vector<uint8_t> line(row, 0);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      uint32_t v = s.at(x, y);
      line[size_t(x) * 3] = uint8_t(v);
      line[size_t(x) * 3 + 1] = uint8_t(v >> 8);
      line[size_t(x) * 3 + 2] = uint8_t(v >> 16);
    }
    std::fwrite(line.data(), 1, row, f);
  }
  std::fclose(f);
}

}  // namespace test
