// The window icon: a PNG linked into the program (icon.S), the stand-in for an executable icon.
#include "platform/gtk_app.hpp"

extern "C" const unsigned char zelvo_icon_png[];
extern "C" const unsigned char zelvo_icon_png_end[];

namespace zelvo::platform {

GdkPixbuf* embedded_icon() {
  gsize size = static_cast<gsize>(zelvo_icon_png_end - zelvo_icon_png);
  if (size == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, zelvo_icon_png, size, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace zelvo::platform
