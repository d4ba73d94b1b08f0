// The real console for the web remote's tests: the program started on an X screen of its own
// with a compositor (window opacities show as on an operator's desktop), its remote at
// 127.0.0.1, and what the screen shows read back.
//
// The show is made by the test program that runs these scripts; it passes:
//   QUILLON_PROGRAM   the program, beside its cache folder
//   QUILLON_PORT, QUILLON_TOKEN, QUILLON_VIEW_TOKEN
import { spawn, execFileSync } from "node:child_process";
import http from "node:http";

export const port = Number(process.env.QUILLON_PORT);
export const token = process.env.QUILLON_TOKEN;
export const viewToken = process.env.QUILLON_VIEW_TOKEN;
export const origin = `http://127.0.0.1:${port}`;
export const pageUrl = (t = token) => `${origin}/?token=${t}`;

// Waits until `check` gives a true value (which it returns), trying again every 20 ms.
export async function waitFor(check, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The HTTP status of a GET.
export function status(path) {
  return new Promise((resolve, reject) => {
    http.get(origin + path, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on("error", reject);
  });
}

// Opens a socket by hand: the status the console answered with (101 when it opened) and the
// connection, to be destroyed by the caller.
export function upgrade(t, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: "127.0.0.1", port, path: "/ws?token=" + t,
      headers: { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Version": "13",
                 "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==", ...headers },
    });
    request.on("upgrade", (response, socket) => resolve({ status: response.statusCode, socket }));
    request.on("response", (response) => {
      response.resume();
      resolve({ status: response.statusCode, socket: response.socket });
    });
    request.on("error", reject);
    request.end();
  });
}

export class Console {
  async start() {
    if (!this.display) await this.startScreen();
    this.program = spawn(process.env.QUILLON_PROGRAM, [], {
      env: { ...process.env, DISPLAY: this.display, QT_QPA_PLATFORM: "xcb", SDL_AUDIODRIVER: "dummy" },
      stdio: ["ignore", "ignore", "inherit"],
    });
    this.exited = new Promise((resolve) => this.program.on("exit", resolve));
    await waitFor(async () => (await status("/?token=" + token).catch(() => 0)) === 200,
                  "the console's page", 60000);
  }

  async startScreen() {
    this.screen = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                        { stdio: ["ignore", "pipe", "ignore"] });
    const number = await new Promise((resolve) =>
      this.screen.stdout.once("data", (data) => resolve(String(data).trim())));
    this.display = ":" + number;
    this.compositor = spawn("xcompmgr", ["-n"], { env: { ...process.env, DISPLAY: this.display },
                                                 stdio: "ignore" });
  }

  // Closed as the operator's desktop closes it.
  async stop() {
    this.program.kill("SIGTERM");
    await this.exited;
  }

  async end() {
    if (this.program && this.program.exitCode === null) await this.stop();
    this.compositor?.kill();
    this.screen?.kill();
  }

  // The screen's colour at a point, [r, g, b].
  pixel(x, y) {
    const text = execFileSync("import", ["-display", this.display, "-window", "root", "-crop",
                                         `1x1+${x}+${y}`, "-depth", "8", "txt:-"]).toString();
    const found = text.match(/\((\d+),(\d+),(\d+)/);
    return found ? found.slice(1, 4).map(Number) : null;
  }
}
