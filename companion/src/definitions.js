// What the module offers Companion: actions for the web remote's verbs, feedbacks on each
// channel's state, on air and end status, variables, and presets for a 15-key deck.
import { combineRgb } from "@companion-module/base";
import { clockText } from "./client.js";

const channelOption = {
  type: "dropdown", id: "channel", label: "Channel", default: "A",
  choices: [{ id: "A", label: "Player A" }, { id: "B", label: "Player B" }],
};
const stateChoices = ["PLAYING", "PAUSED", "STOPPED", "ENDED"].map((s) => ({ id: s, label: s }));
const endChoices = ["BLACK", "LOOP", "LAST FRAME", "NEXT CLIP"].map((s) => ({ id: s, label: s }));
const faders = ["opacity", "volume", "brightness", "saturation", "hue"].map((w) => ({ id: w, label: w }));

const white = combineRgb(255, 255, 255);
const black = combineRgb(0, 0, 0);
const colours = {
  PLAYING: combineRgb(0, 160, 60), PAUSED: combineRgb(220, 160, 0),
  STOPPED: combineRgb(90, 90, 100), onAir: combineRgb(210, 40, 40),
};

// The verb of each transport key: its script line for a channel.
const transport = {
  play: { name: "Play", line: (c) => `PLAY,${c}` },
  pause: { name: "Pause", line: (c) => `PAUSE,${c}` },
  stop: { name: "Stop", line: (c) => `STOP,${c}` },
  cut: { name: "Cut", line: (c) => `BUTTONCLICK,${c},CUT` },
  dissolve: { name: "Dissolve", line: (c) => `BUTTONCLICK,${c},DISSOLVE` },
};

export function actionDefinitions(client) {
  const actions = {};
  for (const [id, verb] of Object.entries(transport))
    actions[id] = { name: verb.name, options: [channelOption],
                    callback: (action) => client.script(verb.line(action.options.channel)) };
  actions.load_next = {
    name: "Load the next clip of the playlist", options: [channelOption],
    callback: (action) => {
      const next = client.nextClip(action.options.channel);
      if (next) client.script(`LOAD,${action.options.channel},${next.clip}`);
    },
  };
  actions.run_action = {
    name: "Run a stored action",
    options: [{ type: "textinput", id: "name", label: "Action's name", default: "" }],
    callback: (action) => client.send({ type: "action", name: action.options.name }),
  };
  actions.take_stage = {
    name: "Take a stage on air",
    options: [{ type: "textinput", id: "stage", label: "Stage's name", default: "" }],
    callback: (action) => client.script(`LOADSTAGE,${action.options.stage},ON`),
  };
  actions.script = {
    name: "Script lines",
    options: [{ type: "textinput", id: "text", label: "Lines, separated by |", default: "" }],
    callback: (action) => client.script(action.options.text),
  };
  actions.fader = {
    name: "Set a fader",
    options: [channelOption,
              { type: "dropdown", id: "what", label: "Fader", default: "opacity", choices: faders },
              { type: "number", id: "value", label: "Value (0..1; -1..1 for brightness and hue)",
                default: 1, min: -1, max: 1, step: 0.01 }],
    callback: (action) => client.send({ type: "fader", channel: action.options.channel,
                                        what: action.options.what, value: action.options.value }),
  };
  return actions;
}

export function feedbackDefinitions(client) {
  return {
    state: {
      type: "boolean", name: "Channel's state",
      defaultStyle: { bgcolor: colours.PLAYING, color: white },
      options: [channelOption,
                { type: "dropdown", id: "state", label: "State", default: "PLAYING", choices: stateChoices }],
      callback: (feedback) => client.channel(feedback.options.channel).state === feedback.options.state,
    },
    on_air: {
      type: "boolean", name: "Channel on air",
      defaultStyle: { bgcolor: colours.onAir, color: white },
      options: [channelOption],
      callback: (feedback) => client.channel(feedback.options.channel).onair === true,
    },
    off_air: {
      type: "boolean", name: "Channel taken off air (CUT or DISSOLVE down)",
      defaultStyle: { bgcolor: colours.onAir, color: white },
      options: [channelOption],
      callback: (feedback) => client.channel(feedback.options.channel).offAir === true,
    },
    end_status: {
      type: "boolean", name: "Clip's end status",
      defaultStyle: { bgcolor: combineRgb(100, 60, 180), color: white },
      options: [channelOption,
                { type: "dropdown", id: "status", label: "End status", default: "LOOP", choices: endChoices }],
      callback: (feedback) => client.channel(feedback.options.channel).endStatus === feedback.options.status,
    },
    connected: {
      type: "boolean", name: "Connected to the console",
      defaultStyle: { bgcolor: combineRgb(0, 100, 0), color: white },
      options: [],
      callback: () => client.show !== null,
    },
  };
}

export function variableDefinitions() {
  const variables = [{ variableId: "stage", name: "Stage on air" }];
  for (const c of ["A", "B"])
    variables.push({ variableId: `${c}_title`, name: `Player ${c}: clip's title` },
                   { variableId: `${c}_state`, name: `Player ${c}: state` },
                   { variableId: `${c}_remaining`, name: `Player ${c}: remaining time` });
  return variables;
}

export function variableValues(client) {
  const values = { stage: client.show?.stage ?? "" };
  for (const c of ["A", "B"]) {
    const channel = client.channel(c);
    values[`${c}_title`] = channel.title ?? "";
    values[`${c}_state`] = client.show ? channel.state ?? "" : "DISCONNECTED";
    values[`${c}_remaining`] = clockText(client.remaining(c));
  }
  return values;
}

// Three rows of five: each channel's PLAY, PAUSE, STOP, CUT, DISSOLVE, then LOAD NEXT for
// both, the two countdowns and the stage.
export function presetDefinitions(instanceLabel = "quillon") {
  const presets = {};
  const key = (id, text, actionId, channel, feedbacks = []) => {
    presets[id] = {
      type: "button", category: channel ? `Player ${channel}` : "Show", name: text.replace(/\n/g, " "),
      style: { text, size: "14", color: white, bgcolor: black },
      steps: [{ down: actionId ? [{ actionId, options: channel ? { channel } : {} }] : [], up: [] }],
      feedbacks,
    };
  };
  for (const c of ["A", "B"]) {
    const stateLit = (state) => [{ feedbackId: "state", options: { channel: c, state },
                                   style: { bgcolor: colours[state], color: white } }];
    const offLit = [{ feedbackId: "off_air", options: { channel: c }, style: { bgcolor: colours.onAir } }];
    key(`${c}_play`, `${c}\nPLAY`, "play", c, stateLit("PLAYING"));
    key(`${c}_pause`, `${c}\nPAUSE`, "pause", c, stateLit("PAUSED"));
    key(`${c}_stop`, `${c}\nSTOP`, "stop", c, stateLit("STOPPED"));
    key(`${c}_cut`, `${c}\nCUT`, "cut", c, offLit);
    key(`${c}_dissolve`, `${c}\nDISSOLVE`, "dissolve", c, offLit);
  }
  for (const c of ["A", "B"]) {
    key(`${c}_load_next`, `${c}\nLOAD NEXT`, "load_next", c);
    key(`${c}_remaining`, `${c}\n$(${instanceLabel}:${c}_remaining)`, null, c,
        [{ feedbackId: "on_air", options: { channel: c }, style: { bgcolor: colours.onAir } }]);
  }
  key("stage", `STAGE\n$(${instanceLabel}:stage)`, null, null,
      [{ feedbackId: "connected", options: {}, style: { bgcolor: combineRgb(0, 100, 0) } }]);
  return presets;
}
