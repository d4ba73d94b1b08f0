#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class ClipInformationPage;
class LibraryPages;
class PlaylistButtons;
class Playlists;
class ShowDatabase;
class StagePage;
class TransportBar;

// The show's lists on the console: the database's read side refreshed and every grid shown
// again, each cursor on the row asked for.
class ShowLists : public QObject {
    Q_OBJECT
public:
    // The regions that show the lists.
    struct Grids {
        PlaylistButtons* playlistButtons;
        LibraryPages* library;
        StagePage* stages;
        TransportBar* transport;
        ClipInformationPage* clipInformation;
    };
    struct Hooks {
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showStatus;
        std::function<QString()> stageOnAir;
        // What else shows the show's rows (the action pad, the control maps).
        std::function<void()> reloadOthers;
    };

    ShowLists(ShowDatabase& database, Playlists& playlists, Grids grids, Hooks hooks,
              QObject* parent = nullptr);

    // The read side refreshed with this clip, playlist, stage, action and connection current,
    // and every list shown again; false, with the operator told, when it cannot be read (what
    // is on air plays on).
    bool refresh(int clip, const QString& playlist, const QString& stage, int action,
                 int connection);
    // The same with this clip, action and connection current; -1 keeps the one shown (the
    // playlist and the stage on air are always kept).
    void refreshKeeping(int clip = -1, int action = -1, int connection = -1);
    // After a clip was written: the lists again, with that clip selected.
    void refreshAfterWrite(int clip);
    // The lists again with this stage selected; the playlist and the clip shown stay.
    void showStages(const QString& selected);
    // The lists as at start-up, the first playlist shown.
    void showFirstPlaylist();
    // Everything read again, every cursor where it was.
    void readAgain();
    // The lists shown again from what was read.
    void reload();
    // The current playlist's clips.
    void showClips();
    // The action of this id becomes the current one in the action grid (when it exists).
    void selectAction(int id);
    // The stage list's cursor, as shown, on the stage of this name; false when there is none.
    bool selectStage(const QString& name);

private:
    ShowDatabase& m_database;
    Playlists& m_playlists;
    Grids m_grids;
    Hooks m_hooks;
    QStringList m_playlistsShown; // what the playlist buttons show
};
