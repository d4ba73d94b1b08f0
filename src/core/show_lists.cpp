/*
 * Refreshes the show database's read side and redraws every grid that shows it, with each cursor
 * on the row asked for. Every entry point ends in refresh and differs only in the five arguments
 * it passes: given, kept from the current rows, or 1 for action and connection. refresh always
 * runs reload and showClips, even after a failed read. m_playlistsShown remembers the names last
 * put on the playlist buttons, so that reload rebuilds them only on a change.
 */
#include "core/show_lists.h"

#include "channels/transport_bar.h"
#include "data/database_error.h"
#include "data/show_database.h"
#include "library/clip_information_page.h"
#include "library/library_pages.h"
#include "library/playlist_buttons.h"
#include "library/playlists.h"
#include "stage/stage_page.h"
#include "ui/dataset_grid.h"

ShowLists::ShowLists(ShowDatabase& database, Playlists& playlists, Grids grids, Hooks hooks,
                     QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_playlists(playlists)
    , m_grids(grids)
    , m_hooks(std::move(hooks))
{
}

bool ShowLists::refresh(int clip, const QString& playlist, const QString& stage, int action,
                        int connection)
{
    bool read = true;
    try {
        m_database.refresh(clip, playlist, stage, action, connection);
        const QString asked = playlist.trimmed();
        // A blank name asks for nothing, so it is never reported. Otherwise, a shown playlist that
        // differs from the one asked for is told in the status line.
        if (!asked.isEmpty() && m_database.shownPlaylist() != asked)
            m_hooks.showStatus(QStringLiteral("The playlist \"%1\" is no longer in the show "
                                              "(changed at another seat): \"%2\" is shown.")
                                   .arg(asked, m_database.shownPlaylist()));
    } catch (const DatabaseError& error) {
        // What is on air plays on: the players need no database. The next operation
        // connects again.
        read = false;
        m_hooks.showError("The show database cannot be read:\n" + error.message());
    }
    // These also run after a failed read, so the grids redraw from whatever rows the datasets
    // still hold.
    reload();
    showClips();
    return read;
}

void ShowLists::refreshKeeping(int clip, int action, int connection)
{
    // -1 means keep, taking the id from the dataset's current row. For example, refreshKeeping(-1,
    // 7) keeps the current clip's codice and connection's id but makes action 7 current.
    const auto shown = [](int given, const ReadDataset& rows, const char* key) {
        return given != -1 ? given : int(rows.integer(key));
    };
    refresh(shown(clip, m_database.playlist, "codice"), m_playlists.current(), m_hooks.stageOnAir(),
            shown(action, m_database.dbAzioni, "id"), shown(connection, m_database.dbConn, "id"));
}

void ShowLists::refreshAfterWrite(int clip)
{
    refresh(clip, m_playlists.current(), m_hooks.stageOnAir(), 1, 1);
    m_grids.library->clipGrid()->setRowHeight(30);
    m_grids.library->connectionGrid()->setRowHeight(30);
}

void ShowLists::showStages(const QString& selected)
{
    refresh(int(m_database.playlist.integer("codice")), m_playlists.current(), selected, 1, 1);
}

void ShowLists::showFirstPlaylist()
{
    // The name is read from lista's first row, so the cursor must be moved there before the call.
    m_database.lista.first();
    refresh(-1, m_database.lista.text("lista"), QString(), 1, 1);
    m_playlists.showFirst();
}

void ShowLists::selectAction(int id)
{
    if (m_database.dbAzioni.locate("id", id))
        m_grids.library->actionGrid()->showCursor();
}

bool ShowLists::selectStage(const QString& name)
{
    // A missing stage leaves the cursor and the grid as they were.
    if (!m_database.layoutdb1.locate("nome", name))
        return false;
    m_grids.stages->grid()->showCursor(); // "TAKE" takes what is shown
    return true;
}

void ShowLists::readAgain()
{
    // Every argument is read from the current rows before the refresh replaces them.
    refresh(int(m_database.playlist.integer("codice")), m_playlists.current(),
            m_database.layoutdb1.text("nome"), int(m_database.dbAzioni.integer("id")),
            int(m_database.dbConn.integer("id")));
}

void ShowLists::reload()
{
    // The playlist buttons are rebuilt only when the playlists changed: a rebuild between the
    // two clicks of a double click would swallow the second.
    QStringList playlists;
    // Names are compared as an ordered list, so a rename or a reorder rebuilds the buttons too.
    for (int row = 0; row < m_database.lista.count(); ++row)
        playlists.append(m_database.lista.textAt(row, "lista"));
    if (playlists != m_playlistsShown) {
        m_playlistsShown = playlists;
        m_grids.playlistButtons->grid()->reload();
    } else {
        m_grids.playlistButtons->grid()->showCursor();
    }
    for (DatasetGrid* grid :
         {m_grids.stages->grid(), m_grids.library->connectionGrid(), m_grids.library->actionGrid()})
        grid->reload();
    // reloadOthers may be left empty, and it is called only when set.
    if (m_hooks.reloadOthers)
        m_hooks.reloadOthers();
}

void ShowLists::showClips()
{
    m_grids.transport->showPlaylist(m_playlists.current(), m_database.playlist.count());
    // The buttons keep their rows, so a double click on one still reaches it.
    m_grids.playlistButtons->grid()->showCursor();
    m_grids.library->clipGrid()->reload();
    // Runs after the clip grid reloads, so the page shows the row now current.
    m_grids.clipInformation->showClip(m_database.playlist);
}
