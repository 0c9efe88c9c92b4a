"""The answer of an equation and its verification text.

`_final_eq` writes the answer's LaTeX from the solution record and checks it:
values by putting them into both sides, impossible and identity answers
against the real solution set, families by sampling κ. A check text is only
returned when the check ran and passed.

    >>> _final_eq(Sol([2]), x, 2*x, 4)
    ('x = 2', 'Επαλήθευση: βάζοντας τη λύση ... ✓')
"""
import mpmath
import sympy as sp

from engine.core import EV, SYMPY_REFUSES, L, to_ln
from engine.core.budget import limit
from . import texts as T
from .verify import (EVAL_REFUSES, covers, defined_at, is_real_value, maybe_real, numeric,
                     real_solutions, sampled_roots, same_finite, sides_agree)

KAPPA_TRIES = (0, 1, -2)
ALL_PROBES = (-73, -11, 4, 29, 66)
CHECK_SECONDS = 2.0   # the whole verification of one answer


def dec(v, digits):
    """v as a decimal with the given significant digits, trailing zeros dropped."""
    n = sp.N(v, digits + 15)
    if n.is_number and not n.is_real:
        n = sp.re(n)
    # round the decimal digits of the full value, not a binary value of few bits
    with mpmath.workdps(digits + 15):
        txt = mpmath.nstr(mpmath.mpf(sp.Float(n, digits + 15)._mpf_), digits,
                          min_fixed=-30, max_fixed=30)
    if "." in txt:
        txt = txt.rstrip("0").rstrip(".")
    return txt.replace(".", "{,}")


def _kappas(vals):
    ks = set()
    for v in vals:
        ks |= {s for s in sp.sympify(v).free_symbols if s.name == "κ"}
    return sorted(ks, key=lambda s: s.name)


def _reference(f, x, sides=None):
    if f.free_symbols - {x}:
        return None
    return real_solutions(f, x, sides)


def _family_ok(vals, x, f, sides):
    if not vals:
        return False, False
    ks = _kappas(vals)
    for v in vals:
        for k in KAPPA_TRIES:
            w = v.subs({s: k for s in ks}) if ks else v
            if not is_real_value(w) or not defined_at(sides + (f,), x, w):
                return False, bool(ks)
            try:
                d = numeric(f.subs(x, w))
                if d is None or not d.is_number or abs(complex(d)) >= 1e-9:
                    return False, bool(ks)
            except EVAL_REFUSES:
                return False, bool(ks)  # no value of the difference: not shown to be a root
            if not ks:
                break
    return True, bool(ks)


def _is_irrational_real(v):
    return (v.is_number and not v.is_Rational and not v.has(sp.Float)
            and is_real_value(v))


def _final_eq(sol, x, lhs, rhs, raw=None):
    """raw: the sides as typed; their domain counts where evaluation cancelled it.

    The check runs within a time limit: one that does not end in time gives no check
    text. With parameters there is no check either: their cases are not discussed, and a
    value such as ±√a holds only for some of them."""
    if raw is not None:
        lhs, rhs = to_ln(raw[0]), to_ln(raw[1])
    else:
        lhs, rhs = to_ln(lhs), to_ln(rhs)
    f = sp.sympify(EV(lhs - rhs))
    final, verify = _answer(sol, x, lhs, rhs, f)
    if f.free_symbols - {x}:
        return final, None
    chk = None
    with limit(CHECK_SECONDS):
        chk = verify()
    if chk and getattr(sol, "partial", False):
        # a numerical search may have missed roots: the values hold, no ✓ for the set
        chk = T.CHK_FOUND
    return final, chk


def _answer(sol, x, lhs, rhs, f):
    """The answer's LaTeX, and the function that gives its check text (or None)."""
    X = L(x)
    kind = sol.kind
    if kind == "allbut" and not sol.vals:
        kind = "all"
    vals = list(sol.vals)
    if kind == "set":
        vals = [v for v in vals if maybe_real(v)]
    if kind == "none" or (kind == "set" and not vals):
        def verify():
            ref = _reference(f, x, (lhs, rhs))
            return T.CHK_NONE if ref is not None and ref == sp.S.EmptySet else None
        return T.FIN_NONE, verify
    if kind == "all":
        def verify():
            ref = _reference(f, x, (lhs, rhs))
            ok = ref is not None and ref == sp.S.Reals
            # the algebra system's word alone is no proof (√(x² - 6x + 9) = 3 - x): sample too
            ok = ok and all(sides_agree(lhs, rhs, x, sp.Rational(t, 10)) for t in ALL_PROBES)
            return T.CHK_ALL.format(name=x.name) if ok else None
        return T.FIN_ALL.format(x=X), verify
    if kind == "allbut":
        def verify():
            ref = _reference(f, x, (lhs, rhs))
            return T.CHK_ALLBUT if _allbut_ok(ref, vals) else None
        return T.FIN_ALLBUT.format(x=X, vals=", ".join(L(v) for v in vals)), verify
    if kind == "general":
        def verify():
            ok, with_k = _family_ok(vals, x, f, (lhs, rhs))
            return (T.CHK_FAMILY_K if with_k else T.CHK_FAMILY) if ok else None
        return sol.text or (X + r" \in " + L(sp.FiniteSet(*vals))), verify
    if sol.approx or any(sp.sympify(v).has(sp.Float) for v in vals):
        # a decimal is an approximation even when a caller dropped the flag
        return _final_approx(vals, x, lhs, rhs)
    return _final_set(vals, x, lhs, rhs, f)


def _allbut_ok(ref, vals):
    if ref is None:
        return False
    want = sp.Complement(sp.S.Reals, sp.FiniteSet(*vals))
    try:
        return ref == want or ref.symmetric_difference(want) == sp.S.EmptySet
    except SYMPY_REFUSES:
        return False  # sets the library cannot compare: no check


def _final_approx(vals, x, lhs, rhs):
    X = L(x)
    parts = []
    for v in vals:
        if v.has(sp.Float):
            parts.append(X + r" \approx " + dec(v, 5))
        else:
            parts.append(X + " = " + L(v))

    def verify():
        ok = all(sides_agree(lhs, rhs, x, v) for v in vals)
        return T.CHK_APPROX if ok else None
    return r", \quad ".join(parts), verify


def _final_set(vals, x, lhs, rhs, f):
    X = L(x)
    if len(vals) == 1:
        final = X + " = " + L(vals[0])
    else:
        final = X + r" \in \left\{" + ", ".join(L(v) for v in vals) + r"\right\}"
    irr = [v for v in vals if _is_irrational_real(v)]
    if irr and len(vals) <= 4:
        final += (r" \quad\left(" + ", ".join(r"\approx " + dec(v, 5) for v in irr)
                  + r"\right)")

    def verify():
        if not all(sides_agree(lhs, rhs, x, v) for v in vals):
            return None
        ref = _reference(f, x, (lhs, rhs))
        if isinstance(ref, sp.FiniteSet) and not same_finite(vals, ref):
            return None
        return T.CHK_ONE if len(vals) == 1 else T.CHK_MANY
    return final, verify


PERIODIC_SCAN = tuple(i / 16 for i in range(-320, 321))


def refuted(sol, x, lhs, rhs, raw=None):
    """True when the answer is shown wrong without the algebra system: a value
    that is defined but is no root, or a root found by sampling that the answer
    misses. Equations with parameters and rational ones (solved exactly) are
    left to the check."""
    if raw is not None:
        lhs, rhs = to_ln(raw[0]), to_ln(raw[1])
    else:
        lhs, rhs = to_ln(lhs), to_ln(rhs)
    f = sp.sympify(EV(lhs - rhs))
    if f.free_symbols - {x}:
        return False
    try:
        rational = all(sp.sympify(e).is_rational_function(x) for e in (lhs, rhs))
    except SYMPY_REFUSES:
        rational = False  # a side the library cannot classify: not rational
    kind = sol.kind
    vals = [v for v in sol.vals if maybe_real(v)]
    if kind == "set":
        for v in vals:
            if _surely_no_root(lhs, rhs, x, v):
                return True
    if rational:
        return False
    if kind == "none" or (kind == "set" and not vals):
        roots = sampled_roots(f, x, (lhs, rhs))
        return bool(roots)
    if kind == "set":
        roots = sampled_roots(f, x, (lhs, rhs))
        return roots is not None and not covers(vals, roots)
    if kind == "general" and _kappas(vals):
        roots = sampled_roots(f, x, (lhs, rhs), PERIODIC_SCAN)
        return roots is not None and not _in_families(vals, roots)
    return False


def _surely_no_root(lhs, rhs, x, v):
    """v lies where both sides exist and they differ clearly (30 digits)."""
    if v.free_symbols or not is_real_value(v) or not defined_at((lhs, rhs), x, v):
        return False
    d = numeric((lhs - rhs).subs(x, v), 30)
    tol = 1e-5 if v.has(sp.Float) else 1e-8  # a decimal of 8 digits misses by ~1e-8
    try:
        return d is not None and abs(complex(d)) > tol * max(1.0, abs(complex(numeric(lhs.subs(x, v)))))
    except (TypeError, ValueError):
        return False


def _in_families(vals, roots):
    ks = _kappas(vals)
    fams = []
    for v in vals:
        try:
            a = complex(numeric(v.subs({k: 0 for k in ks}))).real
            p = complex(numeric(v.subs({k: 1 for k in ks}))).real - a
        except (TypeError, ValueError):
            return True  # cannot tell
        fams.append((a, p))
    for r in roots:
        r = float(r)
        hit = False
        for a, p in fams:
            if abs(p) < 1e-12:
                hit = abs(r - a) < 1e-6
            else:
                q = (r - a) / p
                hit = abs(q - round(q)) * abs(p) < 1e-6 * max(1.0, abs(r))
            if hit:
                break
        if not hit:
            return False
    return True
