#pragma once

#include "automation/connection_store.h"
#include "shared/settings_files.h"
#include "show/operator_questions.h"

#include <QObject>
#include <optional>
#include <utility>

class ConnectionSenders;
class ConnectionTrial;
class ShowDatabase;

// What the connection commands ask of the console.
class ConnectionCommandsHost : public virtual OperatorQuestions {
public:
    // The "Connections" dialog filled with a row and its name; what was saved, or none.
    virtual std::optional<std::pair<ConsoleControl::Connection, QString>>
    askConnection(const ConsoleControl::Connection& row, const QString& name) = 0;
    virtual void inform(const QString& text) = 0;
    virtual void showError(const QString& text) = 0;
    // A program file to start; none when cancelled.
    virtual std::optional<QString> chooseProgram() = 0;
};

// The gestures of the connection list and its menu: create, edit, delete and test the current
// connection, and open a remote desktop viewer on its address. The test reports on its own
// time: the console goes on while it waits.
class ConnectionCommands : public QObject {
    Q_OBJECT
public:
    ConnectionCommands(ShowDatabase& database, ConnectionStore& store, ConnectionSenders& senders,
                       SettingsFiles settings, ConnectionCommandsHost& host,
                       QObject* parent = nullptr);

    void create();
    void edit();
    void remove();
    void test();
    // "Set vnc viewer" and "Vnc connect".
    void setViewer();
    void vncConnect();

private:
    std::optional<ConsoleControl::Connection> current() const;
    // "Connection <type> OK" or "fail", and what was and was not checked.
    void report(const QString& type, bool ok, const QString& detail = {});

    ShowDatabase& m_database;
    ConnectionStore& m_store;
    ConnectionSenders& m_senders;
    SettingsFiles m_settings;
    ConnectionCommandsHost& m_host;
    ConnectionTrial* m_trial;
};
