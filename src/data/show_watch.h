#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QThread;

// Watches the show database for changes any seat commits: on a thread and a connection of its
// own it reads the change mark (ShowDatabase::changeMark) every second and reports it when it
// differs from the last one read. A server that does not answer holds only that thread, never
// the console; a lost connection is made again at the next reading.
class ShowWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;

    explicit ShowWatch(QObject* parent = nullptr);
    ~ShowWatch() override;

    // Starts (or restarts) watching the database of that name.
    void start(const QString& databaseName);
    void stop();

signals:
    // The show as committed now; delivered on the owner's thread.
    void markRead(const QByteArray& mark);

private:
    QThread* m_thread = nullptr;
};
