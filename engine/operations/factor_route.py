"""The factoring route of an expression with an unknown (operation "factor").

Example: x(x + 1) + 2(x + 1): the written terms share the bracket x + 1, so
x(x + 1) + 2(x + 1) = (x + 1)(x + 2).
"""

import sympy as sp

from engine.core import EV, L, LR, Lsum, Out, chain, pr, pw, sym

from . import texts as T
from .common import factor_list, is_poly, syms_of, terms_of
from .context import raw_terms
from .factoring import _lead_sign, _merge, _show, factor_full
from .numbers import _root_step


def _common_bracket(out, raw, x):
    """A bracket shared by the written terms taken out first; None when there is none."""
    terms = [EV(t) for t in raw_terms(raw)]
    if len(terms) < 2 or not all(is_poly(t, syms_of(t)) for t in terms if t.free_symbols):
        return None
    g = sp.factor(sp.gcd_list(terms))
    g_poly = sp.expand(g)
    if not g_poly.is_Add:
        return None
    # the bracket without a number in front and with a positive first term: 4x − 3, not 8x − 6
    g_poly = g_poly.primitive()[1]
    if _lead_sign(g_poly) < 0:
        g_poly = sp.expand(-g_poly)
    quotients = [sp.cancel(t / g_poly) for t in terms]
    rest = sp.expand(sp.Add(*quotients))
    c1, f1 = factor_full(Out(), g_poly, x)
    gl = _show(c1, f1)
    if len(f1) == 1 and f1[0][1] == 1:
        gl = "\\left(" + gl + "\\right)"
    out.s(T.COMMON.format(cf=gl),
          chain(LR(raw), gl + "\\left(" + Lsum([sp.expand(q) for q in quotients]) + "\\right)",
                gl + "\\left(" + L(rest) + "\\right)" if rest.is_Add else
                ("-" if rest == -1 else ("" if rest == 1 else L(rest))) + gl))
    if rest.free_symbols:
        c2, f2 = factor_full(out, rest, x)
    else:
        c2, f2 = rest, []
    # single terms (x, x²) stand before the brackets: x(x + 1), not (x + 1)x
    return c1 * c2, sorted(_merge(f1 + f2), key=lambda f: len(terms_of(f[0])) > 1)


def _written_root(t):
    """The square root of a written term: (x − 1)², 4, 9x², 4(x + 1)²; None otherwise."""
    c, rest = t.as_coeff_Mul()
    if c < 0:
        return None
    rc = sp.sqrt(c)
    if not rc.is_Rational:
        return None
    root = rc
    for f in sp.Mul.make_args(rest):
        if f == 1:
            continue
        b, k = f.as_base_exp()
        if not (k.is_Integer and k % 2 == 0 and (b.is_Symbol or b.is_Add)):
            return None
        root *= b ** (k // 2)
    return root


def _written_squares(out, raw, x):
    """α² − β² with α or β a bracket, as written: (x − 1)² − 4 = (x − 1 − 2)(x − 1 + 2)."""
    terms = [EV(t) for t in raw_terms(raw)]
    if len(terms) != 2 or not any(t.has(sp.Pow) and any(
            n.is_Pow and n.base.is_Add for n in sp.preorder_traversal(t)) for t in terms):
        return None
    A, B = terms
    if B.could_extract_minus_sign():
        P, N = A, -B
    elif A.could_extract_minus_sign():
        P, N = B, -A
    else:
        return None
    a, b = _written_root(P), _written_root(N)
    if a is None or b is None:
        return None
    first, second = sp.expand(a - b), sp.expand(a + b)
    out.s(T.DIFF_SQUARES.format(a=L(a), b=L(b)),
          chain(LR(raw), pw(a) + "^2 - " + pw(b) + "^2",
                "\\left(" + L(a) + " - " + pr(b) + "\\right)\\left(" + L(a) + " + " + pr(b)
                + "\\right)",
                "\\left(" + L(first) + "\\right)\\left(" + L(second) + "\\right)"))
    const, facs = sp.Integer(1), []
    for f in (first, second):
        if f.free_symbols:
            c, more = factor_full(out, f, x)
            const *= c
            facs += more
        else:
            const *= f
    return const, _merge(facs)


MAX_SUBSTITUTED = 2


def _substitution(ctx):
    """A polynomial in functions of the unknown (ημx, συνx, ln x …) factored through
    u = that function; None when the expression is not one."""
    e = ctx.e
    atoms = {a for a in sp.preorder_traversal(e)
             if isinstance(a, sp.Function) or (a.is_Pow and a.base is sp.E)}
    atoms = sorted((a for a in atoms if a.free_symbols and not any(
        b != a and a.has(b) for b in atoms)), key=sp.default_sort_key)
    if not 1 <= len(atoms) <= MAX_SUBSTITUTED:
        return None
    names = [n for n in ("u", "w", "v") if sym(n) not in e.free_symbols][:len(atoms)]
    subs = dict(zip(atoms, (sym(n) for n in names)))
    q = sp.expand(e.subs(subs))
    letters = set(subs.values())
    if any(q.has(a) for a in atoms) or not q.free_symbols <= letters or not is_poly(q, syms_of(q)):
        return None
    out = ctx.out()
    said = ", ".join("$" + L(u) + " = " + L(a) + "$" for a, u in subs.items())
    out.s(T.SUBSTITUTE_U.format(subs=said), chain(LR(ctx.raw), L(q)))
    c, facs = factor_full(out, q, subs[atoms[0]])
    back_map = {u: a for a, u in subs.items()}
    back = [(sp.expand(f.subs(back_map)), k) for f, k in facs]
    value = c * sp.Mul(*[f**k for f, k in back])
    if sp.expand(value - e) != 0 or not facs or (len(facs) == 1 and facs[0][1] == 1 and c == 1):
        return None
    out.s(T.SUBSTITUTE_BACK.format(subs=said), chain(_show(c, facs), _show(c, back)))
    out.final = chain(LR(ctx.raw), _show(c, back))
    out.check = T.FACTOR_CHECK
    return out


def _factor(out, ctx):
    """Factor a polynomial; a fraction goes on to simplification."""
    e = ctx.e
    if not is_poly(e, syms_of(e)):
        return _substitution(ctx)
    order = None
    found = None
    if ctx.raw.is_Add:
        found = (_written_squares(out, ctx.raw, ctx.letter)
                 or _common_bracket(out, ctx.raw, ctx.letter))
    if found is None and ctx.raw.is_Add:
        order = _root_step(out, ctx.raw)
        if len(order) != len(terms_of(sp.expand(e))) or any(
                len(terms_of(sp.expand(t))) != 1 for t in order):
            order = None
    c, facs = found if found else factor_full(out, e, ctx.letter, order)
    value = c * sp.Mul(*[f**k for f, k in facs])
    if sp.expand(value - e) != 0:
        c, facs = factor_list(e)
        out.cas = True
    if not out.steps:
        out.s(T.NO_FACTOR)
    lhs = Lsum(order) if order else LR(ctx.raw)
    out.final = chain(lhs, _show(c, facs, getattr(out, "disp", None)))
    if sp.expand(c * sp.Mul(*[f**k for f, k in facs]) - e) == 0:
        out.check = T.FACTOR_CHECK
    return out


class Factor:
    """Factor a polynomial; a fraction goes on to simplification."""
    name = "factoring"

    def applies(self, q):
        return not q.numeric and q.op == "factor"

    def solve(self, out, q, ctx):
        return _factor(out, q)
