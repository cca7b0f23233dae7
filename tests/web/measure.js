// The browser build's figures (a benchmark, not a test): download sizes, page load to the title
// and to the lobby drawn in headless chromium, the first load over a phone's connection
// (4 Mbit/s, 40 ms, through the DevTools network throttling: first drawn, title drawn, bytes
// sent), and the busiest game frame's time in the browser against the desktop's benchmark of
// the same chart.
//   bash scripts/web bench [--loads=N]
// which builds what it needs first: build-web/ with bench.html (the web_bench target, built with
// Debian's emscripten, whose modules are found through NODE_PATH) and, for the ratio,
// build/bench/tapline_bench.
"use strict";
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { GamePage, launch, serve } = require("./session");

const root = path.resolve(__dirname, "../..");
const site = process.env.TAPLINE_WEB_DIR || path.join(root, "build-web");
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function sizes() {
  // The shipped music waits in the bucket beside the songs downloaded on first play.
  const music = fs.readdirSync(path.join(site, "bucket/Music")).filter((n) => n.endsWith(".ogg"))
    .map((n) => path.join("bucket/Music", n));
  const files = { code: ["tapline.js", "tapline.wasm"], data: ["assets.data", "assets.data.js"], music };
  const out = {};
  for (const [group, names] of Object.entries(files)) {
    let raw = 0, gzip = 0;
    for (const name of names) {
      const bytes = fs.readFileSync(path.join(site, name));
      raw += bytes.length;
      gzip += zlib.gzipSync(bytes).length;
    }
    out[group] = { raw, gzip };
  }
  const html = fs.statSync(path.join(site, "index.html")).size;
  const without = out.code.raw + out.data.raw + html;
  return { ...out, withoutMusicMB: without / 1e6, withMusicMB: (without + out.music.raw) / 1e6,
           withoutMusicGzipMB: (out.code.gzip + out.data.gzip + html) / 1e6 };
}

async function loadTimes(browser, url, count) {
  const title = [], lobby = [];
  for (let i = 0; i < count; ++i) {
    const game = await GamePage.open(browser, url); // a fresh profile each time: a first visit
    const times = await game.page.evaluate(() => new Promise((resolve) => {
      const seen = {};
      const drawn = (name) => requestAnimationFrame(() => requestAnimationFrame(() => {
        seen[name] = performance.now();
        if (seen.Title && seen.Lobby) resolve(seen);
      }));
      for (const e of tapline.trace) if (e.event === "scene") drawn(e.name);
      tapline.listeners.push((e) => { if (e.event === "scene") drawn(e.name); });
    }));
    title.push(times.Title);
    lobby.push(times.Lobby);
    await game.page.context().close();
  }
  return { titleDrawnMs: median(title), lobbyDrawnMs: median(lobby), runs: count };
}

// A first visit over a phone's connection: when the page first drew anything (its progress
// bar), when the title was drawn, and the bytes that came over the wire until then.
async function throttledLoads(browser, url, count) {
  const first = [], title = [], bytes = [];
  for (let i = 0; i < count; ++i) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions",
                   { offline: false, latency: 40, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 });
    let received = 0;
    cdp.on("Network.loadingFinished", (e) => { received += e.encodedDataLength; });
    await page.goto(url, { waitUntil: "commit" });
    await page.waitForFunction(() => window.tapline && tapline.trace.some((e) => e.event === "scene" && e.name === "Title"),
                               null, { timeout: 120000, polling: 20 });
    const times = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      resolve({ first: paint ? paint.startTime : null, title: performance.now() });
    })));
    first.push(times.first);
    title.push(times.title);
    bytes.push(received);
    await context.close();
  }
  return { firstDrawnMs: median(first), titleDrawnMs: median(title), firstLoadMB: median(bytes) / 1e6, runs: count,
           goals: { firstDrawnMs: 1000, titleDrawnMs: 3000, firstLoadMB: 1.5 } };
}

async function browserFrame(browser, url) {
  const page = await browser.newPage();
  await page.goto(url + "bench.html");
  await page.waitForFunction(() => window.taplineBench, null, { timeout: 300000, polling: 500 });
  const result = await page.evaluate(() => window.taplineBench);
  await page.close();
  return result;
}

function nativeFrame() {
  const bench = path.join(root, "build/bench/tapline_bench");
  if (!fs.existsSync(bench)) return null;
  const out = execFileSync(bench, ["--benchmark_filter=BM_RenderBusiestGameFrame",
                                   "--benchmark_format=json"], { encoding: "utf8" });
  const run = JSON.parse(out).benchmarks[0];
  return { game_median_ms: run.game_frame_median_us / 1000, draw_median_ms: run.draw_median_us / 1000,
           draw_p99_ms: run.draw_p99_us / 1000, draw_calls_max: run.draw_calls_max };
}

(async () => {
  const loads = Number((process.argv.find((a) => a.startsWith("--loads=")) || "--loads=5").split("=")[1]);
  const report = { sizes: sizes() };
  const server = await serve({ isolated: true });
  const browser = await launch();
  try {
    report.load = await loadTimes(browser, server.url, loads);
    report.phoneLoad = await throttledLoads(browser, server.url, loads);
    if (fs.existsSync(path.join(site, "bench.html"))) report.browserFrame = await browserFrame(browser, server.url);
  } finally {
    await browser.close();
    server.stop();
  }
  report.nativeFrame = nativeFrame();
  if (report.browserFrame && report.nativeFrame) {
    const b = report.browserFrame, n = report.nativeFrame;
    report.ratio = { game: b.game_median_ms / n.game_median_ms, draw: b.draw_median_ms / n.draw_median_ms,
                     frame: b.frame_median_ms / (n.game_median_ms + n.draw_median_ms) };
  }
  console.log(JSON.stringify(report, null, 2));
})();
