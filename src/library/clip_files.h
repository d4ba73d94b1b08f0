#pragma once

#include "library/clip_adder.h"

#include <QObject>
#include <functional>
#include <optional>

class ClipAdding;
class MenuTree;
class Playlists;
class ReadDataset;
class SettingsFiles;
class VideoLoopRender;

// The library's entries that bring files in or make them: "Add clip" (main menu) and "Add
// clips" (clip menu) into the current playlist, "Explorer cache video" and "Set Cache Video
// Directory" for the cache video folder, and "Convert/3s|5s|10s video loop" of the current
// clip into that folder.
class ClipFiles : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The operator picks media files in the folder, or one file anywhere.
        std::function<QStringList(const QString& folder)> chooseMediaFiles;
        std::function<std::optional<QString>()> chooseMediaFile;
        // What new clips get, and the size loops are rendered at ("Original" or "WxH").
        std::function<ClipAdder::Defaults()> defaults;
        std::function<QString()> convertResolution;
        // The clips added to this playlist are shown.
        std::function<void(const QString& playlist)> showAdded;
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showStatus;
    };
    ClipFiles(const ReadDataset& clips, Playlists& playlists, ClipAdding& adding,
              const SettingsFiles& settings, Hooks hooks, QObject* parent = nullptr);

    void wireMenus(MenuTree& mainMenu, MenuTree& clipMenu);
    // Adds media files to the current playlist as clips, in order (see ClipAdding::add).
    void add(const QStringList& files);
    VideoLoopRender& loopRender() { return *m_loopRender; }

private:
    QString cacheVideoFolder() const;

    const ReadDataset& m_clips;
    Playlists& m_playlists;
    ClipAdding& m_adding;
    const SettingsFiles& m_settings;
    Hooks m_hooks;
    VideoLoopRender* m_loopRender;
};
