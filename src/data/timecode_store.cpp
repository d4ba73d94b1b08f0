/*
 * Keeps the show's timecode cues and clip starts in two extra tables. Reads go through the read
 * connection's selectAll and return nothing while the tables are missing. Each change passes
 * through WriteOperation::run on the write connection, after makeTables has made the tables if
 * they were needed, and then the refresh callback reads the show again.
 */
#include "data/timecode_store.h"

#include "data/database_error.h"
#include "data/show_database.h"
#include "data/write_operation.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
const QStringList tableDefinitions = {
    R"(CREATE TABLE "tc_cue" ("id" INTEGER NOT NULL PRIMARY KEY, "timecode" VARCHAR(11), "esegui" INTEGER))",
    R"(CREATE TABLE "tc_clip" ("codice" INTEGER NOT NULL PRIMARY KEY, "inizio" VARCHAR(11)))",
};

// Prepares the statement, binds the values in order to its positional parameters and executes it;
// any failure becomes a DatabaseError.
void execute(const QSqlDatabase& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(connection);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError());
}
} // namespace

TimecodeStore::TimecodeStore(ShowDatabase& database, WriteOperation& write,
                             std::function<void()> refresh)
    : m_database(database)
    , m_write(write)
    , m_refresh(std::move(refresh))
{
}

bool TimecodeStore::tablesExist() const
{
    // Only "tc_cue" is looked up; both tables come from the same write, so one stands for both.
    return !m_database
                .selectAll(R"(select 1 from rdb$relations where rdb$relation_name = 'tc_cue')")
                .isEmpty();
}

QList<TimecodeStore::Cue> TimecodeStore::cues() const
{
    QList<Cue> cues;
    if (!tablesExist())
        return cues;
    for (const QVariantList& row :
         m_database.selectAll(R"(select "id", "timecode", "esegui" from "tc_cue" order by "id")"))
        cues.append({row.at(0).toInt(), row.at(1).toString().trimmed(), row.at(2).toInt()});
    return cues;
}

QHash<int, QString> TimecodeStore::clipStarts() const
{
    QHash<int, QString> starts;
    if (!tablesExist())
        return starts;
    for (const QVariantList& row :
         m_database.selectAll(R"(select "codice", "inizio" from "tc_clip")"))
        starts.insert(row.at(0).toInt(), row.at(1).toString().trimmed());
    return starts;
}

bool TimecodeStore::makeTables()
{
    try {
        if (tablesExist())
            return true;
    } catch (const DatabaseError&) {
        // The write below says what is wrong.
    }
    // No refresh follows making the tables; the change that asked for them refreshes after its own
    // write.
    return m_write.run(
        QStringLiteral("The show's timecode tables were not made"), {},
        [this] {
            for (const QString& definition : tableDefinitions)
                execute(m_database.dbs(), definition, {});
        },
        [] {});
}

bool TimecodeStore::change(const QString& notDone, const QString& sql, const QVariantList& values)
{
    // Making the tables is a run of its own, separate from the change's run.
    if (!makeTables())
        return false;
    return m_write.run(
        notDone, {}, [&] { execute(m_database.dbs(), sql, values); }, m_refresh);
}

bool TimecodeStore::addCue(const QString& timecode, int action)
{
    if (!makeTables())
        return false;
    return m_write.run(
        QStringLiteral("The cue was not added"), {},
        [&] {
            // Holds the action's row so that no other seat can delete it before this cue, which
            // refers to it, commits; a missing action makes the write fail.
            m_write.holdRow("azioni", "id", action, QStringLiteral("the action %1").arg(action));
            // The new id is one past the largest, so ids 1, 2 and 5 give 6 and an empty table
            // gives 1; the casts give the parameters a type inside the select list.
            execute(
                m_database.dbs(),
                R"(insert into "tc_cue" ("id", "timecode", "esegui") select coalesce(max("id"), 0) + 1, cast(? as varchar(11)), cast(? as integer) from "tc_cue")",
                {timecode, action});
        },
        m_refresh);
}

bool TimecodeStore::setCueTimecode(int id, const QString& timecode)
{
    return change(QStringLiteral("The cue was not changed"),
                  R"(update "tc_cue" set "timecode" = ? where "id" = ?)", {timecode, id});
}

bool TimecodeStore::removeCue(int id)
{
    return change(QStringLiteral("The cue was not deleted"),
                  R"(delete from "tc_cue" where "id" = ?)", {id});
}

bool TimecodeStore::setClipStart(int clip, const QString& timecode)
{
    // For example, setClipStart(12, "") deletes clip 12's row, while setClipStart(12,
    // "01:00:10:00") updates that row, or inserts it when it is absent, matched on "codice".
    if (timecode.isEmpty())
        return change(QStringLiteral("The clip's timecode start was not taken away"),
                      R"(delete from "tc_clip" where "codice" = ?)", {clip});
    return change(
        QStringLiteral("The clip's timecode start was not kept"),
        R"(update or insert into "tc_clip" ("codice", "inizio") values (?, ?) matching ("codice"))",
        {clip, timecode});
}
