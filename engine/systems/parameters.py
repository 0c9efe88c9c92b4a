"""Linear systems with one parameter: letters besides as many unknowns (x, y, z, w, t)
as equations. The discussion goes by the determinant: where D ≠ 0 the unique solution
by Cramer's rule, at each root of D the system solved for that value.

    λx + y = 1; x + λy = 1  ->  D = (λ - 1)(λ + 1): λ ≠ ±1 gives x = y = 1/(λ + 1);
    λ = 1 indeterminate, λ = -1 impossible
"""
import sympy as sp

from engine.core import Fail, L
from . import texts as T
from .common import cases, det2_str, inconsistent, rows, satisfies, std_line
from .degenerate import free_form, indefinite_text
from .standard import needs_rearranging

UNKNOWN_LETTERS = ("x", "y", "z", "w", "t")
SAMPLES = (sp.Rational(7, 3), sp.Rational(-5, 2), sp.Integer(11))


def split_parameters(q):
    """(unknowns, parameters) when the system has parameters, else None."""
    unk = [v for v in q.order if v.name in UNKNOWN_LETTERS]
    if q.m > q.n and len(unk) == q.n:
        return tuple(unk), [v for v in q.order if v not in unk]
    return None


def _linear_in(F, unk):
    for f in F:
        try:
            p = sp.Poly(f, *unk)
        except sp.PolynomialError:   # not a polynomial in the unknowns
            return False
        if p.total_degree() > 1:
            return False
        if any(not c.is_polynomial() for c in p.coeffs()):
            return False
    return True


def _det_text(A):
    if len(A) == 2:
        (a, b), (c, d) = A
        return det2_str(a, b, c, d)
    from .three import det3_str
    return det3_str(A)


class Parameters:
    name = "parameters"

    def applies(self, q):
        return split_parameters(q) is not None

    def solve(self, out, q, ctx):
        unk, params = split_parameters(q)
        if len(params) != 1 or q.n not in (2, 3) or not _linear_in(q.F, unk):
            raise Fail(T.PARAMS.format(names=", ".join(p.name for p in params)))
        p = params[0]
        out.note = T.PARAM_NOTE.format(p=L(p), unk=", ".join("$" + L(v) + "$" for v in unk))
        rs = rows(q.F, unk, scale=False)
        stds = [std_line(r, unk) for r in rs]
        if needs_rearranging(q.eqs, stds):
            out.s(T.BECOMES, cases(stds))
        n = len(unk)
        A = sp.Matrix([list(r[:n]) for r in rs])
        B = [r[n] for r in rs]
        D = sp.factor(A.det())
        out.s(T.DET_D, "D = " + _det_text(A.tolist()) + _factored(A.det(), D))
        Ds = []
        for j, v in enumerate(unk):
            Aj = A.copy()
            for k in range(n):
                Aj[k, j] = B[k]
            Dv = sp.factor(Aj.det())
            Ds.append(Dv)
            out.s((T.DET_DV if n == 2 else T.DET3_DV).format(v=L(v)),
                  "D_{" + L(v) + "} = " + _det_text(Aj.tolist()) + _factored(Aj.det(), Dv))
        if D == 0:
            roots = _real_roots([sp.numer(sp.together(Dv)) for Dv in Ds], p)
            if roots is None:
                raise Fail(T.PARAMS.format(names=p.name))
            cond = r" \text{ και } ".join(L(p) + r" \neq " + L(r) for r in roots) or \
                L(p) + r" \in \mathbb{R}"
            out.s(T.PARAM_ZERO.format(cond=cond))
            finals = [cond + r": \; \text{αδύνατο}"]
            ok = all(inconsistent([f.subs(p, t) for f in q.F], unk)
                     for t in SAMPLES if t not in roots)
        else:
            roots = _real_roots([D], p)
            vals = [sp.factor(sp.cancel(Dv / D)) for Dv in Ds]
            sol = dict(zip(unk, vals))
            lines = [L(v) + r" = \dfrac{D_{" + L(v) + r"}}{D} = " + L(val)
                     for v, val in sol.items()]
            if roots:
                out.s(T.PARAM_ROOTS, "D = 0" + r" \;\Leftrightarrow\; " + L(D) + " = 0" +
                      r" \;\Leftrightarrow\; " +
                      T.FIN_OR.join(L(p) + " = " + L(r) for r in roots))
                cond = r" \text{ και } ".join(L(p) + r" \neq " + L(r) for r in roots)
                out.s(T.PARAM_UNIQUE.format(cond=cond), r", \quad ".join(lines))
            else:
                cond = L(p) + r" \in \mathbb{R}"
                out.s(T.PARAM_ALWAYS.format(p=L(p)), r", \quad ".join(lines))
            finals = [cond + r": \; (" + ", ".join(L(v) for v in unk) + r") = \left(" +
                      ", ".join(L(val) for val in vals) + r"\right)"]
            ok = satisfies(q.F, sol)
        for r in roots:
            Fr = [sp.expand(f.subs(p, r)) for f in q.F]
            out.s(T.PARAM_CASE.format(p=L(p), val=L(r)),
                  cases([std_line(rw, unk) for rw in rows(Fr, unk)]))
            if inconsistent(Fr, unk):
                out.s(T.PARAM_NONE, None, True)
                finals.append(L(p) + " = " + L(r) + r": \; \text{αδύνατο}")
                continue
            bound, free = free_form(Fr, unk)
            out.s(T.PARAM_MANY.format(sol=indefinite_text(unk, bound, free, head="")), None,
                  True)
            finals.append(L(p) + " = " + L(r) + r": \; " +
                          indefinite_text(unk, bound, free, head=r"\text{αόριστο: } "))
            ok = ok and bool(free) and satisfies(Fr, bound)
        out.final = r"; \quad ".join(finals)
        out.check = T.CHK_PARAM if ok else None
        return out


def _factored(e, f):
    e = sp.expand(e)
    return "" if L(e) == L(f) else " = " + L(f)


def _real_roots(polys, p):
    """The real values of p where every polynomial vanishes, in order; None when some
    polynomial is not one in p alone."""
    common = None
    for e in polys:
        e = sp.expand(e)
        if e == 0:
            continue
        if e.free_symbols - {p}:
            return None
        rs = {r for r in sp.solve(e, p) if r.is_real}
        common = rs if common is None else common & rs
    return sorted(common or [], key=lambda r: float(r))
