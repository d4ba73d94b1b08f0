/*
 * Turns the gestures of the actions page into writes through ActionStore. Add and edit ask the
 * host's action dialog for a name and a script. Edit, remove and setting a clip action read the
 * action id from the cursor of `dbAzioni` before any dialog opens. A clip's start or end action is
 * copied into the selected channel's ClipSettings, and the "SAVED" label shown, only after the
 * store has written it.
 */
#include "automation/action_commands.h"

#include "data/show_database.h"
#include "show/channel_state.h"

ActionCommands::ActionCommands(ShowDatabase& database, ActionStore& store, ChannelState& state,
                               ActionCommandsHost& host, std::function<void(int channel)> showSaved)
    : m_database(database)
    , m_store(store)
    , m_state(state)
    , m_host(host)
    , m_showSaved(std::move(showSaved))
{
}

void ActionCommands::add()
{
    // A new action opens the dialog empty. A cancel returns no value, so nothing is written.
    const auto action = m_host.askAction({}, {});
    if (action)
        m_store.add(action->first, action->second);
}

void ActionCommands::edit()
{
    const ReadDataset& actions = m_database.dbAzioni;
    // Nothing to overwrite in an empty list.
    if (actions.isEmpty())
        return;
    // The id the dialog opened with, whatever moves the cursor while it is open.
    const int id = int(actions.integer("id"));
    const auto action = m_host.askAction(actions.text("nome"), actions.text("script"));
    if (action)
        m_store.edit(id, action->first, action->second);
}

void ActionCommands::remove()
{
    const ReadDataset& actions = m_database.dbAzioni;
    if (actions.isEmpty())
        return;
    const int id = int(actions.integer("id"));
    // The id was read before the question, so the row deleted is the one the question named.
    if (m_host.askYesNo("Are you sure to delete action: " + actions.text("nome")))
        m_store.remove(id);
}

void ActionCommands::setClipAction(ActionStore::ClipAction which)
{
    // With an empty action list there is no id to take, so nothing changes.
    if (!m_database.dbAzioni.isEmpty())
        writeClipAction(which, int(m_database.dbAzioni.integer("id")));
}

void ActionCommands::clearClipAction(ActionStore::ClipAction which)
{
    // -1 stands for "no action" both in the store and in the channel's settings.
    writeClipAction(which, -1);
}

void ActionCommands::writeClipAction(ActionStore::ClipAction which, int action)
{
    const int channel = m_state.selectedChannel;
    const int clip = m_state.codice(channel);
    // With no clip in the channel (-1), or when the store's write fails, the channel's settings
    // are left alone, so they never differ from what was written.
    if (clip == -1 || !m_store.setClipAction(clip, which, action))
        return;
    ClipSettings& settings = m_state.clipSettings[channel];
    (which == ActionStore::ClipAction::Start ? settings.FAzione1 : settings.FAzione2) = action;
    m_showSaved(channel);
}
