/*
 * Runs the playlist operations of the console against `ShowDatabase`. Reads go through the cursors
 * `lista` (the buttons) and `playlist` (the clips shown), and changes go through `listas` and `p`
 * inside `WriteOperation::run`. Each call to `run` gets a failure message, the datasets it writes,
 * a lambda that makes the change, and a lambda that refreshes through
 * `PlaylistHost::AggiornaElementi`. After each operation `showCurrent` emits `currentChanged`. The
 * destination is kept only in `m_destination` and announced by `destinationChanged`.
 */
#include "library/playlists.h"

#include "data/database_error.h"
#include "data/read_dataset.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "ui/menu_tree.h"

#include <QAction>
#include <QSqlQuery>

namespace {
// Within the write: a name another playlist has is refused in words the operator
// understands, before the database's key refuses it in its own.
void refuseTakenName(const ShowDatabase& database, const QString& name)
{
    // Counts the rows of "liste" whose "lista" equals the name exactly. A failed query, or one
    // that returns no row, throws its own error; any count above zero throws the readable message.
    QSqlQuery query(database.dbs());
    query.prepare(R"(select count(*) from "liste" where "lista" = ?)");
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        throw DatabaseError(query.lastError());
    if (query.value(0).toInt() > 0)
        throw DatabaseError(QStringLiteral("a playlist named \"%1\" exists already.").arg(name));
}
} // namespace

Playlists::Playlists(ShowDatabase& database, WriteOperation& write, PlaylistHost& host,
                     QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_write(write)
    , m_host(host)
{
}

QString Playlists::current() const
{
    return m_database.shownPlaylist();
}

QString Playlists::selected() const
{
    return m_database.lista.text("lista");
}

int Playlists::currentClip() const
{
    return int(m_database.playlist.integer("codice"));
}

void Playlists::showCurrent()
{
    emit currentChanged(current(), m_database.playlist.count());
}

void Playlists::refresh(int clip, const QString& playlist)
{
    // Passes 1 for both `xPreset` and `Xconn`, where `select` passes the ids under the `dbAzioni`
    // and `dbConn` cursors.
    m_host.AggiornaElementi(clip, playlist, m_host.onAirStageName(), 1, 1);
}

void Playlists::holdPlaylist(const QString& name)
{
    // The description is what the messages name if the row cannot be held.
    m_database.holdRow(m_database.listas, name, QStringLiteral("the playlist \"%1\"").arg(name));
}

void Playlists::showFirst()
{
    m_database.lista.first();
    showCurrent();
}

void Playlists::select(int row)
{
    // A row outside `lista` changes nothing and emits nothing.
    if (!m_database.lista.moveTo(row))
        return;
    // Read again, not only its clips: another workstation may have changed the show, and a
    // connection lost with its server is made again.
    const QString name = selected();
    // When the read fails, the cursor of `lista` goes back to the shown playlist, so `selected`
    // and `current` agree again. `showCurrent` runs whether or not the read succeeded.
    if (!m_host.AggiornaElementi(currentClip(), name, m_host.onAirStageName(),
                                 int(m_database.dbAzioni.integer("id")),
                                 int(m_database.dbConn.integer("id"))))
        // Not read: the console stays on the playlist whose clips it shows.
        m_database.lista.locate("lista", current());
    showCurrent();
}

void Playlists::setDestination(int row)
{
    if (!m_database.lista.moveTo(row))
        return;
    // Leaves the cursor of `lista` on that row; only `m_destination` and the signal change.
    m_destination = selected();
    emit destinationChanged(m_destination);
}

void Playlists::restoreDestination(const QString& name)
{
    // Neither "-" nor a name no longer in `lista` changes `m_destination`, and no signal is sent.
    if (name == NoDestination || !m_database.lista.locate("lista", name))
        return;
    m_destination = selected();
    m_database.lista.locate("lista", current()); // the playlist shown stays the current one
    emit destinationChanged(m_destination);
}

void Playlists::clearDestination()
{
    m_destination = NoDestination;
    emit destinationChanged(m_destination);
}

void Playlists::wireMenus(MenuTree& mainMenu, MenuTree& clipMenu)
{
    // Each main-menu path is paired with the slot its `triggered` signal calls, so all four are
    // connected by one loop.
    const std::pair<const char*, void (Playlists::*)()> entries[] = {
        {"Library/Playlists/Create new", &Playlists::create},
        {"Library/Playlists/Rename", &Playlists::rename},
        {"Library/Playlists/Delete", &Playlists::remove},
        {"Library/Change Playlist", &Playlists::moveClipToDestination}};
    for (const auto& [path, operation] : entries)
        connect(mainMenu.action(path), &QAction::triggered, this, operation);
    connect(clipMenu.action("Change playlist"), &QAction::triggered, this,
            &Playlists::moveClipToDestination);
}

void Playlists::create()
{
    // Read before the dialog, so the refresh returns to the clip that was current when the
    // operator asked.
    const int clip = currentClip();
    const auto name = m_host.askText("Make a new playlist", {}, NameLength);
    // Cancelled, empty, or equal to the shown playlist: no write is made and nothing is emitted.
    if (!name || name->isEmpty() || *name == current())
        return;
    m_write.run(
        QStringLiteral("The playlist \"%1\" was not made").arg(*name), {&m_database.listas},
        [&] {
            refuseTakenName(m_database, *name);
            m_database.listas.append();
            m_database.listas.setValue("lista", *name);
            // `ordine` takes `nextValue(ShowDatabase::Maximum::PlaylistOrder)`, so a new playlist
            // gets the value that function returns.
            m_database.listas.setValue("ordine",
                                       m_database.nextValue(ShowDatabase::Maximum::PlaylistOrder));
        },
        [&] { refresh(clip, *name); }, false);
    // A refused name leaves the console on the playlist it showed.
    showCurrent();
}

void Playlists::rename()
{
    // With no playlists there is nothing to rename.
    if (m_database.lista.isEmpty())
        return;
    const int clip = currentClip();
    const QString oldName = selected();
    const auto name = m_host.askText("Rename playlist", oldName, NameLength);
    // The check is against `current()`, not `oldName`. Entering the old name of a playlist that is
    // not shown still goes on to the write.
    if (!name || name->isEmpty() || *name == current())
        return;
    // The refresh follows the renamed playlist only if it was the one shown. Renaming "Show" to
    // "Main" while "Show" is shown refreshes "Main"; renaming "Intro" while "Show" is shown
    // refreshes "Show".
    const QString shown = current() == oldName ? *name : current();
    // Set before the write, with the old name bound as the parameter.
    m_database.p.setFilter(R"("lista" = ?)", {oldName});
    m_write.run(
        QStringLiteral("The playlist \"%1\" was not renamed").arg(oldName),
        {&m_database.listas, &m_database.p},
        [&] {
            holdPlaylist(oldName);
            // Skipped when the name is unchanged, because the count would find this playlist
            // itself and refuse it.
            if (*name != oldName)
                refuseTakenName(m_database, *name);
            if (m_database.listas.locate("lista", oldName))
                m_database.listas.setValue("lista", *name);
            // Only the clips of exactly that playlist: "Show 2" is not "Show".
            WriteDataset& clips = m_database.p;
            for (int row = 0; row < clips.count(); ++row) {
                clips.moveTo(row);
                if (variantText(clips.value("lista")) == oldName)
                    clips.setValue("lista", *name);
            }
        },
        [&] { refresh(clip, shown); });
    showCurrent();
}

void Playlists::remove()
{
    ReadDataset& lists = m_database.lista;
    if (lists.isEmpty())
        return;
    const QString name = selected();
    if (!m_host.askYesNo(QStringLiteral("Do you want delete playlist \"%1\" ?").arg(name)))
        return;
    // The first remaining playlist by order becomes current.
    QString first;
    // Takes the first row of `lista` whose name differs from the deleted one. With A, B, C and A
    // deleted, B is chosen; with only the deleted playlist left, `first` stays empty.
    for (int row = 0; row < lists.count(); ++row) {
        if (lists.textAt(row, "lista") != name) {
            first = lists.textAt(row, "lista");
            break;
        }
    }
    m_database.p.setFilter(R"("lista" = ?)", {name});
    m_write.run(
        QStringLiteral("The playlist \"%1\" was not deleted").arg(name),
        {&m_database.listas, &m_database.p},
        [&] {
            holdPlaylist(name);
            if (m_database.listas.locate("lista", name))
                m_database.listas.remove();
            WriteDataset& clips = m_database.p;
            // The loop runs backwards so that removing a row leaves the indices of the rows not
            // yet visited unchanged.
            for (int row = clips.count() - 1; row >= 0; --row) {
                clips.moveTo(row);
                if (variantText(clips.value("lista")) == name)
                    clips.remove();
            }
        },
        [&] { refresh(currentClip(), first); });
    showCurrent();
}

void Playlists::move(int step)
{
    ReadDataset& lists = m_database.lista;
    const int row = lists.recNo();
    const int other = row + step;
    // Moving the first row up (other = -1) or the last row down (other = count) does nothing.
    if (lists.isEmpty() || other < 0 || other >= lists.count())
        return;
    // The level meters are switched off for the whole write and refresh, and switched on again
    // before `showCurrent`.
    m_host.setLevelMeters(false);
    const int clip = currentClip();
    const QVariant name = lists.valueAt(row, "lista"); // blank-padded, as stored
    const QVariant otherName = lists.valueAt(other, "lista");
    // Narrows `listas` to just the two rows whose `ordine` values are swapped.
    m_database.listas.setFilter(R"("lista" in (?, ?))", {name, otherName});
    m_write.run(
        QStringLiteral("The playlist \"%1\" was not moved").arg(variantText(name)),
        {&m_database.listas},
        [&] {
            for (const QVariant& each : {name, otherName})
                holdPlaylist(variantText(each));
            // Exchanges the `ordine` values of the rows named `name` and `otherName`, which swaps
            // their places in the column.
            m_database.listas.swapValues("ordine", name, otherName);
        },
        [&] {
            refresh(clip, current());
            // Puts the cursor on the moved playlist at its new row, so pressing "Move up" again
            // keeps moving the same one.
            m_database.lista.locate("lista", name);
        },
        false);
    m_host.setLevelMeters(true);
    showCurrent();
}

void Playlists::moveClipToDestination()
{
    // Nothing happens with no clip shown, no destination, or a clip already in the destination
    // playlist.
    if (m_database.playlist.isEmpty() || m_destination == NoDestination ||
        m_destination == m_database.playlist.text("lista"))
        return;
    const int clip = currentClip();
    const QString title = m_database.playlist.text("titolo");
    // Kept as the stored value so that, after the refresh, the cursor of `lista` returns to the
    // button it was on.
    const QVariant selectedName = m_database.lista.value("lista");
    m_database.p.setFilter(R"("codice" = ?)", {clip});
    m_write.run(
        QStringLiteral("The clip \"%1\" was not moved to \"%2\"").arg(title, m_destination),
        {&m_database.p},
        [&] {
            holdPlaylist(m_destination);
            // If the clip's row is no longer found in `p`, `ShowChanged::gone` is thrown naming
            // the clip title.
            if (!m_database.p.locate("codice", clip))
                throw ShowChanged::gone(QStringLiteral("the clip \"%1\"").arg(title));
            m_database.p.setValue("lista", m_destination);
        },
        [&] {
            refresh(clip, current());
            m_database.lista.locate("lista", selectedName);
        });
    showCurrent();
}
