/*
 * Connects the console's transport buttons, option switches, render menu and channel panels to the
 * PlayoutEngine, and shows the engine's reports on the two ChannelPanels. The constructor builds
 * the ChannelMixer, the ChannelHooks and one ColourBars per channel, then wires the buttons,
 * copies switch states into the engine's LoadOptions and binds engine signals to the panels. State
 * is shared through the engine's ChannelState: selectedChannel picks the channel the transport
 * buttons act on, handlersArmed gates several click handlers, and clipSettings holds each loaded
 * clip's stored values. Engine calls made from buttons sit between livello(false) and
 * livello(true), and clip row edits go through writeClip.
 */
#include "channels/playback_channels.h"

#include "channels/channel_hooks.h"
#include "channels/channel_mixer.h"
#include "channels/channel_panel.h"
#include "channels/colour_bars.h"
#include "channels/position_bar.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "engine/playout_engine.h"
#include "engine/video_filter_text.h"
#include "media/ff_player.h"
#include "shared/bmp_file.h"
#include "shared/media_time.h"
#include "shared/player_wait.h"
#include "show/clip_columns.h"
#include "stage/output_window.h"
#include "stage/video_surface.h"
#include "ui/dataset_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <cmath>
#include <stdexcept>

// A 1920x1080 picture gives 127 x (1080*127/1920 = 71), so 127x71. A 1080x1920 picture gives
// (1080*77/1920 = 43) x 77. A square picture falls to the second branch and gives 77x77.
QSize snapshotIconSize(const QSize& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    if (h < w)
        return {127, std::max(1, h * 127 / w)};
    return {std::max(1, w * 77 / h), 77};
}

PlaybackChannels::PlaybackChannels(PlayoutEngine& engine, ShowDatabase& database,
                                   WriteOperation& write, ChannelsHost& host, Hooks hooks,
                                   ChannelPanel* panelA, ChannelPanel* panelB, Controls controls,
                                   RenderMenu menu, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_database(database)
    , m_write(write)
    , m_host(host)
    , m_consoleHooks(std::move(hooks))
    , m_playlist(database.playlist)
    , m_panels{panelA, panelB}
    , m_controls(controls)
    , m_menu(menu)
{
    // m_playlist is a member, so the pointer the engine keeps stays valid for this object's
    // lifetime.
    m_engine.setPlaylist(&m_playlist);
    // The panels are filled into the mix controls before the mixer is built from them.
    for (const int channel : {1, 2})
        m_controls.mix[channel - 1].panel = panel(channel);
    ChannelState& state = m_engine.state();
    // The mixer calls back into btnResumeClick to play, and shares the handlersArmed flag with
    // this class.
    m_mixer = new ChannelMixer(
        m_engine, m_controls.mix[0], m_controls.mix[1], {m_controls.automaticPlay},
        [this] { btnResumeClick(); }, state.handlersArmed, this);

    m_hooks = new ChannelHooks(
        [this](int channel, MeterLevels levels) {
            panel(channel)->showMeters(levels.left, levels.right);
        },
        this);
    // Each player is attached to the meter hooks once, here. The lambda above routes its levels to
    // the matching panel.
    for (const int channel : {1, 2}) {
        m_colourBars[channel - 1] = new ColourBars(panel(channel)->colourControls(), m_engine,
                                                   channel, state.handlersArmed, this);
        m_hooks->attach(ThePlayer(channel));
    }
    // These three run last because the slots they connect use the mixer, the hooks and the colour
    // bars built above.
    wireControls();
    bindOptions();
    bindPanels();
}

void PlaybackChannels::bindOptions()
{
    // Copies the switch's current state into the option at once, then keeps the option in step on
    // every toggle. For example, a ticked "play after load" sets playAfterLoad to true before any
    // toggle.
    const auto follow = [this](QAbstractButton* button, bool LoadOptions::*option) {
        m_engine.options().*option = button->isChecked();
        connect(button, &QAbstractButton::toggled, this,
                [this, option](bool on) { m_engine.options().*option = on; });
    };
    follow(m_controls.playAfterLoad, &LoadOptions::playAfterLoad);
    follow(m_controls.repeatPlaylist, &LoadOptions::repeatPlaylist);
    follow(m_controls.stageActive, &LoadOptions::stageActive);
    follow(m_controls.invert, &LoadOptions::invertVolumes);
    follow(m_controls.loadAspectRatio, &LoadOptions::aspectRatio);
    follow(m_controls.loadSpeedValue, &LoadOptions::speed);
    follow(m_controls.loadFilters, &LoadOptions::filters);
    follow(m_controls.loadVolumeValue, &LoadOptions::volume);

    // Rebuilds the driver choice from the menu. Both drivers start at default, and each checked
    // entry overwrites them in index order, so the last checked entry wins. 5.1 gives 6 audio
    // channels, otherwise 2.
    const auto renderers = [this] {
        const TVideoDriver videoDrivers[3] = {vdDefault, vdDirectDraw, vdGDI};
        const TAudioDriver audioDrivers[3] = {adDefault, adDirectSound, adWaveOut};
        LoadOptions& now = m_engine.options();
        now.videoDriver = vdDefault;
        now.audioDriver = adDefault;
        for (int i = 0; i < 3; ++i) {
            if (m_menu.video[i]->isChecked())
                now.videoDriver = videoDrivers[i];
            if (m_menu.audio[i]->isChecked())
                now.audioDriver = audioDrivers[i];
        }
        now.audioChannels = m_menu.support51->isChecked() ? 6 : 2;
    };
    // The menu's state at construction reaches the engine before any toggle.
    renderers();
    for (QAction* action : {m_menu.video[0], m_menu.video[1], m_menu.video[2], m_menu.audio[0],
                            m_menu.audio[1], m_menu.audio[2], m_menu.support51})
        connect(action, &QAction::toggled, this, renderers);

    for (const int c : {1, 2}) {
        ChannelPanel* p = panel(c);
        m_engine.setFiltersOn(c, p->filterOnButton()->isChecked());
        m_engine.setDeinterlace(c, p->deinterlaceButton()->isChecked());
        connect(p->filterOnButton(), &QAbstractButton::toggled, &m_engine,
                [this, c](bool on) { m_engine.setFiltersOn(c, on); });
        connect(p->deinterlaceButton(), &QAbstractButton::toggled, &m_engine,
                [this, c](bool on) { m_engine.setDeinterlace(c, on); });
        for (QPushButton* aspect : p->aspectButtons()) {
            // The initially checked aspect button is pushed without the handlersArmed check. Later
            // clicks apply only while handlers are armed.
            if (aspect->isChecked())
                m_engine.setAspectRatio(c, aspect->text());
            connect(aspect, &QPushButton::clicked, this, [this, c, aspect] {
                if (m_engine.state().handlersArmed)
                    m_engine.setAspectRatio(c, aspect->text());
            });
        }
    }
}

void PlaybackChannels::bindPanels()
{
    connect(&m_engine, &PlayoutEngine::clipChanged, this, [this](int c) {
        const ChannelSnapshot& now = m_engine.channel(c);
        // An empty title shows "Add a clip", and a channel with no end status shows empty text.
        panel(c)->showTitle(now.title.isEmpty() ? QStringLiteral("Add a clip") : now.title);
        panel(c)->setEndStatus(now.endStatus ? endStatusWord(*now.endStatus) : QString());
    });
    connect(&m_engine, &PlayoutEngine::playChanged, this,
            [this](int c) { panel(c)->showState(m_engine.channel(c).play); });
    connect(&m_engine, &PlayoutEngine::pictureChanged, this, [this](int c) {
        const ChannelSnapshot& now = m_engine.channel(c);
        ChannelPanel* p = panel(c);
        // setChecked emits toggled, so these calls also reach the engine setters connected in
        // bindOptions. An aspect button is checked only when its text equals the engine's ratio;
        // with no match, the buttons stay as they are.
        p->deinterlaceButton()->setChecked(now.deinterlace);
        p->filterOnButton()->setChecked(now.filtersOn);
        for (QPushButton* aspect : p->aspectButtons())
            if (aspect->text() == now.aspectRatio)
                aspect->setChecked(true);
    });
    for (const int c : {1, 2})
        connect(panel(c), &ChannelPanel::endStatusClicked, &m_engine,
                [this, c] { m_engine.cycleEndStatus(c); });

    connect(&m_engine, &PlayoutEngine::soundChanged, this,
            [this](int c) { panel(c)->showSound(m_engine.channel(c)); });
    for (int c : {1, 2})
        connect(panel(c), &ChannelPanel::prelistenClicked, this,
                [this](int channel, bool on) { m_engine.sound().setPrelistening(channel, on); });
    connect(&m_engine, &PlayoutEngine::cleared, this, &PlaybackChannels::showCleared);
    connect(&m_engine, &PlayoutEngine::loading, this, &PlaybackChannels::showLoading);
    connect(&m_engine, &PlayoutEngine::opened, this, &PlaybackChannels::showOpened);
    connect(&m_engine, &PlayoutEngine::positionChanged, this, [this](int c) {
        ChannelPanel* p = panel(c);
        p->showPosition(m_engine.channel(c).position, m_engine.channel(c).length);
        // The preview frame is fetched only while the panel's preview is on, at the panel's
        // preview size.
        if (p->previewOn())
            p->showPreview(ThePlayer(c)->CurrentFrame(p->previewSize()));
    });
    connect(&m_engine, &PlayoutEngine::cued, this, [this](int c) {
        ChannelPanel* p = panel(c);
        p->showCountdown(m_engine.channel(c).position, m_engine.channel(c).length);
        if (p->previewOn())
            p->showPreview(ThePlayer(c)->CurrentFrame(p->previewSize()));
    });
    connect(&m_engine, &PlayoutEngine::playerStopped, this, [this](int c, bool pictureKept) {
        panel(c)->clearPreview();
        OutputWindow* window = m_windows[c - 1];
        // Its own colour, not the last picture; a re-opening or a next clip keeps the picture.
        if (window && m_engine.options().stageActive && !pictureKept)
            window->showOwnColour();
    });
    // End actions run with atStart false; btnResumeClick runs the start action with true.
    connect(&m_engine, &PlayoutEngine::endActionDue, this,
            [this](int action) { m_consoleHooks.runClipAction(action, false); });
    connect(&m_engine, &PlayoutEngine::refused, this,
            [this](const QString& text) { m_host.showError(text); });
    connect(&m_engine, &PlayoutEngine::fault, this,
            [this](const QString& text) { m_host.showFault(text); });
}

PlaybackChannels::~PlaybackChannels() = default;

void PlaybackChannels::detachPlayers()
{
    m_engine.detachPlayers();
}

void PlaybackChannels::wireControls()
{
    connect(m_controls.load, &QPushButton::clicked, this, &PlaybackChannels::btnPlayAClick);
    connect(m_controls.play, &QPushButton::clicked, this, &PlaybackChannels::btnResumeClick);
    connect(m_controls.stop, &QPushButton::clicked, this, &PlaybackChannels::btnStopAClick);
    connect(m_controls.pause, &QPushButton::clicked, this, &PlaybackChannels::btnPauseAClick);
    connect(m_controls.snapshot, &QAbstractButton::clicked, this,
            &PlaybackChannels::SpeedButton1Click);
    connect(m_controls.setStartPoint, &QAbstractButton::clicked, this,
            [this] { btnSetStartPointClick(1); });
    connect(m_controls.resetStartPoint, &QAbstractButton::clicked, this,
            [this] { btnSetStartPointClick(0); });
    // "RESTART": the selected channel back to the file's beginning (not the start point); a
    // paused player stays paused.
    connect(m_controls.restart, &QAbstractButton::clicked, this, [this] {
        // The level hooks stay off while the engine restarts the selected channel.
        livello(false);
        m_engine.restart(state().selectedChannel);
        livello(true);
    });

    for (const int channel : {1, 2}) {
        ChannelPanel* p = panel(channel);
        connect(p->stepFrameButton(), &QPushButton::clicked, &m_engine,
                [this, channel] { m_engine.stepFrame(channel); });
        connect(p->saveClipButton(), &QPushButton::clicked, this,
                [this, channel] { btnSaveClipClick(channel); });
        // The next picture shows the flip.
        for (const bool flip : {false, true})
            connect(flip ? p->verticalFlipOnButton() : p->verticalFlipOffButton(),
                    &QPushButton::clicked, this, [this, channel, flip] {
                        if (state().handlersArmed)
                            ThePlayer(channel)->setVerticalFlip(flip);
                    });
        PositionBar* bar = p->positionBar();
        // Both signals lead to seekFromBar, which ignores values while the slider is dragged, so
        // the release performs the seek.
        connect(bar, &QSlider::valueChanged, this, [this, channel] { seekFromBar(channel); });
        connect(bar, &QSlider::sliderReleased, this, [this, channel] { seekFromBar(channel); });
    }

    // Direct Draw has no preview: choosing it turns both previews off, and a preview turned
    // on while it is chosen goes off again.
    connect(m_menu.video[1], &QAction::triggered, this, [this] {
        panel(1)->setPreview(false);
        panel(2)->setPreview(false);
    });
    for (const int channel : {1, 2}) {
        // The preview button can still turn the preview on under Direct Draw; this handler turns
        // it straight off again.
        connect(panel(channel)->previewOnButton(), &QPushButton::clicked, this, [this, channel] {
            if (directDraw())
                panel(channel)->setPreview(false);
        });
        connect(panel(channel)->previewOffButton(), &QPushButton::clicked, this,
                [this, channel] { panel(channel)->clearPreview(); });
    }
    // Ticking 5.1 triggers the Direct Draw entry, which turns both previews off through the
    // handler above.
    connect(m_menu.support51, &QAction::triggered, this, [this](bool checked) {
        if (checked)
            m_menu.video[1]->trigger();
    });
}

void PlaybackChannels::attachOutputs(OutputWindow* windowA, OutputWindow* windowB)
{
    m_windows[0] = windowA;
    m_windows[1] = windowB;
    // A channel without a window gets a null sink.
    for (const int channel : {1, 2})
        m_engine.setSink(channel,
                         m_windows[channel - 1] ? m_windows[channel - 1]->surface() : nullptr);
    m_mixer->attachWindows(windowA, windowB);
}

void PlaybackChannels::holdPicture(int channel, bool holds)
{
    // Any channel other than 2 maps to window A.
    OutputWindow* window = m_windows[channel == 2 ? 1 : 0];
    if (!window)
        return;
    window->setHoldsPicture(holds);
    // Layer B lies above layer A, also when A's window appears after B's.
    if (channel == 1 && m_windows[1] && m_windows[1]->isSeen())
        m_windows[1]->raise();
}

TFFPlayer* PlaybackChannels::ThePlayer(int channel) const
{
    return m_engine.player(channel);
}

VideoSink* PlaybackChannels::TheHandle(int channel) const
{
    return m_engine.sink(channel);
}

QSlider* PlaybackChannels::TheTrackBar(int channel) const
{
    return panel(channel)->positionBar();
}

QSlider* PlaybackChannels::TheSpeed(int channel) const
{
    return panel(channel)->speedSlider();
}

QSlider* PlaybackChannels::TheVolume(int channel) const
{
    return panel(channel)->volumeSlider();
}

// Callers switch the level hooks off before engine calls that change a player and back on after
// them.
void PlaybackChannels::livello(bool on)
{
    m_engine.setLevelHooks(on);
}

bool PlaybackChannels::directDraw() const
{
    return m_menu.video[1]->isChecked();
}

void PlaybackChannels::btnPlayAClick()
{
    loadClip(state().selectedChannel);
}

void PlaybackChannels::loadClip(int c)
{
    ReadDataset& clip = m_database.playlist;
    if (clip.isEmpty())
        return;
    // Loading is refused while the mixer reports dissolving(1) and nextClipChannel is 0.
    if (m_mixer->dissolving(1) && state().nextClipChannel == 0)
        return;
    m_engine.load(c, readPlaylistClip(clip));
}

void PlaybackChannels::showLoading(int c, const PlaylistClip& clip)
{
    ChannelPanel* p = panel(c);
    // click() runs the button's clicked handlers but toggles a checkable button, which could
    // uncheck it; setChecked(true) ensures it ends checked.
    m_controls.patternOff->click();
    m_controls.patternOff->setChecked(true);
    p->clearPreview();
    // Under Direct Draw both previews go off whatever the clip stores; otherwise the clip's own
    // preview flag is used.
    if (directDraw()) {
        panel(1)->setPreview(false);
        panel(2)->setPreview(false);
    } else {
        p->setPreview(clip.preview);
    }
    const ClipSettings& s = state().clipSettings[c];
    p->showStartPoint(s.FIn);
    // The warning appears only when the stage is missing and FMonitor is 1.
    if (!m_consoleHooks.selectStage(s.FNomeLayout) && s.FMonitor == 1)
        m_host.showWarning("Stage " + s.FNomeLayout + " not found");
    p->setVerticalFlip(clip.verticalFlip);
    p->transitionTime()->setValue(clip.transitionTime);
    if (m_engine.options().filters)
        ImpostaFiltri(c);
    holdPicture(c, true);
    // Kept for showOpened, which shows this stored ratio when "load aspect ratio" is on.
    m_loadedAspect[c - 1] = clip.aspectRatio;
    // A clip that follows at a "NEXT CLIP" end: the playlist's cursor goes to it.
    ReadDataset& clips = m_database.playlist;
    // The cursor moves only when it is on a different clip and locate finds the loaded one; then
    // the grid scrolls to it.
    if (!clips.isEmpty() && clips.integer("codice") != clip.clip &&
        clips.locate("codice", clip.clip))
        m_controls.clipGrid->showCursor();
}

bool PlaybackChannels::clipOpen(int channel) const
{
    return m_engine.clipOpen(channel);
}

void PlaybackChannels::startEmpty()
{
    reset_info(1);
    reset_info(2);
    // Only Player A's aspect is set here.
    m_engine.setAspectRatio(1, QStringLiteral("Original"));
    for (ChannelPanel* panel : m_panels) {
        panel->volumeSlider()->setRange(0, 100);
        panel->volumeSlider()->setValue(0);
        // After each volume reset the mixer recomputes from the slider's new value.
        m_mixer->volumeSliderChanged(panel->channel());
        panel->transitionTime()->setValue(2);
    }
    state().selectedChannel = 2;
    // Handlers are armed only after the panels hold their starting values. Checking the default
    // menu entries below then fires the renderer update.
    state().handlersArmed = true;
    m_menu.video[0]->setChecked(true);
    m_menu.audio[0]->setChecked(true);
}

void PlaybackChannels::reset_info(int channel)
{
    m_engine.clear(channel);
}

void PlaybackChannels::showCleared(int channel)
{
    panel(channel)->resetInfo();
    // The colour bars show the channel's values: neutral, or those kept when filters are not
    // loaded with clips (moving the bars to neutral would write neutral values back).
    m_colourBars[channel - 1]->show();
    emit channelEmptied(channel);
}

void PlaybackChannels::ImpostaFiltri(int channel)
{
    const ClipSettings& s = state().clipSettings[channel];
    m_colourBars[channel - 1]->show();
    // The slider shows the inverse of FAlpha; an FAlpha of 55 shows 200.
    panel(channel)->alphaSlider()->setValue(255 - s.FAlpha);
    // The filter panel shows the selected channel; a chain in the other one leaves it there.
    if (channel == state().selectedChannel)
        emit filtersLoaded(channel);
}

bool PlaybackChannels::applyFilterSettings(int c, const ClipSettings& wanted, bool armedOff)
{
    return m_engine.applyFilterSettings(c, wanted, armedOff);
}

void PlaybackChannels::showOpened(int c, qint64 duration, int frameWidth, int frameHeight)
{
    ChannelPanel* p = panel(c);
    TFFPlayer* player = ThePlayer(c);
    const ClipSettings& s = state().clipSettings[c];
    livello(false);
    p->showFormat(player->FormatName());
    // Streams without a picture (frame width 0) keep their aspect text. Otherwise the panel shows
    // the stored ratio when "load aspect ratio" is on, or else the player's ratio with two
    // decimals, such as 1.78.
    if (frameWidth > 0)
        p->showAspect(m_engine.options().aspectRatio
                          ? m_loadedAspect[c - 1]
                          : QString::number(player->VideoAspect(), 'f', 2));
    p->showDuration(s.FDuration);
    p->showResolution(frameWidth, frameHeight);
    p->preparePositionBar(s.FIn, s.FDuration, duration > 0);
    livello(true);
}

void PlaybackChannels::btnResumeClick()
{
    const int c = state().selectedChannel;
    TFFPlayer* player = ThePlayer(c);
    // The message names the channel as A or B.
    if (player->FileName().isEmpty()) { // stopped, or gone black at its end
        m_host.showStatus(QStringLiteral("Player %1: nothing to play, no clip is loaded. Load "
                                         "one with LOAD.")
                              .arg(c == 2 ? 'B' : 'A'));
        return;
    }
    livello(false);
    m_engine.play(c);
    m_consoleHooks.applyClipStage(c);
    // FAzione1 set to -1 means the clip has no start action.
    if (state().clipSettings[c].FAzione1 != -1)
        m_consoleHooks.runClipAction(state().clipSettings[c].FAzione1, true);
    livello(true);
}

void PlaybackChannels::btnStopAClick()
{
    livello(false);
    stopChannel(state().selectedChannel);
    livello(true);
}

void PlaybackChannels::stopChannel(int channel)
{
    m_engine.stop(channel);
    // This must follow the stop so the now-empty layer stops holding a picture.
    holdPicture(channel, false); // "Add a clip": nothing of this channel hides the other layer
}

void PlaybackChannels::btnPauseAClick()
{
    livello(false);
    m_engine.togglePause(state().selectedChannel);
    livello(true);
}

void PlaybackChannels::btnSetStartPointClick(int tag)
{
    const int c = state().selectedChannel;
    writeClip(c, [&](WriteDataset& clip) {
        ClipSettings& s = state().clipSettings[c];
        // Tag 1 stores the player's current PTS and tag 0 resets to 0. The lambda runs only when
        // writeClip finds the clip's row.
        s.FIn = tag == 1 ? ThePlayer(c)->CurrentPTS() : 0;
        clip.setValue("start", QVariant::fromValue(s.FIn));
        panel(c)->showStartPoint(s.FIn);
    });
}

void PlaybackChannels::writeClip(int c, const std::function<void(WriteDataset&)>& edit)
{
    // A channel whose codice is -1 has no row to write, so nothing changes and "SAVED" is not
    // shown.
    const int k = state().codice(c);
    if (k == -1)
        return;
    livello(false);
    // The guard turns the level hooks back on at every exit from here, including an exception out
    // of changeRow.
    const auto hooksOn = qScopeGuard([this] { livello(true); });
    const QString title = m_engine.channel(c).title;
    const bool written = m_write.changeRow(
        QStringLiteral("The clip \"%1\" was not saved").arg(title),
        QStringLiteral("the clip \"%1\"").arg(title), m_database.p, k, [&] { edit(m_database.p); },
        [&] { m_consoleHooks.refreshAfterWrite(k); });
    if (written)
        panel(c)->showSaved();
}

void PlaybackChannels::btnSaveClipClick(int c)
{
    ChannelPanel* p = panel(c);
    writeClip(c, [&](WriteDataset& clip) {
        const QString aspect = m_engine.channel(c).aspectRatio;
        // An empty ratio leaves the stored aspectratio column as it was.
        if (!aspect.isEmpty())
            clip.setValue("aspectratio", aspect);
        const ChannelSnapshot& now = m_engine.channel(c);
        clip.setValue("volume", now.volume);
        writeFilterColumns(clip, state().clipSettings[c]);
        clip.setValue("speed", now.speed);
        // Switch states are written as 1 or 0.
        clip.setValue("preview", p->previewOn() ? 1 : 0);
        clip.setValue("vflip", p->verticalFlipOn() ? 1 : 0);
        clip.setValue("deinterlace", now.deinterlace ? 1 : 0);
        clip.setValue("trxtime", now.transitionTime);
    });
}

void PlaybackChannels::SpeedButton1Click()
{
    const int c = state().selectedChannel;
    // The row is checked before grabbing a frame, so a channel without a clip costs no picture
    // copy.
    if (state().codice(c) == -1)
        return;
    // Nothing on screen, nothing to keep: the stored icon stays.
    const QImage picture = ThePlayer(c)->CurrentFrame();
    if (picture.isNull())
        return;
    // snapshotIconSize already keeps the proportions, so IgnoreAspectRatio scales to exactly that
    // size. The scaled picture is stored as BMP bytes.
    const QByteArray icon = bmpFile(picture.scaled(
        snapshotIconSize(picture.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    writeClip(c, [&](WriteDataset& clip) { clip.setValue("frame", icon); });
}

void PlaybackChannels::seekFromBar(int channel)
{
    ChannelPanel* p = panel(channel);
    PositionBar* bar = p->positionBar();
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    // Values set while FTrackChanging is set, while the slider is held, or while a left or right
    // mouse button is down do not seek.
    if (p->FTrackChanging || bar->isSliderDown() || (held & (Qt::LeftButton | Qt::RightButton)))
        return;
    // This guard keeps the division below from dividing by zero.
    if (bar->maximum() <= 0)
        return;
    const qint64 duration = state().clipSettings[channel].FDuration;
    // The picture at the point asked, not the key picture before it, which may lie seconds
    // earlier.
    m_engine.seek(channel, duration * bar->value() / bar->maximum());
}
