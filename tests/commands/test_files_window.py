"""Exercise files that the program refuses, its messages and its dialogs, in the real program.

Run inside `xvfb-run -a` (see CMakeLists.txt), as test_window.py is, with its driver: every
refusal is one Greek sentence naming the file by its name, several refusals come in one box,
and a refused file changes nothing on the page.
"""
import json
import os
import unittest

from tests.commands.test_window import BIN, EXERCISE, WindowTest

# After the engine is ready: which level and kind the page shows, once the files had their turn.
SHOWN = """() => new Promise((r) => setTimeout(r, 1500)).then(() => ({
    level: (document.querySelector("#levels [aria-pressed=true]") || { getAttribute: () => null }).getAttribute("aria-label"),
    kind: (document.querySelector("#kinds [aria-pressed=true]") || {}).textContent || null }))"""


class Refusals(WindowTest):
    home_prefix = "zelvo-files-"

    def test_bad_links_and_unreadable_files_are_refused_in_one_box_and_change_nothing(self):
        record = lambda h: json.dumps({"app": "zelvo", "v": 1, "name": "x", "h": h})
        files = [
            self.write("zzz.zelvo", record("#/l3?k=zzz&q=x%3D1")),
            self.write("noq.zelvo", record("#/l2?k=eq")),
            self.write("lim.zelvo", record("#/gym?k=lim&q=1%2Fx&at=0")),
            self.write("empty.zelvo", record("#/l1?k=eq&q=+")),
        ]
        latin1 = os.path.join(self.files, "latin1.zelvo")
        with open(latin1, "wb") as f:
            f.write(b"caf\xe9")
        folder = os.path.join(self.files, "folder.zelvo")
        os.makedirs(folder)
        files += [latin1, folder, os.path.join(self.files, "missing.zelvo")]
        program = self.start([BIN, *files], act=SHOWN, settle=1000)
        page = program.report()
        self.assertEqual(page["hash"], "")
        self.assertIsNone(page["exans"])
        self.assertEqual(page["acted"], {"level": "Γυμνάσιο", "kind": "Εξίσωση"}, page)
        refused = "δεν άνοιξε: δεν είναι άσκηση του Zelvo"
        self.assertEqual(page["dialogs"], ["Δεν άνοιξαν 7 αρχεία:\n\n" + "\n".join([
            f"• Το «zzz.zelvo» {refused}",
            f"• Το «noq.zelvo» {refused}",
            f"• Το «lim.zelvo» {refused}",
            f"• Το «empty.zelvo» {refused}",
            "• Το «latin1.zelvo» δεν διαβάστηκε: δεν είναι αρχείο κειμένου UTF-8",
            "• Το «folder.zelvo» δεν διαβάστηκε: είναι φάκελος, όχι αρχείο",
            "• Το «missing.zelvo» δεν διαβάστηκε: δεν υπάρχει",
        ])])

    def test_one_bad_file_gets_its_own_sentence(self):
        big = os.path.join(self.files, "big.zelvo")
        with open(big, "w") as f:
            f.write(" " * (4 * 1024 * 1024 + 1))
        page = self.start([BIN, big], settle=1000).report()
        self.assertEqual(page["dialogs"], [
            "Το «big.zelvo» δεν διαβάστηκε: είναι πολύ μεγάλο για αρχείο άσκησης (πάνω από 4 MiB)"])

    def test_a_file_with_a_byte_order_mark_is_read(self):
        path = os.path.join(self.files, "notepad.zelvo")
        with open(path, "w", encoding="utf-8-sig") as f:
            f.write(json.dumps(EXERCISE, ensure_ascii=False))
        page = self.start([BIN, path]).report()
        self.assert_solved(page)
        self.assertEqual(page["dialogs"], [])

    def test_the_open_dialog_names_the_file_it_could_not_read(self):
        os.makedirs(os.path.join(self.home, "Documents"))
        program = self.start([BIN], act="() => __etDesktop.openFile()", settle=1000,
                             env={"ZELVO_TEST_OPEN_PATH": os.path.join(self.files, "gone.zelvo")})
        page = program.report()
        self.assertEqual(page["dialogs"], ["Το άνοιγμα δεν έγινε: το «gone.zelvo» δεν υπάρχει"])
        # No XDG user-dirs file in this home: Documents of the home folder.
        self.assertEqual(program.events("main", "dialog"),
                         [f"open folder={self.home}/Documents filter=Άσκηση Zelvo: *.[zZ][eE][lL][vV][oO] title=Άνοιγμα"])


class Saving(WindowTest):
    home_prefix = "zelvo-save-"
    SAVE = """() => { location.hash = %s;
        return new Promise((r) => setTimeout(r, 300)).then(() => __etDesktop.saveFile())
          .then((saved) => ({ saved: saved,
            note: (document.getElementById("etd-note") || {}).textContent || null })); }""" % json.dumps(EXERCISE["h"])

    def test_a_save_says_so_and_writes_through_a_dangling_link(self):
        real = os.path.join(self.files, "real")
        os.makedirs(real)
        link = os.path.join(self.files, "link.zelvo")
        os.symlink(os.path.join("real", "new.zelvo"), link)
        page = self.start([BIN], act=self.SAVE, env={"ZELVO_TEST_SAVE_PATH": link}).report()
        self.assertEqual(page["acted"], {"saved": True, "note": "Η άσκηση αποθηκεύτηκε."}, page)
        self.assertEqual(page["dialogs"], [])
        self.assertTrue(os.path.islink(link))
        with open(os.path.join(real, "new.zelvo"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["h"][:len(EXERCISE["h"])], EXERCISE["h"])

    def test_a_failed_save_says_why_in_greek(self):
        target = os.path.join(self.files, "nowhere", "a.zelvo")
        page = self.start([BIN], act=self.SAVE, env={"ZELVO_TEST_SAVE_PATH": target}).report()
        self.assertEqual(page["acted"], {"saved": False, "note": None}, page)
        self.assertEqual(page["dialogs"], ["Η αποθήκευση δεν έγινε: ο φάκελος του «a.zelvo» δεν υπάρχει"])


if __name__ == "__main__":
    unittest.main()
