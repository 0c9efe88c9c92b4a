// Round trip of `ping` through the endpoint, the shell and the page, against the page's own
// answer time in the same run. Prints the shell's added time at the median and the ratio.
//   xvfb-run -a node bench/mcp/roundtrip.mjs [path/to/zelvo] [count]
import { spawn } from "node:child_process";
import { writeFileSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:http";
import { join } from "node:path";
import { freePort, makeHome, homeEnv } from "../../tests/lib/program.mjs";

const BIN = process.argv[2] || "build/src/zelvo";
const COUNT = Number(process.argv[3] || 300);
const WARM = 20;
const KEY = "be9c8be9c8be9c8be9c8be9c8be9c8aa";

const port = await freePort();
const home = makeHome("zelvo-bench-", { enabled: true, key: KEY, port });
const driver = join(home, "driver.js");
writeFileSync(driver, `window.__benchCount = ${COUNT};\n` + readFileSync(new URL("./page-timer.js", import.meta.url), "utf8"));

const app = spawn(BIN, [], {
  env: homeEnv(home, { ZELVO_TEST_SCRIPT: driver }),
  stdio: ["ignore", "ignore", "pipe"],
});
let log = "";
app.stderr.setEncoding("utf8");
app.stderr.on("data", (d) => { log += d; });
const waitLog = async (re, ms = 60000) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const m = re.exec(log);
    if (m) return m;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error("timed out waiting for " + re);
};

function ping(id) {
  const body = JSON.stringify({ jsonrpc: "2.0", id, method: "ping" });
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const req = request({ host: "127.0.0.1", port, path: "/mcp", method: "POST", agent: false,
      headers: { Authorization: "Bearer " + KEY, "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) } },
    (res) => {
      let text = "";
      res.on("data", (d) => { text += d; });
      res.on("end", () => resolve({ ms: Number(process.hrtime.bigint() - t0) / 1e6, text }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

try {
  await waitLog(/bench-ready/);
  for (let i = 0; i < WARM; i++) await ping(-1 - i);
  log = log.replace(/bench-page-ms/g, "");
  // The page counts from its first message: warm-up included, so ask for COUNT more.
  const rtt = [];
  for (let i = 0; i < COUNT - WARM; i++) {
    const r = await ping(i);
    if (!JSON.parse(r.text).result) throw new Error("not answered by the page: " + r.text);
    rtt.push(r.ms);
  }
  const page = JSON.parse((await waitLog(/bench-page-ms (\[.*\])/))[1]).slice(WARM);
  const mr = median(rtt), mp = median(page);
  console.log(`ping round trip (client): median ${mr.toFixed(2)} ms over ${rtt.length}`);
  console.log(`page's own answer:        median ${mp.toFixed(3)} ms over ${page.length}`);
  console.log(`endpoint + shell add:     ${(mr - mp).toFixed(2)} ms at the median`);
  console.log(`added / 10 ms budget:     ${((mr - mp) / 10).toFixed(2)} (at most 1 meets the target)`);
} finally {
  app.kill("SIGTERM");
  rmSync(home, { recursive: true, force: true });
}
