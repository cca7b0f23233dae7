// One browser page of the built game (build-web/), served the way scripts/web serves it, in
// Debian's chromium (WebGL 2 through SwiftShader), with the page's touch screen driven through
// the DevTools protocol, as a phone's fingers would.
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const site = process.env.TAPLINE_WEB_DIR || path.join(root, "build-web");
const shots = path.join(site, "test-shots");

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// `isolated`: cross-origin isolated pages, with precise clocks (see web/serve.py).
async function serve({ isolated = false } = {}) {
  if (!fs.existsSync(path.join(site, "index.html")))
    throw new Error(`${site}/index.html is missing: run bash scripts/web first`);
  const port = await freePort();
  const flags = ["-q", ...(isolated ? ["--isolated"] : [])];
  const server = spawn("python3", [path.join(root, "web/serve.py"), site, String(port), "127.0.0.1", ...flags],
                       { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    server.stdout.once("data", resolve);
    server.once("exit", (code) => reject(new Error(`the page server stopped (exit ${code})`)));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

// `args`: more of chromium's switches.
async function launch({ args: more = [] } = {}) {
  // The browser's own rule on sound stands: it starts from the page's first gesture.
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", ...more];
  // Chromium refuses to run as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args });
}

class GamePage {
  constructor(page, cdp, url) {
    this.page = page;
    this.cdp = cdp;
    this.url = url;
    this.logs = [];
    page.on("console", (m) => this.logs.push(`${m.type()}: ${m.text()}`));
    page.on("pageerror", (e) => this.logs.push(`page error: ${e.message}`));
  }

  static async open(browser, url) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 },
                                               deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const game = new GamePage(page, cdp, url);
    await game.load();
    return game;
  }

  async load() {
    this.started = Date.now();
    await this.page.goto(this.url);
    await this.page.waitForFunction(() => window.tapline && tapline.layout && window._tapline_hook_layout);
  }

  async reload() {
    this.started = Date.now();
    await this.page.reload();
    await this.page.waitForFunction(() => window.tapline && window._tapline_hook_layout);
  }

  trace() {
    return this.page.evaluate(() => tapline.trace);
  }

  // Waits for a trace event matching `fields` after the first `from` events; answers its index.
  async waitFor(fields, { from = 0, timeout = 30000 } = {}) {
    const handle = await this.page.waitForFunction(([want, start]) => {
      const trace = tapline.trace;
      for (let i = start; i < trace.length; ++i)
        if (Object.keys(want).every((k) => trace[i][k] === want[k])) return i;
      return false;
    }, [fields, from], { timeout, polling: 50 }).catch(async (error) => {
      const last = await this.page.evaluate(() => tapline.trace.slice(-12)).catch(() => []);
      throw new Error(`no ${JSON.stringify(fields)} in the trace: ${error.message}\n` +
                      this.logs.slice(-20).join("\n") + "\nthe trace ends with:\n" +
                      last.map((e) => JSON.stringify(e)).join("\n"));
    });
    return handle.jsonValue();
  }

  // The rectangle of a scene element in page pixels, or null.
  async rect(elementPath) {
    return this.page.evaluate((p) => {
      const r = tapline.rect(p);
      if (!r) return null;
      const canvas = document.getElementById("canvas").getBoundingClientRect();
      return { ...r, x: r.x + canvas.left, y: r.y + canvas.top };
    }, elementPath);
  }

  async center(elementPath) {
    const r = await this.rect(elementPath);
    if (!r) throw new Error(`no element at ${elementPath}`);
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }

  // Fingers on the touch screen: `points` are the fingers down after the event, each
  // {x, y, id}; an end lifts every finger not listed.
  touch(type, points) {
    return this.cdp.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id ?? 0, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }

  async tap(point, holdMs = 60) {
    await this.touch("touchStart", [point]);
    await this.page.waitForTimeout(holdMs);
    await this.touch("touchEnd", []);
  }

  async tapElement(elementPath) {
    await this.tap(await this.center(elementPath));
  }

  // One finger (or two, spreading apart) moving `dx` page pixels over a few frames.
  async stroke(points, dxs, steps = 4) {
    await this.touch("touchStart", points);
    for (let s = 1; s <= steps; ++s) {
      await this.page.waitForTimeout(30);
      await this.touch("touchMove", points.map((p, i) => ({ ...p, x: p.x + (dxs[i] * s) / steps })));
    }
    await this.page.waitForTimeout(30);
    await this.touch("touchEnd", []);
  }

  // Headless chromium keeps every page visible: the page is told it is hidden or shown as the
  // browser would tell it.
  setHidden(hidden) {
    return this.page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
  }

  async screenshot(name) {
    fs.mkdirSync(shots, { recursive: true });
    const file = path.join(shots, `${name}.png`);
    const buffer = await this.page.screenshot({ path: file });
    return buffer;
  }
}

module.exports = { serve, launch, GamePage };
