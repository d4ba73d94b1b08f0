/*
 * Connects a menu action to a dialog that edits the sound output settings. At construction it
 * loads those settings from a file into the routing. The routing's notices and its own write
 * failures both go to the status callback.
 */
#include "channels/sound_outputs_command.h"

#include "media/sound_routing.h"
#include "ui/sound_outputs_dialog.h"

#include <QAction>

SoundOutputsCommand::SoundOutputsCommand(QAction* entry, SoundRouting& routing,
                                         const QString& settingsPath,
                                         std::function<void(const QString&)> showStatus,
                                         QWidget* window)
    : QObject(window)
    , m_routing(routing)
    , m_path(settingsPath)
    , m_showStatus(std::move(showStatus))
    , m_window(window)
{
    connect(entry, &QAction::triggered, this, &SoundOutputsCommand::run);
    connect(&routing, &SoundRouting::notice, this,
            [this](const QString& text) { m_showStatus(text); });
    routing.setSettings(SoundOutputSettings::load(m_path));
}

void SoundOutputsCommand::run()
{
    SoundOutputsDialog dialog(m_window);
    const auto edited = dialog.ask(m_routing.settings(), SoundRouting::devices());
    if (!edited)
        return;
    // A failed write is only reported: the edited settings are still applied to the routing for
    // this session.
    if (!edited->save(m_path))
        m_showStatus(QStringLiteral("The sound outputs could not be written to %1.").arg(m_path));
    m_routing.setSettings(*edited);
}
