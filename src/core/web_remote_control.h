#pragma once

#include "control/web_remote_server.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class ActionRunner;
class ConsoleControl;
class MainMenu;
class PlayoutEngine;
class ShowDatabase;

// The web remote on the console: "Web Remote Active" and "Web Remote Configuration", the
// server with its settings in a file of the cache folder, the show's lists it shows, and what
// a client's command does: script lines and stored actions run through the one runner (the
// show log names the source "Web" and the client), faders move their bar as OSC's do, the
// latest value of each winning. Refusals are counted by the server and logged at most once a
// second per kind.
class WebRemoteControl : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> showError;
        // The id of the stored action of this name, if there is one.
        std::function<std::optional<int>(const QString&)> actionNamed;
    };
    WebRemoteControl(MainMenu& menu, ActionRunner& runner, ConsoleControl& controls,
                     const PlayoutEngine& engine, const ShowDatabase& database,
                     QString settingsPath, Hooks hooks, QObject* parent = nullptr);

    // The server on again when it was on at the last close; the error when it cannot.
    std::optional<QString> restore();
    // On, as "Web Remote Active" does (a token is made when there is none); the error when
    // it cannot listen (then it is off).
    std::optional<QString> activate();
    const WebRemoteServer& server() const { return m_server; }
    // The show's lists were read again: the stages, the action pad and the current playlist.
    void listsChanged();
    // The console's status line.
    void showStatus(const QString& text) { m_server.showStatus(text); }

private:
    struct Command {
        WebRemoteRequest request;
        QString peer;
    };
    void setActive(bool on);
    void showConfig();
    void showActive(bool on);
    std::optional<QString> listen(const WebRemoteSettings& settings);
    void take(const WebRemoteRequest& request, const QString& peer);
    void deliver();
    void run(const Command& command);
    QJsonObject lists();
    QString thumbnail(int clip, const QByteArray& picture);
    void logRefusals();

    MainMenu& m_menu;
    ActionRunner& m_runner;
    ConsoleControl& m_controls;
    const ShowDatabase& m_database;
    QString m_settingsPath;
    Hooks m_hooks;
    WebRemoteServer m_server;
    QList<Command> m_waiting; // in the order they came, a fader's latest value in its place
    bool m_deliveryPosted = false;
    QHash<int, std::pair<QByteArray, QString>> m_thumbnails; // by clip: the picture, its URL
    QTimer m_refusalLog;
    WebRemoteCounters m_logged; // the counts last logged
};
