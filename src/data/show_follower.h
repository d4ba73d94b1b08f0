#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

class ShowDatabase;
class ShowWatch;

// Keeps the console on the show as committed: when another seat committed a change (the
// watch read a mark other than the one the console read) or a write was refused because the
// show had changed under it, the console reads the show again, as soon as the operator is not
// in the middle of something (asked every 300 ms meanwhile).
class ShowFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int RetryMs = 300;

    ShowFollower(const ShowDatabase& database, std::function<bool()> operatorBusy,
                 std::function<void()> readAgain, QObject* parent = nullptr);

    // Starts (or restarts) watching the database of that name.
    void start(const QString& databaseName);
    void stop();
    // A write found the show changed: read it again.
    void changedUnderWrite();

private:
    void follow();

    const ShowDatabase& m_database;
    std::function<bool()> m_operatorBusy;
    std::function<void()> m_readAgain;
    ShowWatch* m_watch;
    QByteArray m_committedMark;       // the show as the watch last read it
    bool m_changedUnderWrite = false; // a write was refused: read the show again
    QTimer m_later;
};
