/*
 * Edits the MIDI or DMX control map through one dataset of rows and a write operation. Every
 * change runs inside m_write's run() or changeRow(), with the text from notDone() for a refusal,
 * the row named by rowName() where one is changed, and m_refresh passed along. The address columns
 * are chosen by kind, so entry i of an Address always goes to column i of addressColumns(). DMX
 * Command rows stay recognisable because setAddress() and factoryReset() write DmxCommandValue
 * back into their "valore".
 */
#include "control/control_map_store.h"

#include "data/read_dataset.h"
#include "data/write_dataset.h"
#include "data/write_operation.h"

namespace {
// The "valore" of a DMX Command row; an address edit or a factory reset writes it back so the row
// still reads as a Command.
constexpr int DmxCommandValue = -1;
}

QString ControlMapStore::notDone() const
{
    return QStringLiteral("The %1 map was not changed")
        .arg(m_kind == ControlMapKind::Midi ? "MIDI" : "DMX");
}

QString ControlMapStore::rowName(int id) const
{
    return QStringLiteral("its row %1").arg(id);
}

ControlMapStore::ControlMapStore(ControlMapKind kind, WriteDataset& rows, WriteOperation& write,
                                 std::function<void()> refresh)
    : m_kind(kind)
    , m_rows(rows)
    , m_write(write)
    , m_refresh(std::move(refresh))
{
}

QStringList ControlMapStore::addressColumns(ControlMapKind kind)
{
    if (kind == ControlMapKind::Midi)
        return {"midi1", "midi2", "midi3"};
    return {"universo", "subnet", "channel", "valore"};
}

bool ControlMapStore::isDmxCommand() const
{
    // Reads the dataset's current row, so it only means something inside a changeRow body, after
    // the row has been moved to.
    return m_kind == ControlMapKind::Dmx &&
           rightTrimmed(m_rows.value("codice").toString()) == QLatin1String("Command");
}

bool ControlMapStore::addAction(int actionId, const QString& actionName, const Address& address)
{
    const QStringList columns = addressColumns(m_kind);
    m_rows.setFilter(QStringLiteral("1 = 0")); // only the new row
    return m_write.run(
        notDone(), {&m_rows},
        [&] {
            m_write.holdRow("azioni", "id", actionId,
                            QStringLiteral("the action \"%1\"").arg(actionName));
            m_rows.append(); // the id comes from the generator
            m_rows.setValue("codice", "Action");
            m_rows.setValue("tipo", actionName.left(NameLength));
            m_rows.setValue("esegui", actionId);
            // "fisso" 0 makes this an operator's row, which the MIDI remove() deletes, unlike a
            // row with "fisso" 1.
            m_rows.setValue("fisso", 0);
            // QList::value() gives 0 past the end, so a short Address fills the remaining columns
            // with 0: a MIDI {1, 60} writes midi1 1, midi2 60, midi3 0.
            for (int i = 0; i < columns.size(); ++i)
                m_rows.setValue(columns.at(i), address.value(i));
        },
        m_refresh);
}

bool ControlMapStore::setAddress(int id, const Address& address)
{
    const QStringList columns = addressColumns(m_kind);
    return m_write.changeRow(
        notDone(), rowName(id), m_rows, id,
        [&] {
            for (int i = 0; i < columns.size(); ++i)
                m_rows.setValue(columns.at(i), address.value(i));
            // Runs after the loop, so whatever value the Address held for a Command row is
            // replaced by -1.
            if (isDmxCommand())
                m_rows.setValue("valore", DmxCommandValue);
        },
        m_refresh);
}

bool ControlMapStore::resetAddress(int id)
{
    return m_write.changeRow(
        notDone(), rowName(id), m_rows, id,
        [&] {
            // For DMX this includes "valore", so a Command row loses its -1 here.
            for (const QString& column : addressColumns(m_kind))
                m_rows.setValue(column, 0);
        },
        m_refresh);
}

bool ControlMapStore::remove(int id)
{
    bool fixed = false;
    const bool removed = m_write.changeRow(
        notDone(), rowName(id), m_rows, id,
        [&] {
            // Decided on the row changeRow moved to; a fixed MIDI row stays and the write still
            // completes, which is why the result is false even then.
            fixed = m_kind == ControlMapKind::Midi && m_rows.value("fisso").toInt() == 1;
            if (!fixed)
                m_rows.remove();
        },
        m_refresh);
    return removed && !fixed;
}

bool ControlMapStore::factoryReset()
{
    return m_write.run(
        notDone(), {&m_rows},
        [&] {
            // Walks the dataset's rows by position until moveTo() fails past the last one.
            for (int row = 0; m_rows.moveTo(row); ++row) {
                for (const QString& column : addressColumns(m_kind))
                    m_rows.setValue(column, 0);
                // Any nonzero "fisso" counts here, where the MIDI remove() checks for exactly 1.
                if (m_kind == ControlMapKind::Dmx && m_rows.value("fisso").toInt() != 0)
                    m_rows.setValue("valore", DmxCommandValue);
            }
        },
        m_refresh);
}
