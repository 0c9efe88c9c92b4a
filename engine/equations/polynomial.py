"""Polynomial equations by the school method: by degree, each stage one method.

Everything goes to the left and is collected; then a first-degree equation is
solved as such, a quadratic by its missing term or its discriminant, a
biquadratic by ω = x² ≥ 0, and higher degrees by factoring, each factor
solved by itself (numerically, marked `cas`, when no school method finds its
roots). The zero-product rule of the dispatcher is here too.

    2x^2 - 7x + 3 = 0  ->  Δ = 25  ->  x = (7 ± 5)/4  ->  {1/2, 3}
    x^4 - 5x^2 + 4 = 0 ->  ω² - 5ω + 4 = 0, ω ∈ {1, 4}  ->  {-2, -1, 1, 2}
"""
import sympy as sp

from engine.core import EV, Fail, L, Lsum, Out, chain
from engine.core.budget import limit
from engine.operations import _show, delta_str, factor_full
from . import poly_texts as T
from . import texts as TE
from .common import Sol, iff_join, is_poly
from .fallback import generic_eq
from .linear import _clear_num_den, _has_par, _neg, _open_par, lin_chain, linear_eq

SOLVE_SECONDS = 1.0     # the algebra system's roots of one factor of degree three or more
NROOTS_SECONDS = 4.0     # numbers for a factor of high degree: x^34 - 3x + 1 takes about 1 s
NUMERIC_DIGITS = 12
MAX_OPS = 14            # a root longer than this is given as a number


class Ctx:
    """What a method may call back: the level, the fallback, a fresh recorder."""

    def __init__(self, level, fallback=generic_eq):
        self.level = level
        self.fallback = fallback

    @staticmethod
    def scratch():
        return Out()


class PolyProblem:
    """A polynomial equation as term lists, with its collected left side."""

    def __init__(self, lt, rt, x, level):
        self.lt, self.rt, self.x, self.level = list(lt), list(rt), x, level
        self.f = sp.expand(sum((EV(t) for t in self.lt), sp.S.Zero)
                           - sum((EV(t) for t in self.rt), sp.S.Zero))
        self.deg = sp.degree(self.f, x) if self.f.has(x) else 0
        self.coeffs = sp.Poly(self.f, x).all_coeffs() if self.deg > 0 else [self.f]

    def coeff(self, k):
        """The coefficient of x^k."""
        return self.coeffs[self.deg - k] if 0 <= k <= self.deg else sp.S.Zero

    @property
    def rational(self):
        return all(c.is_Rational for c in self.coeffs)


def _key(v):
    return float(sp.re(sp.N(v, 30)))


def _distinct_sorted(vals):
    kept = []
    for v in vals:
        if not any(sp.simplify(v - w) == 0 if not (v.is_Rational and w.is_Rational) else v == w
                   for w in kept):
            kept.append(v)
    return sorted(kept, key=_key)


def _set(vals, approx=False):
    vals = _distinct_sorted(vals)
    return Sol(vals, approx=approx) if vals else Sol(kind="none")


# --- methods of poly_eq, in the order they are tried -----------------------------

class Linear:
    name = "first degree"

    def applies(self, p):
        return p.deg <= 1

    def solve(self, out, p, ctx):
        return linear_eq(out, p.lt, p.rt, p.x)


class NotRational:
    """Irrational coefficients: only a real quadratic keeps the school method."""
    name = "irrational coefficients"

    def applies(self, p):
        if p.rational:
            return False
        return not (p.deg == 2 and all(c.is_number and c.is_real for c in p.coeffs))

    def solve(self, out, p, ctx):
        return ctx.fallback(out, p.f, sp.S.Zero, p.x)


class Quadratic:
    name = "quadratic"

    def applies(self, p):
        return p.deg == 2

    def solve(self, out, p, ctx):
        a, b, c = p.coeffs
        if a < 0:
            out.s(T.TIMES_MINUS.format(x=L(p.x)), L(-p.f) + " = 0")
            a, b, c = -a, -b, -c
        return quad_eq(out, a, b, c, p.x)


class Biquadratic:
    name = "biquadratic"

    def applies(self, p):
        return p.deg == 4 and p.coeff(3) == 0 and p.coeff(1) == 0

    def solve(self, out, p, ctx):
        x = p.x
        w = sp.Symbol("u" if x.name == "ω" else "ω", real=True)
        a, b, c = p.coeff(4), p.coeff(2), p.coeff(0)
        X, W = L(x), L(w)
        out.s(T.BIQUADRATIC.format(w=W, x=X), L(a * w**2 + b * w + c) + " = 0")
        ws = quad_eq(out, a, b, c, w)
        roots = []
        for v in ws.vals:
            if v < 0:
                out.s(T.W_REJECT.format(w=W, v=L(v), x=X))
            elif v == 0:
                out.s(T.W_ZERO.format(w=W, x=X))
                roots.append(sp.S.Zero)
            else:
                r = sp.radsimp(sp.sqrt(v))
                if L(r) == r"\sqrt{" + L(v) + "}":
                    out.s(T.W_POS_ROOT.format(w=W, v=L(v), x=X))
                else:
                    out.s(T.W_POS.format(w=W, v=L(v), x=X, r=L(r)))
                roots += [-r, r]
        return _set(roots)


class ByFactoring:
    name = "factoring"

    def applies(self, p):
        return p.deg >= 3

    def solve(self, out, p, ctx):
        x = p.x
        out.s(T.DEGREE_N.format(n=p.deg))
        const, facs = factor_full(out, p.f, x)
        if not (const == 1 and len(facs) == 1 and facs[0][1] == 1):
            out.s(T.WRITTEN, _show(const, facs) + " = 0")
        if len(facs) > 1:
            out.s(T.ZERO_PRODUCT, T.OR.join(L(f) + " = 0" for f, _m in facs))
        roots, approx = [], False
        for f, m in facs:
            d = sp.degree(f, x)
            if d == 1:
                roots += _first_degree(out, f, x, m)
            elif d == 2:
                roots += _second_degree(out, f, x)
            else:
                got, num = _higher(out, f, x)
                roots += got
                approx = approx or num
        return _set(roots, approx)


METHODS = (NotRational(), Quadratic(), Biquadratic(), ByFactoring())
LINEAR = Linear()


def _first_degree(out, f, x, m=1):
    ch = lin_chain(f, sp.S.Zero, x)
    tail = T.DOUBLE if m == 2 else (T.MULTIPLE.format(m=m) if m > 2 else "")
    out.s("$" + ch + "$" + tail, None, True)
    a, b = sp.Poly(f, x).all_coeffs()
    return [sp.radsimp(-b / a)]


def _second_degree(out, f, x):
    out.s(T.SOLVE_FACTOR.format(f=L(f)), None, True)
    o = Out()
    a, b, c = sp.Poly(f, x).all_coeffs()
    if a < 0:
        a, b, c = -a, -b, -c
    sol = quad_eq(o, a, b, c, x)
    for st in o.steps:
        out.s(st.get("t", ""), st.get("m"), True)
    return list(sol.vals)


def _complicated(v):
    return (sp.count_ops(v) > MAX_OPS or v.has(sp.CRootOf, sp.RootOf)
            or v.has(sp.I))


def _beyond_radicals(p):
    """An irreducible factor (a Poly) of degree five or more that is no binomial and no
    polynomial of a polynomial: its roots have no form the algebra system writes with
    radicals."""
    return p.degree() >= 5 and len(p.terms()) > 2 and len(sp.decompose(p.as_expr())) == 1


def _higher(out, f, x):
    """Roots of a factor of degree three or more: (roots, numeric)."""
    sols = None
    p = sp.Poly(f, x)
    if _beyond_radicals(p):
        # the algebra system would give root objects (seconds each at degree 34, and no
        # time limit stops it in the browser's worker): numbers at once, unless none is real
        with limit(SOLVE_SECONDS):
            sols = [] if p.count_roots() == 0 else None
    else:
        with limit(SOLVE_SECONDS):
            sols = [s for s in sp.solve(f, x) if s.is_real is not False]
    X = L(x)
    numeric = sols is None or any(_complicated(s) for s in sols)
    if not numeric and not sols:
        with limit(SOLVE_SECONDS):
            numeric = p.count_roots() > 0
    if numeric:
        roots = _numeric_roots(f, x)
        out.cas = True
        shown = (r", \quad ".join(X + r" \approx " + _dec5(r) for r in roots)
                 if roots else T.NO_REAL_ROOT_TEX)
        out.s(T.NUMERIC.format(f=L(f)), shown)
        return roots, True
    if sols:
        out.s("$" + L(f) + " = 0$: " + ", ".join("$" + X + " = " + L(s) + "$" for s in sols),
              None, True)
    else:
        out.s("$" + L(f) + " = 0$: " + T.NO_REAL_ROOTS, None, True)
    return list(sols), False


def _dec5(v):
    from .final import dec
    return dec(v, 5)


def _numeric_roots(f, x):
    rs = None
    with limit(NROOTS_SECONDS):
        rs = sp.Poly(f, x).nroots(n=15)
    if rs is None:
        raise Fail(TE.NOT_SOLVED)
    vals = []
    for r in rs:
        re_, im_ = sp.re(r), sp.im(r)
        if abs(im_) < 1e-12:
            v = sp.Float(re_, NUMERIC_DIGITS)
            if not any(abs(v - w) < 1e-10 for w in vals):
                vals.append(v)
    return sorted(vals, key=float)


# --- moving everything to the left ------------------------------------------------

def _zeros(ts):
    return all(EV(t) == 0 for t in ts)


def _pure_square(p):
    return (p.deg == 2 and p.coeff(1) == 0 and p.rational and p.coeff(2) > 0
            and len(p.lt) == 1 and len(p.rt) == 1 and not any(_has_par(t) for t in p.lt + p.rt))


def _move_left(out, p):
    nterms = len(sp.Add.make_args(p.f))
    if _zeros(p.rt) and (len(p.lt) == 1 or len(p.lt) == nterms):
        return
    if _pure_square(p):
        return
    lt, rt = p.lt, p.rt
    if any(_has_par(t) for t in lt + rt):
        lt, rt = _open_par(out, lt, rt)
    F = L(p.f) + " = 0"
    if _zeros(rt):
        out.s(T.COLLECT, F)
        return
    moved = list(lt) + [_neg(t) for t in rt if EV(t) != 0]
    out.s(T.MOVE_LEFT, iff_join(Lsum(moved) + " = 0", F))


def poly_eq(out, lt, rt, x, level):
    """Solves a polynomial equation given as term lists."""
    p = PolyProblem(lt, rt, x, level)
    ctx = Ctx(level)
    if LINEAR.applies(p):
        return LINEAR.solve(out, p, ctx)
    _move_left(out, p)
    for m in METHODS:
        if m.applies(p):
            return m.solve(out, p, ctx)
    return None


# --- the quadratic ---------------------------------------------------------------

def _sorted2(r1, r2):
    return sorted([r1, r2], key=_key)


def quad_eq(out, a, b, c, x):
    """a·x² + b·x + c = 0 with a ≠ 0, by its missing term or its discriminant."""
    a, b, c = sp.sympify(a), sp.sympify(b), sp.sympify(c)
    X = L(x)
    if c == 0 and b != 0:
        lin = a * x + b
        r = sp.radsimp(-b / a)
        out.s(T.NO_CONST.format(x=X),
              X + r"\left(" + L(lin) + r"\right) = 0 \;\Leftrightarrow\; " + X + " = 0"
              + T.OR + L(lin) + " = 0")
        out.s(T.FROM_SECOND.format(eq=L(lin) + " = 0", x=X, r=L(r)))
        return Sol(_sorted2(sp.S.Zero, r))
    if b == 0:
        q = sp.radsimp(-c / a)
        math = L(a * x**2) + " = " + L(-c)
        if a != 1:
            math += r" \;\Leftrightarrow\; " + X + "^2 = " + L(q)
        out.s(T.NO_LINEAR.format(x=X), math)
        if q < 0:
            out.s(T.SQUARE_NEG)
            return Sol(kind="none")
        if q == 0:
            return Sol([sp.S.Zero])
        r = sp.radsimp(sp.sqrt(q))
        if L(r) == r"\sqrt{" + L(q) + "}":
            out.s(T.PLUS_MINUS_ROOT.format(x=X, q=L(q)))
        else:
            out.s(T.PLUS_MINUS.format(x=X, q=L(q), r=L(r)))
        return Sol([-r, r])
    out.s(T.QUADRATIC.format(a=L(a), b=L(b), c=L(c)), delta_str(a, b, c))
    D = sp.expand(b**2 - 4 * a * c)
    if D < 0:
        out.s(T.DELTA_NEG)
        return Sol(kind="none")
    A2 = 2 * a
    if D == 0:
        r = sp.radsimp(-b / A2)
        out.s(T.DELTA_ZERO, X + r" = -\dfrac{β}{2α} = -\dfrac{" + L(b) + "}{" + L(A2) + "} = "
              + L(r))
        return Sol([r])
    sq = sp.sqrt(D)
    note = ""
    if isinstance(sq, sp.Mul) and not sq.is_Rational:
        note = T.SQRT_NOTE.format(d=L(D), r=L(sq))
    top = r"\dfrac{" + L(-b) + r" \pm " + L(sq) + "}{" + L(A2) + "}"
    out.s(T.DELTA_POS.format(note=note),
          X + r"_{1,2} = \dfrac{-β \pm \sqrt{Δ}}{2α} = " + top)
    out.s(T.TWO_ROOTS)
    roots = []
    for i, sign in ((1, 1), (2, -1)):
        num = sp.expand(-b + sign * sq)
        r = sp.radsimp(num / A2)
        forms = [X + "_" + str(i),
                 r"\dfrac{" + L(-b) + (" + " if sign > 0 else " - ") + L(sq) + "}{" + L(A2) + "}"]
        if A2 != 1 and (sq.is_Rational or len(sp.Add.make_args(num)) == 1):
            forms.append(r"\dfrac{" + L(num) + "}{" + L(A2) + "}")
        forms.append(L(r))
        out.s("", chain(*forms), True)
        roots.append(r)
    return Sol(_sorted2(*roots))


# --- the zero-product rule ---------------------------------------------------------

def zero_product(out, lhs, x, level):
    """factor₁·factor₂·… = 0: each factor containing the unknown is solved by itself."""
    facs = []
    for a in sp.Mul.make_args(lhs):
        if not a.has(x):
            continue
        if isinstance(a, sp.Pow) and a.exp.is_Integer and a.exp > 0:
            a = a.base
        facs.append(a)
    out.s(T.ZERO_PRODUCT, T.OR.join(L(f) + " = 0" for f in facs))
    roots = []
    from .common import _sol_text
    for f in facs:
        if sp.degree(f, x) == 1:
            roots += _first_degree(out, f, x)
            continue
        o = Out()
        sol = poly_eq(o, [f], [sp.S.Zero], x, level)
        out.cas = bool(out.cas or o.cas)
        out.s("$" + L(f) + " = 0$: " + _sol_text(sol, x), None, True)
        if sol.kind == "set":
            roots += sol.vals
    return _set(roots)

# --- the dispatcher's rows of this family ------------------------------------------

class ZeroProduct:
    """(x - 1)(x + 2) = 0: a product of factors of degree at most two, each set to zero."""
    name = "zero product"

    def applies(self, q):
        if q.rhs_e != 0 or not isinstance(q.lhs_e, sp.Mul):
            return False
        facs = [a for a in q.lhs_e.args if a.has(q.x)]
        if len(facs) < 2:
            return False
        for a in facs:
            b = a.base if isinstance(a, sp.Pow) and a.exp.is_Integer and a.exp > 0 else a
            if not is_poly(b, q.x) or sp.degree(b, q.x) > 2:
                return False
        return True

    def solve(self, out, q, ctx):
        sol = zero_product(out, q.lhs_e, q.x, q.level)
        return sol if sol is not None else ctx.fallback(out, q)


class Polynomial:
    """3(x - 2) = x/2 + 4: numeric denominators cleared, brackets opened, then by degree."""
    name = "polynomial"

    def applies(self, q):
        return True

    def solve(self, out, q, ctx):
        lt, rt = _clear_num_den(out, q.lt, q.rt, q.x)
        lt, rt = _open_par(out, lt, rt)
        return poly_eq(out, lt, rt, q.x, q.level)
