#pragma once

#include "automation/action_runner.h"
#include "channels/playback_channels.h"
#include "control/control_map_store.h"
#include "core/console_automation.h"
#include "core/console_regions.h"
#include "core/platform_services.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "library/playlists.h"
#include "shared/settings_files.h"
#include "show/channel_state.h"
#include "show/current_stage.h"

#include <QMainWindow>
#include <memory>

class ActionDialog;
class ActionPad;
class ChannelPanel;
class ClipFiles;
class ConsoleKeys;
class ConsoleStage;
class ControlMapper;
class FilterPanel;
class ConnectionDialog;
class ConnectionSenders;
class ConsoleControls;
class ConsoleDialogs;
class RemoteCommandServer;
class PlayoutEngine;
class ShowLists;
class ScriptInterpreter;
class ShowFollower;
class ClipCommands;
class LiveVideoPage;
class MainMenu;
class OutputWindow;
class StageEditor;
class VideoLoopRender;
class TextPrompt;

// The windows the console works with once they exist (they are created after it).
struct ConsoleWindows {
    FilterPanel* filtri = nullptr;
    StageEditor* layersetup = nullptr;
    ActionPad* fAzioni = nullptr;
    ActionDialog* addAction = nullptr;
    ConnectionDialog* addConnection = nullptr;
    TextPrompt* nuovoTesto = nullptr;
    ControlMapper* elencoMIDI = nullptr;
    ControlMapper* elencoDMX = nullptr;
    OutputWindow* playout0 = nullptr;
    OutputWindow* playout = nullptr;
    OutputWindow* playoutB = nullptr;
};

// The operator console and the composition root: it owns the show database, the per-channel
// state and the regions of the console, and wires them together.
class MainWindow : public QMainWindow, public PlaylistHost, public ChannelsHost {
    Q_OBJECT
public:
    static inline const QString Version = QStringLiteral("2.0");

    MainWindow(SettingsFiles settings, PlatformServices services);
    ~MainWindow() override;

    // The start-up sequence. Returns false when the console cannot run (the database did not
    // open); the operator has been told by then.
    bool FormCreate();
    // The first showing: docks the filter panel and the action pad into the lower-right
    // pages, shows the console and sends it behind the output windows.
    void FormShow(const ConsoleWindows& windows);
    // Empties one channel's panel and stored clip settings (1 = Player A, 2 = Player B).
    void reset_info(int channel);

    // Refreshes the read side and every grid, selecting the given clip, playlist, stage,
    // action and connection again.
    bool AggiornaElementi(int xPlaylist, const QString& xLista, const QString& xLayout, int xPreset,
                          int Xconn) override;

    int screenDpi = 96;
    CurrentStage currentStage;

    ShowDatabase& database() { return m_database; }
    WriteOperation& writeOperation() { return m_write; }
    Playlists& playlists() { return *m_playlists; }
    ClipCommands& clipCommands() { return *m_clipCommands; }
    ConsoleStage& stage() { return *m_stage; }
    PlaybackChannels& channels() { return *m_channels; }
    PlayoutEngine& engine() { return *m_engine; }
    LiveVideoPage& liveVideo();
    // What the console knows of its two channels.
    ChannelState& state() { return m_channels->state(); }
    const ChannelState& state() const { return m_channels->state(); }
    ChannelPanel* panel(int channel) const { return m_regions->panel(channel); }
    MainMenu* mainMenu() const { return m_menu; }
    const QString& tempDirectory() const { return m_tempDirectory; }
    // The level meters of both players run (`livello`); write operations pause them.
    bool levelMetersOn() const { return m_levelMeters; }

    // Automation: the console as commands see it, the one script interpreter and the one
    // runner of script lines, the senders of CONNSEND.
    ConsoleAutomation& automation() { return *m_automation; }
    ConsoleControls& controls() { return m_automation->controls(); }
    ScriptInterpreter& interpreter() { return m_automation->interpreter(); }
    ActionRunner& runner() { return m_automation->runner(); }
    ConnectionSenders& senders() { return m_automation->senders(); }
    RemoteCommandServer& commandServer() { return m_automation->commandServer(); }
    ActionCommands& actionCommands() { return m_automation->actionCommands(); }
    ConnectionCommands& connectionCommands() { return m_automation->connectionCommands(); }
    ControlMapStore& controlMap(ControlMapKind kind) { return m_automation->controlMap(kind); }
    const SettingsFiles& settings() const { return m_settings; }
    DisplayScreens& displayScreens() { return *m_services.screens; }
    VideoLoopRender& loopRender();
    // The console's script line (`eseguiScript`): runs at once, throws ScriptError.
    void eseguiScript(const QString& testo);
    // The default error display: a message box.
    void showError(const QString& text) override;

    // Adds media files to the current playlist as clips, in order; files that are not media
    // or cannot be opened are skipped and named in one message at the end.
    void addClips(const QStringList& files);
    bool addingClips() const;

    // Closes the program without asking, as a signal from the system asks.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // OperatorQuestions, for the playlists, the stages, the actions, the connections and the
    // stage editor
    bool askYesNo(const QString& question) override;
    std::optional<QString> askText(const QString& caption, const QString& text,
                                   int maxLength) override;
    void showWarning(const QString& text) override;
    // PlaylistHost
    QString onAirStageName() const override;
    void setLevelMeters(bool on) override;
    std::optional<QString> chooseMediaFile() override;
    // ChannelsHost
    void showFault(const QString& text) override;
    void showStatus(const QString& text) override;

    void buildAutomation();
    void buildConsole();
    void wireMenus();
    // "Fullscreen mode" (true) or "Windowed mode".
    void setFullScreenMode(bool full);
    void selectLayer(int channel);
    bool operatorBusy() const;
    void FormCloseQuery();
    void FormClose();
    void FormDestroy();

    SettingsFiles m_settings;
    PlatformServices m_services;
    ShowDatabase m_database;
    WriteOperation m_write;
    std::unique_ptr<ArtNetLibrary>
        m_artNetLibrary; // the Art-Net receiver, when the platform has one
    QString m_tempDirectory;
    bool m_levelMeters = true;
    bool m_shown = false; // started and shown
    bool m_closed = false;
    bool m_askBeforeClosing = true;
    ShowFollower* m_follower = nullptr;
    std::unique_ptr<ConsoleDialogs> m_dialogs;

    ConsoleAutomation* m_automation = nullptr;
    ShowLists* m_lists = nullptr;

    MainMenu* m_menu = nullptr;
    Playlists* m_playlists = nullptr;
    ClipCommands* m_clipCommands = nullptr;
    ConsoleStage* m_stage = nullptr;
    PlayoutEngine* m_engine = nullptr;
    PlaybackChannels* m_channels = nullptr;
    std::unique_ptr<ConsoleRegions> m_regions;
    bool m_fullScreen = false; // "Fullscreen mode" chosen
    ClipFiles* m_clipFiles = nullptr;
    ConsoleKeys* m_keys = nullptr;
};
