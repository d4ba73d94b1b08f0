/*
 * Builds one StageController and one StageCommands, both parented to this object, and connects the
 * stage page's buttons and the controller's signals to the engine and the playback channels.
 * attach must follow once the output windows and the editor exist. Until then, openEditor returns
 * at once and the pattern page has no layer windows. The StageCommandsHost overrides pass the
 * commands' questions and list refreshes on to the operator questions and the show lists.
 */
#include "core/console_stage.h"

#include "channels/channel_panel.h"
#include "channels/playback_channels.h"
#include "core/main_menu.h"
#include "core/preferences_page.h"
#include "core/show_lists.h"
#include "data/show_database.h"
#include "engine/playout_engine.h"
#include "library/library_pages.h"
#include "media/ff_player.h"
#include "show/current_stage.h"
#include "stage/stage_controller.h"
#include "stage/stage_page.h"
#include "stage/test_pattern_page.h"
#include "ui/dataset_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>

ConsoleStage::ConsoleStage(Parts parts, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_parts(parts)
    , m_hooks(std::move(hooks))
{
    const StagePage::Controls& page = m_parts.page.controls();
    // The controller works on the stage dataset and the current stage. It drives the page's three
    // change buttons, the stage-active switch and every test pattern button.
    m_controller = new StageController(m_parts.stage, m_parts.database.layoutdb1,
                                       {page.changeBackground, page.changeLayerA, page.changeLayerB,
                                        page.stageActive, m_parts.patterns.patternButtons()},
                                       this);
    connect(page.take, &QAbstractButton::clicked, m_controller, &StageController::take);
    connect(m_controller, &StageController::stageOnAir, &m_parts.engine,
            &PlayoutEngine::setStageOnAir);
    PlaybackChannels* channels = &m_parts.channels;
    // Only the channels pointer is captured. With this object as the context, the connection ends
    // when this object is destroyed.
    connect(m_controller, &StageController::layerMoved, this,
            [channels](int channel) { channels->ThePlayer(channel)->UpdateScreenPosition(); });
    connect(m_controller, &StageController::layersApplied, &channels->mixer(),
            &ChannelMixer::stageApplied);

    m_commands = new StageCommands(
        m_parts.database, m_parts.write, *this, m_parts.stage,
        {page.changeBackground, page.changeLayerA, page.changeLayerB, page.moveUp, page.moveDown},
        this);
    // The channel is the one selected at click time. The panel shows "saved" only when saveToClip
    // reports success.
    connect(page.saveToClip, &QAbstractButton::clicked, this, [this] {
        const ChannelState& state = m_parts.engine.state();
        const int channel = state.selectedChannel;
        if (m_commands->saveToClip(state.codice(channel), m_parts.engine.channel(channel).title))
            m_parts.channels.panel(channel)->showSaved();
    });
    connect(page.setup, &QAbstractButton::clicked, this, &ConsoleStage::openEditor);
}

void ConsoleStage::wireMenu(MainMenu& menu)
{
    m_commands->wireMenu(menu);
    connect(menu.action("Stage/Stage Setup"), &QAction::triggered, this, &ConsoleStage::openEditor);
}

void ConsoleStage::attach(OutputWindow* background, OutputWindow* layerA, OutputWindow* layerB,
                          StageEditor* editor)
{
    m_controller->attachWindows(background, layerA, layerB);
    m_editor = editor;
    PlaybackChannels* channels = &m_parts.channels;
    // The pattern page gets functions it calls on demand, so the selected channel and the open
    // clip are read at each call. Channel 2 maps to layer B and any other value to layer A.
    m_parts.patterns.attach(
        {[this] { return m_parts.engine.state().selectedChannel; },
         [layerA, layerB](int channel) { return channel == 2 ? layerB : layerA; },
         [channels](int channel) { return channels->clipOpen(channel); },
         m_parts.page.controls().stageActive, m_hooks.setLevelMeters, m_hooks.showStatus});
}

StageEditor::Host ConsoleStage::editorHost()
{
    QAbstractButton* stageActive = m_parts.page.controls().stageActive;
    StageEditor::Host host;
    // The switch is read when the editor applies, not when the host is built.
    host.apply = [this, stageActive] { m_controller->CreaLayout(stageActive->isChecked()); };
    host.stageActive = [stageActive] { return stageActive->isChecked(); };
    host.stageOnAir = [this] { return m_parts.stage.nome; };
    host.save = [this](const QString& name) { return m_commands->saveStage(name); };
    host.showError = m_hooks.showError;
    host.showInformation = m_hooks.showInformation;
    host.questions = &m_parts.questions;
    host.levelMeters = m_hooks.setLevelMeters;
    return host;
}

void ConsoleStage::openEditor()
{
    if (!m_editor)
        return;
    // The dataset's current row is copied into the current stage, and the editor opens on that
    // row's name. Moving by the difference of the centres centres the editor on the console: with
    // a window centre of (960,540) and a 400x300 editor, whose rect centre is (200,150), the
    // editor moves to (760,390).
    ReadDataset& stages = m_parts.database.layoutdb1;
    m_parts.stage.copiaLayout(stages);
    m_editor->edit(stages.text("nome"), m_parts.screenDpi);
    m_editor->move(m_parts.window.geometry().center() - m_editor->rect().center());
}

void ConsoleStage::applyClipStage(int channel)
{
    // clipSettings is indexed by the channel number itself. The "load stage" preference is read on
    // each call, so a change takes effect at the next clip start.
    const ClipSettings& clip = m_parts.engine.state().clipSettings[channel];
    const bool loadStage = m_parts.preferences.checks().loadStage->isChecked();
    m_controller->ApplyClipStage(clip.FMonitor, clip.FNomeLayout, clip.FChangeA, clip.FChangeB,
                                 clip.FChangeBG, loadStage);
    // Both grids are asked to repaint their visible cells after the clip's stage is applied.
    m_parts.library.clipGrid()->viewport()->update();
    m_parts.library.connectionGrid()->viewport()->update();
}

// These overrides only forward the stage commands' requests to the operator questions and the show
// lists.
bool ConsoleStage::askYesNo(const QString& question)
{
    return m_parts.questions.askYesNo(question);
}

std::optional<QString> ConsoleStage::askText(const QString& caption, const QString& text,
                                             int maxLength)
{
    return m_parts.questions.askText(caption, text, maxLength);
}

void ConsoleStage::showWarning(const QString& text)
{
    m_parts.questions.showWarning(text);
}

void ConsoleStage::showStages(const QString& selected)
{
    m_parts.lists.showStages(selected);
}

void ConsoleStage::showFirstPlaylist()
{
    m_parts.lists.showFirstPlaylist();
}
