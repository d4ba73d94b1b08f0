// The module against the real console: its actions drive the show, and its feedbacks and
// variables follow what the console confirms. The show (made by the test program that runs
// this) holds the stage "Main", the action "Half" and two clips, "red" and "clip_6s".
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Console, port, token, waitFor } from "../../tests/web/console.mjs";
import { QuillonClient } from "../src/client.js";
import { actionDefinitions, feedbackDefinitions, presetDefinitions, variableDefinitions,
         variableValues } from "../src/definitions.js";

const console_ = new Console();
const client = new QuillonClient({ host: "127.0.0.1", port, token });
const actions = actionDefinitions(client);
const feedbacks = feedbackDefinitions(client);
const press = (id, options = {}) => actions[id].callback({ options });
const lit = (id, options) => feedbacks[id].callback({ options });
const variable = (id) => variableValues(client)[id];

before(async () => {
  await console_.start();
  client.start();
  await waitFor(() => client.show, "the console's state");
});

after(async () => {
  client.stop();
  await console_.end();
});

test("the keys drive the show and light by what the console says", async () => {
  assert.equal(variable("A_state"), "STOPPED");
  assert.ok(lit("connected", {}));
  press("take_stage", { stage: "Main" });
  await waitFor(() => variable("stage") === "Main", "the stage on air");

  press("load_next", { channel: "A" }); // nothing loaded: the first clip
  await waitFor(() => variable("A_title") === "red", "red in A");
  await waitFor(() => lit("state", { channel: "A", state: "PAUSED" }), "A paused");
  assert.ok(!lit("state", { channel: "A", state: "PLAYING" }));
  assert.ok(lit("end_status", { channel: "A", status: "LAST FRAME" }));
  assert.ok(lit("on_air", { channel: "A" }));

  press("run_action", { name: "Half" }); // SETOPACITY,A,100
  await waitFor(() => Math.abs(client.channel("A").alpha - 100 / 255) < 1e-9, "the action's opacity");
  press("fader", { channel: "A", what: "opacity", value: 0.5 });
  await waitFor(() => Math.abs(client.channel("A").alpha - 128 / 255) < 1e-9, "the fader's opacity");

  press("dissolve", { channel: "A" });
  await waitFor(() => lit("off_air", { channel: "A" }), "A taken off air");
  await waitFor(() => !lit("on_air", { channel: "A" }), "A dissolved off", 10000);
});

test("the countdown variable counts down the clip playing", async () => {
  press("load_next", { channel: "B" }); // nothing loaded: the first clip, then the next
  await waitFor(() => variable("B_title") === "red", "red in B");
  press("load_next", { channel: "B" });
  await waitFor(() => variable("B_title") === "clip_6s", "clip_6s in B");
  assert.equal(variable("B_remaining"), "0:06");
  press("play", { channel: "B" });
  await waitFor(() => variable("B_state") === "PLAYING", "B playing");
  await waitFor(() => variable("B_remaining") === "0:04", "two seconds counted down");
  assert.ok(client.remaining("B") > 3 && client.remaining("B") <= 4);
});

test("the presets fill a 15-key deck with what the module has", () => {
  const presets = Object.values(presetDefinitions("quillon"));
  assert.equal(presets.length, 15);
  const variables = new Set(variableDefinitions().map((v) => v.variableId));
  for (const preset of presets) {
    for (const step of preset.steps)
      for (const action of step.down) assert.ok(actions[action.actionId], action.actionId);
    for (const feedback of preset.feedbacks) assert.ok(feedbacks[feedback.feedbackId], feedback.feedbackId);
    for (const [, id] of preset.style.text.matchAll(/\$\(quillon:(\w+)\)/g)) assert.ok(variables.has(id), id);
  }
});

test("the module tells the console is gone and follows it again after a restart", async () => {
  await console_.stop();
  await waitFor(() => client.show === null, "the console gone", 2000);
  assert.equal(variable("A_state"), "DISCONNECTED");
  assert.ok(!lit("connected", {}));
  await console_.start();
  await waitFor(() => client.show, "the console again", 15000);
  assert.equal(variable("A_state"), "STOPPED");
});
