// The pages of bench/webremote.sh in Debian's chromium: node webremote_pages.mjs MODE PORT
// TOKEN PAGES SECONDS OUT. Prints READY once every page is connected, runs for SECONDS, then
// writes to OUT what the mode measures, times in ms since 1970:
//   dom    [{value, sent, at}]: each opacity of Player A the page showed, when the console sent
//          it and when the page's DOM showed it;
//   tap    [{at}]: each time the page sent Player A's fader (0.4 and 0.8 in turn, every 100 ms);
//   pages  nothing.
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const puppeteer = require("puppeteer-core");
const [mode, port, token, pages, seconds, out] = process.argv.slice(2);

const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                         args: ["--no-sandbox", "--disable-gpu"] });
const opened = [];
for (let i = 0; i < Number(pages); ++i) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(`http://127.0.0.1:${port}/?token=${token}`);
  await page.waitForSelector("#link.up");
  opened.push(page);
}
const page = opened[0];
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
await browser.close();
