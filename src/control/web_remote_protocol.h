#pragma once

#include "engine/show_snapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <variant>

// The web remote's messages: JSON text, one object each, with a "type".
//
// From a client:
//   {"type":"hello"}                          the whole state again
//   {"type":"script","text":"LINE|LINE"}      script lines, run as any remote's
//   {"type":"action","name":"…"}              a stored action
//   {"type":"fader","channel":"A","what":"opacity","value":0.5}
//                                             a channel's continuous value, a fraction of its
//                                             range, as an OSC fader sets it
struct WebRemoteRequest {
    enum class Kind { Hello, Script, Action, Fader };
    Kind kind = Kind::Script;
    QString text;    // Script: the lines; Action: the name; Fader: the word ("opacity" …)
    int channel = 0; // Fader: 1 Player A, 2 Player B
    double value = 0;
};

// Why a client's message was refused.
enum class WebRemoteRefusal {
    TooLong,      // over MaximumMessageBytes
    Malformed,    // not a JSON object
    UnknownType,  // no "type", or one the console does not know
    MissingField, // a field the type needs is missing or of the wrong kind
};

constexpr qsizetype MaximumMessageBytes = 64 * 1024;

std::variant<WebRemoteRequest, WebRemoteRefusal> readWebRemoteMessage(const QByteArray& text);
// The reason sent back to the client.
QString webRemoteRefusalReason(WebRemoteRefusal refusal);

// One channel as the page shows it: clip (its code, -1: none), title, state, endStatus, position,
// length and rate (the page counts the remaining time down from them), opacity (what the layer
// shows, 0..1), onair, volume and mute.
QJsonObject channelJson(const ShowSnapshot& show, int channel);
// What of `now` differs from `before`, object by object; an empty object when nothing does.
QJsonObject changedFields(const QJsonObject& before, const QJsonObject& now);
