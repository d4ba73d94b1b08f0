#pragma once

#include "control/ltc_output.h"
#include "control/mtc_output.h"
#include "control/timecode_cues.h"
#include "control/timecode_follow.h"
#include "control/timecode_receiver.h"
#include "control/timecode_settings.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class ActionRunner;
class MainMenu;
class PlayoutEngine;
class QLabel;
class ReadDataset;
class TimecodeCuesDialog;
class TimecodeStore;

// Timecode on the console: "Timecode Active", "Timecode Configuration" and "Timecode Cues" in
// "Communications", "Clip timecode start" in "Library", and the incoming timecode with its
// lock state in the status bar. While active it follows the source of its settings
// (`cache/timecode.ini`, on again at the next start when it was on), keeps the engine's
// snapshot told, fires the show's cues through the one runner (source "Timecode"), lets the
// channel chosen follow it, and sends the chosen channel's clip clock as MTC, and as LTC on
// the sound output chosen.
class TimecodeControl : public QObject {
    Q_OBJECT
public:
    // How often the timecode is looked at while active.
    static constexpr int TickMs = 5;

    struct Hooks {
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showStatus;
        // The current clip's code and title, the current action's id; none when there is none.
        std::function<std::optional<std::pair<int, QString>>()> currentClip;
        std::function<std::optional<int>()> currentAction;
        std::function<QString(int id)> actionName;
    };

    TimecodeControl(MainMenu& menu, PlayoutEngine& engine, ActionRunner& runner,
                    TimecodeStore& store, QString settingsPath, Hooks hooks, QWidget* window,
                    QObject* parent = nullptr);
    ~TimecodeControl() override;

    // On again when it was on at the last close; the error when it cannot.
    std::optional<QString> restore();
    // "Timecode Active" on with the saved settings; the error when its source cannot be had.
    std::optional<QString> activate();
    void deactivate();
    // Nothing more in or out, the settings left as they are (at close).
    void stop();
    // The show was read again: the cues and the clips' timecode starts.
    void reload();
    const TimecodeSettings& settings() const { return m_settings; }

private:
    void setActive(bool on);
    void showConfig();
    void showCues();
    void askClipStart();
    std::optional<QString> start();
    void tick();
    void showTimecode();
    // The channel's clip clock to the outputs, when it is theirs: held, or running from a
    // position the player `reported`.
    void sendOut(int channel, bool reported);
    // The incoming timecode's label, empty while none comes.
    QString incomingLabel();

    MainMenu& m_menu;
    PlayoutEngine& m_engine;
    ActionRunner& m_runner;
    TimecodeStore& m_store;
    QString m_settingsPath;
    Hooks m_hooks;
    QWidget* m_window;
    TimecodeSettings m_settings;
    TimecodeReceiver m_receiver;
    TimecodeCuePasses m_cues;
    QHash<int, int> m_cueActions; // cue id -> action
    TimecodeFollow m_follow;
    MtcOutput m_mtcOut;
    LtcOutput m_ltcOut;
    QTimer m_tick;
    QLabel* m_display;
    TimecodeCuesDialog* m_cuesDialog = nullptr;
};
