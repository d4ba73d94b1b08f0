#pragma once

#include "library/show_check.h"

#include <QObject>
#include <functional>

class PlayoutEngine;
class QAction;
class ShowDatabase;

// "Check show": the show read whole from the database and checked in a dialog, asked first
// while a clip plays (its files are read at the lowest priority).
class ShowCheckCommand : public QObject {
public:
    struct Hooks {
        std::function<bool(const QString& question)> askYesNo;
        std::function<void(const QString& text)> showError;
        std::function<QList<QRect>()> screens; // the desktop's screens
    };
    ShowCheckCommand(QAction* entry, ShowDatabase& database, const PlayoutEngine& engine,
                     Hooks hooks, QWidget* window);

    void run();
    // What the check looks at; throws DatabaseError.
    static ShowContents read(ShowDatabase& database, const QList<QRect>& screens);

private:
    ShowDatabase& m_database;
    const PlayoutEngine& m_engine;
    Hooks m_hooks;
    QWidget* m_window;
};
