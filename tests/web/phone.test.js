// What a phone player meets in the browser: the back gesture in the lobby, two tabs on a plain
// HTTP page (where the browser offers no locks), and a browser whose space runs out.
"use strict";
const assert = require("node:assert/strict");
const { after, before, test } = require("node:test");
const { GamePage, launch, serve } = require("./session");

const PP = "Managers/PopupManager/PopupCanvas/PopupParent/";
// A name that is not localhost: the page is not a secure context there, as on a phone reaching
// the machine over the local network.
const PLAIN_HOST = "tapline.test";

let server, browser;

before(async () => {
  server = await serve();
  browser = await launch({ args: [`--host-resolver-rules=MAP ${PLAIN_HOST} 127.0.0.1`] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// A player past the first run, with `jewel` jewels (what is missing takes its default).
function record(jewel) {
  const user = { isFirstPlay: false, totalPlayCount: 1, isSyncComplete: true, jewel };
  return JSON.stringify({ UserData: JSON.stringify(user) });
}

async function storedJewel(game) {
  return game.page.evaluate(() => {
    try {
      return JSON.parse(JSON.parse(FS.readFile("/data/preferences.json", { encoding: "utf8" })).UserData).jewel;
    } catch (error) {
      return null;
    }
  });
}

async function writeRecord(game, jewel) {
  await game.page.evaluate(async (text) => {
    FS.writeFile("/data/preferences.json", text);
    await tapline.flush();
  }, record(jewel));
}

async function pageIn(context, url) {
  const page = await context.newPage();
  const game = new GamePage(page, await context.newCDPSession(page), url);
  await page.goto(url);
  return game;
}

test("the back gesture in the lobby opens the lobby's menu, and its Quit leaves the page", async () => {
  const game = await GamePage.open(browser, server.url);
  await game.waitFor({ event: "scene", name: "Title" });
  await writeRecord(game, 20);
  await game.page.goto("about:blank");
  await game.load();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await game.page.waitForTimeout(800); // the dissolve
  await game.tap({ x: 180, y: 600 }); // browsers catch the back gesture only after a gesture
  const from = (await game.trace()).length;
  await game.page.goBack();
  await game.waitFor({ event: "popup_open", type: "PopupLobbyMenu" }, { from });
  assert.equal(game.page.url(), game.url, "the page stayed");
  assert.ok(!(await game.trace()).slice(from).some((e) => e.event === "quit"), "nothing quit");

  await game.page.waitForTimeout(400); // the popup's opening animation
  await game.tapElement(PP + "PopupLobbyMenu/ButtonQuit");
  await game.page.waitForURL("about:blank", { timeout: 10000 });
  await game.page.context().close();
});

// Over plain HTTP the tabs take turns by a lease in storage; on a secure page, by a lock.
for (const [origin, secure] of [["a plain HTTP page", false], ["a secure page", true]]) {
  test(`two tabs on ${origin}: the second waits, starts once the first closes, and nothing is lost`, async () => {
    const url = secure ? server.url : server.url.replace("127.0.0.1", PLAIN_HOST);
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true });
    const first = await pageIn(context, url);
    await first.page.waitForFunction(() => window._tapline_hook_layout);
    assert.equal(await first.page.evaluate(() => window.isSecureContext && !!navigator.locks), secure);
    await first.waitFor({ event: "scene", name: "Title" });
    await writeRecord(first, 35);
    await first.reload(); // the game's own record is 35 jewels now
    await first.waitFor({ event: "scene", name: "Lobby" });

    const second = await pageIn(context, url);
    await second.page.waitForFunction(() => {
      const box = document.getElementById("message");
      return box && !box.hidden && /already open/.test(box.textContent);
    });
    await second.page.waitForTimeout(2500); // long enough to take a stale lease
    assert.equal((await second.page.evaluate(() => tapline.trace)).length, 0, "the second tab has not started");

    // What the first tab writes last, as it closes, is stored before the second starts.
    await first.page.evaluate(() => FS.writeFile("/data/last-words.txt", "stored at closing"));
    await first.page.close({ runBeforeUnload: true });
    await second.waitFor({ event: "scene", name: "Lobby" });
    assert.equal(await second.page.evaluate(() => document.getElementById("message").hidden), true,
                 "the waiting message is gone");
    assert.equal(await storedJewel(second), 35, "the second tab starts from the first one's progress");
    // A write made in the instant before closing reaches the store where the lock holds the
    // second tab back until the first is gone; a lease is given up before its copy has ended.
    if (secure)
      assert.equal(await second.page.evaluate(() => FS.readFile("/data/last-words.txt", { encoding: "utf8" })),
                   "stored at closing");
    await context.close();
  });
}

test("a browser whose space runs out gives up songs, keeps the record, and says when the record cannot be kept", async () => {
  // An origin of its own, whose space no other test has used; the page's worker is kept out:
  // its copy of the page would take the space.
  const own = await serve();
  try {
    await fullQuota(own);
  } finally {
    own.stop();
  }
});

async function fullQuota(own) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true,
                                             serviceWorkers: "block" });
  const page = await context.newPage();
  const game = new GamePage(page, await context.newCDPSession(page), own.url);
  // Room for the record, not for a song's music (the browser applies a quota set before the
  // origin's first write).
  await page.goto("about:blank");
  await game.cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(own.url).origin, quotaSize: 400 * 1024 });
  await game.load();
  await game.waitFor({ event: "scene", name: "Title" });
  await writeRecord(game, 20);
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await game.page.waitForTimeout(800);

  const from = (await game.trace()).length;
  await game.tapElement("Canvas/Lobby/SongList/Content/Song_2/LPPanel");
  const done = await game.waitFor({ event: "download", op: "done" }, { from, timeout: 20000 });
  const song = (await game.trace())[done].song;
  await game.waitFor({ event: "music", op: "play", clip: song }, { from: done });
  await game.page.evaluate(() => tapline.flush());
  const state = await game.page.evaluate(() => tapline.state.storage);
  assert.deepEqual(state.songsNotKept, [`/data/Music/${song}.ogg`], "the song did not fit");
  // The browser may count the song's refused write for a while (its quota usage is refreshed
  // lazily: tens of seconds on a busy machine); the next copies store it.
  await writeRecord(game, 55);
  let error = "not tried";
  for (let tries = 0; tries < 180 && error !== null; ++tries) {
    await game.page.waitForTimeout(tries ? 500 : 0);
    error = await game.page.evaluate(() => tapline.flush().then(() => tapline.state.storage.error));
  }
  assert.equal(error, null, "the record fits");

  // Other files fill the space: the copy fails as a whole, and the player is told.
  const before = (await game.trace()).length;
  await game.page.evaluate(async () => {
    const junk = new Uint8Array(450 * 1024).map(() => Math.random() * 256);
    FS.writeFile("/data/junk.bin", junk);
    await tapline.flush();
  });
  assert.match((await game.page.evaluate(() => tapline.state.storage)).error || "", /quota/i);
  await game.waitFor({ event: "save_failed" }, { from: before });
  await game.waitFor({ event: "popup_open", type: "PopupWarning" }, { from: before });

  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  assert.equal(await storedJewel(game), 55, "the record is kept whole across a reload");
  await context.close();
}

test("after a first visit the game is installable and starts and plays with the server stopped, the screen kept awake in a song", async () => {
  const own = await serve();
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const game = new GamePage(page, await context.newCDPSession(page), own.url);
  try {
    await game.load();
    await game.waitFor({ event: "scene", name: "Title" });
    const manifest = await game.cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, [], "the manifest parses");
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, "standalone");
    assert.equal(parsed.orientation, "portrait");
    assert.ok(parsed.icons.some((i) => i.sizes === "512x512") && parsed.icons.some((i) => i.sizes === "192x192"));
    for (const icon of parsed.icons) {
      const response = await page.request.get(new URL(icon.src, own.url).href);
      assert.equal(response.headers()["content-type"], "image/png", icon.src);
    }
    assert.equal(await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active.state)), "activated");

    // A player past the first run plays the first song once, online: its music comes down.
    await writeRecord(game, 20);
    await game.reload();
    await game.waitFor({ event: "scene", name: "Lobby" });
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), "the page is served by its worker");
    const play = async () => {
      await page.waitForTimeout(800);
      const from = (await game.trace()).length;
      await game.tapElement("Canvas/Lobby/SongList/Content/Song_0/ButtonPlay");
      const shown = await game.waitFor({ event: "scene", name: "Game" }, { from, timeout: 30000 });
      await page.waitForTimeout(400);
      await game.tapElement("DifficultyButtons/DifficultyButton");
      await game.waitFor({ event: "music", op: "play" }, { from: shown, timeout: 30000 });
    };
    await play();
    assert.equal(await page.evaluate(() => tapline.wakeLock && !tapline.wakeLock.released), true,
                 "a wake lock is held during the song");
    await page.evaluate(() => tapline.flush());

    own.stop();
    await game.reload();
    await game.waitFor({ event: "scene", name: "Title" });
    await game.waitFor({ event: "scene", name: "Lobby" });
    await play();
    assert.ok(!(await game.trace()).some((e) => e.event === "download"), "nothing downloaded offline");
  } finally {
    own.stop();
    await context.close();
  }
});
