"""Only src/platform/ may include GTK, GDK, WebKit, JavaScriptCore, libsoup or GLib headers."""
import os
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "src")
FORBIDDEN = re.compile(
    r'^\s*#\s*include\s*[<"](gtk/|gdk/|gdk-pixbuf/|webkit2/|webkit/|jsc/|libsoup/|glib\.h|'
    r'glib/|glib-object\.h|gio/|gobject/)', re.M)


class Layering(unittest.TestCase):
    def test_no_platform_headers_outside_the_platform_layer(self):
        offenders = []
        for folder, _, files in os.walk(SRC):
            if os.path.relpath(folder, SRC).split(os.sep)[0] == "platform":
                continue
            for name in files:
                if not name.endswith((".cpp", ".hpp", ".h", ".cc", ".in")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for match in FORBIDDEN.finditer(f.read()):
                        offenders.append(f"{os.path.relpath(path, ROOT)}: {match.group(0).strip()}")
        self.assertEqual(offenders, [])

    def test_the_check_itself_catches_an_include(self):
        self.assertTrue(FORBIDDEN.search('#include <gtk/gtk.h>\n'))
        self.assertTrue(FORBIDDEN.search('  #  include "webkit2/webkit2.h"\n'))
        self.assertTrue(FORBIDDEN.search('#include <glib.h>\n'))
        self.assertFalse(FORBIDDEN.search('#include "shell/app.hpp"\n'))


if __name__ == "__main__":
    unittest.main()
