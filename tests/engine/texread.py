"""Reading the Greek printer's LaTeX back to typed text, for the independent judges."""


def braced(s, i):
    """The text inside the brace group that opens at s[i], and the index after it."""
    depth = 0
    for j in range(i, len(s)):
        if s[j] == "{":
            depth += 1
        elif s[j] == "}":
            depth -= 1
            if depth == 0:
                return s[i + 1:j], j + 1
    raise ValueError("unbalanced braces")


def tex_reader(subs, sqrt, pi, root=None):
    """A reader of LaTeX to text. `subs` are the plain replacements made first, in order;
    `sqrt` is the text of a square root (%s its argument), `pi` that of π, `root` that of
    an nth root (%s the argument, then the index), or None to read one as a square root."""

    def read(tex):
        s = tex
        for a, b in subs:
            s = s.replace(a, b)
        out, i = "", 0
        while i < len(s):
            if s.startswith(r"\dfrac", i) or s.startswith(r"\frac", i):
                k = i + (6 if s.startswith(r"\dfrac", i) else 5)
                a, j = braced(s, k)
                b, k = braced(s, j)
                out += "((%s)/(%s))" % (read(a), read(b))
                i = k
            elif s.startswith(r"\sqrt", i):
                if root is not None and s[i + 5] == "[":
                    n = s[i + 6:s.index("]", i)]
                    a, j = braced(s, s.index("]", i) + 1)
                    out += root % (read(a), n)
                else:
                    a, j = braced(s, i + 5)
                    out += sqrt % read(a)
                i = j
            elif s.startswith(r"\pi", i):
                out += pi
                i += 3
            elif s[i] == "^" and i + 1 < len(s) and s[i + 1] == "{":
                a, j = braced(s, i + 1)
                out += "^(%s)" % read(a)
                i = j
            elif s[i] in "{}":
                out += "(" if s[i] == "{" else ")"
                i += 1
            else:
                out += s[i]
                i += 1
        return out

    return read
