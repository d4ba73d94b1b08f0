#pragma once

#include "data/read_dataset.h"
#include "data/write_dataset.h"

#include <QSqlDatabase>
#include <QString>

// The show database: the read connection `db` with its eight list queries and the write
// connection `dbs` with its seven cached write datasets. Only the user-interface thread
// touches it.
class ShowDatabase {
public:
    static inline const QString FileName = QStringLiteral("QUILLON.FDB");

    ShowDatabase();
    ~ShowDatabase();
    ShowDatabase(const ShowDatabase&) = delete;
    ShowDatabase& operator=(const ShowDatabase&) = delete;

    // The full database name for both connections. A name of the form host:/path/... reaches
    // a Firebird server; any other is a local file opened embedded.
    void setDatabaseName(const QString& name);
    QString databaseName() const { return m_db.databaseName(); }

    // The clip query lists one playlist's clips; until one is chosen, openRead() takes the
    // first playlist. The name reaches the query as a parameter.
    void selectPlaylist(const QString& name);
    // The playlist whose clips `playlist` holds, as last read.
    QString shownPlaylist() const { return m_shownPlaylist; }

    // Opens `db` and then its datasets in the order the console needs them. Throws
    // DatabaseError (and leaves `db` closed, the datasets with the rows read last) when the
    // database cannot be opened.
    void openRead();
    void closeRead();
    // Every row of a select on the read connection, each as its values in column order (for
    // reports over the whole show). Throws DatabaseError.
    QList<QVariantList> selectAll(const QString& sql) const;
    bool isReadOpen() const { return m_db.isOpen(); }

    // Reopens the read side to show what has been committed, listing the clips of the
    // playlist `playlistName`, and puts the cursors back: on that playlist, on the clip of
    // `clipCode` (else the first clip), the stage named `stageName` (else the first stage),
    // the action `actionId` and the connection `connectionId`. A playlist that is no longer
    // in the show (renamed or deleted at another seat) gives way to the playlist that now
    // holds the clip of `clipCode`, else to the first playlist. Throws DatabaseError.
    void refresh(int clipCode, const QString& playlistName, const QString& stageName, int actionId,
                 int connectionId);

    // The write side: open `dbs` and start its transaction, commit or roll back, close.
    void openWrite();
    void commitWrite();
    void rollbackWrite();
    void closeWrite();
    bool isWriteOpen() const { return m_dbs.isOpen(); }
    bool inWriteTransaction() const { return m_inTransaction; }

    // The stored procedures that return a current maximum.
    enum class Maximum {
        ClipOrder,     // "max_ordine": "ordine" of "playlist"
        PlaylistOrder, // "max_lista": "ordine" of "liste"
        StageOrder,    // "max_layout": "ordine" of "layout"
        ConnectionId,  // "max_conn": "id" of "connessioni"
        ActionId,      // "max_azioni": "id" of "azioni"
    };
    // The maximum plus one, for a new row; an empty table gives 1. Runs on `dbs` inside the
    // write transaction.
    int nextValue(Maximum maximum);

    // Within the write transaction: holds the row of `table` whose `keyColumn` is `key` until
    // the commit, so that no other seat renames or deletes it meanwhile (another seat's change
    // to it then waits for this write). Throws ShowChanged naming it by `what` (as in: the
    // playlist "Gala") when it is no longer in the show.
    void holdRow(const QString& table, const QString& keyColumn, const QVariant& key,
                 const QString& what);
    void holdRow(const WriteDataset& rows, const QVariant& key, const QString& what)
    {
        holdRow(rows.table(), rows.keyColumn(), key, what);
    }

    // A mark that changes with every committed change to the show's tables: per table its
    // row count and the sum of its rows' record versions (the transaction that wrote each).
    // A few milliseconds on a show of thousands of clips. Throws DatabaseError.
    static QByteArray changeMark(const QSqlDatabase& connection);
    // The mark read just before the read side was last read: the show as the console shows it.
    QByteArray readMark() const { return m_readMark; }

    const QSqlDatabase& db() const { return m_db; }
    const QSqlDatabase& dbs() const { return m_dbs; }

    // Read datasets (connection db).
    ReadDataset layoutdb1;
    ReadDataset lista;
    ReadDataset playlist;
    ReadDataset lpreset;
    ReadDataset dbConn;
    ReadDataset dbAzioni;
    ReadDataset rDMX;
    ReadDataset rMIDI;

    // Write datasets (connection dbs).
    WriteDataset p;
    WriteDataset listas;
    WriteDataset layoutdb;
    WriteDataset dbsAzioni;
    WriteDataset dbsConn;
    WriteDataset sDMX;
    WriteDataset sMIDI;

    QList<ReadDataset*> readDatasets();
    QList<WriteDataset*> writeDatasets();

private:
    QString m_readName;
    QString m_nextReadName;
    QString m_writeName;
    QSqlDatabase m_db;
    // The read connection that opens before `m_db` closes, and then takes its place: an
    // embedded engine lets the file go with its last connection.
    QSqlDatabase m_nextDb;
    QSqlDatabase m_dbs;
    bool m_inTransaction = false;
    bool m_playlistChosen = false;
    QString m_playlistAsked;
    QString m_shownPlaylist;
    QByteArray m_readMark;
};
