/*
 * Builds the console's window contents once and hands out the widgets that other parts wire up.
 * The constructor makes every region as a child of one central widget inside a scroll area and
 * places them on a three-column grid. channelControls and commandControls only gather pointers
 * from those regions, so they make nothing new and are meaningful only after construction.
 * setFullScreen changes the left column's stretch and the playlist buttons while the console runs.
 */
#include "core/console_regions.h"

#include "channels/channel_panel.h"
#include "channels/mixer_panel.h"
#include "channels/transport_bar.h"
#include "core/console_pages.h"
#include "core/main_menu.h"
#include "core/preferences_page.h"
#include "library/clip_adding.h"
#include "library/library_pages.h"
#include "library/playlist_buttons.h"
#include "stage/stage_page.h"
#include "stage/test_pattern_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

ConsoleRegions::ConsoleRegions(QMainWindow& window, ShowDatabase& database, WriteOperation& write,
                               const SettingsFiles& settings, Playlists& playlists, MainMenu& menu)
{
    // The console fits a 1920x1080 screen less a desktop panel; under a larger desktop scaling
    // it scrolls rather than reach past the screen.
    auto* central = new QWidget;
    // The scroll area is the window's child; after setWidget it owns the central widget, so every
    // region below belongs to it.
    auto* area = new QScrollArea(&window);
    area->setObjectName("console");
    area->setWidget(central);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    window.setCentralWidget(area);
    window.statusBar(); // there from the start: a first message does not make it taller

    // Slot 0 holds channel 1 and slot 1 channel 2, which is what panel() relies on.
    panels[0] = new ChannelPanel(1, central);
    panels[1] = new ChannelPanel(2, central);
    mixer = new MixerPanel(central);
    transport = new TransportBar(settings, menu.repeatPlaylist(), central);
    playlistButtons = new PlaylistButtons(database, playlists, central);
    library = new LibraryPages(database, central);
    pages = new ConsolePages(database, settings, central);
    clipAdding = new ClipAdding(database, write, central);

    m_leftColumn = new QVBoxLayout;
    auto* transportRow = new QHBoxLayout;
    transportRow->addWidget(transport, 1);
    transportRow->addWidget(playlistButtons);
    m_leftColumn->addLayout(transportRow);
    m_leftColumn->addWidget(library, 1);

    // Row 0 holds channel 1, the mixer (spanning rows 0 and 1 in column 1) and channel 2. Row 1
    // holds the left column and the pages. Row 2 is the clip adder across all three columns. Only
    // row 1 and the outer columns take spare room, so the mixer column and rows 0 and 2 keep their
    // own size.
    auto* layout = new QGridLayout(central);
    layout->addWidget(panels[0], 0, 0);
    layout->addWidget(mixer, 0, 1, 2, 1);
    layout->addWidget(panels[1], 0, 2);
    layout->addLayout(m_leftColumn, 1, 0);
    layout->addWidget(pages, 1, 2);
    layout->addWidget(clipAdding, 2, 0, 1, 3);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);
}

void ConsoleRegions::setFullScreen(bool full)
{
    playlistButtons->setFullScreen(full);
    // Index 0 is the transport row, the first item added to the left column. Full screen gives it
    // stretch 1 beside the library's 1, so spare height splits evenly; windowed, 0 leaves it at
    // its own height.
    m_leftColumn->setStretch(0, full ? 1 : 0);
}

PlaybackChannels::Controls ConsoleRegions::channelControls() const
{
    const PreferencesPage::Checks& loads = pages->preferences()->checks();
    // The braced values are taken in the order of the fields of PlaybackChannels::Controls, so an
    // entry moved here lands in another field.
    return {library->clipGrid(),
            transport->load(),
            transport->play(),
            transport->stop(),
            transport->pause(),
            transport->playAfterLoad(),
            transport->repeatPlaylist(),
            transport->automaticPlay(),
            pages->stage()->controls().stageActive,
            pages->testPatterns()->patternButtons().first(),
            mixer->setStartPoint(),
            mixer->resetStartPoint(),
            mixer->restart(),
            mixer->snapshot(),
            mixer->invert(),
            {{nullptr, mixer->channel(1)}, {nullptr, mixer->channel(2)}},
            loads.loadAspectRatio,
            loads.loadSpeedValue,
            loads.loadFilters,
            loads.loadVolumeValue};
}

ConsoleControls::Controls ConsoleRegions::commandControls() const
{
    TestPatternPage* patternPage = pages->testPatterns();
    ConsoleControls::Controls controls;
    // "OFF", the bars, the grey scales, "GRID", "CIRCLE": as the pattern page lists them.
    const QList<QAbstractButton*>& patterns = patternPage->patternButtons();
    // Slots 6 and 7 take the page's buttons in swapped order: slot 6 gets patterns.at(6) and slot
    // 7 gets patterns.at(5). at() needs the page to list at least seven buttons.
    const QList<QAbstractButton*> buttons = {transport->load(), patterns.at(0), patterns.at(1),
                                             patterns.at(2),    patterns.at(3), patterns.at(4),
                                             patterns.at(6),    patterns.at(5)};
    // The list has eight entries, the same as the fixed array of eight buttons, so the copy fills
    // it exactly.
    std::copy(buttons.begin(), buttons.end(), controls.buttons);
    controls.switches[0] = transport->playAfterLoad();
    controls.switches[1] = pages->stage()->controls().stageActive;
    controls.gridCounts[0] = patternPage->gridColumns();
    controls.gridCounts[1] = patternPage->gridRows();
    controls.actionsActivated = pages->preferences()->checks().actionActivated;
    return controls;
}
