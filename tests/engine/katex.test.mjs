// Every formula the engine's suites make it print renders with the pinned KaTeX, with the
// options of the page (page/render.js): an undefined control sequence or a broken brace group
// fails here instead of showing raw source to the student.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const katex = createRequire(path.join(ROOT, "package.json"))("katex");
const OPTS = { throwOnError: true, strict: "ignore", trust: false, output: "htmlAndMathml" };

function render(tex, display) {
  katex.renderToString(String(tex), { ...OPTS, displayMode: display });
}

test("the options refuse what the page could not show", () => {
  // the factored-form join that once printed \dfrac{1}{\pit}
  assert.throws(() => render("\\dfrac{1}{\\pit}", true), /Undefined control sequence/);
  assert.throws(() => render("x^{2", false));
  render("\\text{Αδύνατη (καμία λύση)} \\quad x \\in \\left\\{{α}, 2 κ\\pi\\right\\}", true);
});

test("every formula of the engine's suites renders", { timeout: 1500000 }, () => {
  const dir = mkdtempSync(path.join(tmpdir(), "zelvo-tex-"));
  try {
    const file = path.join(dir, "formulas.json");
    const python = process.env.PYTHON || "python3";
    const run = spawnSync(python, ["-m", "tests.engine.texlog", file], {
      cwd: ROOT, encoding: "utf-8", timeout: 1400000, maxBuffer: 1 << 26,
      env: { ...process.env, PYTHONDONTWRITEBYTECODE: "1" },
    });
    assert.equal(run.status, 0, run.stderr);
    const formulas = JSON.parse(readFileSync(file, "utf-8"));
    // the suites print thousands of formulas; far fewer means they did not run
    assert.ok(formulas.length > 500, `only ${formulas.length} formulas`);
    const bad = [];
    for (const { tex, display, from } of formulas) {
      try {
        render(tex, display);
      } catch (err) {
        bad.push(`${tex}\n    ${String(err.message).split("\n")[0]}\n    from ${from}`);
      }
    }
    assert.deepEqual(bad, [], `${bad.length} of ${formulas.length} formulas do not render`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
