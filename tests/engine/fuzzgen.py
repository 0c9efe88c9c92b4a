"""The seeded fuzz corpus of engine requests: python3 -m tests.engine.fuzzgen > fuzz_corpus.json

Requests as a careless student, a broken page or a hostile caller might send them: exercises
of every kind with characters dropped, doubled or swapped, soups of the symbols a Greek
keyboard gives, sizes just beyond the reader's caps, and fields of the wrong type. The file
is kept beside the suite so that every run sends the same requests; regenerate it only to
add to it.
"""
import json
import random
import sys

SEED = 13
SIZE = 3000

EXERCISES = {
    "expr": ["2+3·4", "(x+1)^2", "x^2-5x+6", "1/2+1/3", "√(0,25)+√(0,09)", "ημ30°+συν60°",
             "log2+log5", "log_2(12)-log_2(3)", "10^(2log3)", "πr^2+2πr", "(a^2-ab)/(a^2-b^2)",
             "x/(x-2)+2/(2-x)", "(1+εφ^2x)συν^2x", "2ημxσυνx", "1/(√3-1)", "3(x-2)-2(x+1)",
             "(2x-1)(x+3)", "x^3-8", "ln(e^2)", "|−3|+|2−5|", "0,5·(1,2−0,4)", "2^10", "5!",
             "x^4-1", "(x^2-1)/(x-1)", "ημ^2x+συν^2x", "e^(ln3)", "∛27", "20%·50", "2½+¾"],
    "eq": ["3(x-2) = x/2 + 4", "x^2-5x+6=0", "x^2=a", "x^2-2x+λ=0", "√(x+7)=x^2-2",
           "(x-5)^4=4(5/3x+0,8)", "log2+log5=x", "log(x)+log(x-3)=1", "2^x=8", "|x-1|=2",
           "ημx=1/2", "x/(x-2)=2/(x-2)", "e^x=3-x", "x^x=27", "ax=3", "9x^2-2=√(x+7)",
           "(x-8)^4=|x+9|", "ln x = 1", "x^3-3x+1=0", "2x+1=2x+3", "συν(2x)=1/2", "x=ημx"],
    "ineq": ["2x-1>3", "x^2-4<0", "1<x<3", "|x|≤2", "(x-1)/(x+2)≥0", "2^x>8"],
    "sys": ["x+y=1\nx-y=2", "2x+3y=7;x-y=1", "x+y=2\n2x+2y=4"],
    "lim": ["1/x", "(x^2-1)/(x-1)", "ημx/x"],
    "der": ["x^3", "ημx·e^x", "ln(x^2+1)"],
    "int": ["x^2", "1/x", "e^(2x)"],
    "preview": ["2ημx", "√(x+1)", "x^2", "log_2 8", "|x|+|x-1|"],
}
# what a Greek keyboard, a pasting accident or a hostile caller brings
SYMBOLS = list("0123456789xyzabtλθπe+-−*/·:^()[]{}|=<>≤≥≠,.;' °%√∛²³½") + [
    "ημ", "συν", "εφ", "σφ", "ln", "log", "log_", "τοξημ", "Α", "ά", "oo", "∞", "inf",
    "άπειρο", " ", "  ", "\n", "\u200b", "x^", "^^", "**", "e^", "__", "import", "lambda",
    "\\", "$", "&", "<b>", "'", '"', "x!", "ρίζα", "ς", "10^", "9^9", "(x+1)^", "ημ(",
    "ln(", "|x", "x|", "\u2212", "\uff1d", "⁻¹", "₂", "§", "€", "😀"]
KINDS = ["expr", "eq", "ineq", "sys", "lim", "der", "int", "preview"]
LEVELS = ["gym", "l1", "l2", "l3"]
ODD_VALUES = [None, 3, 2.5, True, [], ["eq"], {"a": 1}, "", "zz", "GYM", "l9", "auto ", "-1"]


def _mutate(r, text):
    """One to three edits: drop, double, swap, insert a symbol, or cut the text."""
    s = list(text)
    for _ in range(r.randint(1, 3)):
        if not s:
            break
        i = r.randrange(len(s))
        op = r.randrange(5)
        if op == 0:
            del s[i]
        elif op == 1:
            s.insert(i, s[i])
        elif op == 2 and len(s) > 1:
            j = r.randrange(len(s))
            s[i], s[j] = s[j], s[i]
        elif op == 3:
            s.insert(i, r.choice(SYMBOLS))
        else:
            s = s[:i] if r.random() < 0.5 else s[i:]
    return "".join(s)


def _soup(r):
    return "".join(r.choice(SYMBOLS) for _ in range(r.randint(1, 14)))


def _sized(r):
    """Shapes just around the reader's caps and the solvers' slow spots."""
    k = r.randint(1, 7)
    return r.choice([
        lambda: "ln(" * k + "x" + ")" * k,
        lambda: "ημ(" * k + "x" + ")" * k,
        lambda: "x" + "^x" * k,
        lambda: "(x+1)^%d" % r.choice([2, 50, 100, 101, 999, 9999]),
        lambda: "10^(10^%d)" % r.randint(1, 5),
        lambda: "+".join("x^%d" % i for i in range(1, r.randint(2, 40))),
        lambda: "(" * r.randint(1, 40) + "x" + ")" * r.randint(1, 40),
        lambda: "%d/%d" % (r.randint(1, 10 ** 12), r.randint(1, 10 ** 12)),
        lambda: "(x-%d)^%d=%d" % (r.randint(1, 9), r.randint(3, 6), r.randint(-5, 50)),
        lambda: "√(x+%d)=x^%d-%d" % (r.randint(1, 9), r.randint(2, 3), r.randint(1, 9)),
        lambda: "x^%d=%s" % (r.randint(2, 7), r.choice(["a", "λ", "a+b", "2a"])),
    ])()


def _request(r):
    roll = r.random()
    kind = r.choice(KINDS)
    if roll < 0.35:
        text = _mutate(r, r.choice(EXERCISES[kind]))
    elif roll < 0.75:
        text = _soup(r)
    elif roll < 0.92:
        text = _sized(r)
        kind = r.choice(["expr", "eq", "preview"])
    else:
        text = r.choice(EXERCISES[kind])
    q = {"kind": kind, "text": text}
    if r.random() < 0.7:
        q["level"] = r.choice(LEVELS)
    if kind == "expr" and r.random() < 0.4:
        q["op"] = r.choice(["auto", "factor", "simplify"])
    if kind == "preview":
        q["of"] = r.choice(KINDS[:4])
    if r.random() < 0.04:
        # a field of the wrong type or value, or no kind at all
        field = r.choice(["kind", "text", "level", "op", "method", "at", "order", "of"])
        q[field] = r.choice(ODD_VALUES)
    return q


def corpus(seed=SEED, size=SIZE):
    r = random.Random(seed)
    return [_request(r) for _ in range(size)]


if __name__ == "__main__":
    json.dump(corpus(), sys.stdout, ensure_ascii=False, indent=0)
    sys.stdout.write("\n")
