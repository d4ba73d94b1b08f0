/*
 * Gathers what the pre-show check looks at and opens the check dialog on it. run() asks first when
 * either player is playing, then calls read(), which copies clips, actions, action-running map
 * rows, stages with their windows, and connections out of the database. A DatabaseError is shown
 * and ends the run. The missing sound devices come from the engine afterwards, because read() sees
 * only the database and the screens it is given.
 */
#include "library/show_check_command.h"

#include "automation/connection_store.h"
#include "data/database_error.h"
#include "data/show_database.h"
#include "engine/playout_engine.h"
#include "library/show_check_dialog.h"
#include "show/current_stage.h"

#include <QAction>

// Parented to the window, so it lives as long as the window does; every trigger of the entry runs
// a whole check.
ShowCheckCommand::ShowCheckCommand(QAction* entry, ShowDatabase& database,
                                   const PlayoutEngine& engine, Hooks hooks, QWidget* window)
    : QObject(window)
    , m_database(database)
    , m_engine(engine)
    , m_hooks(std::move(hooks))
    , m_window(window)
{
    connect(entry, &QAction::triggered, this, &ShowCheckCommand::run);
}

void ShowCheckCommand::run()
{
    const ShowSnapshot& now = m_engine.snapshot();
    const bool playing =
        now.channel(1).play == ChannelPlay::Playing || now.channel(2).play == ChannelPlay::Playing;
    if (playing && !m_hooks.askYesNo("A clip is playing. Check the show now all the same? (Its "
                                     "files are read at the lowest priority.)"))
        return;
    ShowContents show;
    try {
        show = read(m_database, m_hooks.screens());
    } catch (const DatabaseError& error) {
        m_hooks.showError("The show cannot be read to check it.\n\n" + error.message());
        return;
    }
    for (const SoundRouting::Missing& missing : m_engine.sound().missing())
        show.missingSoundDevices.append({missing.output, missing.device});
    // exec() blocks until the dialog is closed; the dialog starts its own checks while it is being
    // built.
    ShowCheckDialog dialog(show, m_window);
    dialog.exec();
}

ShowContents ShowCheckCommand::read(ShowDatabase& database, const QList<QRect>& screens)
{
    ShowContents show;
    // Clips come in each playlist's order, with the file name trimmed so that surrounding spaces
    // do not make a file look missing.
    for (const QVariantList& row : database.selectAll(
             R"(select "codice", "lista", "titolo", "file", "start" from "playlist"
                order by "lista", "ordine")"))
        show.clips.append({row.at(0).toInt(), row.at(1).toString(), row.at(2).toString(),
                           row.at(3).toString().trimmed(), row.at(4).toLongLong()});
    for (const QVariantList& row :
         database.selectAll(R"(select "id", "nome", "script" from "azioni")"))
        show.actions.append({row.at(0).toInt(), row.at(1).toString(), row.at(2).toString()});
    // The same query runs on the "midi" and "dmx" tables; only rows whose code is 'Action' are
    // kept, and their second column gives the action id.
    for (const char* map : {"midi", "dmx"})
        for (const QVariantList& row : database.selectAll(
                 QStringLiteral(R"(select "tipo", "esegui" from "%1" where "codice" = 'Action')")
                     .arg(map)))
            show.mapRows.append({map == QLatin1String("midi") ? "MIDI map" : "DMX map",
                                 row.at(0).toString(), row.at(1).toInt()});
    // "nome" comes first, so stage column i is read from row.at(i + 1); with three stage columns,
    // row.at(1) to row.at(3) feed them in order.
    QStringList columns{"\"nome\""};
    for (const StageColumn& column : stageColumns())
        columns.append(QStringLiteral("\"%1\"").arg(column.column));
    for (const QVariantList& row :
         database.selectAll(QStringLiteral(R"(select %1 from "layout")").arg(columns.join(", ")))) {
        const QString name = row.at(0).toString().trimmed();
        show.stages.append(name);
        // A blank stage is filled by each column's setter, then its windows are worked out from
        // those values.
        CurrentStage stage;
        for (int i = 0; i < int(stageColumns().size()); ++i)
            stageColumns()[size_t(i)].set(stage, row.at(i + 1).toLongLong());
        const CurrentStage::Windows windows = stage.windows();
        if (windows.background)
            show.stageWindows.append({name, "background", *windows.background});
        show.stageWindows.append({name, "layer A", windows.layerA});
        if (stage.schermi.fullscreen == 0) // else layer B stands where layer A does
            show.stageWindows.append({name, "layer B", windows.layerB});
    }
    show.screens = screens;
    for (int row = 0; row < database.dbConn.count(); ++row)
        show.connections.append(
            {database.dbConn.textAt(row, "nome").trimmed(), connectionAt(database.dbConn, row)});
    return show;
}
