/*
 * Writes the actions table and the clips' start and end action columns through WriteOperation.
 * Each write is given a failure message, the dataset or row it changes, a lambda that makes the
 * change, and a second lambda that calls `m_refresh`. Names and titles are read from the read-only
 * datasets before the write, so the messages name rows as they were. `m_refresh` gets a clip code
 * (or -1) and an id.
 */
#include "automation/action_store.h"

#include "data/show_database.h"
#include "data/write_operation.h"

ActionStore::ActionStore(ShowDatabase& database, WriteOperation& write, Refresh refresh)
    : m_database(database)
    , m_write(write)
    , m_refresh(std::move(refresh))
{
}

std::optional<int> ActionStore::add(const QString& name, const QString& script)
{
    WriteDataset& actions = m_database.dbsAzioni;
    // "1 = 0" matches no row, so the writable dataset holds only the row appended below.
    actions.setFilter(QStringLiteral("1 = 0")); // only the new row
    int id = 0;
    const bool written = m_write.run(
        QStringLiteral("The action \"%1\" was not made").arg(name), {&actions},
        [&] {
            // The next action id is drawn inside the write, together with the append that uses it.
            id = m_database.nextValue(ShowDatabase::Maximum::ActionId);
            actions.append();
            actions.setValue("id", id);
            // The name is cut to NameLength characters; the script is stored whole.
            actions.setValue("nome", name.left(NameLength));
            actions.setValue("script", script);
        },
        [&] { m_refresh(-1, id); });
    // The id is returned only when the write reports success. Otherwise the result is empty, even
    // if an id was already drawn.
    return written ? std::optional<int>(id) : std::nullopt;
}

bool ActionStore::edit(int id, const QString& name, const QString& script)
{
    WriteDataset& actions = m_database.dbsAzioni;
    // The old name is read before the change, so the messages name the row as the operator knew
    // it.
    const QString old = m_database.dbAzioni.textWhere("id", id, "nome");
    return m_write.changeRow(
        QStringLiteral("The action \"%1\" was not saved").arg(name),
        QStringLiteral("the action \"%1\"").arg(old), actions, id,
        [&] {
            actions.setValue("nome", name.left(NameLength));
            actions.setValue("script", script);
        },
        [&] { m_refresh(-1, id); });
}

bool ActionStore::remove(int id)
{
    WriteDataset& actions = m_database.dbsAzioni;
    // The name is read before the row goes, because it cannot be looked up afterwards.
    const QString name = m_database.dbAzioni.textWhere("id", id, "nome");
    return m_write.changeRow(
        QStringLiteral("The action \"%1\" was not deleted").arg(name),
        QStringLiteral("the action \"%1\"").arg(name), actions, id, [&] { actions.remove(); },
        [&] { m_refresh(-1, 1); });
}

bool ActionStore::setClipAction(int clip, ClipAction which, int action)
{
    WriteDataset& clips = m_database.p;
    const QString title = m_database.playlist.textWhere("codice", clip, "titolo");
    const QString actionName = m_database.dbAzioni.textWhere("id", action, "nome");
    return m_write.changeRow(
        QStringLiteral("The %1 action of the clip \"%2\" was not set")
            .arg(which == ClipAction::Start ? "start" : "end", title),
        QStringLiteral("the clip \"%1\"").arg(title), clips, clip,
        [&] {
            // Only a real action, not -1, has its row passed to holdRow, labelled with the
            // action's name.
            if (action != -1)
                m_database.holdRow(m_database.dbsAzioni, action,
                                   QStringLiteral("the action \"%1\"").arg(actionName));
            // Start writes `azione_iniziale` and End writes `azione_finale`, with the same value
            // (-1 clears it).
            clips.setValue(which == ClipAction::Start ? "azione_iniziale" : "azione_finale",
                           action);
        },
        [&] { m_refresh(clip, int(m_database.dbAzioni.integer("id"))); });
}
