#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QWidget;
class SoundRouting;

// "Options" -> "Sound Outputs": where each channel's sound and the pre-listen go, kept in the
// cache folder and taken at start; what the routing tells goes to the status line.
class SoundOutputsCommand : public QObject {
public:
    SoundOutputsCommand(QAction* entry, SoundRouting& routing, const QString& settingsPath,
                        std::function<void(const QString&)> showStatus, QWidget* window);

    void run();

private:
    SoundRouting& m_routing;
    QString m_path;
    std::function<void(const QString&)> m_showStatus;
    QWidget* m_window;
};
