/*
 * Checks the addresses the connection dialog accepts, turns a row of the connection list into a
 * Connection, and adds, edits and removes rows of the connection table. Each change runs inside
 * one write operation: `add` empties the dataset's view, appends a row with the next id and fills
 * it through `write`, while `edit` and `remove` go through `changeRow` on the row's id. When a
 * change succeeds, the refresh callback is called with the connection's id, or with 1 after a
 * removal.
 */
#include "automation/connection_store.h"

#include "data/show_database.h"
#include "data/write_operation.h"

bool isConnectionAddress(const QString& text)
{
    // These early checks reject what the character loop cannot see: "1.2.3" has only two dots, so
    // it fails here.
    if (text.size() >= 16 || text.startsWith('.') || text.count('.') < 3)
        return false;
    int digits = 0;
    int value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '.') {
            // A dot must be followed by a digit, so "1..2.3.4" and "1.2.3.4." fail. Each dot also
            // starts a new group count.
            if (i + 1 >= text.size() || !text.at(i + 1).isDigit())
                return false;
            digits = value = 0;
            continue;
        }
        // `isDigit` also accepts decimal digits from other scripts. All of those lie above '9', so
        // only ASCII 0-9 pass.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (++digits > 3 || value > 255)
            return false;
    }
    return true;
}

ConsoleControl::Connection connectionAt(const ReadDataset& list, int row)
{
    // A null type becomes -1, the Connection default for no type. `toInt` on null would give 0,
    // which is TCP.
    const QVariant type = list.valueAt(row, "tipo");
    return {list.valueAt(row, "id").toInt(), type.isNull() ? -1 : type.toInt(),
            list.textAt(row, "host"),        list.valueAt(row, "port").toInt(),
            list.textAt(row, "url"),         list.textAt(row, "username"),
            list.textAt(row, "password")};
}

ConnectionStore::ConnectionStore(ShowDatabase& database, WriteOperation& write, Refresh refresh)
    : m_database(database)
    , m_write(write)
    , m_refresh(std::move(refresh))
{
}

void ConnectionStore::write(const ConsoleControl::Connection& row, const QString& name)
{
    WriteDataset& rows = m_database.dbsConn;
    // The type name is looked up only inside `TypeNames`, so an unknown type stores an empty
    // "tiponome" instead of indexing out of range.
    const bool typed = row.tipo >= 0 && row.tipo < TypeNames.size();
    rows.setValue("nome", name);
    rows.setValue("tipo", row.tipo);
    rows.setValue("tiponome", typed ? TypeNames.at(row.tipo) : QString());
    rows.setValue("host", row.host);
    // A port of 0 or below is stored as null.
    rows.setValue("port", row.port > 0 ? QVariant(row.port) : QVariant());
    rows.setValue("username", row.username);
    rows.setValue("password", row.password);
    rows.setValue("url", row.url);
}

std::optional<int> ConnectionStore::add(const ConsoleControl::Connection& row, const QString& name)
{
    WriteDataset& rows = m_database.dbsConn;
    rows.setFilter(QStringLiteral("1 = 0")); // only the new row
    int id = 0;
    const bool written = m_write.run(
        QStringLiteral("The connection \"%1\" was not made").arg(name), {&rows},
        [&] {
            // The id is assigned inside the operation, and the refresh lambda captures it by
            // reference, so it sees this value. The id is returned only when the write succeeded.
            id = m_database.nextValue(ShowDatabase::Maximum::ConnectionId);
            rows.append();
            rows.setValue("id", id);
            write(row, name);
        },
        [&] { m_refresh(id); });
    return written ? std::optional<int>(id) : std::nullopt;
}

bool ConnectionStore::edit(int id, const ConsoleControl::Connection& row, const QString& name)
{
    return m_write.changeRow(
        QStringLiteral("The connection \"%1\" was not saved").arg(name),
        QStringLiteral("the connection \"%1\"").arg(m_database.dbConn.textWhere("id", id, "nome")),
        m_database.dbsConn, id, [&] { write(row, name); }, [&] { m_refresh(id); });
}

bool ConnectionStore::remove(int id)
{
    WriteDataset& rows = m_database.dbsConn;
    // The name is read before the row is deleted, because both messages need it and the row is
    // gone afterwards.
    const QString name = m_database.dbConn.textWhere("id", id, "nome");
    return m_write.changeRow(
        QStringLiteral("The connection \"%1\" was not deleted").arg(name),
        QStringLiteral("the connection \"%1\"").arg(name), rows, id, [&] { rows.remove(); },
        [&] { m_refresh(1); });
}
