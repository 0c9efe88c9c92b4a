/* Acts on the windows of an X display as a user would, for the window tests.
 *
 *   zelvo_x11_input list                 titles of the mapped top-level windows, one a line
 *   zelvo_x11_input key TITLE KEYS       focuses the topmost window with that title and presses
 *                                        KEYS ("F1", "ctrl+o", "Escape")
 *   zelvo_x11_input size TITLE           "WIDTH HEIGHT MIN_WIDTH MIN_HEIGHT" of the window
 *   zelvo_x11_input icon TITLE           "WIDTHxHEIGHT" of the window's first icon (_NET_WM_ICON)
 *   zelvo_x11_input close TITLE          asks every window with that title to close
 *                                        (WM_DELETE_WINDOW, as a window manager's close button)
 *   zelvo_x11_input painted TITLE MS     waits up to MS milliseconds for a window with that title
 *                                        whose page area (below its first 60 rows) shows
 *                                        something other than one plain colour; prints the
 *                                        milliseconds it waited, or fails
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

static char* window_title(Display* dpy, Window w) {
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    return (char*)data;
  }
  char* name = NULL;
  if (XFetchName(dpy, w, &name) && name) return name;
  return NULL;
}

/* Top-level windows carrying a title: without a window manager they are children of the root. */
static int find_windows(Display* dpy, const char* title, Window* out, int max) {
  Window root = DefaultRootWindow(dpy), parent, *children = NULL;
  unsigned int n = 0;
  int found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && found < max; ++i) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, children[i], &attrs) || attrs.map_state != IsViewable) continue;
    char* name = window_title(dpy, children[i]);
    if (!name) continue;
    if (!title)
      printf("%s\n", name);
    else if (strcmp(name, title) == 0)
      out[found++] = children[i];
    XFree(name);
  }
  if (children) XFree(children);
  return found;
}

static int press(Display* dpy, Window w, const char* keys) {
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, w, &attrs);
  int x, y;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), attrs.width / 2, attrs.height / 2, &x, &y,
                        &child);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
  XSync(dpy, False);
  usleep(200000);

  char copy[128];
  snprintf(copy, sizeof copy, "%s", keys);
  KeyCode held[4];
  int n_held = 0;
  char* last = copy;
  for (char* plus; (plus = strchr(last, '+')) != NULL; last = plus + 1) {
    *plus = '\0';
    KeySym mod = strcasecmp(last, "ctrl") == 0    ? XK_Control_L
                 : strcasecmp(last, "shift") == 0 ? XK_Shift_L
                 : strcasecmp(last, "alt") == 0   ? XK_Alt_L
                                                  : NoSymbol;
    if (mod == NoSymbol || n_held == 4) return 2;
    held[n_held] = XKeysymToKeycode(dpy, mod);
    XTestFakeKeyEvent(dpy, held[n_held++], True, CurrentTime);
  }
  KeySym sym = XStringToKeysym(last);
  if (sym == NoSymbol) return 2;
  KeyCode code = XKeysymToKeycode(dpy, sym);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  while (n_held > 0) XTestFakeKeyEvent(dpy, held[--n_held], False, CurrentTime);
  XSync(dpy, False);
  return 0;
}

static int print_icon(Display* dpy, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  Atom icon = XInternAtom(dpy, "_NET_WM_ICON", False);
  if (XGetWindowProperty(dpy, w, icon, 0, 2, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success ||
      !data || count < 2) {
    if (data) XFree(data);
    return 1;
  }
  const long* size = (const long*)data;
  printf("%ldx%ld\n", size[0], size[1]);
  XFree(data);
  return 0;
}

static int print_size(Display* dpy, Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, w, &attrs)) return 1;
  XSizeHints hints;
  long supplied = 0;
  int min_w = 0, min_h = 0;
  if (XGetWMNormalHints(dpy, w, &hints, &supplied) && (hints.flags & PMinSize)) {
    min_w = hints.min_width;
    min_h = hints.min_height;
  }
  printf("%d %d %d %d\n", attrs.width, attrs.height, min_w, min_h);
  return 0;
}

static void ask_to_close(Display* dpy, Window w) {
  XEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &ev);
  XSync(dpy, False);
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Pixels of the page area (rows 60 and below, a grid every 4 pixels) unlike its top-left one. */
static long drawn_pixels(Display* dpy, Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable) return -1;
  if (attrs.height <= 80 || attrs.width <= 20) return 0;
  XImage* image = XGetImage(dpy, w, 0, 60, attrs.width, attrs.height - 60, AllPlanes, ZPixmap);
  if (!image) return -1;
  unsigned long plain = XGetPixel(image, 0, 0);
  long differ = 0;
  for (int y = 0; y < image->height; y += 4)
    for (int x = 0; x < image->width; x += 4)
      if (XGetPixel(image, x, y) != plain) ++differ;
  XDestroyImage(image);
  return differ;
}

/* A window may go away between the look-up and the read: such errors are not fatal here. */
static int ignore_error(Display* dpy, XErrorEvent* error) {
  (void)dpy;
  (void)error;
  return 0;
}

static int wait_painted(Display* dpy, const char* title, int ms) {
  XSetErrorHandler(ignore_error);
  double start = now_ms();
  Window found[16];
  while (now_ms() - start < ms) {
    int n = find_windows(dpy, title, found, 16);
    if (n && drawn_pixels(dpy, found[0]) > 200) {
      printf("%.0f\n", now_ms() - start);
      return 0;
    }
    usleep(10000);
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  Window found[16];
  int status = 0;
  if (strcmp(argv[1], "list") == 0) {
    find_windows(dpy, NULL, found, 16);
  } else if (strcmp(argv[1], "key") == 0 && argc == 4) {
    int n = find_windows(dpy, argv[2], found, 16);
    status = n ? press(dpy, found[n - 1], argv[3]) : 1;
  } else if (strcmp(argv[1], "size") == 0 && argc == 3) {
    int n = find_windows(dpy, argv[2], found, 16);
    status = n ? print_size(dpy, found[0]) : 1;
  } else if (strcmp(argv[1], "icon") == 0 && argc == 3) {
    int n = find_windows(dpy, argv[2], found, 16);
    status = n ? print_icon(dpy, found[0]) : 1;
  } else if (strcmp(argv[1], "close") == 0 && argc == 3) {
    int n = find_windows(dpy, argv[2], found, 16);
    for (int i = 0; i < n; ++i) ask_to_close(dpy, found[i]);
    status = n ? 0 : 1;
  } else if (strcmp(argv[1], "painted") == 0 && argc == 4) {
    status = wait_painted(dpy, argv[2], atoi(argv[3]));
  } else {
    status = 2;
  }
  XCloseDisplay(dpy);
  return status;
}
