#pragma once

#include <QString>

class ConsoleControl;

// The ten continuous controls that MIDI controllers and DMX channels drive (`eseguiComando`):
// "OpacityA", "VolumeA", "SaturationA", "HueA", "BrightnessA" and the same for B, each moving
// its bar as the operator would. `valore` is 0..254 from MIDI (the controller value × 2) or
// 0..255 from DMX: opacity = v, volume and saturation = v div 2 %, hue and brightness = v − 127,
// clamped by the bars. The name is compared exactly; false for a name that is none of them.
//
// The fader path. MIDI and DMX call this directly on the user-interface thread, beside the
// script runner (ActionRunner), never through it: a fader sends a stream of values where only
// the latest matters, and each value moves a bar at once, as the operator's hand would. Queued
// as script lines, 10 ms apart and behind any running action, a fast fader would fall behind
// its hand and a cue would be held up by it. Discrete commands (a mapped action, a script
// line) still go through the runner.
bool eseguiComando(ConsoleControl& console, const QString& comando, int valore);
