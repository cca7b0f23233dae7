// The browser's download client (the page's fetch) against the table every download client
// answers alike (tests/support/download_conformance.json; the desktop's client runs it in
// tests/platform/local/download_test.cpp). The objects come from a server of this test's own,
// another origin than the page, as a bucket is.
"use strict";
const assert = require("node:assert/strict");
const http = require("node:http");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { GamePage, launch, serve } = require("./session");

const table = require(path.join(__dirname, "../support/download_conformance.json"));
// DownloadFailure's numbers.
const FAILURES = { None: 0, Truncated: 6, TooLarge: 10, Rejected: 11 };

// The same bytes as the desktop test's pattern().
function pattern(size) {
  const body = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) body[i] = (i * 7919 + Math.floor(i / 251)) & 0xff;
  return body;
}

function bucket(cases) {
  const server = http.createServer((request, response) => {
    const index = Number(path.basename(request.url, ".ogg"));
    const row = cases[index];
    if (!row) {
      response.writeHead(404, { "Access-Control-Allow-Origin": "*" }).end();
      return;
    }
    const body = row.body === "page" ? Buffer.from("<html>Sign in to the network</html>") : pattern(row.size);
    const headers = { "Access-Control-Allow-Origin": "*", "Content-Type": "audio/ogg" };
    if (row.serve === "unannounced") {
      response.writeHead(200, headers);
      response.end(body);
      return;
    }
    response.writeHead(200, { ...headers, "Content-Length": body.length });
    if (row.serve === "drop") {
      response.write(body.subarray(0, row.sent), () => setTimeout(() => response.socket.destroy(), 100));
      return;
    }
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

let site, browser, objects;

before(async () => {
  site = await serve();
  browser = await launch();
  objects = await bucket(table.cases);
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.stop();
  if (objects) objects.close();
});

test("the page's fetch keeps a body too large, refused, cut short or of the wrong type out of place", async () => {
  const game = await GamePage.open(browser, site.url);
  // The hook needs the running engine, which a loaded machine may take a while to start.
  await game.waitFor({ event: "scene", name: "Title" });
  const base = `http://127.0.0.1:${objects.address().port}`;
  await game.page.evaluate(() => FS.mkdirTree("/data/conformance"));
  table.cases.forEach((row, index) => {
    row.destination = `/data/conformance/${index}.ogg`;
  });
  for (const [index, row] of table.cases.entries()) {
    const began = await game.page.evaluate((request) => tapline.download(request), {
      name: row.name, base, object: `Music/${index}.ogg`, destination: row.destination,
      maxBytes: row.maxBytes || 0, check: row.check || "",
    });
    assert.ok(began, row.name);
  }
  for (const row of table.cases) {
    const at = await game.waitFor({ event: "hook_download", name: row.name });
    const result = (await game.trace())[at];
    const part = await game.page.evaluate((file) => FS.analyzePath(file).exists, row.destination + ".part");
    assert.equal(result.failure, FAILURES[row.failure], `${row.name}: ${result.message}`);
    assert.ok(result.message.includes(row.reason), `${row.name}: ${result.message}`);
    assert.equal(result.exists, row.failure === "None", `${row.name}: the destination only when whole`);
    assert.equal(part, false, `${row.name}: no part file left`);
    if (row.maxBytes) assert.ok(result.bytes <= row.maxBytes, `${row.name}: cut off at the limit`);
  }
  await game.page.context().close();
});
