/*
 * Keeps the show's two sides on one database: eight read datasets filled whole through the read
 * connection, and seven write datasets on a separate write connection that holds one transaction
 * at a time. openRead swaps in a freshly opened read connection, fills the datasets in list order
 * and records the change mark taken just before; ShowFollower compares that mark with what the
 * watch reads. refresh reopens the read side and moves the cursors back, choosing another playlist
 * when the one shown has vanished. Writes go openWrite, then holdRow or nextValue inside the
 * transaction, then commitWrite or rollbackWrite.
 */
#include "data/show_database.h"

#include "data/calculated_columns.h"
#include "data/database_error.h"
#include "data/database_file.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Counts ShowDatabase objects so that each one gets connection names no other object uses.
QAtomicInt instances;
} // namespace

ShowDatabase::ShowDatabase()
    : layoutdb1("layoutdb1", R"(select * from "layout" order by "ordine")")
    , lista("lista", R"(select * from "liste" order by "ordine")")
    , playlist("playlist", R"(select * from "playlist" order by "ordine")", clipColumns())
    , lpreset("lpreset", R"(select * from "sequencer")", presetColumns())
    , dbConn("dbConn", R"(select * from "connessioni" order by "id")")
    , dbAzioni("dbAzioni", R"(select * from "azioni" order by "id")")
    , rDMX("rDMX", R"(select * from "dmx" order by "esegui" ASC,  "codice" ASC)")
    , rMIDI("rMIDI", R"(select * from "midi" order by "esegui" ASC,"codice" ASC)")
    , p("p", "playlist", "codice", R"(select * from "playlist")")
    , listas("listas", "liste", "lista", R"(select * from "liste")")
    , layoutdb("layoutdb", "layout", "nome", R"(select * from "layout")")
    , dbsAzioni("dbsAzioni", "azioni", "id", R"(select * from "azioni" order by "id")")
    , dbsConn("dbsConn", "connessioni", "id", R"(select * from "connessioni" order by "id")")
    , sDMX("sDMX", "dmx", "id", R"(select * from "dmx" order by "codice")")
    , sMIDI("sMIDI", "midi", "id", R"(select * from "midi" order by "codice")")
{
    // fetchAndAddRelaxed returns the count before the increment, so the first object gets 0 and
    // the names "db#0", "db#0.next" and "dbs#0".
    const int instance = instances.fetchAndAddRelaxed(1);
    m_readName = QStringLiteral("db#%1").arg(instance);
    m_nextReadName = m_readName + QStringLiteral(".next");
    m_writeName = QStringLiteral("dbs#%1").arg(instance);
    m_db = addShowConnection(m_readName);
    m_nextDb = addShowConnection(m_nextReadName);
    m_dbs = addShowConnection(m_writeName);
}

ShowDatabase::~ShowDatabase()
{
    closeWrite();
    closeRead();
    // Every handle is emptied before removeDatabase, since Qt removes a connection cleanly only
    // once no QSqlDatabase still refers to it.
    m_db = QSqlDatabase();
    m_nextDb = QSqlDatabase();
    m_dbs = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_readName);
    QSqlDatabase::removeDatabase(m_nextReadName);
    QSqlDatabase::removeDatabase(m_writeName);
}

void ShowDatabase::setDatabaseName(const QString& name)
{
    // Both sides close first so that the new name takes effect at the next open; closing the write
    // side also rolls back any pending transaction.
    closeWrite();
    closeRead();
    m_db.setDatabaseName(name);
    m_nextDb.setDatabaseName(name);
    m_dbs.setDatabaseName(name);
}

QList<ReadDataset*> ShowDatabase::readDatasets()
{
    // This is the order in which openRead fills them: lista comes before playlist because the
    // default playlist is taken from lista's first row.
    return {&layoutdb1, &lista, &playlist, &lpreset, &dbConn, &dbAzioni, &rDMX, &rMIDI};
}

QList<WriteDataset*> ShowDatabase::writeDatasets()
{
    return {&p, &listas, &layoutdb, &dbsAzioni, &dbsConn, &sDMX, &sMIDI};
}

void ShowDatabase::selectPlaylist(const QString& name)
{
    playlist.setSql(QStringLiteral("SELECT * FROM \"playlist\" WHERE \"lista\"=?\n"
                                   " ORDER BY \"ordine\" ASC"),
                    {name});
    // Once this is set, openRead keeps the choice instead of falling back to the first playlist.
    m_playlistChosen = true;
    m_playlistAsked = name;
}

void ShowDatabase::openRead()
{
    // A new connection each time: one lost with its server is made again. The datasets
    // keep the rows read last until their query succeeds. The new one opens before the old
    // one closes, so that the file is never let go: another copy of the program on this
    // machine would take the show in between.
    if (!m_nextDb.open()) {
        // The error is taken before m_db closes, so it is the new connection's error that is
        // thrown.
        const QSqlError error = m_nextDb.lastError();
        m_db.close();
        throw DatabaseError(error);
    }
    // The old connection closes only after the new one is open; after the swap m_nextDb holds the
    // closed connection, ready for the next call.
    m_db.close();
    std::swap(m_db, m_nextDb);
    try {
        // Before the rows: a change committed meanwhile then shows as a change still to read.
        const QByteArray mark = changeMark(m_db);
        for (ReadDataset* dataset : readDatasets()) {
            // Reading every clip of the show only to throw them away is slow on a large show.
            if (dataset == &playlist && !m_playlistChosen) {
                lista.first();
                selectPlaylist(lista.text("lista"));
            }
            dataset->open(m_db);
        }
        // The mark and the shown playlist change only after every dataset has opened, so a failure
        // leaves the previous ones in place.
        m_readMark = mark;
        m_shownPlaylist = m_playlistAsked;
    } catch (...) {
        // Any failure, DatabaseError or another exception, leaves the read connection closed and
        // is passed on to the caller.
        m_db.close();
        throw;
    }
}

void ShowDatabase::refresh(int clipCode, const QString& playlistName, const QString& stageName,
                           int actionId, int connectionId)
{
    const QString playlistShown = playlistName.trimmed();
    selectPlaylist(playlistShown);
    openRead();
    // The fallback is skipped when the show has no playlist and none was asked for, since then
    // there is nothing to find.
    if (!lista.locate("lista", playlistShown) && !(lista.isEmpty() && playlistShown.isEmpty())) {
        // Gone at another seat: where its clip is now (a rename), else the first playlist.
        QSqlQuery query(m_db);
        query.prepare(R"(select "lista" from "playlist" where "codice" = ?)");
        query.addBindValue(clipCode);
        if (!query.exec())
            throw DatabaseError(query.lastError());
        // With no row for the clip, lista stays on its first row, so the first playlist is taken.
        lista.first();
        if (query.next())
            lista.locate("lista", query.value(0));
        selectPlaylist(lista.text("lista"));
        // Only the clip list depends on which playlist is chosen, so only it is read again.
        playlist.open(m_db);
        m_shownPlaylist = m_playlistAsked;
    }
    // When nothing matches, each locate leaves its cursor on the first row, where open put it.
    playlist.locate("codice", clipCode);
    layoutdb1.locate("nome", stageName.trimmed());
    dbConn.locate("id", connectionId);
    dbAzioni.locate("id", actionId);
}

void ShowDatabase::closeRead()
{
    for (ReadDataset* dataset : readDatasets())
        dataset->close();
    m_db.close();
}

void ShowDatabase::openWrite()
{
    if (!m_dbs.isOpen() && !m_dbs.open())
        throw DatabaseError(m_dbs.lastError());
    if (!m_inTransaction) {
        if (!m_dbs.transaction())
            throw DatabaseError(m_dbs.lastError());
        m_inTransaction = true;
    }
}

void ShowDatabase::commitWrite()
{
    // Without a transaction there is nothing to commit, so a repeated call does nothing.
    if (!m_inTransaction)
        return;
    if (!m_dbs.commit())
        throw DatabaseError(m_dbs.lastError());
    // The flag stays set when the commit fails, so the caller can still roll back.
    m_inTransaction = false;
}

void ShowDatabase::rollbackWrite()
{
    if (m_inTransaction)
        m_dbs.rollback();
    // The flag is cleared even if the rollback fails, so the next openWrite starts a new
    // transaction.
    m_inTransaction = false;
}

void ShowDatabase::closeWrite()
{
    // Uncommitted changes are rolled back before the datasets and the connection close.
    rollbackWrite();
    for (WriteDataset* dataset : writeDatasets())
        dataset->close();
    m_dbs.close();
}

void ShowDatabase::holdRow(const QString& table, const QString& keyColumn, const QVariant& key,
                           const QString& what)
{
    // The lock belongs to the write transaction opened here and lasts until commitWrite or
    // rollbackWrite.
    openWrite();
    QSqlQuery query(m_dbs);
    // The table and column names go into the text as quoted identifiers, while the key is bound as
    // a parameter; "with lock" makes Firebird lock the selected row.
    query.prepare(
        QStringLiteral(R"(select "%1" from "%2" where "%1" = ? with lock)").arg(keyColumn, table));
    query.addBindValue(key);
    if (!query.exec())
        throw DatabaseError(query.lastError());
    // No row means another seat has deleted the row or changed its key.
    if (!query.next())
        throw ShowChanged::gone(what);
}

QByteArray ShowDatabase::changeMark(const QSqlDatabase& connection)
{
    static const QStringList tables = {"playlist",    "liste", "layout", "azioni",
                                       "connessioni", "dmx",   "midi",   "sequencer"};
    QStringList columns;
    // Each table gets one subquery yielding "count/sum"; for example, 3 rows with versions 10, 10
    // and 12 give "3/32". The select joins all eight with spaces into one value, read from
    // rdb$database, which has a single row.
    for (const QString& table : tables)
        columns.append(
            QStringLiteral(
                R"((select count(*) || '/' || coalesce(sum(rdb$record_version), 0) from "%1"))")
                .arg(table));
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.exec("select " + columns.join(" || ' ' || ") + " from rdb$database") ||
        !query.next())
        throw DatabaseError(query.lastError());
    // The text holds only digits, slashes and spaces, so Latin-1 keeps it unchanged.
    return query.value(0).toString().toLatin1();
}

int ShowDatabase::nextValue(Maximum maximum)
{
    static const QHash<Maximum, QString> procedures = {{Maximum::ClipOrder, "max_ordine"},
                                                       {Maximum::PlaylistOrder, "max_lista"},
                                                       {Maximum::StageOrder, "max_layout"},
                                                       {Maximum::ConnectionId, "max_conn"},
                                                       {Maximum::ActionId, "max_azioni"}};
    // This runs on the write connection inside its transaction, so a maximum raised earlier in the
    // same transaction is counted.
    openWrite();
    QSqlQuery query(m_dbs);
    if (!query.exec(QStringLiteral("select * from \"%1\"").arg(procedures.value(maximum))))
        throw DatabaseError(query.lastError());
    // A missing value reads as 0.
    const int largest = query.next() ? query.value(0).toInt() : 0;
    // For example, a largest "ordine" of 7 gives 8.
    return largest + 1;
}

QList<QVariantList> ShowDatabase::selectAll(const QString& sql) const
{
    // This reads through the read connection, so it does not see rows the write transaction has
    // not yet committed.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError());
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList values;
        // Each row becomes its values in select order, so callers index the values by column
        // position.
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i));
        rows.append(values);
    }
    return rows;
}
