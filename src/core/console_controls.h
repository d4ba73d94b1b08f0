#pragma once

#include "automation/console_control.h"

#include <QStringList>
#include <functional>

class PlaybackChannels;
class QAbstractButton;
class QLabel;
class ShowDatabase;
struct ChannelState;

// The console control interface over the real console. The channels' transport, bars and
// buttons are the playout engine's operations, as the operator's buttons call them; the
// composition root hands over the few controls of other regions whose handlers a command runs
// as the operator's click does (the pattern buttons, the two switches, the grid counts).
class ConsoleControls : public ConsoleControl {
public:
    struct Hooks {
        std::function<void(int channel)> applyClipStage;
        std::function<void(bool on)> setLevelMeters;
    };

    // Indexed by channel - 1 and by the enumerations' order.
    struct Controls {
        QAbstractButton* buttons[8] = {};
        QAbstractButton* switches[2] = {};
        QLabel* gridCounts[2] = {}; // columns, rows
        QAbstractButton* actionsActivated = nullptr;
    };

    ConsoleControls(Controls controls, ChannelState& state, PlaybackChannels& channels,
                    ShowDatabase& database, Hooks hooks);

    // The console names of controls that were not handed over (none in a complete console).
    QStringList unresolved() const;

    int selectedChannel() const override;
    void setSelectedChannel(int channel) override;
    void pausePlayer(int channel) override;
    void resumePlayer(int channel) override;
    void stopPlayer(int channel) override;
    void seekPlayer(int channel, qint64 microseconds) override;
    qint64 clipDuration(int channel) const override;
    std::optional<qint64> playerPosition(int channel) const override;
    int barValue(int channel, Bar bar) const override;
    int barMaximum(int channel, Bar bar) const override;
    void setBar(int channel, Bar bar, int value) override;
    void click(int channel, ChannelButton button) override;
    void click(Button button) override;
    void setSwitch(Switch which, std::optional<bool> on) override;
    bool switchOn(Switch which) const override;
    void setGridCounts(int horizontal, int vertical) override;
    QVariant cursor(List list) const override;
    void restoreCursor(List list, const QVariant& cursor) override;
    bool findClip(int code) override;
    bool findStage(const QString& name) override;
    std::optional<Connection> findConnection(int id) const override;
    std::optional<StoredAction> findAction(int id) const override;
    bool actionsActivated() const override;
    void setLevelMeters(bool on) override;

private:
    Controls m_controls;
    ChannelState& m_state;
    PlaybackChannels& m_channels;
    ShowDatabase& m_database;
    Hooks m_hooks;
};
