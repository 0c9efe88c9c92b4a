// For Node tests: find the built page folder, serve it with scripts/serve.py, launch chromium.
//   import { pageDir, startPageServer, launchChromium } from "../../scripts/page-server.mjs";
//   const server = await startPageServer();        // { url: "http://127.0.0.1:N/", dir, close() }
//   const browser = await launchChromium();        // playwright-core, Debian chromium
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));

// $ZELVO_PAGE_DIR (set by CTest), else the page folder of $ZELVO_BUILD, else build/page.
export function pageDir() {
  if (process.env.ZELVO_PAGE_DIR) return path.resolve(process.env.ZELVO_PAGE_DIR);
  return path.join(root, process.env.ZELVO_BUILD || "build", "page");
}

export function startPageServer(dir = pageDir(), { port = 0, csp } = {}) {
  const args = [path.join(root, "scripts", "serve.py"), dir, "--port", String(port)];
  if (csp !== undefined) args.push("--csp", csp);
  const child = spawn("python3", args, { stdio: ["ignore", "pipe", "pipe"] });
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`serve.py ended (${code}): ${errors.trim()}`)));
    lines.once("line", (url) => {
      resolve({
        url,
        dir,
        close() {
          if (child.exitCode === null) child.kill();
        },
      });
    });
  });
}

// Headless Debian chromium through playwright-core; a fresh profile each time.
export async function launchChromium(options = {}) {
  const require = createRequire(path.join(root, "package.json"));
  const { chromium } = require("playwright-core");
  const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
  if (!existsSync(executablePath)) throw new Error(`chromium not found at ${executablePath}`);
  const profile = mkdtempSync(path.join(os.tmpdir(), "zelvo-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    ...options,
  });
  const close = context.close.bind(context);
  context.close = async () => {
    try {
      await close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return context;
}
