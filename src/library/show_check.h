#pragma once

#include "automation/console_control.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

// One thing the pre-show check found: what, where, and why it is a problem.
struct ShowProblem {
    QString what;  // "clip", "action", "MIDI map", "DMX map", "stage", "connection"
    QString where; // the clip's playlist and title, the action's name, the map row
    QString why;
    bool operator==(const ShowProblem&) const = default;
};

// What the check reads of the show before it starts (on the user-interface thread).
struct ShowContents {
    struct Clip {
        int code = 0;
        QString playlist, title, file;
        int64_t startPoint = 0; // microseconds
    };
    struct Action {
        int id = 0;
        QString name, script;
    };
    struct MapRow {
        QString map; // "MIDI map" or "DMX map"
        QString code;
        int action = 0;
    };
    QList<Clip> clips;
    QList<Action> actions;
    QList<MapRow> mapRows; // rows that run an action
    QStringList stages;
    struct StageWindow {
        QString stage, window; // "background", "layer A", "layer B"
        QRect place;           // on the desktop
    };
    QList<StageWindow> stageWindows;
    QList<QRect> screens; // the desktop's screens
    struct Connection {
        QString name;
        ConsoleControl::Connection row;
    };
    QList<Connection> connections;
    struct SoundDevice {
        QString output; // "Player A", "Player B", "Pre-listen"
        QString device;
    };
    // The sound outputs' devices that are not present now.
    QList<SoundDevice> missingSoundDevices;
};

// The lines of every action as the interpreter reads them, without running them: unknown
// words, fewer or more arguments than the word takes, a LOAD of a clip code, a LOADSTAGE of a
// stage and a CONNSEND to a connection that are not in the show; and the map rows whose action
// is not in the show.
QList<ShowProblem> checkScriptsAndMaps(const ShowContents& show);

// The stages' windows that are not wholly on the screens.
QList<ShowProblem> checkStageWindows(const ShowContents& show);

// The sound outputs whose device is not present (they play to the default device).
QList<ShowProblem> checkSoundOutputs(const ShowContents& show);

// Why a clip's file would fail on air, or nothing: it is missing, does not open, or a picture
// cannot be decoded at the clip's start point (microseconds), its middle or its last picture.
// Reading ends early once `stop` is true (what comes back then means nothing).
std::optional<QString> checkClipFile(const QString& file, int64_t startPoint = 0,
                                     const std::atomic<bool>* stop = nullptr);

// Checks every clip's file on threads of its own (one a processor) at the lowest priority,
// telling how far it has come; finished() brings the clips' problems in the clips' order,
// unless it was cancelled.
// Threads: start(), cancel() and the signals on the user-interface thread.
class ClipCheck : public QObject {
    Q_OBJECT
public:
    explicit ClipCheck(QObject* parent = nullptr);
    ~ClipCheck() override;
    void start(const QList<ShowContents::Clip>& clips);
    void cancel();

signals:
    void progress(int checked, int total);
    void finished(const QList<ShowProblem>& problems);

private:
    void checkClips(); // on each worker: takes the next clip until none is left
    QList<ShowProblem> problemsFound() const;

    std::vector<std::thread> m_workers;
    std::atomic<bool> m_cancel = false;
    QList<ShowContents::Clip> m_clips;            // as long as the workers run
    std::vector<std::optional<QString>> m_whyNot; // per clip, each written by one worker
    std::atomic<int> m_next = 0, m_checked = 0, m_running = 0;
};
