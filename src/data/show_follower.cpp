/*
 * Decides when the console reads the show again. The watch's marks arrive by signal and are kept,
 * a refused write sets a flag, and follow compares both with the database's readMark. The reread
 * waits while the operator is busy, retried by a single-shot timer, and happens only while the
 * read side is open.
 */
#include "data/show_follower.h"

#include "data/show_database.h"
#include "data/show_watch.h"

ShowFollower::ShowFollower(const ShowDatabase& database, std::function<bool()> operatorBusy,
                           std::function<void()> readAgain, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_operatorBusy(std::move(operatorBusy))
    , m_readAgain(std::move(readAgain))
    , m_watch(new ShowWatch(this))
{
    // The watch emits a mark only when it differs from its previous one, and each mark is checked
    // at once.
    connect(m_watch, &ShowWatch::markRead, this, [this](const QByteArray& mark) {
        m_committedMark = mark;
        follow();
    });
    m_later.setSingleShot(true);
    m_later.setInterval(RetryMs);
    connect(&m_later, &QTimer::timeout, this, &ShowFollower::follow);
}

void ShowFollower::start(const QString& databaseName)
{
    m_watch->start(databaseName);
}

void ShowFollower::stop()
{
    m_watch->stop();
    m_later.stop();
}

void ShowFollower::changedUnderWrite()
{
    m_changedUnderWrite = true;
    follow();
}

void ShowFollower::follow()
{
    // An empty mark, meaning none has been received yet, never counts as behind.
    const bool behind = m_changedUnderWrite ||
                        (!m_committedMark.isEmpty() && m_committedMark != m_database.readMark());
    if (!behind || !m_database.isReadOpen())
        return;
    if (m_operatorBusy()) {
        // While the operator is busy, the timer restarts at each check, so follow runs again 300
        // ms later until the operator is free.
        m_later.start();
        return;
    }
    // The flag is cleared before readAgain, so a write refused during the reread sets it again
    // instead of being lost.
    m_changedUnderWrite = false;
    m_readAgain();
}
