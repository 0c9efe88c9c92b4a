"""Unknowns that appear only inside one kind of term each: new unknowns make the system
linear, then each old unknown comes back from its term.

    2^x + 3^y = 5; 2^x - 3^y = 1  ->  u = 2^x, v = 3^y (u, v > 0): u = 3, v = 2;
    2^x = 3, 3^y = 2
    ημx + συνy = 3; ημx - συνy = 1  ->  u = 2 is outside [-1, 1]: impossible
"""
import itertools

import sympy as sp

from engine.core import EV, L, LR, Fail, lg, sym
from . import texts as T
from .common import (System, as_sub, cases, linsolve, pairs_final, satisfies,
                     sys_final)
from .pick import kappa_check

NEW_LETTERS = "uvstpq"
POSITIVE, UNIT, NONNEG = "> 0", r"\in [-1, 1]", r"\geq 0"


def sys_atoms(F, order):
    """The one term in which each unknown occurs, or None."""
    atoms = {}
    for f in F:
        for n in sp.preorder_traversal(f):
            free = n.free_symbols & set(order)
            if len(free) != 1 or not _is_atom(n):
                continue
            v = next(iter(free))
            if v in atoms and atoms[v] != n:
                return None
            atoms[v] = n
    if set(atoms) != set(order):
        return None
    return atoms


def _is_atom(n):
    if isinstance(n, sp.Pow):
        if n.base.is_number and n.base.is_positive and not n.exp.is_number:
            return True
        return n.base.is_Symbol and n.exp in (-1, sp.S.Half)
    return isinstance(n, (sp.exp, sp.log, lg, sp.sin, sp.cos, sp.tan))


def _condition(atom):
    if isinstance(atom, sp.exp) or (isinstance(atom, sp.Pow) and atom.base.is_number):
        return POSITIVE
    if isinstance(atom, (sp.sin, sp.cos)):
        return UNIT
    if isinstance(atom, sp.Pow) and atom.exp == sp.S.Half:
        return NONNEG
    return None


def xrep_raw(e, rep, order):
    """The typed expression with the terms replaced; the evaluated one, or the expanded
    one, when the typed form does not show them (3^(x+1) holds 3^x only expanded)."""
    r = e.xreplace(rep)
    if r == e or r.has(*order):
        r = EV(e).xreplace(rep)
    if r.has(*order):
        r = sp.expand(EV(e)).xreplace(rep)
    return r


def _family_feasible(bound, free, conds, news):
    """Some member of the linear family meets every condition of the new unknowns."""
    ineqs = []
    for u in news:
        val = bound.get(u, u)
        c = conds.get(u)
        if c == POSITIVE:
            ineqs.append(val > 0)
        elif c == NONNEG:
            ineqs.append(val >= 0)
        elif c == UNIT:
            ineqs += [val >= -1, val <= 1]
    ineqs = [i for i in ineqs if i is not sp.true]
    if any(i is sp.false for i in ineqs):
        return False
    if not ineqs:
        return True
    if len(free) != 1:
        return None
    t = free[0]
    region = sp.S.Reals
    for i in ineqs:
        region = region.intersect(sp.solveset(i, t, sp.S.Reals))
    return region is not sp.S.EmptySet


class HelperUnknowns:
    name = "helper unknowns"

    def applies(self, q):
        return q.n == 2 and q.m == 2 and q.eqs is not None and \
            sys_atoms(q.F, q.order) is not None

    def solve(self, out, q, ctx):
        atoms = sys_atoms(q.F, q.order)
        letters = [c for c in NEW_LETTERS if c not in {v.name for v in q.order}][:2]
        news = [sym(c) for c in letters]
        new_of = dict(zip(q.order, news))
        rep = {atoms[v]: new_of[v] for v in q.order}
        F2 = [sp.expand(f.xreplace(rep)) for f in q.F]
        if any(f.has(*q.order) for f in F2):
            return None
        q2 = System.of([(xrep_raw(a, rep, q.order), xrep_raw(b, rep, q.order))
                        for a, b in q.eqs], q.level, q.method)
        if set(q2.order) != set(news) or not q2.linear:
            return None
        conds = {new_of[v]: _condition(atoms[v]) for v in q.order}
        atoms_t = " και ".join("$" + L(atoms[v]) + "$" for v in q.order)
        sets = ", ".join("$" + L(new_of[v]) + " = " + L(atoms[v]) + "$" for v in q.order)
        cl = [u for u in news if conds[u]]
        ctext = T.HELPER_CONDS.format(conds=", ".join(
            "$" + L(u) + " " + conds[u] + "$" for u in cl)) if cl else ""
        out.s(T.HELPERS.format(atoms=atoms_t, sets=sets, conds=ctext),
              cases([LR(a) + " = " + LR(b) for a, b in q2.eqs]))
        ctx.solve_system(out, q2)
        got = linsolve(q2.F, q2.order)
        if got is None:
            return out   # the linear system is impossible, and so is this one
        if any(got[u].free_symbols for u in news):
            return self._family(out, q2, news, conds)
        return self._back(out, q, ctx, atoms, new_of, conds, got)

    def _family(self, out, q2, news, conds):
        from .degenerate import free_form
        bound, free = free_form(q2.F, q2.order)
        feasible = _family_feasible(bound, free, conds, news)
        if feasible is not False:
            return None   # infinitely many: the next route solves the system itself
        rel = ", ".join("$" + L(u) + " = " + L(bound[u]) + "$" for u in news if u in bound)
        cl = ", ".join("$" + L(u) + " " + conds[u] + "$" for u in news if conds[u])
        out.s(T.HELPER_FAMILY.format(rel=rel, conds=cl))
        out.final, out.check = T.FIN_NONE, None
        return out

    def _back(self, out, q, ctx, atoms, new_of, conds, got):
        values, generals = {}, []
        for v in q.order:   # every condition first: one that fails ends the work
            u = new_of[v]
            val = got[u]
            text = None
            if conds[u] == POSITIVE and not val.is_positive:
                text = T.HELPER_POS.format(u=L(u), atom=L(atoms[v]), val=L(val))
            elif conds[u] == NONNEG and val.is_negative:
                text = T.HELPER_NONNEG.format(u=L(u), atom=L(atoms[v]), val=L(val))
            elif conds[u] == UNIT and (abs(val) > 1) is sp.true:
                text = T.HELPER_UNIT.format(atom=L(atoms[v]), u=L(u), val=L(val))
            if text:
                out.s(text)
                out.final, out.check = T.FIN_NONE, None
                return out
        for v in q.order:
            u = new_of[v]
            val = got[u]
            out.s(T.HELPER_BACK.format(x=L(v), atom=L(atoms[v]), val=L(val)))
            o = ctx.out()
            sol = ctx.solve_eq(o, atoms[v], val, v, q.level)
            as_sub(out, o)
            if sol.kind == "general" and sol.text:
                generals.append((v, sol))
                continue
            if sol.kind == "none" or (sol.kind == "set" and not sol.vals):
                out.final, out.check = T.FIN_NONE, None
                return out
            if sol.kind != "set":
                raise Fail(T.NOT_SOLVED)
            values[v] = list(sol.vals)
        news = [new_of[v] for v in q.order]
        if generals:
            return self._with_generals(out, q, values, generals, got, news)
        pairs = [dict(zip(values, combo)) for combo in itertools.product(*values.values())]
        if len(pairs) == 1:
            return sys_final(out, pairs[0], q.F, q.order)
        out.final = pairs_final(q.order, pairs)
        out.check = T.CHK_EACH if all(satisfies(q.F, p) for p in pairs) else None
        return out

    def _with_generals(self, out, q, values, generals, got, news):
        generals = _own_parameters(generals)
        parts = []
        for v in q.order:
            if v in values:
                parts.extend(L(v) + " = " + L(val) for val in values[v])
        parts += [text for _v, text, _vals in generals]
        names = [p for p in PARAMETERS[:len(generals)]]
        out.final = ", ".join(parts) + r", \quad " + ", ".join(names) + r" \in \mathbb{Z}"
        members = [dict(zip([v for v, _t, _vals in generals], combo))
                   for combo in itertools.product(*[vals for _v, _t, vals in generals])]
        pairs = [{**m, **dict(zip(values, combo))} for m in members
                 for combo in itertools.product(*values.values())]
        ok = kappa_check(q.F, pairs)
        names = ", ".join("$" + L(u) + "$" for u in news)
        out.check = T.CHK_HELPERS.format(names=names) if ok else None
        return out


PARAMETERS = ("κ", "λ")
_TAIL = r", \quad κ \in \mathbb{Z}"


def _own_parameters(generals):
    """Each unknown's families get their own integer parameter: κ, then λ."""
    out = []
    for j, (v, sol) in enumerate(generals):
        text = sol.text[:-len(_TAIL)] if sol.text.endswith(_TAIL) else sol.text
        vals = list(sol.vals)
        if j:
            k_old = [s for val in vals for s in val.free_symbols if s.name == "κ"]
            new = sp.Symbol(PARAMETERS[j], integer=True)
            vals = [val.xreplace({k: new for k in k_old}) for val in vals]
            text = text.replace("κ", PARAMETERS[j])
        out.append((v, text, vals))
    return out
