// Starts the built w.js as a module worker in a chromium page and records what it posts.
export const CSP_HEADER = "content-security-policy";

// A blank page of the served origin (the worker must be same-origin), with the policy.
export async function openHarness(context, serverUrl, csp) {
  const page = await context.newPage();
  const url = new URL("__worker_harness__.html", serverUrl).href;
  await page.route(url, (route) =>
    route.fulfill({
      status: 200,
      contentType: "text/html; charset=utf-8",
      headers: csp ? { [CSP_HEADER]: csp } : {},
      body: '<!doctype html><meta charset="utf-8"><title>worker</title>',
    }),
  );
  await page.goto(url);
  return page;
}

// Starts the worker, posts `requests` at once (before it can be ready), logs every message.
export function startWorker(page, requests) {
  return page.evaluate((requests) => {
    const log = [];
    window.__log = log;
    const worker = new Worker("/w.js", { type: "module" });
    window.__worker = worker;
    worker.onmessage = (e) => log.push({ at: performance.now(), data: e.data });
    worker.onerror = (e) => log.push({ at: performance.now(), error: String(e.message || e) });
    for (const r of requests) worker.postMessage(r);
  }, requests);
}

export function post(page, request) {
  return page.evaluate((r) => window.__worker.postMessage(r), request);
}

export function messages(page) {
  return page.evaluate(() => window.__log);
}

// Waits until the log satisfies done(log) (evaluated in the page), or throws.
export async function waitFor(page, done, limitMs, arg) {
  await page.waitForFunction(done, arg, { timeout: limitMs, polling: 100 });
  return messages(page);
}
