"""The sign table: one row per factor, a last row for the product or quotient, and the
answer read off the last row.

    sign_table(out, [(x + 2, 1), (x - 1, 1)], [], x, "<")
    head  -inf  -2  1  +inf
    x + 2   -   0   +     +
    x - 1   -       -  0  +
    Σύνολο  +   0   -  0  +      ->  x in (-2, 1)

The table explains; the set it returns is read from the last row, and the caller's check
compares it with the algebra system's own.
"""
import sympy as sp

from engine.core import L
from . import texts as T
from .sets import interval_tex, is_numeric_root, pt_tex


def _all_real_roots(p):
    if p.degree() == 1:
        c1, c0 = p.all_coeffs()
        return [sp.radsimp(-c0 / c1)]
    if all(c.is_Rational for c in p.all_coeffs()):
        return p.real_roots()
    if p.degree() == 2:
        return [r for r in sp.roots(p, multiple=True) if abs(sp.im(sp.N(r, 30))) < 1e-25]
    # irrational coefficients and no quadratic formula: the roots numerically
    return [sp.Float(sp.re(r), 30) for r in p.nroots(n=30, maxsteps=200)
            if abs(sp.im(r)) < 1e-20]


def _simpler(r):
    """nsimplify's form of an exact root, unless that is only an approximation of it (for
    26·sqrt(147929) it guesses a product of powers that differs by 1e-13)."""
    n = sp.nsimplify(r)
    if n == r or abs(sp.N(n - r, 60)) < 1e-45:
        return n
    return r


def real_roots(f, x):
    """The real roots of a polynomial factor, exact; CRootOf where there is no radical form."""
    p = sp.Poly(f, x)
    if p.degree() < 1:
        return []
    roots = []
    for r in _all_real_roots(p):
        r = sp.re(r) if not is_numeric_root(r) else r
        if not is_numeric_root(r):
            r = _simpler(sp.radsimp(r))
        if not any(r == q for q in roots):
            roots.append(r)
    return roots


def _val(v):
    return float(sp.N(v, 20))


def _sym(v):
    if v > 0:
        return "+"
    if v < 0:
        return T.MINUS
    return "0"


def _label(f, m):
    s = L(f)
    if sp.sympify(f).is_Add:
        s = r"\left(" + s + r"\right)"
    if m != 1:
        s += "^{" + str(m) + "}"
    return s


def _tests(points):
    if not points:
        return [sp.Integer(0)]
    fl = [_val(p) for p in points]
    # exact ends: the float of 10^200 need not lie on the same side of the root
    out = [sp.floor(points[0]) - 1]
    for (a, b), (fa, fb) in zip(zip(points, points[1:]), zip(fl, fl[1:])):
        m = sp.nsimplify((fa + fb) / 2, rational=True, tolerance=abs(fb - fa) / 100)
        if not (sp.N(m - a, 60) > 0 and sp.N(b - m, 60) > 0):
            m = (a + b) / 2
        out.append(m)
    out.append(sp.ceiling(points[-1]) + 1)
    return out


class Table:
    """The table of factors: critical points, rows and the set read from the last row."""

    def __init__(self, num, den, x, k=1, holes=()):
        self.num, self.den, self.x, self.k = list(num), list(den), x, sp.sympify(k)
        pts, owner = [], []          # points; for each, the factors (side, index) that vanish
        for side, facs in (("n", self.num), ("d", self.den)):
            for i, (f, _m) in enumerate(facs):
                for r in real_roots(f, x):
                    j = next((j for j, q in enumerate(pts) if q == r), None)
                    if j is None:
                        pts.append(r)
                        owner.append(set())
                        j = len(pts) - 1
                    owner[j].add((side, i))
        for h in holes:
            if not any(h == q for q in pts):
                pts.append(h)
                owner.append(set())
            owner[next(j for j, q in enumerate(pts) if q == h)].add(("h", 0))
        order = sorted(range(len(pts)), key=lambda j: _val(pts[j]))
        self.points = [pts[j] for j in order]
        self.owner = [owner[j] for j in order]
        self.tests = _tests(self.points)
        self.numeric = [p for p in self.points if is_numeric_root(p)]

    def _value(self, t):
        v = self.k
        for f, m in self.num:
            v *= f.subs(self.x, t) ** m
        for f, m in self.den:
            v /= f.subs(self.x, t) ** m
        return v

    def last_signs(self):
        return [_sym(sp.N(self._value(t), 20)) for t in self.tests]

    def excluded(self, j):
        return any(side in ("d", "h") for side, _ in self.owner[j])

    def zero(self, j):
        return not self.excluded(j) and any(side == "n" for side, _ in self.owner[j])

    def head(self):
        return [r"-\infty"] + [pt_tex(p) for p in self.points] + [r"+\infty"]

    def _row(self, f, m, side, i):
        cells = [_label(f, m)]
        for j, t in enumerate(self.tests):
            cells.append(_sym(sp.N(f.subs(self.x, t) ** m, 20)))
            if j < len(self.points):
                cells.append("0" if (side, i) in self.owner[j] else "")
        return cells

    def rows(self):
        rows = []
        if self.k != 1:
            cells = [L(self.k)]
            for j in range(len(self.tests)):
                cells.append(_sym(sp.N(self.k, 20)))
                if j < len(self.points):
                    cells.append("")
            rows.append(cells)
        for i, (f, m) in enumerate(self.num):
            rows.append(self._row(f, m, "n", i))
        for i, (f, m) in enumerate(self.den):
            rows.append(self._row(f, m, "d", i))
        last = [T.QUOTIENT if (self.den or self._holes()) else T.TOTAL]
        for j, s in enumerate(self.last_signs()):
            last.append(s)
            if j < len(self.points):
                last.append(T.BAR if self.excluded(j) else "0")
        rows.append(last)
        return rows

    def _holes(self):
        return any(side == "h" for o in self.owner for side, _ in o)

    def edges(self):
        return [sp.S.NegativeInfinity] + self.points + [sp.oo]

    def intervals(self, wish):
        e = self.edges()
        return [sp.Interval.open(e[j], e[j + 1])
                for j, s in enumerate(self.last_signs()) if s == wish]

    def solution(self, rel):
        """The set read from the last row for the relation rel."""
        wish = T.WISH[rel][1]
        S = sp.Union(*self.intervals(wish)) if self.intervals(wish) else sp.S.EmptySet
        if rel in ("<=", ">="):
            zeros = [p for j, p in enumerate(self.points) if self.zero(j)]
            S = sp.Union(S, sp.FiniteSet(*zeros))
        return S


def sign_table(out, num, den, x, rel, k=1, holes=()):
    """Appends the table step and, for the four signs, the reading step; returns the set."""
    tab = Table(num, den, x, k, holes)
    out.table(T.TABLE, tab.head(), tab.rows(), "sign")
    if tab.numeric:
        note = T.NUMERIC_NOTE if len(tab.numeric) > 1 else T.NUMERIC_NOTE_ONE
        out.note = note.format(roots="; ".join(pt_tex(p) for p in tab.numeric))
    if rel not in T.WISH:
        return None
    out.s(_reading(tab, rel))
    return tab.solution(rel)


def _reading(tab, rel):
    words, wish = T.WISH[rel]
    X = L(tab.x)
    if tab.den or tab._holes():
        subj = T.SUBJ_QUOT
    elif len(tab.num) + (1 if tab.k != 1 else 0) > 1:
        subj = T.SUBJ_PROD
    else:
        subj = T.SUBJ_LEFT
    word = T.POSITIVE if wish == "+" else T.NEGATIVE
    text = T.READ_HEAD.format(subj=subj, wish=words)
    ivs = tab.intervals(wish)
    if ivs:
        text += T.READ_WHERE.format(word=word, x=X,
                                    ivs=r" \cup ".join(interval_tex(i) for i in ivs))
    else:
        text += T.READ_NOWHERE.format(word=word)
    zeros = [p for j, p in enumerate(tab.points) if tab.zero(j)]
    excl = [p for j, p in enumerate(tab.points) if tab.excluded(j)]
    if rel in ("<=", ">=") and zeros:
        text += T.READ_ZERO_AND if ivs else T.READ_ZERO_BUT
        text += ", ".join("$" + X + " = " + pt_tex(z) + "$" for z in zeros)
        text += T.READ_KEEP_ONE if len(zeros) == 1 else T.READ_KEEP_MANY
    if rel in ("<", ">") and zeros:
        r = ", ".join("$" + pt_tex(z) + "$" for z in zeros)
        text += (T.READ_ROOT_ONE if len(zeros) == 1 else T.READ_ROOT_MANY).format(r=r)
    if excl:
        v = ", ".join("$" + pt_tex(z) + "$" for z in excl)
        text += (T.READ_EXCL_ONE if len(excl) == 1 else T.READ_EXCL_MANY).format(v=v)
    return text + "."
