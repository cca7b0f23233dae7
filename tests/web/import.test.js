// The player's own songs in the browser: the lobby's "Add songs" opens the page's picker, and a
// picked music file and a picked song folder each become a song of the My songs tab that starts
// a game. The chart the page writes from the music is the desktop importer's: the same file
// imported by `tapline import` gives the same note times (F >= 0.95 at +-20 ms, each track).
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { GamePage, launch, serve } = require("./session");

const root = path.resolve(__dirname, "../..");
const desktop = process.env.TAPLINE_DESKTOP_DIR || path.join(root, "build");
const muldjord = "/usr/share/games/fretsonfire/data/songs/muldjord/chaos_god";

let server, browser, game;

before(async () => {
  server = await serve();
  browser = await launch();
  game = await GamePage.open(browser, server.url);
  // A player past the first run, in the lobby: the record is written once the game has stored
  // its own new one, so that it is not written over.
  await game.waitFor({ event: "scene", name: "Lobby" });
  await steps(40);
  await game.page.evaluate(() => tapline.flush());
  await game.page.evaluate(async () => {
    const record = { isFirstPlay: false, totalPlayCount: 1 };
    FS.writeFile("/data/preferences.json", JSON.stringify({ UserData: JSON.stringify(record) }));
    await tapline.flush();
  });
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await steps(40); // the title's dissolve
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

async function steps(count) {
  const start = await game.page.evaluate(() => tapline.layout().steps);
  await game.page.waitForFunction((until) => tapline.layout().steps >= until, start + count, { polling: 50 });
}

// Opens the picker from the My songs tab, picks `files` with the chooser named `choice`
// ("Files" or "A folder"), and answers the page's report of the import once it is stored.
async function pick(choice, files, { screenshot } = {}) {
  const add = "Canvas/Lobby/SongList/ButtonAddSongs";
  // A tap while the lobby still settles can go unseen: tapped again until the tab shows.
  for (let tries = 0; ; ++tries) {
    await game.tapElement("Canvas/Lobby/Tabs/TabMySongs");
    const shown = await game.page.waitForFunction((p) => tapline.rect(p)?.active, add,
                                                  { polling: 50, timeout: 3000 }).catch(() => null);
    if (shown) break;
    if (tries === 4) {
      await game.screenshot("import-no-tab");
      throw new Error(`the My songs tab did not open\n${game.logs.slice(-10).join("\n")}`);
    }
  }
  await steps(5);
  await game.tapElement(add);
  await game.page.waitForSelector("#tapline-pick");
  if (screenshot) await game.screenshot("import-choose");
  const chooser = game.page.waitForEvent("filechooser");
  await game.page.getByRole("button", { name: choice, exact: true }).click();
  await game.page.evaluate(() => { tapline.lastImport = null; });
  await (await chooser).setFiles(files);
  if (screenshot) {
    // The bar while the worker makes the songs, unless it was done before a look could be had.
    await game.page.waitForFunction(() => {
      const box = document.getElementById("tapline-import-progress");
      return (box && Number(box.dataset.done) > 0.3) || tapline.lastImport;
    }, null, { polling: 20, timeout: 120000 });
    if (await game.page.$("#tapline-import-progress")) await game.screenshot(screenshot);
  }
  await game.page.waitForFunction(() => tapline.lastImport, null, { polling: 100, timeout: 120000 });
  return game.page.evaluate(() => tapline.lastImport);
}

// The row of the My songs tab that shows the imported song (the tab lists the player's songs
// only), with its play button.
async function playFromMySongs(song) {
  await steps(10);
  const rows = await game.page.evaluate(() => {
    const found = [];
    for (let id = 0; id < 200; ++id) {
      const r = tapline.rect(`Canvas/Lobby/SongList/Content/Song_${id}/ButtonPlay`);
      if (r && r.active) found.push(id);
    }
    return found;
  });
  assert.ok(rows.length >= 1, "the My songs tab shows a row");
  const info = await game.page.evaluate((id) =>
    JSON.parse(FS.readFile(`/data/songs/${id}/song.json`, { encoding: "utf8" })), song.song);
  assert.equal(info.id, song.song, "stored under its id");
  const from = (await game.trace()).length;
  await game.tapElement(`Canvas/Lobby/SongList/Content/Song_${rows.at(-1)}/ButtonPlay`);
  const shown = await game.waitFor({ event: "scene", name: "Game" }, { from, timeout: 30000 });
  await steps(20);
  await game.tapElement("DifficultyButtons/DifficultyButton");
  await game.waitFor({ event: "music", op: "play" }, { from: shown, timeout: 30000 });
  await game.screenshot(`import-${song.source}-playing`);
  // Back to the lobby for the next pick.
  await game.reload();
  await game.waitFor({ event: "scene", name: "Lobby" });
  await steps(40);
}

// Note times of a track, chords (notes within 1 ms) once.
function noteTimes(track) {
  const times = track.notes.map((n) => n.time).sort((a, b) => a - b);
  return times.filter((t, i) => i === 0 || t - times[i - 1] >= 0.001);
}

// F-measure of `found` against `reference` within `tolerance` s: closest pairs first, each
// note matched at most once.
function fMeasure(found, reference, tolerance) {
  if (!found.length || !reference.length) return found.length === reference.length ? 1 : 0;
  const pairs = [];
  for (let i = 0, j = 0; i < found.length; ++i) {
    while (j < reference.length && reference[j] < found[i] - tolerance) ++j;
    for (let k = j; k < reference.length && reference[k] <= found[i] + tolerance; ++k)
      pairs.push([Math.abs(found[i] - reference[k]), i, k]);
  }
  pairs.sort((a, b) => a[0] - b[0]);
  const usedFound = new Set(), usedReference = new Set();
  let matched = 0;
  for (const [, i, k] of pairs) {
    if (usedFound.has(i) || usedReference.has(k)) continue;
    usedFound.add(i);
    usedReference.add(k);
    ++matched;
  }
  const precision = matched / found.length, recall = matched / reference.length;
  return precision + recall > 0 ? (2 * precision * recall) / (precision + recall) : 0;
}

// A song of the game's own generated music, as a player's recording would be, or the music
// file named by TAPLINE_IMPORT_MUSIC.
function musicFile() {
  const chosen = process.env.TAPLINE_IMPORT_MUSIC;
  const file = path.join(os.tmpdir(), `tapline-picked-${process.pid}${chosen ? path.extname(chosen) : ".ogg"}`);
  if (chosen) {
    fs.copyFileSync(chosen, file);
    return file;
  }
  const folder = path.join(desktop, "generated/Music");
  const name = fs.readdirSync(folder).filter((f) => f.endsWith(".ogg")).sort()[0];
  assert.ok(name, `${folder} holds generated music: build the desktop tree`);
  fs.copyFileSync(path.join(folder, name), file);
  return file;
}

test("a picked music file becomes a song of My songs that plays, charted as on the desktop", async () => {
  const file = musicFile();
  const report = await pick("Files", [file], { screenshot: "import-progress" });
  assert.deepEqual(report.problems, [], "no problem");
  assert.equal(report.songs.length, 1, "one song");
  const song = report.songs[0];
  console.log(`# the page's import took ${report.seconds.toFixed(2)} s (decoding ${report.decodeSeconds.toFixed(2)} s)`);
  assert.equal(song.source, "audio");
  assert.deepEqual(song.tracks.map((t) => t.mode), ["Easy", "Normal", "Hard", "Crazy"]);

  // The desktop's import of the same file.
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tapline-desktop-import-"));
  const line = JSON.parse(execFileSync(path.join(desktop, "cli/tapline"),
                                       ["import", file, "--data-dir", dataDir], { encoding: "utf8" }));
  console.log(`# the desktop's import took ${line.seconds} s`);
  assert.equal(line.song, song.song, "the same id both ways");
  assert.deepEqual([song.title, song.artist], [line.title, line.artist], "the same title and artist");
  const desktopChart = JSON.parse(fs.readFileSync(line.chart, "utf8"));
  const pageChart = await game.page.evaluate((id) =>
    JSON.parse(FS.readFile(`/data/songs/${id}/chart.json`, { encoding: "utf8" })), song.song);
  for (const track of desktopChart.tracks) {
    const other = pageChart.tracks.find((t) => t.mode === track.mode);
    assert.ok(other, `the page's chart has ${track.mode}`);
    const f = fMeasure(noteTimes(other), noteTimes(track), 0.02);
    console.log(`# ${track.mode}: page ${noteTimes(other).length} notes, desktop ` +
                `${noteTimes(track).length}, F at 20 ms ${f.toFixed(3)}`);
    assert.ok(f >= 0.95, `${track.mode}: F ${f.toFixed(3)} between the page's chart and the desktop's`);
  }
  fs.rmSync(dataDir, { recursive: true, force: true });
  fs.rmSync(file, { force: true });
  await game.screenshot("import-my-songs");
  await playFromMySongs(song);
});

test("a picked song folder becomes a song of My songs that plays", { skip: !fs.existsSync(muldjord) && `${muldjord} is missing` }, async () => {
  const report = await pick("A folder", muldjord);
  assert.deepEqual(report.problems, [], "no problem");
  assert.equal(report.songs.length, 1, "one song");
  assert.equal(report.songs[0].source, "fof");
  assert.ok(report.songs[0].tracks.length >= 1, "tracks from the chart");
  // A human chart converts to the same bytes as on the desktop.
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tapline-desktop-import-"));
  const line = JSON.parse(execFileSync(path.join(desktop, "cli/tapline"),
                                       ["import", muldjord, "--data-dir", dataDir], { encoding: "utf8" }));
  assert.equal(line.song, report.songs[0].song, "the same id both ways");
  const pageChart = await game.page.evaluate((id) =>
    FS.readFile(`/data/songs/${id}/chart.json`, { encoding: "utf8" }), line.song);
  assert.equal(pageChart, fs.readFileSync(line.chart, "utf8"), "the same chart bytes");
  fs.rmSync(dataDir, { recursive: true, force: true });
  await playFromMySongs(report.songs[0]);
});

test("picked files that hold no song are told in the game's warning, and nothing is stored", async () => {
  const file = path.join(os.tmpdir(), `tapline-picked-${process.pid}.mp3`);
  fs.writeFileSync(file, "this is no music at all\n".repeat(100));
  const stored = () => game.page.evaluate(() => {
    try { return FS.readdir("/data/songs").sort(); } catch (e) { return []; }
  });
  const before = await stored();
  const report = await pick("Files", [file]);
  fs.rmSync(file, { force: true });
  assert.equal(report.songs.length, 0);
  assert.equal(report.problems.length, 1);
  assert.match(report.problems[0], /tapline-picked-\d+\.mp3/, "the line names the file");
  await steps(10);
  const popup = await game.rect("Managers/PopupManager/PopupCanvas/PopupParent/PopupWarning");
  assert.ok(popup && popup.active, "the warning popup is open");
  assert.deepEqual(await stored(), before, "nothing added to the songs folder");
  await game.screenshot("import-refused");
});
