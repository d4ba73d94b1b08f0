/*
 * Turns a client's text into a request or a reason for refusing it, and builds the state that goes
 * back. Parsing checks the size first, then the JSON, then the type, then the fields that type
 * needs. channelJson gives one channel as the page reads it, and changedFields reduces two states
 * to what differs, so that only the difference need be sent.
 */
#include "control/web_remote_protocol.h"

#include "engine/playout_engine.h"

#include <QJsonDocument>

std::variant<WebRemoteRequest, WebRemoteRefusal> readWebRemoteMessage(const QByteArray& text)
{
    // Checked before parsing, so an oversized message is never parsed; exactly 65536 bytes still
    // passes.
    if (text.size() > MaximumMessageBytes)
        return WebRemoteRefusal::TooLong;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON that is not an object, such as "[1]", is refused as malformed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return WebRemoteRefusal::Malformed;
    const QJsonObject message = document.object();
    // A missing type, or one that is not a string, reads as empty and ends as UnknownType.
    const QString type = message.value("type").toString();
    WebRemoteRequest request;
    // Any other fields in a hello are ignored.
    if (type == "hello") {
        request.kind = WebRemoteRequest::Kind::Hello;
        return request;
    }
    if (type == "script" || type == "action") {
        // A script's lines come from "text" and an action's name from "name"; text that is only
        // whitespace is refused, but text that passes is kept untrimmed.
        const QJsonValue text = message.value(type == "script" ? "text" : "name");
        if (!text.isString() || text.toString().trimmed().isEmpty())
            return WebRemoteRefusal::MissingField;
        request.kind =
            type == "script" ? WebRemoteRequest::Kind::Script : WebRemoteRequest::Kind::Action;
        request.text = text.toString();
        return request;
    }
    if (type == "fader") {
        const QString channel = message.value("channel").toString();
        const QJsonValue what = message.value("what");
        const QJsonValue value = message.value("value");
        // The channel must be exactly "A" or "B" (case-sensitive) and the value a JSON number; its
        // range is not checked here.
        if ((channel != "A" && channel != "B") || !what.isString() || !value.isDouble())
            return WebRemoteRefusal::MissingField;
        request.kind = WebRemoteRequest::Kind::Fader;
        request.channel = channel == "A" ? 1 : 2;
        request.text = what.toString();
        request.value = value.toDouble();
        return request;
    }
    return WebRemoteRefusal::UnknownType;
}

QString webRemoteRefusalReason(WebRemoteRefusal refusal)
{
    switch (refusal) {
    case WebRemoteRefusal::TooLong:
        // 64 KB matches MaximumMessageBytes, 64 × 1024 bytes.
        return QStringLiteral("the message is longer than 64 KB");
    case WebRemoteRefusal::Malformed:
        return QStringLiteral("the message is not a JSON object");
    case WebRemoteRefusal::UnknownType:
        return QStringLiteral("the message's type is not one the console knows");
    case WebRemoteRefusal::MissingField:
        break;
    }
    // MissingField, and any value outside the enum, gives this reason.
    return QStringLiteral("the message lacks a field its type needs");
}

QJsonObject channelJson(const ShowSnapshot& show, int channel)
{
    const ChannelSnapshot& c = show.channel(channel);
    // The position is clamped at 0, and position and length are divided by a million, so 2500000
    // becomes 2.5; opacity and alpha are divided by 255, so 255 becomes 1.
    return {
        {"clip", c.clip},
        {"title", c.title},
        {"state", channelPlayWord(c.play)},
        {"endStatus", c.endStatus ? endStatusWord(*c.endStatus) : QString()},
        {"position", std::max<qint64>(c.position, 0) / 1e6},
        {"length", c.length / 1e6},
        // How fast the position moves on: 0 while it stands.
        {"rate", c.play == ChannelPlay::Playing ? playbackRate(c.speed) : 0.0},
        {"opacity", c.layerOpacity / 255.0},
        {"alpha", c.opacity / 255.0},
        {"offAir", c.offAir},
        {"onair", show.onAir(channel)},
        {"volume", c.volume},
        {"mute", c.mute},
    };
}

QJsonObject changedFields(const QJsonObject& before, const QJsonObject& now)
{
    QJsonObject changed;
    // Only the keys of `now` are walked, so a key found only in `before` is never reported.
    for (auto field = now.constBegin(); field != now.constEnd(); ++field) {
        const QJsonValue old = before.value(field.key());
        if (field->isObject() && old.isObject()) {
            // Nested objects are compared field by field: if only A's mute changes, the result is
            // {"channels":{"A":{"mute":true}}}.
            const QJsonObject inner = changedFields(old.toObject(), field->toObject());
            if (!inner.isEmpty())
                changed.insert(field.key(), inner);
        } else if (old != *field) {
            changed.insert(field.key(), *field);
        }
    }
    return changed;
}
