// The console's web remote as this module sees it: one WebSocket, the whole state first, then
// what changed; reconnects by itself. See the console's README for the protocol.
import { EventEmitter } from "node:events";
import WebSocket from "ws";

const ReconnectMs = 1000;
// The console says something at least every second; silence for longer means it is gone.
const SilenceMs = 2000;

export class QuillonClient extends EventEmitter {
  constructor({ host = "127.0.0.1", port = 8088, token = "" } = {}) {
    super();
    this.address = `ws://${host}:${port}/ws?token=${encodeURIComponent(token)}`;
    this.show = null; // the console's state as last told; null while not connected
    this.clockOffset = Infinity;
    this.stopped = false;
  }

  start() {
    this.stopped = false;
    this.connect();
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.retry);
    clearInterval(this.watch);
    this.socket?.terminate();
  }

  connect() {
    if (this.stopped) return;
    const socket = (this.socket = new WebSocket(this.address));
    let heard = Date.now();
    socket.on("message", (data) => {
      heard = Date.now();
      this.receive(JSON.parse(String(data)));
    });
    socket.on("unexpected-response", (request, response) => {
      this.emit("refused", `the console answered ${response.statusCode}`);
      socket.terminate();
    });
    socket.on("error", () => {}); // followed by close
    socket.on("close", () => {
      clearInterval(this.watch);
      if (this.socket !== socket) return;
      this.show = null;
      this.emit("disconnected");
      if (!this.stopped) this.retry = setTimeout(() => this.connect(), ReconnectMs);
    });
    clearInterval(this.watch);
    this.watch = setInterval(() => {
      if (Date.now() - heard > SilenceMs) socket.terminate();
    }, 250);
  }

  receive(message) {
    this.clockOffset = Math.min(this.clockOffset, Date.now() - message.time);
    if (message.type === "state") {
      this.show = message;
      this.emit("state", message);
    } else if (message.type === "change" && this.show) {
      merge(this.show, message);
      this.emit("change", message);
    } else if (message.type === "refused") {
      this.emit("refused", message.reason);
    }
  }

  send(message) {
    if (this.socket?.readyState !== WebSocket.OPEN) return false;
    this.socket.send(JSON.stringify(message));
    return true;
  }

  script(text) {
    return this.send({ type: "script", text });
  }

  channel(name) {
    return this.show?.channels?.[name] ?? {};
  }

  // The channel's remaining time in seconds now, counted on from the console's last word.
  remaining(name) {
    const c = this.channel(name);
    if (!c.length) return 0;
    const consoleNow = Date.now() - this.clockOffset;
    const position = c.position + (c.rate || 0) * Math.max(0, consoleNow - c.at) / 1000;
    return Math.max(0, c.length - Math.min(position, c.length));
  }

  // The clip after the channel's in the playlist (the first when it holds none or the last).
  nextClip(name) {
    const clips = this.show?.playlist?.clips ?? [];
    const at = clips.findIndex((c) => c.clip === this.channel(name).clip);
    return clips[at >= 0 && at + 1 < clips.length ? at + 1 : 0];
  }
}

function merge(target, changes) {
  for (const [key, value] of Object.entries(changes)) {
    const nested = (v) => v && typeof v === "object" && !Array.isArray(v);
    if (nested(value) && nested(target[key])) merge(target[key], value);
    else target[key] = value;
  }
}

// Seconds as the keys show them: M:SS, or H:MM:SS on long clips.
export function clockText(seconds) {
  const whole = Math.ceil(seconds - 1e-6);
  const h = Math.floor(whole / 3600), m = Math.floor(whole / 60) % 60, s = whole % 60;
  const two = (n) => String(n).padStart(2, "0");
  return h ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}
