// The game in a real browser, played with fingers: a new player's first run from the title
// through calibration into the first song, and the player's record across reloads.
"use strict";
const assert = require("node:assert/strict");
const { after, before, test } = require("node:test");
const { decodePng, regionStats } = require("./png");
const { GamePage, launch, serve } = require("./session");

const PP = "Managers/PopupManager/PopupCanvas/PopupParent/";
const TUTORIAL_PANELS = ["PanelTouch", "PanelLong", "PanelSlideLeft", "PanelSlideRight", "PanelSlideBoth"];

let server, browser, game, firstRecord;

before(async () => {
  server = await serve();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// The game's look: a dark, blue-violet night behind bright text and notes.
function isDarkBackground([r, g, b]) {
  return r + g + b < 3 * 90 && b >= r && b >= g;
}

// Waits until the game has run `count` more steps (a drawn frame follows each animation frame).
async function steps(count) {
  const start = await game.page.evaluate(() => tapline.layout().steps);
  await game.page.waitForFunction((until) => tapline.layout().steps >= until, start + count, { polling: 50 });
}

async function readRecord() {
  return game.page.evaluate(() => {
    const read = (file) => {
      try { return FS.readFile(file, { encoding: "utf8" }); } catch (error) { return null; }
    };
    return { store: read("/data/preferences.json"), aside: read("/data/preferences.json.bad") };
  });
}

// The fingers' gesture that plays each kind of note, as the tutorial asks for it.
async function playTaught(kind, at) {
  switch (kind) {
    case "PanelTouch":
      return game.tap(at);
    case "PanelLong":
      return game.tap(at, 500);
    case "PanelSlideLeft":
      return game.stroke([at], [-90]);
    case "PanelSlideRight":
      return game.stroke([at], [90]);
    case "PanelSlideBoth":
      return game.stroke([{ ...at, x: at.x - 40, id: 0 }, { ...at, x: at.x + 40, id: 1 }], [-90, 90]);
  }
  throw new Error(`no gesture for ${kind}`);
}

test("a new player's first run by touch: title, lobby, calibration, the first song's lessons, hidden and shown", async (t) => {
  game = await GamePage.open(browser, server.url);

  await game.waitFor({ event: "scene", name: "Title" });
  await steps(5);
  const title = decodePng(await game.screenshot("title"));
  assert.ok(regionStats(title, { x: 0, y: 0, width: 360, height: 640 }).spread > 10, "the title is not blank");
  const corner = regionStats(title, { x: 4, y: 4, width: 40, height: 40 });
  assert.ok(isDarkBackground(corner.mean), `the title's background (${corner.mean}) is dark`);
  const logo = regionStats(title, await game.rect("Canvas/Logo"));
  assert.ok(logo.bright > 0.05 && logo.bright < 0.6, `the logo's letters are drawn (${logo.bright})`);

  await game.waitFor({ event: "scene", name: "Lobby" });
  t.diagnostic(`page load to the lobby: ${Date.now() - game.started} ms`);
  const blocker = await game.waitFor({ event: "popup_open", type: "PopupTutorialBlocker" });
  await steps(40); // the dissolve has ended
  const lobby = decodePng(await game.screenshot("lobby"));
  assert.ok(regionStats(lobby, { x: 0, y: 0, width: 360, height: 640 }).spread > 10, "the lobby is not blank");
  const play = await game.rect("Canvas/Lobby/SongList/Content/Song_0/ButtonPlay");
  const row = await game.rect("Canvas/Lobby/SongList/Content/Song_0");
  assert.ok(play && row, "the first song's row and play button are laid out");
  const button = regionStats(lobby, { x: play.x + play.width * 0.2, y: play.y + play.height * 0.2,
                                      width: play.width * 0.6, height: play.height * 0.6 });
  const beside = regionStats(lobby, { x: row.x + 4, y: row.y + row.height + 2, width: row.width - 8, height: 4 });
  assert.ok(Math.max(...button.mean.map((v, i) => Math.abs(v - beside.mean[i]))) > 20,
            `the play button (${button.mean}) stands out from what is around the row (${beside.mean})`);

  // The browser's back gesture and Escape reach the game as its back key; the page stays (the
  // blocker refuses the key, as it would on a phone).
  await game.tap({ x: 180, y: 600 }); // browsers catch the back gesture only after a gesture
  const beforeBack = (await game.trace()).length;
  await game.page.goBack();
  await game.waitFor({ event: "back_key", source: "history" }, { from: beforeBack });
  await game.page.keyboard.press("Escape");
  await game.waitFor({ event: "back_key", source: "key" }, { from: beforeBack });
  await steps(5);
  const afterBack = (await game.trace()).slice(beforeBack);
  assert.ok(!afterBack.some((e) => e.event === "quit" || e.event === "popup_close"), "nothing closed");
  assert.equal(game.page.url(), game.url, "the page stayed");

  // The blocker points at the first song's play button; a finger on it goes to calibration.
  await game.tapElement(PP + "PopupTutorialBlocker/Checker");
  const sync = await game.waitFor({ event: "scene", name: "SyncRhythm" }, { from: blocker });
  // Sound may start only from a gesture: the first touch started it, and the calibration's
  // metronome is heard.
  await game.waitFor({ event: "audio", driver: "webaudio" });
  const peak = await game.page.evaluate(() => new Promise((resolve) => {
    const { context, node } = tapline.audio;
    const analyser = context.createAnalyser();
    node.connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let loudest = 0;
    const poll = setInterval(() => {
      analyser.getFloatTimeDomainData(samples);
      for (const v of samples) loudest = Math.max(loudest, Math.abs(v));
    }, 10);
    setTimeout(() => { clearInterval(poll); node.disconnect(analyser); resolve(loudest); }, 2500);
  }));
  assert.ok(peak > 0.05, `the metronome sounds through Web Audio (peak ${peak})`);
  await steps(100);
  await game.tapElement("Canvas/ButtonConfirm");
  const gameScene = await game.waitFor({ event: "scene", name: "Game" }, { from: sync });
  await steps(20);
  await game.tapElement("DifficultyButtons/DifficultyButton");

  // Each kind of note stops at the line the first time and waits for its gesture.
  const board = { x: 180, y: 380 };
  const taught = [];
  let from = gameScene;
  for (let lesson = 0; lesson < TUTORIAL_PANELS.length; ++lesson) {
    const opened = await game.waitFor({ event: "popup_open", type: "PopupNoteTutorial" }, { from, timeout: 45000 });
    await steps(20); // the lesson ignores touches for its first 0.3 s
    let kind = null;
    for (const panel of TUTORIAL_PANELS) {
      const r = await game.rect(PP + "PopupNoteTutorial/" + panel);
      if (r && r.active) kind = panel;
    }
    assert.ok(kind, "the lesson shows one kind of note");
    if (kind === "PanelSlideBoth") await game.screenshot("lesson-two-fingers");
    await playTaught(kind, board);
    const closed = await game.waitFor({ event: "popup_close", type: "PopupNoteTutorial" }, { from: opened, timeout: 5000 });
    const trace = await game.trace();
    // The note is judged in the frame in which the lesson closes.
    const judged = trace.filter((e, i) => i > opened && e.frame <= trace[closed].frame && e.event === "judgement");
    assert.ok(judged.length > 0, `${kind}: the gesture was judged`);
    assert.equal(judged[0].type, "Perfect", `${kind}: judged at the line`);
    taught.push(kind);
    from = closed + 1;
  }
  assert.deepEqual([...taught].sort(), [...TUTORIAL_PANELS].sort(), "every kind was taught once");

  // The page hidden (another tab, the phone's home screen) is the game in the background: it
  // pauses at once and its sound stops; shown again, the game counts down to resume.
  const beforeHide = (await game.trace()).length;
  await game.setHidden(true);
  await game.waitFor({ event: "music", op: "pause" }, { from: beforeHide, timeout: 2000 });
  assert.equal(await game.page.evaluate(() => tapline.audio.context.state), "suspended");
  await game.setHidden(false);
  await game.waitFor({ event: "popup_open", type: "PopupResumeCount" }, { from: beforeHide });

  const saved = (await game.trace()).filter((e) => e.event === "save");
  assert.ok(saved.length > 0, "the record was written");
});

test("the record survives reloads, the page turns to landscape, and a damaged store is kept aside", async () => {
  assert.ok(game, "runs after the first run");
  await game.page.evaluate(() => tapline.flush());
  const before = await readRecord();
  assert.ok(before.store, "a record is stored");
  const record = JSON.parse(JSON.parse(before.store).UserData);
  assert.equal(record.isSyncComplete, true, "the calibration is in the record");
  firstRecord = record;

  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  const reloaded = await readRecord();

  // Turned to landscape, the game keeps a 9:16 column in the middle; back in portrait it fills
  // the page again.
  await game.page.setViewportSize({ width: 640, height: 360 });
  await steps(10);
  const landscape = await game.page.evaluate(() => tapline.layout());
  assert.deepEqual(landscape.logical, [720, 1280]);
  assert.ok(Math.abs(landscape.css[0] - 360 * 9 / 16) <= 1 && landscape.css[1] === 360, `${landscape.css}`);
  const wide = decodePng(await game.screenshot("landscape"));
  const bar = regionStats(wide, { x: 0, y: 0, width: 200, height: 360 });
  assert.ok(bar.mean.every((v) => v < 8) && bar.spread < 4, "bars beside the column");
  assert.ok(regionStats(wide, { x: 240, y: 0, width: 160, height: 360 }).spread > 10, "the game in it");
  await game.page.setViewportSize({ width: 360, height: 640 });
  await steps(10);
  assert.deepEqual((await game.page.evaluate(() => tapline.layout())).css, [360, 640]);
  assert.equal(reloaded.store && JSON.parse(reloaded.store).UserData, JSON.parse(before.store).UserData,
               "the same record after a reload");

  // A store that no longer parses (a storage fault) is moved aside, never lost, and the game
  // starts from what is left.
  const damaged = "{\"UserData\": \"cut off";
  await game.page.evaluate(async (text) => {
    FS.writeFile("/data/preferences.json", text);
    await tapline.flush();
  }, damaged);
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await game.page.evaluate(() => tapline.flush());
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  assert.equal((await readRecord()).aside, damaged, "the damaged store is kept aside, across reloads");
});

test("a song's music is downloaded with the page's fetch, with progress, once", async () => {
  assert.ok(game && firstRecord, "runs after the first run");
  // A player past the first run, whose lobby offers every row.
  const record = { ...firstRecord, isFirstPlay: false, totalPlayCount: 1 };
  await game.page.evaluate(async (text) => {
    FS.writeFile("/data/preferences.json", JSON.stringify({ UserData: text }));
    await tapline.flush();
  }, JSON.stringify(record));
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await steps(40);

  // A song of the bucket, heard in the lobby: its music comes down first, over a phone's
  // network (about 4 Mbit/s), so that progress shows.
  await game.cdp.send("Network.enable");
  await game.cdp.send("Network.emulateNetworkConditions",
                      { offline: false, latency: 40, downloadThroughput: 500 * 1024, uploadThroughput: -1 });
  const disc = "Canvas/Lobby/SongList/Content/Song_2/LPPanel";
  await game.tapElement(disc);
  const start = await game.waitFor({ event: "download", op: "start" });
  const done = await game.waitFor({ event: "download", op: "done" }, { from: start, timeout: 20000 });
  const trace = await game.trace();
  const song = trace[start].song;
  const progress = trace.slice(start, done).filter((e) => e.event === "download" && e.op === "progress");
  assert.ok(progress.length > 0 && progress.at(-1).total > 0, "progress with the announced length");
  assert.equal(trace[done].bytes, progress.at(-1).total, "the whole file");
  await game.waitFor({ event: "music", op: "play", clip: song }, { from: done });

  // Cached in the browser's storage: after a reload it plays without a download.
  await game.cdp.send("Network.emulateNetworkConditions",
                      { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await game.page.evaluate(() => tapline.flush());
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await steps(40);
  const cached = await game.page.evaluate((name) => FS.stat(`/data/Music/${name}.ogg`).size, song);
  assert.equal(cached, trace[done].bytes, "the cached file is whole");
  const beforeTap = (await game.trace()).length;
  const { x, y } = await game.center(disc);
  await game.page.mouse.click(x, y); // the mouse is a finger too
  await game.waitFor({ event: "music", op: "play", clip: song }, { from: beforeTap });
  assert.ok(!(await game.trace()).slice(beforeTap).some((e) => e.event === "download"), "no second download");
});

test("a song converted from a song folder of outside plays: chart from the pack, music from the bucket", async () => {
  assert.ok(game && firstRecord, "runs after the first run");
  // Chaos God (song 11), opened and a favourite, so that its row is the Favourites tab's first.
  const fresh = { bestScore: 0, bestRankList: [], clearCount: 0, isFavorite: false, isOpened: false, unlockPoint: 0 };
  const songs = Array.from({ length: 14 }, (_, i) => firstRecord.songUserData[i] ?? fresh);
  songs[11] = { ...songs[11], isFavorite: true, isOpened: true };
  const record = { ...firstRecord, isFirstPlay: false, totalPlayCount: 1, songUserData: songs };
  await game.page.evaluate(async (text) => {
    FS.writeFile("/data/preferences.json", JSON.stringify({ UserData: text }));
    await tapline.flush();
  }, JSON.stringify(record));
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await steps(40);
  await game.tapElement("Canvas/Lobby/Tabs/TabFavorite");
  await steps(10);
  const from = (await game.trace()).length;
  await game.tapElement("Canvas/Lobby/SongList/Content/Song_11/ButtonPlay");
  await game.waitFor({ event: "download", song: "ChaosGod", op: "done" }, { from, timeout: 30000 });
  const shown = await game.waitFor({ event: "scene", name: "Game" }, { from, timeout: 30000 });
  await steps(20);
  await game.tapElement("DifficultyButtons/DifficultyButton");
  await game.waitFor({ event: "music", op: "play", clip: "ChaosGod" }, { from: shown, timeout: 30000 });
});
