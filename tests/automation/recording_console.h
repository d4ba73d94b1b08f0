/*
 * A ConsoleControl that records each command it receives as a text line in calls. It keeps plain
 * public fields for the state that commands read back, which tests set before a run and inspect
 * after it. Channels are 1 (A) and 2 (B), and they index every two-element array as channel - 1.
 * findClip and findStage move the cursors only to codes and names present in clips and stages, and
 * restoreCursor puts back a value that cursor returned. Button clicks go through record, which
 * also calls onClick, so a test can act from inside a command.
 */
#pragma once

#include "automation/console_control.h"

#include <QMap>
#include <QStringList>

// A console that records what commands do to it, as readable lines ("click A Mute",
// "bar B Volume 20" ...), and keeps the state commands read back.
class RecordingConsole : public ConsoleControl {
public:
    QStringList calls;
    // Channel B is the selected channel until a command changes it.
    int selected = 2;
    int clipCursor = 7; // the code of the clip under the cursor
    QString stageCursor = "Main";
    QList<int> clips = {7, 12};
    QStringList stages = {"Main", "Side"};
    QMap<int, Connection> connections;
    QMap<int, QString> actions;
    bool activated = true;
    bool meters = true;
    // Indexed as [channel - 1][int(bar)]. The bar order matches the names in setBar: Opacity,
    // Brightness, Saturation, Hue, Volume.
    int values[2][5] = {};
    // The first bar, Opacity, reaches 255. The other four reach 100, on both channels.
    int maxima[2][5] = {{255, 100, 100, 100, 100}, {255, 100, 100, 100, 100}};
    qint64 durations[2] = {};
    std::optional<qint64> positions[2]; // none: the channel holds no clip
    // Called on every click of a console button, for tests that act inside a handler.
    std::function<void(const QString&)> onClick;

    // Any channel other than 1 is printed as "B".
    static QString name(int channel) { return channel == 1 ? "A" : "B"; }

    int selectedChannel() const override { return selected; }
    void setSelectedChannel(int channel) override { selected = channel; }
    void pausePlayer(int channel) override { calls << "pause " + name(channel); }
    void resumePlayer(int channel) override { calls << "resume " + name(channel); }
    void stopPlayer(int channel) override { calls << "stop " + name(channel); }
    void seekPlayer(int channel, qint64 us) override
    {
        calls << QStringLiteral("seek %1 %2").arg(name(channel)).arg(us);
    }
    qint64 clipDuration(int channel) const override { return durations[channel - 1]; }
    std::optional<qint64> playerPosition(int channel) const override
    {
        return positions[channel - 1];
    }
    int barValue(int channel, Bar bar) const override { return values[channel - 1][int(bar)]; }
    int barMaximum(int channel, Bar bar) const override { return maxima[channel - 1][int(bar)]; }
    void setBar(int channel, Bar bar, int value) override
    {
        static const char* names[] = {"Opacity", "Brightness", "Saturation", "Hue", "Volume"};
        // Brightness and Hue can go down to -100; the others stop at 0. For example, setBar(1,
        // Volume, 150) stores 100 and records "bar A Volume 100".
        const int minimum = bar == Bar::Brightness || bar == Bar::Hue ? -100 : 0;
        value = std::clamp(value, minimum, maxima[channel - 1][int(bar)]);
        values[channel - 1][int(bar)] = value;
        calls << QStringLiteral("bar %1 %2 %3").arg(name(channel), names[int(bar)]).arg(value);
    }
    void click(int channel, ChannelButton button) override
    {
        // The names are indexed by int(button), so their order must follow ChannelButton.
        static const char* names[] = {"Dissolve", "Cut", "ResetAll", "ResetSpeed", "Mute"};
        record(QStringLiteral("click %1 %2").arg(name(channel), names[int(button)]));
    }
    void click(Button button) override
    {
        static const char* names[] = {"Load",       "PatternOff", "Bars",   "Bars75",
                                      "VGrayscale", "HGrayscale", "Circle", "Grid"};
        // The line also records the selected channel and both cursors, so a test can see what the
        // click acted on. With the defaults it reads "click Load as B on clip 7 stage Main".
        record(QStringLiteral("click %1 as %2 on clip %3 stage %4")
                   .arg(names[int(button)], name(selected))
                   .arg(clipCursor)
                   .arg(stageCursor));
    }
    void setSwitch(Switch which, std::optional<bool> on) override
    {
        // An empty optional records "kept": the command left the switch as it was.
        calls << QStringLiteral("switch %1 %2 on stage %3")
                     .arg(which == Switch::PlayAfterLoad ? "PlayAfterLoad" : "StageActive",
                          on ? (*on ? "on" : "off") : "kept", stageCursor);
    }
    // This reports false whatever setSwitch recorded.
    bool switchOn(Switch) const override { return false; }
    void setGridCounts(int h, int v) override
    {
        calls << QStringLiteral("grid %1x%2").arg(h).arg(v);
    }
    QVariant cursor(List list) const override
    {
        return list == List::Clips ? QVariant(clipCursor) : QVariant(stageCursor);
    }
    void restoreCursor(List list, const QVariant& cursor) override
    {
        // Clips restore from an int code and stages from a string, matching what cursor returns
        // for each list.
        if (list == List::Clips)
            clipCursor = cursor.toInt();
        else
            stageCursor = cursor.toString();
    }
    bool findClip(int code) override
    {
        // An unknown code leaves the cursor where it was.
        if (!clips.contains(code))
            return false;
        clipCursor = code;
        return true;
    }
    bool findStage(const QString& stage) override
    {
        if (!stages.contains(stage))
            return false;
        stageCursor = stage;
        return true;
    }
    std::optional<Connection> findConnection(int id) const override
    {
        return connections.contains(id) ? std::optional(connections.value(id)) : std::nullopt;
    }
    std::optional<StoredAction> findAction(int id) const override
    {
        // The stored action carries only its script text. Its first member is left empty.
        return actions.contains(id) ? std::optional(StoredAction{{}, actions.value(id)})
                                    : std::nullopt;
    }
    bool actionsActivated() const override { return activated; }
    void setLevelMeters(bool on) override { meters = on; }

private:
    // The call is added before onClick runs, so the handler already sees its own line in calls.
    void record(const QString& call)
    {
        calls << call;
        if (onClick)
            onClick(call);
    }
};
