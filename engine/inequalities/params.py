"""Inequalities with a parameter: a discussion over the parameter's values.

    (λ - 1)x > 2:  λ > 1: x > 2/(λ - 1);  λ < 1: x < 2/(λ - 1);  λ = 1: 0x > 2, impossible
    x^2 + λ < 0:   Δ = -4λ;  λ > 0 impossible, λ = 0 nothing, λ < 0 between ±√(-λ)

Each solver answers only when its cases agree with the algebra system's set at trial values
of the parameter; otherwise it gives way, and a parameter no solver takes is refused.
"""
import sympy as sp

from engine.core import EV, L, LR, Lsum, Out, chain, oterms
from engine.equations.common import iff_join
from . import texts as T
from .attempt import GIVES_UP, bounded
from .chains import ineq_chain
from .dispatch import _ineq_core
from .exponential import ray
from .relations import FLIP, RLX, holds
from .sets import _ineq_final, _simp_set, _sorted_pts
from .verify import _relation_set, _sets_close

LINEAR_TRIALS = tuple(sp.Rational(k, 2) for k in range(-9, 10))
QUAD_TRIALS = tuple(sp.sympify(v) for v in ("-5", "-3", "-2", "-1", "-1/2", "0", "1/2", "1",
                                            "2", "3", "5"))
SOLVE_SECONDS = 1.0
CHECK_SECONDS = 3.0


def _real_set(rel, lam):
    e = rel.lhs - rel.rhs
    if isinstance(rel, sp.Eq):
        S = bounded(sp.solveset, rel, lam, sp.S.Reals, seconds=SOLVE_SECONDS)
    else:
        # root isolation of the verification for polynomials, much faster than solveset
        op = ">" if isinstance(rel, sp.StrictGreaterThan) else "<"
        S = bounded(_relation_set, e, op, sp.S.Zero, lam, seconds=SOLVE_SECONDS)
    if S is None or S.has(sp.ConditionSet) or S.has(sp.ImageSet):
        return None
    return S


def _pcond(S, lam):
    """The condition text of a set of parameter values, None for all reals."""
    if S == sp.S.Reals:
        return None
    if isinstance(S, sp.FiniteSet):
        return T.OR.join(L(lam) + " = " + L(v) for v in _sorted_pts(S.args))
    hull = sp.Interval(S.inf, S.sup, S.inf not in S, S.sup not in S) if (
        S.inf.is_number and S.sup.is_number) else None
    if hull is not None:
        missing = sp.Complement(hull, S)
        if missing == sp.S.EmptySet:
            return _ineq_final(hull, lam)
        if isinstance(missing, sp.FiniteSet):
            parts = [] if hull == sp.Interval(-sp.oo, sp.oo) else [_ineq_final(hull, lam)]
            parts += [L(lam) + r" \neq " + L(v) for v in _sorted_pts(missing.args)]
            return T.AND.join(parts)
    if isinstance(S, sp.Union) and all(isinstance(a, sp.Interval) for a in S.args):
        return T.OR.join(_ineq_final(a, lam) for a in S.args)
    return _ineq_final(S, lam)


def _reference(f, op, x, lam, v):
    fv = sp.expand(f.subs(lam, v))
    if not fv.has(x):
        return sp.S.Reals if holds(op, fv, 0) else sp.S.EmptySet
    return bounded(_relation_set, fv, op, sp.S.Zero, x, seconds=SOLVE_SECONDS)


def _checked(cases, f, op, x, lam, trials):
    """Every trial value in a case and the case's set equal to the algebra system's."""
    for v in trials:
        case = next((c for c in cases if c[0].contains(v) == sp.true), None)
        if case is None:
            return False
        ref = _reference(f, op, x, lam, v)
        if ref is None:
            return False
        mine = _simp_set(case[1](v))
        if not _sets_close(mine, ref):
            return False
    return True


def _one_param(rl, rr, x):
    f = sp.expand(EV(rl) - EV(rr))
    ps = f.free_symbols - {x}
    if len(ps) != 1:
        return None
    return f, ps.pop()


# --- A·x op B ---------------------------------------------------------------------------------

def _param_ineq(out, rl, rr, op, x):
    got = _one_param(rl, rr, x)
    if got is None:
        return False
    f, lam = got
    if not f.is_polynomial(x) or sp.degree(f, x) != 1:
        return False
    A = sp.factor(f.coeff(x, 1))
    B = sp.factor(-f.coeff(x, 0))
    if not A.is_polynomial(lam) or not B.is_polynomial(lam) or A == 0:
        return False
    R, RF = RLX[op], RLX[FLIP[op]]
    X, LAM = L(x), L(lam)
    out.s(T.PAR_IS.format(p=LAM, x=X))
    lhs, rhs = EV(rl), EV(rr)
    xs = [t for t in oterms(sp.expand(lhs)) if t.has(x)] + [
        -t for t in oterms(sp.expand(rhs)) if t.has(x)]
    ks = [-t for t in oterms(sp.expand(lhs)) if not t.has(x)] + [
        t for t in oterms(sp.expand(rhs)) if not t.has(x)]
    Ax = (r"\left(" + L(A) + r"\right)" if A.is_Add else ("-" if A == -1 else L(A))) + X
    out.s(T.PAR_FORM.format(x=X, r=R),
          iff_join(LR(rl) + " " + R + " " + LR(rr),
                   Lsum(oterms(sp.expand(lhs))) + " " + R + " " + Lsum(oterms(sp.expand(rhs))),
                   Lsum(xs) + " " + R + " " + (Lsum(ks) if ks else "0"),
                   Ax + " " + R + " " + L(B)))
    if not A.has(lam):
        # a number in front of x: one answer for every value of the parameter
        rel = op if A > 0 else FLIP[op]
        qv = sp.cancel(B / A)
        out.s((T.DIV_POS if A > 0 else T.DIV_NEG).format(a=L(A)), X + " " + RLX[rel] + " "
              + L(qv))
        if not _checked([(sp.S.Reals, lambda v: ray(rel, qv.subs(lam, v)))], f, op, x, lam,
                        LINEAR_TRIALS):
            return False
        out.final = X + " " + RLX[rel] + " " + L(qv)
        out.check = T.PAR_CHECK
        return True
    out.s(T.PAR_DISCUSS.format(a=L(A)))
    pos, neg = _real_set(A > 0, lam), _real_set(A < 0, lam)
    zero = _real_set(sp.Eq(A, 0), lam)
    if pos is None or neg is None or not (zero == sp.S.EmptySet
                                          or isinstance(zero, sp.FiniteSet)):
        return False
    qv = sp.cancel(B / A)
    answers, cases = [], []
    for S, sign, word, rel in ((pos, ">", T.PAR_SAME, op), (neg, "<", T.PAR_TURN, FLIP[op])):
        if S == sp.S.EmptySet:
            continue
        cond = _ineq_final(S, lam)
        same = cond.replace(" ", "") == (L(A) + sign + "0").replace(" ", "")
        out.s(T.PAR_IF.format(a=L(A), s=sign) + ("" if same else T.PAR_IE.format(c=cond))
              + word, iff_join(X + " " + RLX[rel] + r" \dfrac{" + L(B) + "}{" + L(A) + "}",
                               X + " " + RLX[rel] + " " + L(qv)))
        answers.append(T.PAR_ANS.format(c=cond) + X + " " + RLX[rel] + " " + L(qv))
        cases.append((S, lambda v, rel=rel: ray(rel, qv.subs(lam, v))))
    for z in _sorted_pts(zero.args if zero != sp.S.EmptySet else ()):
        b = sp.simplify(B.subs(lam, z))
        true = holds(op, 0, b)
        out.s(T.PAR_ZERO.format(p=LAM, z=L(z), x=X, r=R, b=L(b))
              + (T.PAR_ALL.format(x=X) if true else T.PAR_NONE))
        answers.append(T.PAR_ANS.format(c=LAM + " = " + L(z))
                       + (T.PAR_EVERY.format(x=X) if true else T.PAR_IMPOSSIBLE))
        cases.append((sp.FiniteSet(z), lambda v, t=true: sp.S.Reals if t else sp.S.EmptySet))
    if not cases or not _checked(cases, f, op, x, lam, LINEAR_TRIALS):
        return False
    out.final = r"; \quad ".join(answers)
    out.check = T.PAR_CHECK
    return True


# --- αx² + βx + γ op 0 --------------------------------------------------------------------------

def _paren(e):
    return L(e) if e.is_Symbol or (e.is_number and e >= 0) else r"\left(" + L(e) + r"\right)"


def _signs(e, lam):
    """(positive, negative, zero) sets of λ."""
    if not e.has(lam):
        return (sp.S.Reals if e > 0 else sp.S.EmptySet, sp.S.Reals if e < 0 else sp.S.EmptySet,
                sp.S.Reals if e == 0 else sp.S.EmptySet)
    got = _real_set(e > 0, lam), _real_set(e < 0, lam), _real_set(sp.Eq(e, 0), lam)
    if any(s is None or _nested(s) for s in got):
        return None
    return got


def _nested(S):
    """A set whose ends need cube roots or worse (Cardano's formula): no school discussion."""
    return S.has(sp.CRootOf) or any(isinstance(n, sp.Pow) and n.exp.is_Rational
                                    and n.exp.q > 2 for n in sp.preorder_traversal(S))


def _param_quad_ineq(out, rl, rr, op, x, level):
    got = _one_param(rl, rr, x)
    if got is None:
        return False
    f, lam = got
    if not f.is_polynomial(x, lam) or sp.degree(f, x) != 2:
        return False
    a, b, c = (sp.expand(f.coeff(x, k)) for k in (2, 1, 0))
    X, LAM, R = L(x), L(lam), RLX[op]
    moved = EV(rr) != 0
    out.s(T.PQ_IS.format(p=LAM, x=X) + (T.PQ_MOVE if moved else "") + T.PQ_TRI.format(x=X),
          (L(f) + " " + R + r" 0, \qquad " if moved else "") + r"α = " + L(a) + r", \; β = "
          + L(b) + r", \; γ = " + L(c))
    D = sp.expand(b ** 2 - 4 * a * c)
    out.s(T.PQ_DELTA, chain("Δ = β^2 - 4αγ", _paren(b) + r"^2 - 4\cdot " + _paren(a) + r"\cdot "
                            + _paren(c), L(D), L(sp.factor(D))))
    out.s(T.PQ_RULE)
    sa, sd = _signs(a, lam), _signs(D, lam)
    if sa is None or sd is None:
        return False
    apos, aneg, azero = sa
    dpos, dneg, dzero = sd
    cases, answers = [], []

    def add(S, text, math, answer, rule):
        cond = _pcond(S, lam)
        out.s((T.PQ_IF.format(c=cond) if cond else T.PQ_EVERY.format(p=LAM)) + text, math)
        answers.append((T.PQ_ANS.format(c=cond) if cond else "") + answer)
        cases.append((S, rule))

    if azero != sp.S.EmptySet:
        if not isinstance(azero, sp.FiniteSet):
            return False
        for z in _sorted_pts(azero.args):
            fz = sp.expand(f.subs(lam, z))
            Sz = _ineq_core(Out(), fz, 0, op, x, level)
            ch = ineq_chain(fz, 0, op, x)
            m = ch or (L(fz) + " " + R + " 0")
            add(sp.FiniteSet(z), T.PQ_LINEAR.format(x=X),
                m + r" \;\Rightarrow\; " + _ineq_final(Sz, x), _ineq_final(Sz, x),
                lambda v, S=Sz: S)
    wish_pos = op in (">", ">=")
    strict = op in ("<", ">")
    for Sa, sign_a, word in ((apos, ">", T.POSITIVE), (aneg, "<", T.NEGATIVE)):
        if Sa == sp.S.EmptySet:
            continue
        same = (sign_a == ">") == wish_pos
        part = sp.Intersection(Sa, dneg)
        if part != sp.S.EmptySet:
            add(part, T.PQ_NEG.format(s=sign_a, w=word, r=">" if sign_a == ">" else "<")
                + (T.PQ_ALWAYS.format(x=X) if same else T.PQ_NEVER), None,
                T.PAR_EVERY.format(x=X) if same else T.PAR_IMPOSSIBLE,
                lambda v, s=same: sp.S.Reals if s else sp.S.EmptySet)
        part = sp.Intersection(Sa, dzero)
        if part != sp.S.EmptySet:
            if not isinstance(part, sp.FiniteSet):
                return False
            for z in _sorted_pts(part.args):
                rho = sp.simplify((-b / (2 * a)).subs(lam, z))
                if same:
                    S = sp.Complement(sp.S.Reals, sp.FiniteSet(rho)) if strict else sp.S.Reals
                else:
                    S = sp.S.EmptySet if strict else sp.FiniteSet(rho)
                ans = (X + " = " + L(rho) if S == sp.FiniteSet(rho) else
                       T.PAR_IMPOSSIBLE if S == sp.S.EmptySet else
                       T.PAR_EVERY.format(x=X) if S == sp.S.Reals else _ineq_final(S, x))
                add(sp.FiniteSet(z), T.PQ_ZERO.format(x=X, r=L(rho), w=word), ans, ans,
                    lambda v, S=S: S)
        part = sp.Intersection(Sa, dpos)
        if part != sp.S.EmptySet:
            sq = sp.sqrt(D)
            lo, hi = (-b - sq) / (2 * a), (-b + sq) / (2 * a)
            if sign_a == "<":
                lo, hi = hi, lo
            r1, r2 = (bounded(sp.simplify, r) or r for r in (lo, hi))
            le = "<" if strict else r"\leq"
            ge = ">" if strict else r"\geq"
            if same:
                ans = X + " " + le + " " + L(r1) + T.OR + X + " " + ge + " " + L(r2)
                rule = (lambda v, r1=r1, r2=r2: sp.Union(
                    ray("<" if strict else "<=", r1.subs(lam, v)),
                    ray(">" if strict else ">=", r2.subs(lam, v))))
            else:
                ans = L(r1) + " " + le + " " + X + " " + le + " " + L(r2)
                rule = (lambda v, r1=r1, r2=r2: sp.Interval(r1.subs(lam, v), r2.subs(lam, v),
                                                              strict, strict))
            add(part, T.PQ_POS.format(s=sign_a, w=word),
                r"ρ_{1,2} = \dfrac{-β \pm \sqrt{Δ}}{2α} = \dfrac{" + L(-b) + r" \pm \sqrt{"
                + L(D) + "}}{" + L(2 * a) + r"}, \qquad ρ_1 = " + L(r1) + r", \; ρ_2 = "
                + L(r2), ans, rule)
            out.s(T.PQ_WANT.format(w=T.WISH[op][0]), ans, sub=True)
    if not cases:
        return False
    try:
        ok = _checked(cases, f, op, x, lam, QUAD_TRIALS)
    except GIVES_UP:
        # a case the algebra system cannot evaluate at a trial value: no verdict
        ok = False
    if not ok:
        return False
    out.final = answers[0] if len(answers) == 1 else (
        r"\begin{array}{l}" + r" \\[4pt] ".join(answers) + r"\end{array}")
    out.check = T.PAR_CHECK
    return True


def solve_params(out, rl, rr, op, x, level):
    """The recorder of the first parameter solver that answers, or None."""
    from engine.core.budget import limit
    for fn, args in ((_param_ineq, (rl, rr, op, x)), (_param_quad_ineq, (rl, rr, op, x, level))):
        o = Out()
        o.input = out.input
        ok = False
        with limit(CHECK_SECONDS * 2):
            try:
                ok = fn(o, *args)
            except GIVES_UP:
                # the algebra system gave up on a case: this solver does not take it
                ok = False
        if ok:
            return o
    return None
