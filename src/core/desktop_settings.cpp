/*
 * Finds and starts the desktop's settings tool for the display, the network or the sound. command
 * scans a fixed, ordered list per kind and returns the first candidate whose program is on the
 * search path. open and the menu wiring both go through it, so open sees tools installed or
 * removed later, while each menu entry's enabled state is fixed when it is wired.
 */
#include "core/desktop_settings.h"

#include "shared/child_process.h"
#include "ui/menu_tree.h"

#include <QAction>
#include <QProcess>
#include <QStandardPaths>

namespace DesktopSettings {

std::optional<QStringList> command(Kind kind)
{
    // In order of preference: the big desktops' settings panels, then single-purpose tools.
    static const QList<QStringList> display = {{"gnome-control-center", "display"},
                                               {"xfce4-display-settings"},
                                               {"lxqt-config-monitor"},
                                               {"systemsettings", "kcm_kscreen"},
                                               {"arandr"}};
    static const QList<QStringList> network = {{"gnome-control-center", "network"},
                                               {"nm-connection-editor"},
                                               {"systemsettings", "kcm_networkmanagement"}};
    static const QList<QStringList> sound = {{"gnome-control-center", "sound"},
                                             {"pavucontrol"},
                                             {"pavucontrol-qt"},
                                             {"systemsettings", "kcm_pulseaudio"}};
    // Any kind other than Display and Network selects the sound list.
    const QList<QStringList>& candidates =
        kind == Kind::Display ? display : (kind == Kind::Network ? network : sound);
    // Only the program name is looked up; any arguments, such as a panel name, are passed as
    // written.
    for (const QStringList& candidate : candidates)
        if (!QStandardPaths::findExecutable(candidate.first()).isEmpty())
            return candidate;
    return std::nullopt;
}

bool open(Kind kind)
{
    const auto tool = command(kind);
    keepDescriptorsFromChildren();
    // Short-circuits to false when no tool was found; otherwise the result is whether the detached
    // start succeeded.
    return tool && QProcess::startDetached(tool->first(), tool->mid(1));
}

void wireMenu(MenuTree& mainMenu)
{
    const std::pair<const char*, Kind> entries[] = {
        {"Stage/Screen preferences", Kind::Display},
        {"Communications/Network preferences", Kind::Network},
        {"Options/Audio Preferences", Kind::Sound}};
    for (const auto& [path, kind] : entries) {
        QAction* entry = mainMenu.action(path);
        entry->setEnabled(command(kind).has_value());
        // The init-capture copies kind because a structured binding cannot be captured by name
        // before C++20. The entry is the context, so the connection lives as long as the entry.
        QObject::connect(entry, &QAction::triggered, entry, [kind = kind] { open(kind); });
    }
}

} // namespace DesktopSettings
