// Runs engine test suites inside Pyodide with the built runtime and the packed wheels,
// as the worker loads them: precompiled standard library, wheels as zips on sys.path.
//   node tests/worker/pyodide_engine.mjs tests.engine.test_core_entry [...]
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { isMainThread, Worker } from "node:worker_threads";
import { pageDir } from "../../scripts/page-server.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const SITE = "/lib/python3.14/site-packages";
const HOME = "/home/pyodide/zelvo";

const RUNNER = `
import subprocess, sys, unittest
import sympy, mpmath

def _no_processes(*args, **kwargs):
    raise unittest.SkipTest("Pyodide cannot start processes")

subprocess.run = subprocess.Popen = subprocess.call = _no_processes
subprocess.check_call = subprocess.check_output = _no_processes

assert sys.version_info[:2] == (3, 14), sys.version
for mod, version in ((sympy, "1.14.0"), (mpmath, "1.3.0")):
    assert mod.__version__ == version, (mod.__name__, mod.__version__)
    assert ".whl/" in mod.__file__, mod.__file__
print(f"Python {sys.version.split()[0]}, sympy {sympy.__version__} and mpmath "
      f"{mpmath.__version__} from the packed wheels", flush=True)
suite = unittest.defaultTestLoader.loadTestsFromNames(_suites)
result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
_ok = result.wasSuccessful() and result.testsRun > 0
`;

async function pythonFiles(dir) {
  const entries = await readdir(dir, { recursive: true, withFileTypes: true });
  return entries
    .filter((e) => e.isFile() && e.name.endsWith(".py"))
    .map((e) => path.relative(dir, path.join(e.parentPath ?? e.path, e.name)))
    .filter((rel) => !rel.split(path.sep).includes("__pycache__"));
}

async function copyTree(py, hostDir, fsDir) {
  for (const rel of await pythonFiles(hostDir)) {
    const target = path.posix.join(fsDir, rel.split(path.sep).join("/"));
    py.FS.mkdirTree(path.posix.dirname(target));
    py.FS.writeFile(target, await readFile(path.join(hostDir, rel)));
  }
}

async function main(suites) {
  if (suites.length === 0) {
    throw new Error("name the suites to run, e.g. tests.engine.test_core_entry");
  }
  const page = pageDir();
  const [folder] = await readdir(path.join(page, "py"));
  const runtime = path.join(page, "py", folder);
  const { loadPyodide } = await import(pathToFileURL(path.join(runtime, "pyodide.mjs")).href);
  const py = await loadPyodide({ indexURL: runtime + path.sep });

  const wheels = (await readdir(runtime)).filter((n) => n.endsWith(".whl")).sort();
  for (const name of wheels) {
    py.FS.writeFile(`${SITE}/${name}`, new Uint8Array(await readFile(path.join(runtime, name))));
  }
  py.globals.set("_wheels", py.toPy(wheels.map((n) => `${SITE}/${n}`)));
  py.runPython("import sys\nsys.path[1:1] = _wheels");

  await copyTree(py, path.join(root, "engine"), `${HOME}/engine`);
  py.FS.mkdirTree(`${HOME}/tests`);
  py.FS.writeFile(`${HOME}/tests/__init__.py`, "");
  await copyTree(py, path.join(root, "tests", "engine"), `${HOME}/tests/engine`);
  py.FS.chdir(HOME);
  py.runPython(`import sys\nsys.path.insert(0, "${HOME}")`);

  py.setStdout({ batched: (line) => console.log(line) });
  py.setStderr({ batched: (line) => console.error(line) });
  py.globals.set("_suites", py.toPy(suites));
  py.runPython(RUNNER);
  return py.globals.get("_ok");
}

// The suites run in a worker thread, as the engine does in the page.
if (isMainThread) {
  const worker = new Worker(new URL(import.meta.url), { argv: process.argv.slice(2) });
  worker.on("error", (err) => {
    console.error(`pyodide_engine: ${err.message ?? err}`);
    process.exitCode = 1;
  });
  worker.on("exit", (code) => {
    process.exitCode ||= code;
  });
} else {
  main(process.argv.slice(2)).then(
    (ok) => process.exit(ok ? 0 : 1),
    (err) => {
      console.error(`pyodide_engine: ${err.message ?? err}`);
      process.exit(1);
    },
  );
}
