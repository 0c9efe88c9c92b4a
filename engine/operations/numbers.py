"""Numbers: roots simplified, the order of operations, fractions made like, the final value.

Example: 1/2 + 1/3: ΕΚΠ(2, 3) = 6, 1·3/(2·3) + 1·2/(3·2) = 3/6 + 2/6 = (3 + 2)/6 = 5/6.
"""

import sympy as sp

from engine.core import EV, L, LR, Lsum, chain, join_signed

from . import texts as T
from .common import exact, ilcm, n6
from .context import raw_terms
from .order_of_operations import _num_passes


def _square_part(n):
    """The largest perfect square dividing n (1 when none)."""
    sq = 1
    for p, k in sp.factorint(abs(int(n))).items():
        sq *= p ** (k - k % 2)
    return sq


def root_lines(raw):
    """The lines √n = √(sq·n/sq) = a√b for the integer radicands of raw, in increasing order."""
    ns = set()
    for node in sp.preorder_traversal(raw):
        if node.is_Pow and node.exp == sp.Rational(1, 2):
            n = EV(node.base)
            if n.is_Integer and n > 0:
                ns.add(int(n))
    lines = []
    for n in sorted(ns):
        sq = _square_part(n)
        if sq > 1:
            lines.append("\\sqrt{" + str(n) + "} = \\sqrt{" + str(sq) + "\\cdot " + str(n // sq)
                         + "} = " + L(sp.sqrt(n)))
    return lines


def _root_step(out, raw):
    """Show the roots of raw simplified; returns raw's terms evaluated."""
    terms = [EV(t) for t in raw_terms(raw)]
    lines = root_lines(raw)
    if lines:
        out.s(T.ROOTS_FIRST, ", \\quad ".join(lines))
        out.s(T.ROOTS_THEN, chain(LR(raw), Lsum(terms)))
    return terms


def _roots_swapped(e):
    """e as written with each integer square root replaced by its simplified form."""
    if e.is_Pow and e.exp == sp.Rational(1, 2) and EV(e.base).is_Integer:
        return EV(e)
    if not e.args:
        return e
    return e.func(*[_roots_swapped(a) for a in e.args], evaluate=False)


def _like_roots(out, raw, v):
    lines = root_lines(raw)
    if not lines:
        return None
    terms = [EV(t) for t in raw_terms(raw)]
    out.s(T.ROOTS_OUT, ", \\quad ".join(lines))
    roots = [a for a in sp.preorder_traversal(v) if a.is_Pow and a.exp == sp.Rational(1, 2)]
    if not raw.is_Add:
        # √125·√45 = 5√5·3√5 = 75: the roots simplified inside the product as written
        out.s(T.LIKE_ROOTS, chain(LR(raw), LR(_roots_swapped(raw)), L(v)))
        return terms
    middle = [Lsum(terms)]
    if len(set(roots)) == 1 and v.is_Mul:
        r = roots[0]
        coeffs = [sp.simplify(t / r) for t in terms]
        if all(c.is_Rational for c in coeffs):
            middle.append("\\left(" + Lsum(coeffs) + "\\right)" + L(r))
    out.s(T.LIKE_ROOTS, chain(LR(raw), *middle, L(v)))
    return terms


def _reduce_step(out, raw, seq):
    """12/18: divide both by their greatest common divisor."""
    if len(seq) != 2 or not raw.is_Mul or len(raw.args) != 2 or not seq[1].is_Rational:
        return False
    nums = []
    for f in raw.args:
        if f.is_Integer:
            nums.append(("p", int(f)))
        elif f.is_Pow and f.exp == -1 and f.base.is_Integer:
            nums.append(("q", int(f.base)))
    kinds = dict(nums)
    if len(nums) != 2 or set(kinds) != {"p", "q"}:
        return False
    p, q = kinds["p"], kinds["q"]
    g = sp.igcd(abs(p), q)
    if q <= 1 or g <= 1:
        return False
    out.s(T.REDUCE.format(p=abs(p), q=q, g=g),
          chain(LR(raw), "\\dfrac{" + str(p) + " : " + str(g) + "}{" + str(q) + " : " + str(g)
                + "}", L(seq[1])))
    return True


def _order_step(out, raw, v, seq):
    cur = seq[-1]
    terms = [EV(t) for t in raw_terms(cur)]
    parts = [LR(f) for f in seq]
    if len(terms) > 1 and all(t.is_Integer for t in terms):
        parts.append(L(v))
    if _reduce_step(out, raw, seq):
        return terms
    parts = chain(*parts)
    n = len(parts.split(" = "))
    if n >= 2:
        if n == 2 and not raw.is_Add:
            text = T.COMPUTE
        elif len({LR(f) for f in seq}) > 1:
            text = T.IN_ORDER
        else:
            text = T.ADD_IN_ORDER
        out.s(text, parts)
    return terms


def _frac_piece(t, lc):
    n, d = sp.fraction(abs(t))
    m = lc // d
    if m != 1 and d != 1:
        s = "\\dfrac{" + str(n) + "\\cdot " + str(m) + "}{" + str(d) + "\\cdot " + str(m) + "}"
    elif m != 1:
        s = "\\dfrac{" + str(n) + "\\cdot " + str(m) + "}{" + str(m) + "}"
    else:
        s = "\\dfrac{" + str(n) + "}{" + str(d) + "}"
    return (t < 0, s)


def _fractions_step(out, terms, v):
    """Add rational terms: like denominators by the least common multiple."""
    if len(terms) < 2 or not all(t.is_Rational for t in terms):
        return
    dens = [int(sp.fraction(t)[1]) for t in terms]
    if all(d == 1 for d in dens):
        return
    lc = ilcm(*dens)
    nums = [int(t * lc) for t in terms]
    tot = sum(nums)
    g = sp.igcd(abs(tot), lc)
    over = "\\dfrac{" + Lsum([sp.Integer(n) for n in nums]) + "}{" + str(lc) + "}"
    total = "\\dfrac{" + str(tot) + "}{" + str(lc) + "}"
    gtext = T.LIKE_FRACS_GCD.format(g=g) if (g > 1 and tot != 0) else ""
    if len(set(dens)) > 1:
        shown = []
        for d in dens:
            if d != 1 and d not in shown:
                shown.append(d)
        pieces = [_frac_piece(t, lc) for t in terms]
        like = join_signed([(t < 0, "\\dfrac{" + str(abs(int(t * lc))) + "}{" + str(lc) + "}")
                            for t in terms])
        out.s(T.LIKE_FRACS.format(ds=", ".join(map(str, shown)), lc=lc) + gtext + ":",
              chain(join_signed(pieces), like, over, total, L(v)))
    else:
        out.s(T.SAME_DENS[:-1] + gtext + ":", chain(Lsum(terms), over, total, L(v)))


def _final(out, ctx, v):
    from .decimals import _terminating, dec_tex

    sv = v
    fin = L(sv)
    in_decimals = ctx.has_decimal() and "/" not in ctx.text
    if in_decimals and sv.is_Rational and _terminating(sv):
        out.final = dec_tex(sv)  # an exact decimal is no approximation: 0,8
        out.check = T.EXACT
        return out
    approx = ((sv.is_Rational and not sv.is_Integer and in_decimals)
              or (sv.is_real and not sv.is_Rational))
    if approx:
        fin += " \\approx " + n6(sv)
    out.final = fin
    out.check = T.EXACT
    return out


def _value(e):
    """The exact value, with powers of sums worked out."""
    v = exact(e)
    if any(n.is_Pow and n.base.is_Add for n in sp.preorder_traversal(v)):
        w = exact(sp.expand(e))
        if sp.count_ops(w) <= sp.count_ops(v) + 2:
            v = w
    return v


def _by_identities(ctx, v):
    """Products and powers of sums with roots worked out by the identities."""
    from .expansion import _expand_steps

    if not any((n.is_Mul and any(f.is_Add for f in n.args)) or (n.is_Pow and n.base.is_Add
                                                                 and n.exp.is_positive)
               for n in sp.preorder_traversal(ctx.raw)):
        return None
    out = _expand_steps(ctx.out(), ctx.raw, ctx.e)
    if not out.steps or out.steps[0]["t"] == T.NOTHING_TO_DO:
        return None
    return _final(out, ctx, v)


def _numbers(out, ctx):
    """Route for an expression without an unknown."""
    from .decimals import _dec_steps

    found = _dec_steps(out, ctx.text, ctx.raw, ctx.e)
    if found is not None:
        return found
    out, raw = ctx.out(), ctx.raw
    v = _value(ctx.e)
    terms = _like_roots(out, raw, v)
    if terms is None:
        seq = _num_passes(raw)
        if seq:
            terms = _order_step(out, raw, v, seq)
        else:
            terms = [EV(t) for t in raw_terms(raw)]
            if (len(terms) > 1 and not all(t.is_Number for t in raw_terms(raw))
                    and Lsum(terms) != LR(raw)):
                out.s(T.TERMS_FIRST, LR(raw) + " = " + Lsum(terms))
    _fractions_step(out, terms, v)
    if not out.steps:
        found = _by_identities(ctx, v)
        if found is not None:
            return found
    if ctx.has_trig() and not out.steps:
        out.cas = True
    return _final(out, ctx, v)


class Numbers:
    """Route for an expression without an unknown."""
    name = "numbers"

    def applies(self, q):
        from .decimals import _dec_steps
        return q.numeric

    def solve(self, out, q, ctx):
        return _numbers(out, q)
