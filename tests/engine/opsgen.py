"""Expressions a Greek student types, drawn with a fixed seed, for the expression judge."""
import random

DEG = [0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330, 360]
RAD = ["π/6", "π/4", "π/3", "π/2", "2π/3", "3π/4", "5π/6", "π", "7π/6", "5π/4", "4π/3",
       "3π/2", "5π/3", "7π/4", "11π/6", "2π"]


def _num(r, lo=-9, hi=9, zero=False):
    while True:
        n = r.randint(lo, hi)
        if n or zero:
            return n


def _signed(n):
    return "(" + str(n) + ")" if n < 0 else str(n)


def _frac(r):
    return "%d/%d" % (r.randint(1, 12), r.randint(2, 12))


def _dec(r):
    whole = r.randint(0, 12)
    return "%d,%d" % (whole, r.randint(1, 99))


def _lin(r, x="x"):
    a, b = _num(r, -5, 5), _num(r, -9, 9)
    a_t = "" if a == 1 else ("-" if a == -1 else str(a))
    return "%s%s %s %d" % (a_t, x, "+" if b > 0 else "-", abs(b))


def numeric(r):
    k = r.randint(0, 7)
    if k == 0:
        return "%s %s %s" % (_frac(r), r.choice("+-"), _frac(r))
    if k == 1:
        return "%s %s %s %s %s" % (_frac(r), r.choice("+-"), _frac(r), r.choice("+-·:"),
                                   _frac(r))
    if k == 2:
        return "%d %s %d·%d - (%d %s %d)^2" % (_num(r), r.choice("+-"), _num(r), _num(r, 1),
                                               _num(r), r.choice("+-"), _num(r))
    if k == 3:
        return "%s : %s" % (_signed(_num(r, -30, 30)), _signed(_num(r, -12, 12)))
    if k == 4:
        return "(%s)^%d %s %d" % (_num(r, -4, 4), r.randint(2, 3), r.choice("+-·"), _num(r))
    if k == 5:
        return "%d/%d" % (r.randint(1, 60), r.randint(2, 60))
    if k == 6:
        return "%s·(%s %s %s)" % (_frac(r), _frac(r), r.choice("+-"), _frac(r))
    return "-%d^2 + (%s)^2 : %d" % (r.randint(1, 5), _num(r, -6, 6), r.choice([1, 2, 4]))


def decimals(r):
    k = r.randint(0, 3)
    if k == 0:
        return "%s %s %s" % (_dec(r), r.choice("+-"), _dec(r))
    if k == 1:
        return "%s %s %s·%s" % (_dec(r), r.choice("+-"), _dec(r), r.randint(2, 9))
    if k == 2:
        return "(%s - %s)^2" % (_dec(r), _dec(r))
    return "%s : %s" % (_dec(r), r.choice(["0,5", "0,25", "2", "1,5"]))


def roots(r):
    def rt():
        return "√%d" % (r.choice([2, 3, 5, 6]) * r.choice([1, 4, 9, 16, 25]))
    k = r.randint(0, 3)
    if k == 0:
        return "%s %s %s" % (rt(), r.choice("+-"), rt())
    if k == 1:
        return "%d%s - %s + %s" % (r.randint(2, 5), rt(), rt(), rt())
    if k == 2:
        return "(%s + %d)^2" % (rt(), r.randint(1, 4))
    return "%s·%s" % (rt(), rt())


def angles(r):
    f = lambda: r.choice(["ημ", "συν", "εφ"])
    k = r.randint(0, 4)
    if k == 0:
        return "%s%d° %s %s%d°" % (f(), r.choice(DEG), r.choice("+-·"), f(), r.choice(DEG))
    if k == 1:
        return "%s(%s) %s %s(%s)" % (f(), r.choice(RAD), r.choice("+-"), f(), r.choice(RAD))
    if k == 2:
        return "%dημ^2(%s) + συν(%s)" % (r.randint(1, 4), r.choice(RAD), r.choice(RAD))
    if k == 3:
        return "%s%d°" % (f(), r.choice([15, 75, 105, 165]))
    return "ημ%d°·συν%d°" % (r.choice([15, 22.5 if False else 15, 75]), r.choice([15, 75]))


def logs(r):
    b = r.choice([2, 3, 5, 10])
    k = r.randint(-2, 4)
    n = "%d" % b ** k if k >= 0 else "1/%d" % b ** -k
    c = r.randint(0, 3)
    if c == 0:
        return "log_%d(%s)" % (b, n)
    if c == 1:
        return "log_%d(%s) + log_%d(%d)" % (b, n, 3, 3 ** r.randint(0, 4))
    if c == 2:
        return "log(%d) - 2log_%d(%d)" % (10 ** r.randint(0, 4), 2, 2 ** r.randint(0, 5))
    return "%dlog_%d(%s)" % (r.randint(2, 4), b, n)


def expansions(r):
    k = r.randint(0, 6)
    a, b = _lin(r), _lin(r)
    if k == 0:
        return "(%s)^2" % a
    if k == 1:
        return "(%s)^3" % a
    if k == 2:
        return "(%s)(%s)" % (a, b)
    if k == 3:
        return "(%s)^2 - (%s)(%s)" % (a, a, b)
    if k == 4:
        return "%d(%s) - %d(%s)" % (_num(r), a, _num(r, 1), b)
    if k == 5:
        return "(x + %d)(x - %d)(x + %d)" % (r.randint(1, 5), r.randint(1, 5), r.randint(1, 5))
    return "(x - %d)(x^2 + %dx + %d)" % ((n := r.randint(1, 4)), n, n * n)


def _poly_from_roots(r):
    k = r.randint(0, 7)
    if k == 0:
        p, q = r.randint(-6, 6), r.randint(-6, 6)
        return "x^2 %+d x %+d" % (-(p + q), p * q)
    if k == 1:
        c = r.randint(2, 5)
        p, q = r.randint(-4, 4), r.randint(-4, 4)
        return "%dx^2 %+dx %+d" % (c, -c * (p + q), c * p * q)
    if k == 2:
        a, b = r.randint(1, 5), r.randint(1, 6)
        return "%dx^2 - %d" % (a * a, b * b)
    if k == 3:
        p, q, s = (r.randint(-3, 3) for _ in range(3))
        return "x^3 %+dx^2 %+dx %+d" % (-(p + q + s), p * q + q * s + p * s, -p * q * s)
    if k == 4:
        a = r.randint(1, 3)
        b = r.randint(1, 4)
        return "%dx^3 %s %d" % (a ** 3, r.choice("+-"), b ** 3)
    if k == 5:
        c = r.randint(1, 4)
        return "x^4 - %dx^2 + %d" % (2 * c * c, c ** 4)
    if k == 6:
        return "%dx^3 - %dx^2 + %dx" % (r.randint(1, 4), r.randint(1, 9), r.randint(1, 9))
    p, q = r.randint(1, 5), r.randint(1, 3)
    return "2x^3 %+dx^2 %+dx %+d" % (-(2 * p + q), p * q + 2 * 0, 0) if False else \
        "x^3 + %dx^2 + %dx + %d" % (p, q, p * q)


def factorings(r):
    k = r.randint(0, 4)
    if k < 3:
        return _poly_from_roots(r)
    if k == 3:
        return r.choice(["ax + ay + bx + by", "x^2 - y^2", "4x^2 - 12xy + 9y^2",
                         "x^3y - xy^3", "2ax - 4ay + 3bx - 6by", "x^6 - 1", "x^9 - 1",
                         "x^4 - 2x^2 + 1", "x^2 + x + 1", "x^4 + 4", "3x^2 + 6x + 3"])
    return "%d(x + %d)^2 - %d" % (r.randint(1, 2), r.randint(-3, 3), r.choice([1, 4, 9, 16]))


def rationals(r):
    p, q = r.randint(-5, 5), r.randint(-5, 5)
    k = r.randint(0, 5)
    if k == 0:
        return "(x^2 - %d)/(x^2 %+dx %+d)" % (p * p, -(p + q), p * q)
    if k == 1:
        return "1/(x %+d) + 1/(x %+d)" % (p or 1, q or 2)
    if k == 2:
        return "x/(x %+d) - %d/(x^2 - %d)" % (p or 1, r.randint(1, 9), (p or 1) ** 2)
    if k == 3:
        return "(x^2 %+dx)/(x %+d)" % (p, p)
    if k == 4:
        return "(x^2 - 1)/(x + 1) : (x - 1)/x"
    return "(2x + %d)/(x^2 - %d) · (x - %d)/%d" % (2 * abs(p), p * p, abs(p), r.randint(2, 6))


def below_the_line(r):
    a, b = r.choice([2, 3, 5, 6, 7]), r.randint(1, 4)
    k = r.randint(0, 3)
    if k == 0:
        return "%d/√%d" % (r.randint(1, 12), a)
    if k == 1:
        return "%d/(√%d %s %d)" % (r.randint(1, 6), a, r.choice("+-"), b)
    if k == 2:
        return "1/(√%d + √%d)" % (a, a + r.randint(1, 4))
    return "(%d + √%d)/(%d - √%d)" % (b, a, b + 2, a)


def trig_letters(r):
    u = r.choice(["x", "(2x)", "(π - x)", "(π/2 - x)", "(-x)", "(π + x)"])
    k = r.randint(0, 6)
    if k == 0:
        return "ημ^2%s + συν^2%s" % (u, u)
    if k == 1:
        return "ημ%s·εφ%s + συν%s" % (u, u, u)
    if k == 2:
        return "(1 - συν^2x)/ημ%s" % r.choice(["x", "(π - x)"])
    if k == 3:
        return "ημ2x/συνx"
    if k == 4:
        return "συν^4x - ημ^4x"
    if k == 5:
        return "%dημxσυνx" % r.choice([2, 4])
    return "1 - 2ημ^2%s" % r.choice(["x", "(x/2)"])


def two_letters(r):
    a, b = r.randint(1, 4), r.randint(1, 4)
    k = r.randint(0, 4)
    if k == 0:
        return "%dx^2 - %dy^2" % (a * a, b * b)
    if k == 1:
        return "x^2 %+dxy %+dy^2" % (-(a + b), a * b)
    if k == 2:
        return "(x + %dy)^2 - (x - %dy)^2" % (a, b)
    if k == 3:
        return "x^3y - %dxy^3" % (b * b)
    return "ax - %day + bx - %dby" % (a, a)


def log_letters(r):
    b = r.choice(["ln", "log", "log_2", "log_3"])
    k = r.randint(0, 4)
    n = r.choice([2, 3, 4, 8, 9, 10, 100])
    if k == 0:
        return "%s(%dx) - %s x" % (b, n, b)
    if k == 1:
        return "%s(x^%d) - %d%s x" % (b, r.randint(2, 4), r.randint(1, 4), b)
    if k == 2:
        return "%s(x/%d) + %s(%dx)" % (b, n, b, n)
    if k == 3:
        return "2%s x + %s(1/x)" % (b, b)
    return "%s(x^2 - 1) - %s(x - 1)" % (b, b)


def log_numbers(r):
    """Logarithms of numbers that the properties work out: log2 + log5, 3log2 + log125."""
    b = r.choice([2, 3, 5, 10])
    lb = "log" if b == 10 else "log_%d" % b
    k = r.randint(0, 3)
    p, q = r.randint(1, 4), r.randint(2, 3)
    if k == 0:
        m = r.choice([d for d in range(2, 13) if b ** p % d == 0] or [1])
        return "%s(%d) + %s(%d)" % (lb, m, lb, b ** p // m)
    if k == 1:
        m = r.randint(2, 9)
        return "%s(%d) - %s(%d)" % (lb, m * b ** p, lb, m)
    if k == 2:
        return "%d%s(%d) + %s(%d)" % (q, lb, r.randint(2, 5), lb, r.randint(2, 40))
    c = r.choice([2, 3, 5, 7])
    return "%s(%d)·log_%d(%d)" % (lb, c, c, b ** p)


def constant_factors(r):
    """Polynomials with π or e in every coefficient: πr² + 2πr."""
    k = r.choice(["π", "e"])
    a, c = r.randint(1, 6), _num(r, -9, 9)
    x = r.choice(["x", "r", "t"])

    def coeff(n):
        return "" if n == 1 else str(n)
    if r.randint(0, 1):
        return "%s%s%s^2 %s %s%s%s" % (coeff(a), k, x, "+" if c > 0 else "-", coeff(abs(c)), k, x)
    return "%s%s%s^2 - %s%s" % (coeff(a), k, x, coeff(a * r.choice([1, 4, 9])), k)


CATEGORIES = [("log_letters", log_letters, "auto"),("below_the_line", below_the_line, "auto"), ("trig", trig_letters, "auto"),
              ("trig_simplify", trig_letters, "simplify"), ("two_letters", two_letters, "auto"),
              ("two_letters_factor", two_letters, "factor"),("numeric", numeric, "auto"), ("decimals", decimals, "auto"),
              ("roots", roots, "auto"), ("angles", angles, "auto"), ("logs", logs, "auto"),
              ("expand", expansions, "auto"), ("factor", factorings, "factor"),
              ("factor_auto", factorings, "auto"), ("simplify", rationals, "auto"),
              ("rational_simplify", rationals, "simplify"), ("expand_factor", expansions,
                                                              "factor"),
              ("log_numbers", log_numbers, "auto"), ("constants", constant_factors, "factor")]


def cases(seed=2026, per=30):
    r = random.Random(seed)
    out = []
    for name, gen, op in CATEGORIES:
        for _ in range(per):
            out.append((name, gen(r), op))
    return out
