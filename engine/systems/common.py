"""What every system method shares: the system record, rows, displays, finals, checks.

    x + y = 5; x - y = 1  ->  F = [x + y - 5, x - y - 1], order (x, y), rows
    [(1, 1, 5), (1, -1, 1)]; the final "(x, y) = \\left(3, 2\\right)".
"""
import mpmath
import sympy as sp

from engine.core import EV, L, Lsum, Out, chain, oterms, to_ln
from . import texts as T

ORDER = "xyzw"
KAPPA = "κ"
DPS = 50
ZERO_TOL = mpmath.mpf("1e-30")   # an exact value that prints as zero at DPS digits
NUM_TOL = 1e-9                   # the numeric tolerance of non-linear answers
CASES = (r"\begin{cases}", r"\end{cases}")


def cases(lines):
    return CASES[0] + r" \\ ".join(lines) + CASES[1]


def ordinal(i):
    """1 -> "1η"."""
    return "%dη" % i


def var_key(s):
    n = s.name
    return (ORDER.index(n), "") if n in ORDER else (len(ORDER), n)


def unknowns(F):
    free = set()
    for f in F:
        free |= f.free_symbols
    return tuple(sorted(free, key=var_key))


class System:
    """One system as the methods see it.

    eqs: the (left, right) pairs as typed (None for a system made by a method);
    F: the expanded differences; order: the unknowns; level and method as asked.
    """

    def __init__(self, F, order, level, method, eqs=None, input=None):
        self.F = [sp.expand(f) for f in F]
        self.order = tuple(order)
        self.level, self.method = level, method
        self.eqs = eqs
        self.input = input
        self.n, self.m = len(self.F), len(self.order)
        self._linear = None

    @classmethod
    def of(cls, eqs, level, method, input=None):
        F = [sp.expand(EV(a) - EV(b)) for a, b in eqs]
        return cls(F, unknowns(F), level, method, eqs=eqs, input=input)

    @property
    def linear(self):
        if self._linear is None:
            self._linear = all(is_linear(f, self.order) for f in self.F)
        return self._linear

    def with_method(self, method):
        q = System(self.F, self.order, self.level, method, self.eqs, self.input)
        return q


def is_linear(f, order):
    """Polynomial of total degree at most 1 in the unknowns, with number coefficients."""
    if not order:
        return f.is_number
    try:
        p = sp.Poly(f, *order)
    except sp.PolynomialError:   # not a polynomial in the unknowns
        return False
    if not all(c.is_number for c in p.coeffs()):
        return False
    return p.total_degree() <= 1


def nonlinear_numbers(F, order):
    return [i + 1 for i, f in enumerate(F) if not is_linear(f, order)]


def ilcm_dens(vals):
    dens = [int(sp.fraction(v)[1]) for v in vals if sp.sympify(v).is_Rational]
    return sp.ilcm(*dens) if len(dens) > 1 else (dens[0] if dens else 1)


def row(f, order, scale=True):
    """Coefficients of the unknowns and the constant of f = 0 as a·x + b·y + … = c."""
    p = sp.Poly(f, *order)
    coefs = [p.coeff_monomial(v) for v in order]
    const = -p.coeff_monomial(1)
    vals = coefs + [const]
    if scale:
        k = ilcm_dens(vals)
        if k != 1:
            vals = [sp.expand(v * k) for v in vals]
    return tuple(vals)


def rows(F, order, scale=True):
    return [row(f, order, scale) for f in F]


def poly_degree(f, v):
    """The degree of f in v, or None when f is no polynomial in v."""
    try:
        return sp.Poly(f, v).degree()
    except sp.PolynomialError:   # not a polynomial in v
        return None


def free_part(f, order):
    """The part of f free of the unknowns."""
    return sp.expand(f).as_independent(*order, as_Add=True)[0]


class TwoByTwoMethod:
    """A school method for two linear equations in two unknowns: a subclass names it and
    gives `work(out, rows, F, order)`, run on the rows of the standard form."""

    def applies(self, q):
        return q.linear and q.n == 2 and q.m == 2

    def solve(self, out, q, ctx):
        return self.work(out, rows(q.F, q.order), q.F, q.order)


def lin_disp(pairs):
    """The unknown part a·x + b·y of a row: "2 x - y"; "0" when every coefficient is 0."""
    return Lsum([c * v for c, v in pairs if c != 0])


def std_line(r, order):
    return lin_disp(list(zip(r[:-1], order))) + " = " + L(r[-1])


def dpar(e):
    """A factor in brackets when it is a sum, a negative or a fraction."""
    e = sp.sympify(e)
    if e.is_Add:
        return r"\left(" + L(e) + r"\right)"
    t = L(e)
    if t.startswith("-") or (e.is_Rational and not e.is_Integer) or \
            (e.is_number and not e.is_Rational and e not in (sp.pi, sp.E)):
        return r"\left(" + t + r"\right)"
    return t


def det2_str(a, b, c, d):
    """|a b; c d| = a·d − c·b = … = value."""
    a, b, c, d = (sp.sympify(t) for t in (a, b, c, d))
    mat = r"\begin{vmatrix} " + L(a) + " & " + L(b) + r" \\ " + L(c) + " & " + L(d) + \
        r" \end{vmatrix}"
    prod = dpar(a) + r"\cdot " + dpar(d) + " - " + dpar(c) + r"\cdot " + dpar(b)
    ad, cb = sp.expand(a * d), sp.expand(c * b)
    diff = L(ad) + " - " + dpar(cb)
    return chain(mat, prod, diff, L(sp.expand(ad - cb)))


def solved_for(r, order, v):
    """The expression of v from the row a·x + b·y + … = c."""
    i = order.index(v)
    rest = sum(r[j] * order[j] for j in range(len(order)) if j != i)
    return sp.expand((r[-1] - rest) / r[i])


def solve_for_str(lhs, rhs, v, expr):
    """lhs = rhs ⇔ (coefficient·v) = rhs − rest ⇔ v = expr, repeats dropped."""
    from engine.equations import iff_join
    lhs, rhs = sp.expand(lhs), sp.sympify(rhs)
    coef = lhs.coeff(v)
    rest = sp.expand(lhs - coef * v)
    forms = [Lsum(oterms(lhs)) + " = " + L(rhs)]
    if rest != 0:
        forms.append(L(coef * v) + " = " + Ln(rhs - rest))
    forms.append(L(v) + " = " + Ln(expr))
    return iff_join(*forms)


def show_subs(terms, mapping):
    """Terms with unknowns replaced by shown values, kept in their order:
    2x + 3y at x = 2 -> 2·2 + 3y."""
    pieces = []
    for t in terms:
        t = sp.sympify(t)
        hit = [v for v in mapping if t.has(v)]
        if not hit:
            pieces.append(L(t))
            continue
        v = hit[0]
        c = sp.expand(t / v)
        if c.free_symbols or len(hit) > 1:
            from engine.core import subs_show
            pieces.append(subs_show(t, mapping))
            continue
        val = sp.sympify(mapping[v])
        body = L(val) if (val.is_Integer and val >= 0) or val.is_Symbol else \
            r"\left(" + L(val) + r"\right)"
        if c == 1:
            pieces.append(body)
        elif c == -1:
            pieces.append("-" + body)
        else:
            pieces.append(L(c) + r"\cdot " + body)
    return Lsum(pieces)


def row_terms(r, order):
    return [c * v for c, v in zip(r[:-1], order) if c != 0]


def tuple_final(order, vals):
    """(x, y) = \\left(3, 2\\right)."""
    return "(" + ", ".join(L(v) for v in order) + r") = \left(" + \
        ", ".join(L(v) for v in vals) + r"\right)"


def pairs_final(order, sols, sep=", "):
    """One answer as a tuple, several as a set of tuples."""
    if len(sols) == 1:
        return "(" + ", ".join(L(v) for v in order) + r") = \left(" + \
            sep.join(L(sols[0][v]) for v in order) + r"\right)"
    return "(" + ", ".join(L(v) for v in order) + r") \in \left\{" + ", ".join(
        r"\left(" + sep.join(L(s[v]) for v in order) + r"\right)" for s in sols) + r"\right\}"


# --- checks ---------------------------------------------------------------------------

def _num(e):
    with mpmath.workdps(DPS):
        return complex(sp.N(e, DPS))


def is_zero(e):
    """True only when e is zero: exactly, or to DPS digits when SymPy cannot decide."""
    e = sp.sympify(e)
    if e == 0:
        return True
    if e.has(sp.zoo, sp.nan, sp.oo, -sp.oo):
        return False
    s = sp.simplify(e)
    if s == 0:
        return True
    if s.free_symbols:
        return False
    try:
        d = _num(s)
    except (TypeError, ValueError):   # not a number after all
        return False
    return abs(d) < ZERO_TOL


def satisfies(F, sol):
    """Every difference is zero at the solution (a dict unknown -> value); values that
    hold free unknowns must make it vanish identically."""
    for f in F:
        g = to_ln(f).subs(sol)
        if g.free_symbols:
            if sp.simplify(sp.expand(g)) != 0:
                return False
        elif not is_zero(g):
            return False
    return True


def identically_zero(F, sol):
    """The differences vanish for every value of the free unknowns."""
    return all(sp.simplify(sp.expand(to_ln(f).subs(sol))) == 0 for f in F)


def sys_final(out, sol, F, order):
    """The final answer of a unique solution, with its real check."""
    vals = [sp.radsimp(sp.simplify(sol[v])) if sp.sympify(sol[v]).has(sp.sqrt) or
            not sp.sympify(sol[v]).is_Rational else sol[v] for v in order]
    out.final = tuple_final(order, vals)
    out.check = T.CHK_SOL if satisfies(F, dict(zip(order, vals))) else None
    return out


def linsolve(F, order):
    """The solutions of a linear system: None (none), or a dict with free unknowns left."""
    s = sp.linsolve(F, *order)
    if not s:
        return None
    vals = next(iter(s))
    return dict(zip(order, vals))


def numeric_ok(F, sol, tol=NUM_TOL):
    """Every expression is defined and every difference is within tol of zero."""
    for f in F:
        try:
            d = _num(to_ln(f).subs(sol))
        except (TypeError, ValueError, ZeroDivisionError):   # not a number there
            return False
        if d != d or abs(d) > tol:
            return False
    return True


def sys_valid(F, sol, tol=NUM_TOL):
    """The pair lies in the domain of every expression and satisfies every equation."""
    for f in F:
        for n in sp.preorder_traversal(f):
            if isinstance(n, sp.log):
                a = sp.simplify(n.args[0].subs(sol))
                if not (a.is_number and a.is_positive):
                    return False
            if isinstance(n, sp.Pow) and n.exp.is_Rational and n.exp.q % 2 == 0:
                b = sp.simplify(n.base.subs(sol))
                if not (b.is_number and b.is_nonnegative):
                    return False
            if isinstance(n, sp.Pow) and n.exp.is_negative:
                b = sp.simplify(n.base.subs(sol))
                if b == 0:
                    return False
        try:
            d = _num(to_ln(f).subs(sol))
        except (TypeError, ValueError, ZeroDivisionError):   # undefined there
            return False
        if d != d or abs(d.imag) > tol or abs(d) > 1e12:
            return False
        if abs(d) > tol:
            return False
    return True


def scratch(out=None):
    o = Out()
    if out is not None and getattr(out, "input", None) is not None:
        o.input = out.input
    return o


def as_sub(out, o2):
    """Appends the steps of o2 as sub-steps."""
    for st in o2.steps:
        st = dict(st)
        st["sub"] = True
        out.steps.append(st)
    out.cas = bool(out.cas or o2.cas)
    add_note(out, o2.note)


def numbers_text(ns):
    return ", ".join(str(n) for n in ns)


def inconsistent(F, order):
    """A linear system without solution: the augmented matrix has the larger rank
    (found apart from linsolve, so that it checks it)."""
    rs = rows(F, order, scale=False)
    A = sp.Matrix([list(r[:-1]) for r in rs])
    Ab = sp.Matrix([list(r) for r in rs])
    return Ab.rank() > A.rank()


def nice_terms(e):
    """The terms of a sum in the printer's order, a leading minus moved off the front
    when some term is positive: -x + 5 -> [5, -x]."""
    terms = oterms(sp.expand(e))
    if len(terms) > 1 and terms[0].could_extract_minus_sign():
        for i, t in enumerate(terms):
            if not t.could_extract_minus_sign():
                return [t] + terms[:i] + terms[i + 1:]
    return terms


def Ln(e):
    """LaTeX of an expression with its terms as nice_terms gives them: 5 - x."""
    e = sp.sympify(e)
    return Lsum(nice_terms(e)) if sp.expand(e).is_Add else L(e)


def nice_sum(e):
    """The expression as an unevaluated sum in the order of nice_terms."""
    terms = nice_terms(e)
    return sp.Add(*terms, evaluate=False) if len(terms) > 1 else terms[0]


def with_factor(c, e):
    """c·(e) as the student writes it: (5 - x), -(5 - x), 2(5 - x), 2x."""
    e = sp.sympify(e)
    if not sp.expand(e).is_Add:
        return L(sp.sympify(c) * e) if not (e.is_number and c not in (1, -1)) else \
            L(c) + r"\cdot " + dpar(e)
    body = r"\left(" + Ln(e) + r"\right)"
    if c == 1:
        return body
    if c == -1:
        return "-" + body
    return L(c) + body


def join(out, o2):
    """Appends the steps of o2 and keeps its note (a numerical search says so)."""
    from engine.equations import _absorb
    _absorb(out, o2)
    add_note(out, o2.note)
    return out


def add_note(out, note):
    if note and note not in (out.note or ""):
        out.note = (out.note + " " if out.note else "") + note
