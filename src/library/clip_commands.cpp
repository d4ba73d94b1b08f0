/*
 * Carries out the library commands that change the clip selected in the playlist dataset, or every
 * clip of a playlist. A command reads what it needs from m_database.playlist and filters the
 * writable dataset m_database.p down to the rows it will touch. It then hands a body to
 * m_write.run; the body finds or holds those rows again and throws when one is gone, so the write
 * is refused with the command's message. The refresh callback then reloads the console on a chosen
 * clip. Single-clip column changes share changeCurrent, and wireMenus connects every command to
 * its menu entries.
 */
#include "library/clip_commands.h"

#include "data/database_error.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "library/playlists.h"
#include "show/clip_columns.h"
#include "ui/menu_tree.h"

#include <QAction>

ClipCommands::ClipCommands(ShowDatabase& database, WriteOperation& write, PlaylistHost& host,
                           Playlists& playlists, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_write(write)
    , m_host(host)
    , m_playlists(playlists)
{
}

// True when the playlist dataset has no rows, so there is no current clip to read.
bool ClipCommands::noClip() const
{
    return m_database.playlist.isEmpty();
}

int ClipCommands::currentClip() const
{
    return int(m_database.playlist.integer("codice"));
}

void ClipCommands::refresh(int clip)
{
    m_host.AggiornaElementi(clip, m_playlists.current(), m_host.onAirStageName(), 1, 1);
}

QList<std::pair<const char*, QVariant>> ClipCommands::neutralFilters() const
{
    // The neutral filter values depend on the current clip's frame size, read from its "w" and "h"
    // columns.
    return neutralFilterValues(int(m_database.playlist.integer("w")),
                               int(m_database.playlist.integer("h")));
}

QString ClipCommands::clipName() const
{
    return QStringLiteral("the clip \"%1\"").arg(m_database.playlist.text("titolo"));
}

bool ClipCommands::changeCurrent(const char* notDone,
                                 const QList<std::pair<const char*, QVariant>>& values,
                                 bool pauseMeters, const std::function<void()>& hold)
{
    if (noClip())
        return false;
    // The code and name are read before the write, while the current row is still the clip that
    // was chosen; the body finds the row again by its code.
    const int clip = currentClip();
    const QString clipGone = clipName();
    m_database.p.setFilter(R"("codice" = ?)", {clip});
    return m_write.run(
        QString::fromUtf8(notDone).arg(m_database.playlist.text("titolo")), {&m_database.p},
        [&] {
            // After another seat deletes the clip the filtered dataset is empty, locate fails and
            // the write is refused with the clip named as gone.
            if (!m_database.p.locate("codice", clip))
                throw ShowChanged::gone(clipGone);
            // hold runs only once the clip is found and before any column is set, so a hold that
            // throws leaves every column unset.
            if (hold)
                hold();
            for (const auto& [column, value] : values)
                m_database.p.setValue(column, value);
        },
        [&] { refresh(clip); }, pauseMeters);
}

void ClipCommands::deleteClip()
{
    if (noClip())
        return;
    const QString title = m_database.playlist.text("titolo");
    if (!m_host.askYesNo(QStringLiteral("Are you sure to delete clip \"%1\" ?").arg(title)))
        return;
    ReadDataset& clips = m_database.playlist;
    const int clip = currentClip();
    // The clip after it is selected afterwards; after the last one, the first.
    const int next = clips.recNo() + 1 < clips.count()
                         ? int(clips.valueAt(clips.recNo() + 1, "codice").toInt())
                         : clip;
    m_database.p.setFilter(R"("codice" = ?)", {clip});
    m_write.run(
        QStringLiteral("The clip \"%1\" was not deleted").arg(title), {&m_database.p},
        [&] {
            // Gone already: deleted at another seat, nothing to say but that.
            if (!m_database.p.locate("codice", clip))
                throw ShowChanged::gone(QStringLiteral("the clip \"%1\"").arg(title));
            m_database.p.remove();
        },
        [&] { refresh(next); });
}

void ClipCommands::move(int step)
{
    ReadDataset& clips = m_database.playlist;
    const int row = clips.recNo();
    const int other = row + step;
    // step comes from moveUp or moveDown as -1 or +1. A move past either end is ignored: moving up
    // from row 0 gives -1.
    if (noClip() || other < 0 || other >= clips.count())
        return;
    const int clip = currentClip();
    const QVariant otherClip = clips.valueAt(other, "codice");
    m_database.p.setFilter(R"("codice" in (?, ?))", {clip, otherClip});
    m_write.run(
        QStringLiteral("The clip \"%1\" was not moved").arg(clips.text("titolo")), {&m_database.p},
        [&] {
            // Both rows are held, so the swap is refused when either clip is gone. Swapping their
            // "ordine" values exchanges the two places, so orders 4 and 5 become 5 and 4.
            m_database.holdRow(m_database.p, clip, clipName());
            m_database.holdRow(
                m_database.p, otherClip,
                QStringLiteral("the clip \"%1\"").arg(clips.textAt(other, "titolo")));
            m_database.p.swapValues("ordine", clip, otherClip);
        },
        [&] { refresh(clip); });
}

void ClipCommands::rename()
{
    if (noClip())
        return;
    const QString title = m_database.playlist.text("titolo").trimmed();
    const auto typed = m_host.askText("Rename clip name", title, 250);
    // Cancelled input, or input equal to the trimmed title, writes nothing.
    if (!typed || *typed == title)
        return;
    const int clip = currentClip();
    // The signal goes out only when the write went through, carrying the code read before it.
    if (changeCurrent("The clip \"%1\" was not renamed", {{"titolo", *typed}}))
        emit clipRenamed(clip, *typed);
}

void ClipCommands::duplicate(bool withFilters)
{
    if (noClip())
        return;
    const int source = currentClip();
    const ReadDataset& clip = m_database.playlist;
    QList<std::pair<const char*, QVariant>> values;
    // Copies the clip's own columns, plus its filter columns when withFilters is set; otherwise
    // the neutral filters for its size are added.
    for (const ClipColumn& column : clipTableColumns())
        if (column.group == ClipColumn::Group::Clip ||
            (withFilters && column.group == ClipColumn::Group::Filter))
            values.append({column.name, clip.value(column.name)});
    if (!withFilters)
        values.append(neutralFilters());
    const QString playlist = variantText(clip.value("lista"));
    m_database.p.setFilter("1 = 0"); // only the new row
    m_write.run(
        QStringLiteral("The clip \"%1\" was not duplicated").arg(clip.text("titolo")),
        {&m_database.p},
        [&] {
            // The copy is refused when the clip's playlist has gone meanwhile. The new row gets a
            // fresh order value before the copied columns are set.
            m_database.holdRow(m_database.listas, playlist,
                               QStringLiteral("the playlist \"%1\"").arg(playlist));
            m_database.p.append();
            m_database.p.setValue("ordine", m_database.nextValue(ShowDatabase::Maximum::ClipOrder));
            for (const auto& [column, value] : values)
                m_database.p.setValue(column, value);
        },
        [&] { refresh(source); });
}

void ClipCommands::relink()
{
    if (noClip())
        return;
    const auto file = m_host.chooseMediaFile();
    if (!file)
        return;
    changeCurrent("The clip \"%1\" was not relinked", {{"file", *file}});
}

void ClipCommands::wireMenus(MenuTree& mainMenu, MenuTree& clipMenu, MenuTree& playlistMenu)
{
    // Takes either a member pointer or a lambda. This object is the receiver, so the connections
    // end when it is destroyed.
    const auto wire = [this](QAction* entry, auto operation) {
        connect(entry, &QAction::triggered, this, operation);
    };
    wire(mainMenu.action("Library/Rename clip"), &ClipCommands::rename);
    wire(mainMenu.action("Library/Delete clip"), &ClipCommands::deleteClip);
    wire(clipMenu.action("Rename"), &ClipCommands::rename);
    wire(clipMenu.action("Delete clip"), &ClipCommands::deleteClip);
    wire(clipMenu.action("Move up"), &ClipCommands::moveUp);
    wire(clipMenu.action("Move down"), &ClipCommands::moveDown);
    wire(clipMenu.action("Make duplicated"), [this] { duplicate(true); });
    wire(clipMenu.action("Make duplicated without filters"), [this] { duplicate(false); });
    wire(clipMenu.action("Relink clip file"), &ClipCommands::relink);
    wire(clipMenu.action("Reset all filters"), &ClipCommands::resetFilters);
    wire(clipMenu.action("Autoload stage/Active"), [this] { setAutoloadStage(true); });
    wire(clipMenu.action("Autoload stage/Remove"), [this] { setAutoloadStage(false); });
    // Each caption is both the last part of the entry's path and the value stored in
    // "aspectratio".
    for (const QString& aspect : QStringList{"Original", "Fit", "4:3", "16:9", "1.85:1", "2.35:1"})
        wire(clipMenu.action("Set aspect ratio/" + aspect), [this, aspect] { setAspect(aspect); });
    // Each end status in the clip menu, the Library menu and the playlist list's menu, whose
    // captions differ.
    const std::tuple<EndStatus, const char*, const char*, const char*> endEntries[] = {
        {EndStatus::LastFrame, "Last frame", "Last frame ", "Last Frame"},
        {EndStatus::Loop, "Loop", "Loop", "Loop"},
        {EndStatus::Black, "Black", "Black", "Black"},
        {EndStatus::NextClip, "Next clip", "Next Clip", "Next clip"}};
    // The captions must match the menu paths exactly, trailing space included. The Library and
    // playlist-menu entries change every clip of the playlist; the clip-menu entry changes only
    // the current clip.
    for (const auto& [status, clipEntry, libraryEntry, playlistEntry] : endEntries) {
        wire(clipMenu.action(QStringLiteral("End action/") + clipEntry),
             [this, status] { setEndStatus(status); });
        wire(mainMenu.action(QStringLiteral("Library/Playlist end action /") + libraryEntry),
             [this, status] { setPlaylistEndStatus(status); });
        wire(playlistMenu.action(playlistEntry), [this, status] { setPlaylistEndStatus(status); });
    }
}

void ClipCommands::setEndStatus(EndStatus status)
{
    changeCurrent("The end status of the clip \"%1\" was not changed",
                  {{"status", endStatusWord(status)}}, false);
}

void ClipCommands::setPlaylistEndStatus(EndStatus status)
{
    // The playlist is the one selected in the playlist list. The refresh reloads on it and on the
    // clip that was current before the write.
    if (!m_host.askYesNo("Are you sure to change status in all clips?"))
        return;
    const QString playlist = m_playlists.selected();
    const int clip = currentClip();
    m_database.p.setFilter(R"("lista" = ?)", {playlist});
    m_write.run(
        QStringLiteral("The end status of the clips of \"%1\" was not changed").arg(playlist),
        {&m_database.p},
        [&] {
            m_database.holdRow(m_database.listas, playlist,
                               QStringLiteral("the playlist \"%1\"").arg(playlist));
            WriteDataset& clips = m_database.p;
            for (int row = 0; row < clips.count(); ++row) {
                // Each row the filter returned is checked again against the playlist by its
                // trimmed name before its status is set.
                clips.moveTo(row);
                if (variantText(clips.value("lista")).trimmed() == playlist)
                    clips.setValue("status", endStatusWord(status));
            }
        },
        [&] {
            m_host.AggiornaElementi(clip, playlist, m_host.onAirStageName(), 1, 1);
            m_playlists.showCurrent();
        },
        false);
}

void ClipCommands::setAspect(const QString& aspect)
{
    changeCurrent("The aspect of the clip \"%1\" was not changed", {{"aspectratio", aspect}});
}

void ClipCommands::resetFilters()
{
    if (noClip() || !m_host.askYesNo("Are you sure to reset all filtera?"))
        return;
    // Besides the neutral filters, this also turns off preview and deinterlace.
    auto values = neutralFilters();
    values.append({"preview", 0});
    values.append({"deinterlace", 0});
    changeCurrent("The filters of the clip \"%1\" were not reset", values);
}

void ClipCommands::setAutoloadStage(bool on)
{
    if (noClip())
        return;
    const char* const notDone = "The autoload stage of the clip \"%1\" was not set";
    if (!on) {
        // Removing needs no stage check: "monitor" simply becomes 0.
        changeCurrent(notDone, {{"monitor", 0}});
        return;
    }
    // The clip's "nomelayout" must name a row of layoutdb1, or a warning is shown and nothing is
    // written. Inside the write the stage is also held in layoutdb, so a stage deleted meanwhile
    // refuses the change.
    const QString stage = m_database.playlist.text("nomelayout");
    bool found = false;
    for (int row = 0; row < m_database.layoutdb1.count() && !found; ++row)
        found = m_database.layoutdb1.textAt(row, "nome") == stage;
    if (!found) {
        m_host.showWarning(QStringLiteral("Stage %1 not found").arg(stage));
        return;
    }
    changeCurrent(notDone, {{"monitor", 1}}, true, [&] {
        m_database.holdRow(m_database.layoutdb, stage,
                           QStringLiteral("the stage \"%1\"").arg(stage));
    });
}
