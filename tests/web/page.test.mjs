// The web remote's page in Debian's chromium, against the real console. The show holds the
// stage "Main" and two clips: "red" (a red still) and "clip_6s" (6 s at 25 pictures a second).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import puppeteer from "puppeteer-core";
import { Console, origin, pageUrl, status, token, upgrade, viewToken, waitFor } from "./console.mjs";

const PictureSeconds = 1 / 25;
const console_ = new Console();
let browser, page;

before(async () => {
  await console_.start();
  browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                     args: ["--no-sandbox", "--disable-gpu"] });
  page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 }); // a tablet on its side
  await page.goto(pageUrl());
  await page.waitForSelector("#link.up");
});

after(async () => {
  await browser?.close();
  await console_.end();
});

const text = (selector) => page.$eval(selector, (e) => e.textContent);
const lit = (channel, role) =>
  page.$eval(`#channel${channel} button[data-role="${role}"]`, (b) => b.classList.contains("lit"));
const tap = (selector) => page.$eval(selector, (b) => b.click());
const clipRow = (title) =>
  `xpath/.//div[@id="playlist"]/div[.//span[starts-with(normalize-space(.), "${title}")]]`;
async function tapLoad(title, channel) {
  const [row] = await page.$$(clipRow(title));
  assert.ok(row, "the playlist shows " + title);
  const [button] = await row.$$(`xpath/.//button[.="LOAD ${channel}"]`);
  await button.click();
}
// Waits until the console said something after now (the page has the answer to what was sent).
async function nextWord() {
  const since = await page.evaluate(() => window.quillonApplied.time);
  await waitFor(() => page.evaluate((t) => window.quillonApplied.time > t, since), "the console");
}

test("the page shows the console's show and puts what it confirms", async () => {
  // The stage list, and the playlist with its pictures.
  assert.deepEqual(await page.$$eval("#stages .row", (rows) => rows.map((r) => r.textContent)), ["Main"]);
  const pictures = await page.$$eval("#playlist img", (images) => images.map((i) => i.src.slice(0, 23)));
  assert.deepEqual(pictures, ["data:image/jpeg;base64,", "data:image/jpeg;base64,"]);

  // A stage chosen and taken.
  await tap('#stages .row[data-stage="Main"] button');
  await tap("#take");
  await page.waitForSelector('#stages .row.onair[data-stage="Main"]');

  // The red still into A: paused on its picture, as the console says.
  await tapLoad("red", "A");
  await waitFor(async () => (await text("#channelA .title")) === "red", "A's title");
  await waitFor(async () => (await text("#channelA .state")) === "PAUSED", "A paused");
  assert.ok(await lit("A", "PAUSE"));
  assert.ok(!(await lit("A", "PLAY")));

});

test("a tap on DISSOLVE dissolves the stage", async () => {
  const red = ([r, g, b]) => r > 200 && g < 60 && b < 60;
  await waitFor(() => red(console_.pixel(960, 540)), "the red picture on the stage");
  await tap('#channelA button[data-role="DISSOLVE"]');
  await waitFor(() => !red(console_.pixel(960, 540)), "the stage without the red picture", 10000);
  await waitFor(() => lit("A", "DISSOLVE"), "DISSOLVE lit by the console");
  await waitFor(async () => (await page.$eval("#channelA .air", (e) => e.hidden)), "A off air");
});

test("the countdown stays within one picture of the console's", async () => {
  await tapLoad("clip_6s", "B");
  await waitFor(async () => (await text("#channelB .title")) === "clip_6s", "B's title");
  // A tap lights nothing by itself: PLAY lights when the console says B plays.
  const litByTheTap = await page.$eval('#channelB button[data-role="PLAY"]', (b) => {
    b.click();
    return b.classList.contains("lit"); // before any answer can have come
  });
  assert.equal(litByTheTap, false);
  await waitFor(() => lit("B", "PLAY"), "PLAY lit by the console");
  assert.equal(await text("#channelB .state"), "PLAYING");
  assert.ok(!(await lit("B", "PAUSE")));
  // Two seconds into the clip, the page's own count against the console's position now.
  await waitFor(async () => Number(await page.$eval("#channelB .remaining",
                                                    (e) => e.remaining)) < 4, "2 s of play");
  const difference = await page.evaluate((t) => new Promise((resolve) => {
    const counted = { ...window.quillonShow.channels.B };
    const socket = new WebSocket(`ws://${location.host}/ws?token=${t}`);
    socket.onmessage = (event) => {
      const now = JSON.parse(event.data);
      // Both at the moment of the console's answer: the page's count from the anchor it had,
      // and the position the player reported last, counted on from when it reported it.
      const at = (c) => c.length - (c.position + c.rate * (now.time - c.at) / 1000);
      const pageSays = at(counted), consoleSays = at(now.channels.B);
      socket.onclose = () => resolve(pageSays - consoleSays);
      socket.onmessage = null;
      socket.close();
    };
  }), token);
  assert.ok(Math.abs(difference) <= PictureSeconds,
            `the page's countdown is ${(difference * 1000).toFixed(1)} ms off`);
});

test("32 clients are served and a 33rd is refused", async () => {
  await nextWord(); // the countdown's own socket has gone
  const sockets = [];
  try {
    for (;;) {
      const { status: answer, socket } = await upgrade(token);
      sockets.push(socket);
      if (answer !== 101) {
        assert.equal(answer, 503);
        break;
      }
    }
    assert.equal(sockets.length - 1, 31); // and the page that is open: 32 in all
  } finally {
    for (const socket of sockets) socket.destroy();
  }
  // The page is still served.
  await nextWord();
});

test("wrong tokens, another site's page and the view-only token are refused", async () => {
  assert.equal(await status("/"), 401);
  assert.equal(await status("/?token=" + "0".repeat(32)), 403);
  for (const [t, headers, expected] of [["", {}, 401], ["0".repeat(32), {}, 403],
                                        [token, { Origin: "http://evil.example" }, 403],
                                        [token, { Origin: origin }, 101]]) {
    const { status: answer, socket } = await upgrade(t, headers);
    socket.destroy();
    assert.equal(answer, expected, `token ${t || "none"} ${JSON.stringify(headers)}`);
  }
  // Another site's page in the browser cannot open the socket.
  const other = await browser.newPage();
  await other.goto("about:blank");
  const opened = await other.evaluate((url) => new Promise((resolve) => {
    const socket = new WebSocket(url);
    socket.onopen = () => resolve(true);
    socket.onerror = () => resolve(false);
  }), `ws://127.0.0.1:${new URL(origin).port}/ws?token=${token}`);
  assert.equal(opened, false);
  await other.close();

  // The view-only page watches, its buttons off, and the console refuses what it sends.
  const viewer = await browser.newPage();
  await viewer.goto(pageUrl(viewToken));
  await viewer.waitForSelector("#link.up");
  assert.equal(await viewer.$eval("#viewonly", (e) => e.hidden), false);
  assert.equal(await viewer.$eval('#channelA button[data-role="PLAY"]', (b) => b.disabled), true);
  assert.equal(await viewer.$eval("#channelA .title", (e) => e.textContent), "red");
  const reason = await viewer.evaluate((t) => new Promise((resolve) => {
    const socket = new WebSocket(`ws://${location.host}/ws?token=${t}`);
    socket.onopen = () => socket.send(JSON.stringify({ type: "script", text: "STOP,B" }));
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.type === "refused") resolve(message.reason);
    };
  }), viewToken);
  assert.equal(reason, "this client may only watch: its token is the view-only one");
  await viewer.close();
});

test("the page tells the console is gone and comes back whole after a restart", async () => {
  if (process.env.QUILLON_SCREENSHOT)
    await page.screenshot({ path: process.env.QUILLON_SCREENSHOT });
  await console_.stop();
  const gone = Date.now();
  await page.waitForSelector("#link.down", { timeout: 2000 });
  const told = Date.now() - gone;
  assert.ok(told <= 2000, `DISCONNECTED after ${told} ms`);
  await console_.start();
  await page.waitForSelector("#link.up", { timeout: 15000 });
  // A fresh console: its whole state, lists and all.
  assert.deepEqual(await page.$$eval("#stages .row", (rows) => rows.map((r) => r.textContent)), ["Main"]);
  assert.equal(await page.$$eval("#playlist .row", (rows) => rows.length), 2);
  assert.equal(await text("#channelA .state"), "STOPPED");
  assert.equal(await text("#channelB .state"), "STOPPED");
});
