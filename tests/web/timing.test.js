// A press is judged in the step whose time span holds it, not in the next step to run after it
// arrived: fingers at spread times, each press's time from the moment its step stands for (the
// `press` trace). Judgements are per step, so this is what centres the judgement windows.
"use strict";
const assert = require("node:assert/strict");
const { after, before, test } = require("node:test");
const { GamePage, launch, serve } = require("./session");

let site, browser;

before(async () => {
  site = await serve({ isolated: true }); // precise event times
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.stop();
});

// The page is told of a touch only when its main thread is free: in headless chromium drawing
// in software on a busy machine, often after the step whose span holds it has run. Such a
// press can only go into a later step. Every press told in time, before its step was due,
// must be in that step.
test("each press told in time lands in the step whose span holds it, half a step either side of its moment", async () => {
  // A small canvas: the page draws in software here, and a busy main thread tells the page of
  // touches late.
  const context = await browser.newContext({ viewport: { width: 90, height: 160 }, deviceScaleFactor: 1,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const game = new GamePage(page, await context.newCDPSession(page), site.url);
  await game.load();
  await game.waitFor({ event: "scene", name: "Title" });
  await game.page.evaluate(() => {
    window.told = [];
    window.addEventListener("touchstart", (e) => told.push({ at: e.timeStamp, told: performance.now() }),
                            { capture: true });
  });
  const from = (await game.trace()).length;
  const count = 120;
  // A corner of the screen, away from the buttons; a press and its release never share a
  // step (a finger changes phase once a step), so taps are 40 ms long and 40 ms or more apart.
  const corner = { x: 2, y: 2 };
  for (let i = 0; i < count; ++i) {
    await game.tap(corner, 40);
    await game.page.waitForTimeout(40 + ((i * 37) % 61));
  }
  await game.page.waitForFunction(([start, n]) =>
    tapline.trace.slice(start).filter((e) => e.event === "press").length >= n, [from, count],
  { polling: 50, timeout: 10000 });
  const presses = (await game.trace()).slice(from).filter((e) => e.event === "press");
  const told = await game.page.evaluate(() => told);
  assert.equal(presses.length, told.length, "one press for each touch");

  // Steps are due every 20 ms; the first press's step gives their phase.
  const phase = told[0].at - presses[0].fromStepMs + 10;
  const dueAfter = (t) => phase + 20 * Math.floor((t - phase) / 20 + 1);
  const inTime = presses.filter((p, i) => told[i].told < dueAfter(told[i].at) - 1);
  const offsets = inTime.map((p) => p.fromStepMs).sort((a, b) => a - b);
  const sorted = (values) => [...values].sort((a, b) => a - b);
  const spread = (values) => { const v = sorted(values); return [v[0], v[v.length >> 1], v.at(-1)]; };
  const figures = { presses: presses.length, toldInTime: inTime.length,
                    inTimeFromStepMs: offsets.length ? spread(offsets) : null,
                    fromStepMs: spread(presses.map((p) => p.fromStepMs)),
                    fromNextStepMs: spread(presses.map((p) => p.fromNextStepMs)),
                    toldAfterMs: spread(told.map((t) => t.told - t.at)) };
  console.log(`# ${JSON.stringify(figures)}`);
  // Never in a step before the one whose span holds it (what a step that caught up with
  // others, in one animation frame, would do were it to take all that was pending), and in that
  // step when told in time: half a step either side, and a millisecond for the page's
  // whole-millisecond event times.
  for (const p of presses) assert.ok(p.fromStepMs <= 11, JSON.stringify({ ...figures, early: p.fromStepMs }));
  for (const offset of offsets) assert.ok(offset >= -11, JSON.stringify({ ...figures, late: offset }));
  await game.page.context().close();
});
