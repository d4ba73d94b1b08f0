/*
 * Writes the show log through a queue shared with a writer thread. add formats a line, appends it
 * with its date to m_waiting under m_mutex and wakes the writer. The writer takes the whole queue
 * at once and writes it by day with the lock released, telling a failure once through m_tell on
 * the object's thread. The destructor sets m_ending and joins, and the writer empties the queue
 * before it leaves.
 */
#include "core/show_log.h"

#include "automation/action_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

ShowLog::ShowLog(QString folder, std::function<void(const QString&)> tell, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_tell(std::move(tell))
{
    m_writer = std::thread([this] { write(); });
}

ShowLog::~ShowLog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

QString ShowLog::fileOf(const QDate& day) const
{
    return QDir(m_folder).filePath(QStringLiteral("show-%1.log").arg(day.toString(Qt::ISODate)));
}

void ShowLog::add(const QString& source, const QString& what, const QString& line,
                  const QString& result)
{
    const QDateTime now = QDateTime::currentDateTime();
    // One line each: a line break inside a part would start a false entry.
    const auto part = [](QString text) {
        // Tabs are replaced too, since they separate the five fields.
        return text.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
    };
    const QString entry = QStringLiteral("%1\t%2\t%3\t%4\t%5")
                              .arg(now.toString("yyyy-MM-dd HH:mm:ss.zzz"), part(source),
                                   part(what), part(line), part(result));
    {
        const std::lock_guard lock(m_mutex);
        // The date travels with the bytes, so a line added at 23:59:59.999 goes to that day's file
        // even when it is written after midnight.
        m_waiting.emplace_back(now.date(), (entry + '\n').toUtf8());
    }
    m_wake.notify_one();
    emit added(entry);
}

void ShowLog::removeOldFiles(const QDate& today) const
{
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({"show-*.log"}, QDir::Files)) {
        // The date sits at characters 5 to 14 of the name, and a name that does not parse is kept.
        // With KeptDays at 30, a file 30 days older than today is removed, while one 29 days old
        // stays.
        const QDate day = QDate::fromString(name.mid(5, 10), Qt::ISODate);
        if (day.isValid() && day.daysTo(today) >= KeptDays)
            QFile::remove(folder.filePath(name));
    }
}

void ShowLog::write()
{
    QDate begun; // the day whose file was begun last
    bool failing = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty())
            return; // ending, and all written
        std::deque<std::pair<QDate, QByteArray>> batch;
        // Swapping the queue out lets add go on while the disk is written.
        batch.swap(m_waiting);
        lock.unlock();
        QString problem;
        while (!batch.empty()) {
            const QDate day = batch.front().first;
            QByteArray text;
            // Consecutive lines of one day make a single write, so a batch spanning midnight
            // becomes two writes to two files.
            while (!batch.empty() && batch.front().first == day) {
                text += batch.front().second;
                batch.pop_front();
            }
            // The folder is made and old files are pruned only when this thread meets a new day,
            // not for every batch.
            if (day != begun) {
                QDir().mkpath(m_folder);
                removeOldFiles(day);
                begun = day;
            }
            QFile file(fileOf(day));
            if (!file.open(QIODevice::Append | QIODevice::Text) ||
                file.write(text) != text.size() || !file.flush())
                problem = QStringLiteral("The show log cannot be written to %1: %2. The show "
                                         "goes on; its log lines are lost until it can.")
                              .arg(file.fileName(), file.errorString());
        }
        // std::exchange lets only the first failing batch tell. A batch without a problem clears
        // the flag, so a later failure is told again.
        if (!problem.isEmpty() && !std::exchange(failing, true))
            QMetaObject::invokeMethod(
                this, [this, problem] { m_tell(problem); }, Qt::QueuedConnection);
        else if (problem.isEmpty())
            failing = false;
        lock.lock();
    }
}

void ShowLog::follow(const ActionRunner& runner)
{
    connect(&runner, &ActionRunner::reported, this,
            [this](ActionRunner::Source source, const QString& what, const QString& line,
                   const QString& result) {
                add(ActionRunner::sourceName(source), what, line, result);
            });
}
