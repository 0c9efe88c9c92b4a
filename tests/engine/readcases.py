"""Tables of what the reader makes of typed text, checked case by case."""
from sympy import simplify

from engine.core import LR, P, preview

UNREADABLE = ("Δεν κατάλαβα τη γραφή «{}». Έλεγξε τις παρενθέσεις και τα σύμβολα "
              "(π.χ. 3(x−2), x^2, √(x+1), ημx).")


def read_fails(test, text, message):
    """Reading the text fails with the student's message."""
    with test.assertRaises(Exception) as ctx:
        P(text)
    test.assertEqual(type(ctx.exception).__name__, "Fail")
    test.assertEqual(ctx.exception.text, message)


def fail_table(test, cases):
    """Each (text, message): reading the text fails with the message."""
    for text, message in cases:
        with test.subTest(text=text):
            read_fails(test, text, message)


def unreadable(test, texts):
    """Each text is refused as writing the reader does not understand."""
    fail_table(test, [(text, UNREADABLE.format(text)) for text in texts])


def value_table(test, cases, exact=False, written=True):
    """Each (text, value): the text reads as the value (to the letter with `exact`, else equal
    once simplified); with `written`, so does its reading as written once evaluated."""
    for text, expected in cases:
        with test.subTest(text=text):
            got = P(text)
            if exact:
                test.assertEqual(got, expected)
            else:
                test.assertEqual(simplify(got - expected), 0, got)
            if written:
                test.assertEqual(simplify(P(text, False).doit() - expected), 0)


def preview_table(test, cases, kind=None):
    """Each (text, kind, tex), or (text, tex) of the one kind given: the preview shows the tex."""
    for case in cases:
        text, k, tex = case if kind is None else (case[0], kind, case[1])
        with test.subTest(text=text, kind=k):
            test.assertEqual(preview(text, k), {"ok": True, "tex": tex})


def written_table(test, cases):
    """Each (text, tex): the reading as written prints as the tex."""
    for text, tex in cases:
        with test.subTest(text=text):
            test.assertEqual(LR(P(text, False)), tex)
