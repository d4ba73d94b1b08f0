/*
 * Runs each change of show data as one write transaction: run opens the database write and each
 * dataset, calls the caller's change, applies each dataset's updates, commits, closes, then calls
 * refresh. MetersPaused keeps the level meters off for the whole call and turns them on however
 * run leaves.
 */
#include "data/write_operation.h"

#include "data/database_error.h"
#include "data/show_database.h"
#include "data/write_dataset.h"

namespace {
// Resumes the meters however the operation ends.
class MetersPaused {
public:
    explicit MetersPaused(const std::function<void(bool)>& setMeters)
        : m_setMeters(setMeters)
    {
        if (m_setMeters)
            m_setMeters(false);
    }
    ~MetersPaused()
    {
        if (m_setMeters)
            m_setMeters(true);
    }
    MetersPaused(const MetersPaused&) = delete;
    MetersPaused& operator=(const MetersPaused&) = delete;

private:
    std::function<void(bool)> m_setMeters;
};
} // namespace

WriteOperation::WriteOperation(ShowDatabase& database, Hooks hooks)
    : m_database(database)
    , m_hooks(std::move(hooks))
{
}

bool WriteOperation::run(const QString& notDone, const QList<WriteDataset*>& datasets,
                         const std::function<void()>& change, const std::function<void()>& refresh,
                         bool pauseMeters)
{
    // An empty function makes MetersPaused do nothing, so pauseMeters false leaves the meters as
    // they are.
    MetersPaused meters(pauseMeters ? m_hooks.setLevelMeters : std::function<void(bool)>());
    // The rollback comes before the close so the open transaction is discarded; the message reads
    // "notDone: reason", or the bare reason when notDone is empty.
    const auto fail = [&](const QString& reason, bool showChanged) {
        m_database.rollbackWrite();
        m_database.closeWrite();
        if (m_hooks.showError)
            m_hooks.showError(notDone.isEmpty() ? reason : notDone + ": " + reason);
        if (showChanged && m_hooks.readShowAgain)
            m_hooks.readShowAgain();
        return false;
    };
    try {
        m_database.openWrite();
        for (WriteDataset* dataset : datasets)
            dataset->open(m_database.dbs());
        change();
        for (WriteDataset* dataset : datasets)
            dataset->applyUpdates(m_database.dbs());
        m_database.commitWrite();
        m_database.closeWrite();
    } catch (const ShowChanged& error) {
        // This handler comes first, so a ShowChanged lands here and the show is read again.
        return fail(error.message(), true);
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        // A database error that ShowChanged::isConflict recognises gets plain words and a reread;
        // any other keeps its own text.
        if (ShowChanged::isConflict(reason))
            return fail(QStringLiteral("another seat changed the same rows at the same moment."),
                        true);
        return fail(reason, false);
    }
    // The refresh has its own try: after the commit its failure is only shown, and run still
    // returns true.
    try {
        if (refresh)
            refresh();
    } catch (const std::exception& error) {
        // The change is stored; only the console is behind.
        if (m_hooks.showError)
            m_hooks.showError(QString::fromUtf8(error.what()));
    }
    return true;
}

bool WriteOperation::changeRow(const QString& notDone, const QString& what, WriteDataset& rows,
                               const QVariant& key, const std::function<void()>& change,
                               const std::function<void()>& refresh)
{
    // The filter narrows the dataset to the key's row before run opens it; if locate then finds no
    // row, ShowChanged::gone refuses the write.
    rows.setFilter(QStringLiteral("\"%1\" = ?").arg(rows.keyColumn()), {key});
    return run(
        notDone, {&rows},
        [&] {
            if (!rows.locate(rows.keyColumn(), key))
                throw ShowChanged::gone(what);
            change();
        },
        refresh);
}

void WriteOperation::holdRow(const QString& table, const QString& keyColumn, const QVariant& key,
                             const QString& what)
{
    m_database.holdRow(table, keyColumn, key, what);
}
