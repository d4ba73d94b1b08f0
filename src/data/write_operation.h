#pragma once

#include <QList>
#include <QString>
#include <functional>

class ShowDatabase;
class WriteDataset;

// The one way show data changes: pause the level meters, open `dbs` and the write datasets,
// let the caller change rows, apply every collected change and commit in one transaction,
// close `dbs`, refresh the read side, resume the meters. On a refusal of the database the
// transaction is rolled back, `dbs` closed, the error shown after what was not done, and the
// meters resumed all the same. When the refusal is the show having changed under the write
// (ShowChanged: a row it names is gone, another seat changed the same rows), the console
// reads the show again, so that it shows the show as it is now.
class WriteOperation {
public:
    struct Hooks {
        std::function<void(bool on)> setLevelMeters; // off while writing
        std::function<void(const QString&)> showError;
        std::function<void()> readShowAgain;
    };

    WriteOperation(ShowDatabase& database, Hooks hooks);

    // Returns true when the change was committed. `notDone` says what a refusal leaves
    // undone, as in: The 3 clips found were not added. `change` may throw DatabaseError (or any
    // std::exception) to give up; nothing is written then. `refresh` reloads the read side
    // after a commit (each caller knows what to select again), before the meters resume.
    bool run(const QString& notDone, const QList<WriteDataset*>& datasets,
             const std::function<void()>& change, const std::function<void()>& refresh,
             bool pauseMeters = true);

    // Changes the row of `rows` whose key is `key` in one write operation (`change` sees the
    // dataset on that row), then refreshes; false when the write was refused, also because
    // the row, named by `what` (as in: the clip "Intro"), is no longer in the show.
    bool changeRow(const QString& notDone, const QString& what, WriteDataset& rows,
                   const QVariant& key, const std::function<void()>& change,
                   const std::function<void()>& refresh);

    // Within `change`: the row stays as it is until the commit, or the write is refused
    // (ShowDatabase::holdRow).
    void holdRow(const QString& table, const QString& keyColumn, const QVariant& key,
                 const QString& what);

private:
    ShowDatabase& m_database;
    Hooks m_hooks;
};
