// The module in Companion: its configuration, and the client's state passed on as variables
// and feedbacks.
import { InstanceBase, InstanceStatus, runEntrypoint } from "@companion-module/base";
import { QuillonClient } from "./client.js";
import { actionDefinitions, feedbackDefinitions, presetDefinitions, variableDefinitions,
         variableValues } from "./definitions.js";

// How often the countdown variables are counted on.
const CountdownMs = 100;

class QuillonInstance extends InstanceBase {
  async init(config) {
    this.setVariableDefinitions(variableDefinitions());
    await this.configUpdated(config);
    this.countdown = setInterval(() => this.setVariableValues(variableValues(this.client)), CountdownMs);
  }

  async configUpdated(config) {
    this.client?.stop();
    this.client = new QuillonClient(config);
    this.client.on("state", () => {
      this.updateStatus(InstanceStatus.Ok);
      this.changed();
    });
    this.client.on("change", () => this.changed());
    this.client.on("disconnected", () => {
      this.updateStatus(InstanceStatus.ConnectionFailure, "The console is not reachable");
      this.changed();
    });
    this.client.on("refused", (reason) => this.log("warn", "The console refused: " + reason));
    this.setActionDefinitions(actionDefinitions(this.client));
    this.setFeedbackDefinitions(feedbackDefinitions(this.client));
    this.setPresetDefinitions(presetDefinitions(this.label));
    this.updateStatus(InstanceStatus.Connecting);
    this.client.start();
  }

  changed() {
    this.setVariableValues(variableValues(this.client));
    this.checkFeedbacks();
  }

  async destroy() {
    clearInterval(this.countdown);
    this.client?.stop();
  }

  getConfigFields() {
    return [
      { type: "textinput", id: "host", label: "Console's address", width: 6, default: "127.0.0.1" },
      { type: "number", id: "port", label: "Port", width: 3, default: 8088, min: 1, max: 65535 },
      { type: "textinput", id: "token", label: "Operator token (Web Remote Configuration)", width: 12,
        default: "" },
    ];
  }
}

runEntrypoint(QuillonInstance, []);
