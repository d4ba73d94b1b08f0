#pragma once

#include "automation/action_store.h"
#include "show/operator_questions.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

class ShowDatabase;
struct ChannelState;

// What the action commands ask of the console.
class ActionCommandsHost : public virtual OperatorQuestions {
public:
    // The "Action Script" dialog filled with a name and a script; the name and script saved,
    // or none on "CANCEL".
    virtual std::optional<std::pair<QString, QString>> askAction(const QString& name,
                                                                 const QString& script) = 0;
};

// The gestures of the "ACTIONS" page and its menu: add, edit, delete, and a clip's start and
// end actions set from the current action or cleared, for the clip in the selected channel.
class ActionCommands {
public:
    // `showSaved`: the channel's "SAVED" label, for a moment.
    ActionCommands(ShowDatabase& database, ActionStore& store, ChannelState& state,
                   ActionCommandsHost& host, std::function<void(int channel)> showSaved);

    void add();
    void edit();
    void remove();
    // The action under the cursor of the action list becomes the start or end action of the
    // clip in the selected channel; nothing without a clip or an action.
    void setClipAction(ActionStore::ClipAction which);
    // That clip has no start or end action any more.
    void clearClipAction(ActionStore::ClipAction which);

private:
    // Writes the clip's start or end action (-1: none) and keeps it in the channel's settings.
    void writeClipAction(ActionStore::ClipAction which, int action);

    ShowDatabase& m_database;
    ActionStore& m_store;
    ChannelState& m_state;
    ActionCommandsHost& m_host;
    std::function<void(int channel)> m_showSaved;
};
