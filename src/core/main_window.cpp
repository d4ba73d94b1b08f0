/*
 * Builds the operator console and wires its parts together. The constructor creates the dialogs,
 * then buildConsole makes the menu, playlists, clip commands, regions, engine, clip files, lists,
 * channels and stage, with automation last, and wireMenus connects menu entries to them.
 * FormCreate opens the show database, fills the lists and loads Art-Net. FormShow attaches the
 * windows made later, sizes and shows the console, and starts on-air automation. Closing asks
 * first while a clip is on air, then stops automation, follower, keys, Art-Net and players before
 * the database closes.
 */
#include "core/main_window.h"

#include "automation/script_interpreter.h"
#include "channels/channel_panel.h"
#include "channels/filter_panel.h"
#include "channels/mixer_panel.h"
#include "channels/transport_bar.h"
#include "core/console_keys.h"
#include "core/console_pages.h"
#include "core/console_stage.h"
#include "core/desktop_settings.h"
#include "core/main_menu.h"
#include "core/preferences_page.h"
#include "core/show_lists.h"
#include "data/database_error.h"
#include "data/database_file.h"
#include "data/show_follower.h"
#include "engine/playout_engine.h"
#include "library/clip_adding.h"
#include "library/clip_commands.h"
#include "library/clip_files.h"
#include "library/clip_information_page.h"
#include "library/library_pages.h"
#include "library/playlist_buttons.h"
#include "stage/display_screens.h"
#include "stage/live_video_page.h"
#include "stage/stage_page.h"
#include "stage/test_pattern_page.h"
#include "ui/action_pad.h"
#include "ui/console_dialogs.h"
#include "ui/dataset_grid.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

namespace {
// What a window manager's title bar and frame take beside the console on a screen.
constexpr int TitleBarRoom = 40;
} // namespace

// The write operation's three hooks pause or resume the level meters, report write errors, and
// tell the follower that a change came from this seat; they only capture this, so the follower
// need not exist yet.
MainWindow::MainWindow(SettingsFiles settings, PlatformServices services)
    : m_settings(std::move(settings))
    , m_services(std::move(services))
    , m_write(m_database, {[this](bool on) { setLevelMeters(on); },
                           [this](const QString& error) { showError(error); },
                           [this] { m_follower->changedUnderWrite(); }})
{
    setObjectName("main");
    setWindowTitle("main");
    // Only when the platform supplies no screens does the system list fill in, before
    // buildAutomation reads displayScreens().
    if (!m_services.screens)
        m_services.screens = systemDisplayScreens();
    // The dialogs must exist before buildConsole, because its hooks and the stage keep references
    // to them.
    m_dialogs = std::make_unique<ConsoleDialogs>(this);
    buildConsole();
    // wireMenus uses m_stage, m_playlists, m_clipFiles and m_clipCommands, so it can only run
    // after buildConsole.
    wireMenus();
    // The key handler reads the selected channel and selects layers through these callbacks, at
    // the time each key arrives.
    m_keys = new ConsoleKeys({this,
                              m_regions->transport,
                              {m_regions->panels[0], m_regions->panels[1]},
                              m_regions->library->clipGrid(),
                              [this] { return state().selectedChannel; },
                              [this](int channel) { selectLayer(channel); }},
                             this);
    // The lists are read again only when the operator is idle; otherwise the change is left for
    // the next trigger.
    const auto readAgainWhenFree = [this] {
        if (!operatorBusy())
            m_lists->readAgain();
    };
    // What other seats change shows within a second or two, without a gesture.
    m_follower = new ShowFollower(
        m_database, [this] { return operatorBusy(); }, readAgainWhenFree, this);
    // Coming back to the console shows what other workstations changed meanwhile.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this, readAgainWhenFree](Qt::ApplicationState to) {
                // The reread is queued rather than run at once, so it happens after the activation
                // itself has been handled.
                if (to == Qt::ApplicationActive)
                    QTimer::singleShot(0, this, readAgainWhenFree);
            });
}

// The console also counts as busy before FormShow sets m_shown and after closing, so the follower
// never rereads into a console that is not shown or that is being torn down.
bool MainWindow::operatorBusy() const
{
    // A dialog open, a menu open, a button held, clips being added, a change being written.
    return !m_shown || m_closed || m_database.isWriteOpen() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton ||
           addingClips();
}

MainWindow::~MainWindow()
{
    // The players stop, and report to no one, before the channels and the engine go.
    m_channels->detachPlayers();
    // Players are detached even when closeEvent already did so in FormCloseQuery.
    FormDestroy();
}

void MainWindow::buildConsole()
{
    // The menu comes first, because the regions and every later wireMenus call take it.
    m_menu = new MainMenu(menuBar());
    m_playlists = new Playlists(m_database, m_write, *this, this);
    m_clipCommands = new ClipCommands(m_database, m_write, *this, *m_playlists, this);

    m_regions = std::make_unique<ConsoleRegions>(*this, m_database, m_write, m_settings,
                                                 *m_playlists, *m_menu);
    // Each panel's layer button gets its channel number as its id, so idClicked passes that
    // channel straight to selectLayer.
    auto* layers = new QButtonGroup(this);
    for (ChannelPanel* panel : m_regions->panels) {
        layers->addButton(panel->layerButton(), panel->channel());
        // Clicking the preview of the already selected channel changes nothing.
        connect(panel, &ChannelPanel::previewClicked, this, [this](int channel) {
            if (channel != state().selectedChannel)
                selectLayer(channel);
        });
    }
    panel(2)->layerButton()->setChecked(true); // layer B is selected in a fresh console
    connect(layers, &QButtonGroup::idClicked, this, &MainWindow::selectLayer);
    connect(m_regions->transport, &TransportBar::settingsWriteFailed, this,
            [this](const QString& message) { showError(message); });

    m_engine = new PlayoutEngine(this);
    connect(m_engine, &PlayoutEngine::stageChanged, m_regions->mixer,
            [this] { m_regions->mixer->showStageOnAir(m_engine->snapshot().stage); });

    // ClipFiles gets its dialogs, its defaults and its refresh through callbacks that read the
    // preferences page each time they are called. A later change of default aspect, status or
    // resolution therefore applies to the next clips added.
    m_clipFiles = new ClipFiles(
        m_database.playlist, *m_playlists, *m_regions->clipAdding, m_settings,
        {[this](const QString& folder) { return m_dialogs->chooseMediaFiles(folder); },
         [this] { return chooseMediaFile(); },
         [this] {
             return ClipAdder::Defaults{m_regions->pages->preferences()->defaultAspect(),
                                        m_regions->pages->preferences()->defaultStatus()};
         },
         [this] { return m_regions->pages->preferences()->convertResolution(); },
         [this](const QString& playlist) { AggiornaElementi(1, playlist, onAirStageName(), 0, 1); },
         [this](const QString& text) { showError(text); },
         [this](const QString& text) { showStatus(text); }},
        this);

    DatasetGrid* clips = m_regions->library->clipGrid();
    connect(clips, &DatasetGrid::cursorMoved, this,
            [this] { m_regions->pages->clipInformation()->showClip(m_database.playlist); });
    // Activating a clip row, for example by a double click, presses the transport's Load button.
    connect(clips, &DatasetGrid::rowActivated, m_regions->transport->load(), &QPushButton::click);
    connect(m_regions->pages->preferences(), &PreferencesPage::handBackFocus, clips,
            [clips] { clips->setFocus(); });
    connect(m_regions->mixer, &MixerPanel::handBackFocus, clips, [clips] { clips->setFocus(); });
    m_lists = new ShowLists(
        m_database, *m_playlists,
        {m_regions->playlistButtons, m_regions->library, m_regions->pages->stage(),
         m_regions->transport, m_regions->pages->clipInformation()},
        {[this](const QString& text) { showError(text); },
         [this](const QString& text) { showStatus(text); }, [this] { return onAirStageName(); },
         [this] {
             // The null check is needed because ShowLists is built before buildAutomation creates
             // m_automation.
             if (m_automation)
                 m_automation->reload();
         }},
        this);
    connect(m_playlists, &Playlists::currentChanged, m_lists, &ShowLists::showClips);
    connect(m_playlists, &Playlists::destinationChanged, m_regions->transport,
            &TransportBar::showDestination);
    connect(m_regions->transport, &TransportBar::destinationCleared, m_playlists,
            &Playlists::clearDestination);

    // These hooks dereference m_stage and m_automation when they are called, and both are created
    // only further down. They therefore rely on the channels not firing them before buildConsole
    // returns.
    PlaybackChannels::Hooks channelHooks{
        [this](int channel) { m_stage->applyClipStage(channel); },
        [this](int id, bool atStart) { m_automation->runClipAction(id, atStart); },
        [this](int clip) { m_lists->refreshAfterWrite(clip); },
        [this](const QString& name) { return m_lists->selectStage(name); }};
    m_channels = new PlaybackChannels(*m_engine, m_database, m_write, *this, channelHooks,
                                      m_regions->panels[0], m_regions->panels[1],
                                      m_regions->channelControls(),
                                      {{m_menu->action("Options/Render video/Default"),
                                        m_menu->action("Options/Render video/Direct Draw"),
                                        m_menu->action("Options/Render video/GDI")},
                                       {m_menu->action("Options/Render audio/Default"),
                                        m_menu->action("Options/Render audio/Direct SOUND"),
                                        m_menu->action("Options/Render audio/wave Out")},
                                       m_menu->action("Options/Support Audio 5.1")},
                                      this);
    connect(m_clipCommands, &ClipCommands::clipRenamed, m_engine, &PlayoutEngine::renameClip);
    m_stage =
        new ConsoleStage({m_database, m_write, currentStage, screenDpi, *m_regions->pages->stage(),
                          *m_regions->pages->testPatterns(), *m_regions->pages->preferences(),
                          *m_regions->library, *m_lists, *m_engine, *m_channels, *m_dialogs, *this},
                         {[this](const QString& text) { showError(text); },
                          [this](const QString& text) { m_dialogs->inform(text); },
                          [this](bool on) { setLevelMeters(on); },
                          [this](const QString& text) { showStatus(text); }},
                         this);
    // Automation is built last, because it takes the channels, playlists, library and preferences
    // made above.
    buildAutomation();
}

void MainWindow::buildAutomation()
{
    // The two ConsoleDialogs references fill two separate roles in the automation's dependencies.
    // The question hook returns the operator's yes or no to the command that asked it.
    m_automation = new ConsoleAutomation(
        {m_database, m_write, m_settings, m_services.midi.get(), *m_menu, *m_engine, *m_channels,
         *m_playlists, *m_regions->library, *m_regions->pages->preferences(), displayScreens(),
         m_regions->commandControls(), *m_dialogs, *m_dialogs, this},
        {[this](const QString& text) { showError(text); },
         [this](const QString& text) { showStatus(text); },
         [this](const QString& text) { m_dialogs->errorWithoutWaiting(text); },
         [this](const QString& question) { return askYesNo(question); },
         [this](int clip, int action, int connection) {
             m_lists->refreshKeeping(clip, action, connection);
         },
         [this](int id) { m_lists->selectAction(id); },
         [this](int channel) { m_stage->applyClipStage(channel); },
         [this](bool on) { setLevelMeters(on); }},
        this);
}

void MainWindow::eseguiScript(const QString& testo)
{
    m_automation->interpreter().eseguiScript(testo);
}

void MainWindow::setFullScreenMode(bool full)
{
    // The mode changes only when it differs from the current one, but focus returns to the clip
    // grid on every call.
    if (full != m_fullScreen) {
        m_fullScreen = full;
        // Full screen, the playlist buttons and the action pad show as many rows as the
        // screen's height holds beside the rest; windowed, six and three.
        m_regions->setFullScreen(full);
        // The action pad may not exist, in which case only the regions are resized.
        if (ActionPad* pad = m_automation->pad())
            pad->setFullScreen(full);
        full ? showFullScreen() : showNormal();
    }
    m_regions->library->clipGrid()->setFocus();
}

void MainWindow::wireMenus()
{
    connect(m_menu->closeQuillon(), &QAction::triggered, this, &QWidget::close);
    // Console modes: each ignores a click on the mode already chosen.
    connect(m_menu->action("Options/Interface/Fullscreen mode"), &QAction::triggered, this,
            [this] { setFullScreenMode(true); });
    connect(m_menu->action("Options/Interface/Windowed mode"), &QAction::triggered, this,
            [this] { setFullScreenMode(false); });
    m_stage->wireMenu(*m_menu);
    m_playlists->wireMenus(*m_menu, *m_regions->library->clipMenu());
    m_clipFiles->wireMenus(*m_menu, *m_regions->library->clipMenu());
    m_clipCommands->wireMenus(*m_menu, *m_regions->library->clipMenu(),
                              *m_regions->playlistButtons->menu());

    // DesktopSettings wires its own entries statically, without any console state.
    DesktopSettings::wireMenu(*m_menu);
}

void MainWindow::addClips(const QStringList& files)
{
    m_clipFiles->add(files);
}

bool MainWindow::addingClips() const
{
    return m_regions->clipAdding->busy();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; whether each one is a local file is checked on
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList files;
    // Non-local URLs are dropped silently. A drop with none left still calls addClips with an
    // empty list.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    // The drop is accepted before adding, so the drag source is not kept waiting while the clips
    // are added.
    event->acceptProposedAction();
    addClips(files);
}

void MainWindow::selectLayer(int channel)
{
    // The stored selection changes first, so the filter load and the key handler already see the
    // new channel, and then the buttons and panel highlights follow.
    state().selectedChannel = channel;
    m_channels->ImpostaFiltri(channel);
    panel(channel)->layerButton()->setChecked(true);
    for (ChannelPanel* panel : m_regions->panels)
        panel->setSelected(panel->channel() == channel);
}

bool MainWindow::askYesNo(const QString& question)
{
    return m_dialogs->askYesNo(question);
}

std::optional<QString> MainWindow::askText(const QString& caption, const QString& text,
                                           int maxLength)
{
    return m_dialogs->askText(caption, text, maxLength);
}

QString MainWindow::onAirStageName() const
{
    return currentStage.nome;
}

void MainWindow::showWarning(const QString& text)
{
    m_dialogs->showWarning(text);
}

void MainWindow::showFault(const QString& text)
{
    // A fault is both logged and shown without blocking, so a channel reporting it is not held up
    // by a modal box.
    qWarning().noquote() << text;
    m_dialogs->warningWithoutWaiting(text);
}

void MainWindow::showStatus(const QString& text)
{
    // The message clears itself after 15000 ms, that is 15 seconds.
    statusBar()->showMessage(text, 15000);
}

std::optional<QString> MainWindow::chooseMediaFile()
{
    return m_dialogs->chooseMediaFile();
}

void MainWindow::setLevelMeters(bool on)
{
    // The flag is kept for levelMetersOn, and the channels start or stop their meters.
    m_levelMeters = on;
    m_channels->livello(on);
}

void MainWindow::showError(const QString& text)
{
    m_dialogs->showError(text);
}

bool MainWindow::AggiornaElementi(int xPlaylist, const QString& xLista, const QString& xLayout,
                                  int xPreset, int Xconn)
{
    return m_lists->refresh(xPlaylist, xLista, xLayout, xPreset, Xconn);
}

bool MainWindow::FormCreate()
{
    // With Version "2.0" the application name is "Quillon 2.0", and the title shows it after two
    // spaces.
    const QString product = QStringLiteral("Quillon %1").arg(Version);
    QCoreApplication::setApplicationName(product);
    setWindowTitle("  " + product);

    bool dpiOk = false;
    // A missing file yields "96", and the line is trimmed before parsing, so " 120" gives 120. A
    // non-number, 0 or a negative value leaves screenDpi at its initial 96 and only logs.
    const int dpi = m_settings.readFirstLineOrWarn(SettingsFile::ScreenDpi, "96")
                        .value_or("96")
                        .trimmed()
                        .toInt(&dpiOk);
    if (dpiOk && dpi > 0)
        screenDpi = dpi;
    else
        qWarning().noquote() << "screenDPI is not a whole number; using 96";

    setAcceptDrops(true);

    // The database name is the line followed directly by the file name: no separator is
    // added, so a line without its trailing separator names another file.
    const QString directory =
        m_settings.readFirstLineOrWarn(SettingsFile::Setting, m_settings.cacheDir())
            .value_or(m_settings.cacheDir());
    m_database.setDatabaseName(directory + ShowDatabase::FileName);
    // If the database fails to open, the reason is logged and shown, and false tells the caller
    // not to run the console. No list is read and the follower never starts.
    try {
        m_database.openRead();
    } catch (const DatabaseError& error) {
        const QString reason = openFailureReason(m_database.databaseName(), error.message());
        qWarning().noquote() << "Cannot open" << m_database.databaseName() << ":" << reason;
        showError("Database Error\n\n" + reason);
        return false;
    }

    // The first stage row, if there is any, becomes the current on-air stage before the lists are
    // read, because the list refresh asks for onAirStageName().
    m_database.layoutdb1.first();
    if (!m_database.layoutdb1.isEmpty())
        currentStage.copiaLayout(m_database.layoutdb1);
    m_lists->reload();
    m_playlists->showFirst();

    m_regions->transport->restoreSwitches();

    m_regions->pages->preferences()->showLocalAddress();

    m_channels->startEmpty();
    // The trailing '/' lets callers append a file name directly.
    m_tempDirectory = QDir::tempPath() + '/';

    // Without a loader, or when it yields nothing, automation is restored with a null library.
    m_artNetLibrary = m_services.loadArtNet ? m_services.loadArtNet() : nullptr;
    m_automation->restore(m_artNetLibrary.get());

    // With no capture service, the live video page gets an empty device list.
    m_regions->pages->liveVideo()->setCaptureDevices(
        m_services.capture ? m_services.capture->videoDevices() : QStringList());
    m_regions->pages->setCurrentIndex(0);
    m_regions->library->setCurrentIndex(0);
    // The follower starts last, on the name that actually opened. It still rereads nothing until
    // FormShow sets m_shown.
    m_follower->start(m_database.databaseName());
    return true;
}

void MainWindow::FormShow(const ConsoleWindows& windows)
{
    // From here on operatorBusy can turn false, so follower rereads become possible.
    m_shown = true;
    m_dialogs->attach(windows.nuovoTesto, windows.addAction, windows.addConnection);
    m_automation->attach(windows.fAzioni, windows.elencoMIDI, windows.elencoDMX);
    m_regions->library->wireMappers(windows.elencoMIDI, windows.elencoDMX, *m_menu,
                                    m_database.dbAzioni);
    m_stage->attach(windows.playout0, windows.playout, windows.playoutB, windows.layersetup);
    // The channels attach to outputs only when both output windows exist.
    if (windows.playout && windows.playoutB)
        m_channels->attachOutputs(windows.playout, windows.playoutB);
    m_regions->pages->liveVideo()->attach(
        {[windows](int channel) { return channel == 2 ? windows.playoutB : windows.playout; },
         nullptr,
         [this](const QString& caption, const QString& text) {
             return m_dialogs->askText(caption, text, 0);
         },
         [this](const QString& text) { m_dialogs->showError(text); },
         [this](const QString& text) { m_dialogs->warningWithoutWaiting(text); }},
        m_services.capture.get());
    m_regions->library->clipGrid()->setRowHeight(30);
    m_regions->library->connectionGrid()->setRowHeight(30);
    if (FilterPanel* filters = windows.filtri) {
        connect(m_channels, &PlaybackChannels::filtersLoaded, filters, &FilterPanel::showChannel);
        connect(m_channels, &PlaybackChannels::channelEmptied, filters,
                [filters] { filters->publishMarks(); });
    }
    // The filter panel and the action pad are each docked only if they exist.
    for (QWidget* window :
         {static_cast<QWidget*>(windows.filtri), static_cast<QWidget*>(windows.fAzioni)})
        if (window)
            m_regions->pages->dock(window);
    // Centred on the primary screen, as large as a console wants to be and leaving room for
    // the window's title bar.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The console needs its scroll area's minimum size plus the menu bar and status bar heights.
    const QSize console =
        static_cast<QScrollArea*>(centralWidget())->widget()->minimumSizeHint() +
        QSize(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    // For example, with an available screen of 1920 by 1040 and a console needing 1700 by 900, the
    // result is 1880 by 1000. That size is bounded by 1920 by 1000, which leaves room for the
    // 40-pixel title bar.
    resize(QSize(1880, 1000).expandedTo(console).boundedTo(screen.size() - QSize(0, TitleBarRoom)));
    // Shifting up by half of TitleBarRoom, 20 pixels, centres the window together with its frame.
    move(screen.center() - rect().center() - QPoint(0, TitleBarRoom / 2));
    show();
    // The console goes behind the output windows, as the header promises.
    lower();
    // On-air automation starts only once everything is attached and shown.
    m_automation->startOnAir();
}

void MainWindow::reset_info(int channel)
{
    m_channels->reset_info(channel);
}

void MainWindow::closeWithoutAsking()
{
    // With the flag cleared, closeEvent skips the on-air question.
    m_askBeforeClosing = false;
    close();
}

// A second close after teardown skips both the question and the teardown, but still accepts and
// quits.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ctrl+X is everyone's "cut": closing by accident must not end the show on air.
    if (!m_closed && m_askBeforeClosing && m_engine->snapshot().holdsAClip() &&
        !askYesNo("Clips are on air. Close Quillon?")) {
        event->ignore();
        return;
    }
    // Clip adding is abandoned on every accepted close, including repeated ones.
    m_regions->clipAdding->abandon();
    if (!m_closed) {
        FormCloseQuery();
        FormClose();
        m_closed = true;
    }
    event->accept();
    // The output windows are top-level windows too: closing the console ends the program.
    QCoreApplication::quit();
}

void MainWindow::FormCloseQuery()
{
    // Automation stops before the Art-Net library it was restored with is released.
    m_automation->stop();
    m_follower->stop();
    m_keys->stop();
    m_artNetLibrary.reset();
    m_channels->detachPlayers();
}

void MainWindow::FormClose()
{
    // MIDI is released and both database sides close only after FormCloseQuery has stopped
    // everything that reads or writes them.
    m_services.midi.reset();
    m_database.closeRead();
    m_database.closeWrite();
}

void MainWindow::FormDestroy()
{
    setAcceptDrops(false);
}

VideoLoopRender& MainWindow::loopRender()
{
    // The render belongs to ClipFiles, so this reference is valid only while the console lives.
    return m_clipFiles->loopRender();
}

LiveVideoPage& MainWindow::liveVideo()
{
    return *m_regions->pages->liveVideo();
}
