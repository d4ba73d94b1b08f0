// The clients of bench/webremote.sh: a page in Debian's chromium and as many sockets as it takes
// to make CLIENTS: node webremote_pages.mjs MODE PORT TOKEN CLIENTS SECONDS OUT. Prints READY
// once every client is connected, runs for SECONDS, then writes to OUT what the mode measures,
// times in ms since 1970:
//   dom    [{value, sent, at}]: each opacity of Player A the page showed, when the console sent
//          it and when the page's DOM showed it;
//   tap    [{at}]: each time the page sent Player A's fader (0.4 and 0.8 in turn, every 100 ms);
//   pages  nothing.
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const puppeteer = require("puppeteer-core");
const WebSocket = require("ws");
const [mode, port, token, clients, seconds, out] = process.argv.slice(2);

const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                         args: ["--no-sandbox", "--disable-gpu"] });
const page = await browser.newPage();
await page.setViewport({ width: 1024, height: 768 });
await page.goto(`http://127.0.0.1:${port}/?token=${token}`);
await page.waitForSelector("#link.up");
// The other clients: sockets that read and parse every message as a page does (the tablets
// are other machines at a show: their browsers' work is not the console's).
const sockets = [];
for (let i = 1; i < Number(clients); ++i)
  sockets.push(await new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}/ws?token=${token}`);
    socket.on("message", (data) => JSON.parse(String(data)));
    socket.once("message", () => resolve(socket));
    socket.on("error", reject);
  }));
if (mode === "dom")
  await page.evaluate(() => {
    window.seen = [];
    const box = document.getElementById("channelA");
    new MutationObserver(() => window.seen.push({
      value: Math.round(window.quillonShow.channels.A.opacity * 255),
      sent: window.quillonApplied.time, // the console's time stamp of the message
      at: performance.timeOrigin + performance.now() })).observe(box, { attributes: true,
                                                                        attributeFilter: ["data-opacity"] });
  });
console.log("READY");
if (mode === "tap")
  await page.evaluate((ms) => new Promise((resolve) => {
    window.seen = [];
    let step = 0;
    const timer = setInterval(() => {
      window.seen.push({ at: performance.timeOrigin + performance.now() });
      window.quillonSend({ type: "fader", channel: "A", what: "opacity", value: step++ % 2 ? 0.8 : 0.4 });
    }, 100);
    setTimeout(() => { clearInterval(timer); resolve(); }, ms);
  }), Number(seconds) * 1000);
else
  await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
const counts = await page.evaluate(() => window.quillonCounts);
console.error(`the page received ${JSON.stringify(counts)} messages in ${seconds} s`);
writeFileSync(out, JSON.stringify(mode === "pages" ? [] : await page.evaluate(() => window.seen)));
for (const socket of sockets) socket.close();
await browser.close();
