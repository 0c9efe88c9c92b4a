// The page's own tables: each kind's label and placeholder, its extra fields, the symbol keys
// and the examples. The kinds and levels themselves are in exercise.js, shared with the adapter.

// The input's label and placeholder by kind.
export const INPUT = {
  expr: { label: "Παράσταση", ph: "π.χ. 3(x−2) − 2(x+1)  ή  x^2 − 9" },
  eq: { label: "Εξίσωση", ph: "π.χ. 3(x−2) = x/2 + 4" },
  ineq: { label: "Ανίσωση", ph: "π.χ. x^2 − 5x + 6 < 0" },
  sys: { label: "Σύστημα: μία εξίσωση σε κάθε γραμμή", ph: "π.χ.\n2x + y = 5\nx − y = 1" },
  lim: { label: "Όριο της συνάρτησης f(x)", ph: "π.χ. (x^2 − 1)/(x − 1)" },
  der: { label: "Παράγωγος της f(x)", ph: "π.χ. x^2·ημx" },
  int: { label: "Ολοκλήρωμα της f(x)", ph: "π.χ. x·e^x" },
};

// Extra fields: engine field name, label, and either choices [value, text] or a free text.
export const FIELDS = {
  expr: [{ f: "op", label: "Τι να κάνω", choices: [["auto", "Πράξεις"], ["factor", "Παραγοντοποίηση"], ["simplify", "Απλοποίηση"]] }],
  sys: [{ f: "method", label: "Μέθοδος", choices: [["auto", "Αυτόματα"], ["sub", "Αντικατάσταση"], ["elim", "Αντίθετοι συντελεστές"], ["det", "Ορίζουσες"]] }],
  lim: [
    { f: "at", label: "x →", ph: "0, 1, +∞…", def: "0" },
    { f: "side", label: "Από", choices: [["", "τις δύο μεριές"], ["-", "αριστερά (x₀⁻)"], ["+", "δεξιά (x₀⁺)"]] },
  ],
  der: [
    { f: "order", label: "Τάξη", choices: [["1", "1η: f′(x)"], ["2", "2η: f″(x)"], ["3", "3η: f‴(x)"]] },
    { f: "at", label: "Τιμή στο x₀ =", ph: "προαιρετικά" },
  ],
  int: [
    { f: "lo", label: "Από", ph: "κάτω όριο" },
    { f: "hi", label: "έως", ph: "πάνω όριο" },
    { hint: "Κενά όρια: αόριστο ολοκλήρωμα." },
  ],
};

// Symbol keys: [label, inserted text, caret offset from the end of the insertion].
export const KEYS = [
  ["(", "("], [")", ")"], ["x²", "^2"], ["xⁿ", "^"], ["√", "√()", 1], ["|x|", "||", 1], ["/", "/"],
  ["π", "π"], ["e", "e"], ["ημ", "ημ"], ["συν", "συν"], ["εφ", "εφ"], ["ln", "ln"], ["log", "log"],
];
export const KIND_KEYS = {
  ineq: [["≤", "≤"], ["≥", "≥"], ["<", "<"], [">", ">"], ["≠", "≠"]],
  eq: [["=", "="]],
  sys: [["=", "="]],
  lim: [["∞", "∞"]],
};

// Examples by kind and level; fields beside the text where the exercise needs them.
export const EXAMPLES = {
  expr: {
    gym: [
      { q: "3(x-2) - 2(x+1)" }, { q: "(2x+3)^2" }, { q: "2/3 + 5/6 - 1/4" }, { q: "(-2)^3 + 4(-3) - 10:5" },
      { q: "x^2 - 9", op: "factor" }, { q: "x^2 + 6x + 9", op: "factor" }, { q: "(x^2 - 4)/(x^2 + 2x)", op: "simplify" },
    ],
    l1: [
      { q: "√50 - 3√8 + √18" }, { q: "|1 - √2| + |√2 - 3|" }, { q: "x^3 - 8", op: "factor" },
      { q: "2x^2 - 5x + 3", op: "factor" }, { q: "(x^2 - 1)/(x^2 - 2x + 1)", op: "simplify" },
    ],
    l2: [
      { q: "x^3 - 6x^2 + 11x - 6", op: "factor" }, { q: "x^3 + 2x^2 - x - 2", op: "factor" },
      { q: "2x^3 - 3x^2 - 3x + 2", op: "factor" }, { q: "x^4 - 5x^2 + 4", op: "factor" },
      { q: "(x^3 - 1)/(x^2 - 1)", op: "simplify" }, { q: "ημ^2x + συν^2x + εφx·συνx", op: "simplify" },
      { q: "ημ(π/6) + συν(π/3)" },
    ],
    l3: [{ q: "(x^2 - 4)/(x^3 - 8)", op: "simplify" }, { q: "x^4 - 1", op: "factor" }, { q: "ln(e^2) + log 1000" }],
  },
  eq: {
    gym: [
      { q: "3(x-2) = x/2 + 4" }, { q: "5 - 2(x - 3) = x + 2" }, { q: "(x-1)/2 - (x+1)/3 = 1" },
      { q: "x^2 = 9" }, { q: "2x + 3 = 2(x + 1) + 1" },
    ],
    l1: [
      { q: "x^2 - 5x + 6 = 0" }, { q: "|2x - 1| = 5" }, { q: "√(x+3) = x - 3" }, { q: "x^4 - 5x^2 + 4 = 0" },
      { q: "2/(x-1) = 1 + 1/(x+1)" },
    ],
    l2: [
      { q: "ημx = 1/2" }, { q: "2συν^2x - συνx - 1 = 0" }, { q: "εφx = √3" }, { q: "x^3 - 6x^2 + 11x - 6 = 0" },
      { q: "λx - 2 = x + λ" },
    ],
    l3: [{ q: "2^(x+1) = 16" }, { q: "e^(2x) - 3e^x + 2 = 0" }, { q: "ln(x-1) + ln(x+1) = ln 3" }, { q: "log x + log(x-3) = 1" }],
  },
  ineq: {
    gym: [{ q: "3x - 2 < x + 4" }, { q: "2(x - 1) ≥ 3x - 5" }, { q: "(x-1)/2 > (x+1)/3" }, { q: "-3 < 2x + 1 ≤ 5" }],
    l1: [
      { q: "x^2 - 5x + 6 < 0" }, { q: "|x - 3| ≤ 2" }, { q: "|2x + 1| > 3" }, { q: "(x+2)/(x-1) ≥ 0" },
      { q: "(x-1)(x+2)(x-3) > 0" },
    ],
    l2: [{ q: "x^3 - 4x > 0" }, { q: "(x^2 - 1)/(x^2 - 4) ≤ 0" }, { q: "2^x > 8" }, { q: "ημx > 1/2" }],
    l3: [{ q: "ln(x - 1) < 0" }, { q: "e^(2x) - 3e^x + 2 > 0" }, { q: "√(x+2) > x" }, { q: "log x ≤ 2" }],
  },
  sys: {
    gym: [{ q: "2x + y = 5\nx - y = 1" }, { q: "x + y = 10\nx - y = 2", method: "elim" }, { q: "3x - 2y = 4\nx + y = 3", method: "sub" }],
    l1: [
      { q: "2x + 3y = 7\n4x - y = 7" }, { q: "x/2 + y/3 = 2\nx - y = -1" }, { q: "3x + 2y = 12\n2x - y = 1", method: "det" },
      { q: "x + y = 5\nxy = 6" },
    ],
    l2: [
      { q: "x + y + z = 6\nx - y + z = 2\n2x + y - z = 1" }, { q: "λx + y = 1\nx + λy = 1", method: "det" },
      { q: "x^2 + y^2 = 25\nx + y = 7" },
    ],
    l3: [{ q: "3x + 2y = 12\n2x - y = 1", method: "det" }, { q: "x + y = 3\nx^2 - y = 3" }],
  },
  lim: {
    l3: [
      { q: "(x^2 - 1)/(x - 1)", at: "1" }, { q: "(√(x+4) - 2)/x", at: "0" }, { q: "(2x^2 + 3x)/(x^2 - 1)", at: "+∞" },
      { q: "ημ(3x)/x", at: "0" }, { q: "(e^x - 1)/x", at: "0" }, { q: "1/(x - 2)", at: "2", side: "+" },
      { q: "(1 + 1/x)^x", at: "+∞" },
    ],
  },
  der: {
    l3: [
      { q: "x^3 - 3x^2 + 2" }, { q: "x^2·ημx" }, { q: "(x + 1)/(x - 1)" }, { q: "e^(2x)·συνx" },
      { q: "ln(x^2 + 1)", at: "2" }, { q: "√(x^2 + 1)" }, { q: "x^4 - 2x^2", order: "2" }, { q: "x·ln x", at: "1" },
      { q: "εφx", order: "2" },
    ],
  },
  int: {
    l3: [
      { q: "3x^2 - 2x + 1" }, { q: "x^2", lo: "0", hi: "3" }, { q: "ημx", lo: "0", hi: "π" }, { q: "1/x", lo: "1", hi: "e" },
      { q: "|x - 1|", lo: "0", hi: "2" }, { q: "x·e^x" }, { q: "2x/(x^2 + 1)" }, { q: "x·ημx" },
      { q: "1/(x^2 - 1)" }, { q: "ημx·συνx" }, { q: "e^(2x) + 1/x" },
    ],
  },
};
