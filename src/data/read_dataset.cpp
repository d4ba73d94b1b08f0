/*
 * Keeps an in-memory copy of a query's result. open runs the SQL with positional parameters,
 * copies every row, and appends calculated columns worked out row by row. After that it serves
 * values by row and column name, with a cursor for stepping through rows. Calculated values are
 * computed with the cursor on each row in turn, so compute reads that row through the dataset
 * itself. Text is right-trimmed and byte arrays are decoded as UTF-8, so lookups ignore trailing
 * spaces.
 */
#include "data/read_dataset.h"

#include "data/database_error.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Only trailing whitespace goes, so "Gala   " becomes "Gala"; leading spaces stay.
QString rightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// A null value gives an empty string.
QString variantText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return rightTrimmed(QString::fromUtf8(value.toByteArray()));
    return rightTrimmed(value.toString());
}

// A null never matches, not even another null. A string wanted is compared as right-trimmed text,
// so "A " matches a stored "A"; any other type uses QVariant equality.
bool sameValue(const QVariant& stored, const QVariant& wanted)
{
    if (stored.isNull() || wanted.isNull())
        return false;
    if (wanted.typeId() == QMetaType::QString)
        return variantText(stored) == rightTrimmed(wanted.toString());
    return stored == wanted;
}

ReadDataset::ReadDataset(QString name, QString sql, CalculatedColumns calculated)
    : m_name(std::move(name))
    , m_sql(std::move(sql))
    , m_calculated(std::move(calculated))
{
}

// This takes effect at the next open; parameters are bound in list order.
void ReadDataset::setSql(const QString& sql, const QVariantList& parameters)
{
    m_sql = sql;
    m_parameters = parameters;
}

void ReadDataset::open(const QSqlDatabase& db)
{
    // Read into a fresh copy: when the query fails, the rows read last stay on screen.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(m_sql))
        throw DatabaseError(query.lastError());
    for (const QVariant& parameter : m_parameters)
        query.addBindValue(parameter);
    if (!query.exec())
        throw DatabaseError(query.lastError());

    // The old rows are dropped only after exec has succeeded. The columns are the query's fields
    // and then the calculated names; with a duplicate name, the index keeps the later position.
    close();
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns.append(record.fieldName(i));
    m_columns.append(m_calculated.names);
    for (int i = 0; i < m_columns.size(); ++i)
        m_index.insert(m_columns.at(i), i);

    // Only the stored fields are copied here; the calculated values are appended after them.
    const int stored = record.count();
    while (query.next()) {
        QVariantList row;
        row.reserve(m_columns.size());
        for (int i = 0; i < stored; ++i)
            row.append(query.value(i));
        m_rows.append(std::move(row));
    }
    // m_open is set before compute runs, and the cursor steps through each row so compute sees it
    // as the current row.
    m_open = true;
    if (m_calculated.compute) {
        for (m_cursor = 0; m_cursor < count(); ++m_cursor)
            m_rows[m_cursor].append(m_calculated.compute(*this));
    }
    // The cursor returns to the first row, and is 0 even when there are no rows.
    m_cursor = 0;
}

void ReadDataset::close()
{
    m_open = false;
    m_columns.clear();
    m_index.clear();
    m_rows.clear();
    m_cursor = 0;
}

// Returns false on the last row or when there are no rows, leaving the cursor where it is.
bool ReadDataset::next()
{
    if (m_cursor + 1 >= count())
        return false;
    ++m_cursor;
    return true;
}

bool ReadDataset::prior()
{
    if (m_cursor <= 0)
        return false;
    --m_cursor;
    return true;
}

// A row out of range leaves the cursor unchanged.
bool ReadDataset::moveTo(int row)
{
    if (row < 0 || row >= count())
        return false;
    m_cursor = row;
    return true;
}

// Returns the column's text from the first row whose key matches; an empty string when no row
// matches.
QString ReadDataset::textWhere(const QString& key, const QVariant& value,
                               const QString& column) const
{
    for (int row = 0; row < count(); ++row)
        if (sameValue(valueAt(row, key), value))
            return textAt(row, column);
    return {};
}

// An unknown column, or no matching row, returns false and leaves the cursor unchanged.
bool ReadDataset::locate(const QString& column, const QVariant& value)
{
    const auto it = m_index.constFind(column);
    if (it == m_index.cend())
        return false;
    for (int row = 0; row < count(); ++row) {
        if (sameValue(m_rows.at(row).at(*it), value)) {
            m_cursor = row;
            return true;
        }
    }
    return false;
}

// An unknown column, a row out of range, or a row too short for the column gives an invalid
// QVariant.
QVariant ReadDataset::valueAt(int row, const QString& column) const
{
    const auto it = m_index.constFind(column);
    if (it == m_index.cend() || row < 0 || row >= count())
        return {};
    const QVariantList& values = m_rows.at(row);
    return *it < values.size() ? values.at(*it) : QVariant();
}

QString ReadDataset::textAt(int row, const QString& column) const
{
    return variantText(valueAt(row, column));
}
