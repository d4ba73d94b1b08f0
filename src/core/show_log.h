#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ActionRunner;

// The show log: every trigger and its result, one line each, in a daily file of a folder
// ("show-YYYY-MM-DD.log"; files older than KeptDays are removed when a day's file is begun).
// A line is "date time.ms <TAB> source <TAB> what <TAB> line run <TAB> result". The lines are
// written by a thread of their own: adding one never waits for the disk. A folder or a file
// that cannot be written loses its lines and is said once through `tell` (on the user-
// interface thread); the next line that can be written says nothing more.
//
// Threads: add() and added() on the user-interface thread; the writer's thread writes.
class ShowLog : public QObject {
    Q_OBJECT
public:
    static constexpr int KeptDays = 30;

    ShowLog(QString folder, std::function<void(const QString&)> tell, QObject* parent = nullptr);
    // Writes what waits, then ends the writer.
    ~ShowLog() override;

    void add(const QString& source, const QString& what, const QString& line,
             const QString& result);
    // Every line the runner reports from now on, with its source's name.
    void follow(const ActionRunner& runner);
    // The file of that day.
    QString fileOf(const QDate& day) const;

signals:
    // The line, as written (for a window that follows the log).
    void added(const QString& entry);

private:
    void write();
    void removeOldFiles(const QDate& today) const;

    QString m_folder;
    std::function<void(const QString&)> m_tell;
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    std::deque<std::pair<QDate, QByteArray>> m_waiting;
    bool m_ending = false;
    std::thread m_writer;
};
