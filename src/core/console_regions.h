#pragma once

#include "channels/playback_channels.h"
#include "core/console_controls.h"

class ChannelPanel;
class ClipAdding;
class ConsolePages;
class LibraryPages;
class MainMenu;
class MixerPanel;
class PlaylistButtons;
class Playlists;
class QMainWindow;
class QVBoxLayout;
class SettingsFiles;
class ShowDatabase;
class TransportBar;
class WriteOperation;

// The regions of the console's window, made and laid out: the two channel panels either side
// of the mixer; the transport, the playlist buttons and the library at the lower left; the
// pages (stage, live video, test patterns, preferences, clip information) at the lower
// right; the clip adder's progress along the bottom. Wiring them is the composition root's.
struct ConsoleRegions {
    ConsoleRegions(QMainWindow& window, ShowDatabase& database, WriteOperation& write,
                   const SettingsFiles& settings, Playlists& playlists, MainMenu& menu);

    ChannelPanel* panel(int channel) const { return panels[channel == 2 ? 1 : 0]; }
    // "Fullscreen mode": the playlist buttons show as many rows as the screen's height holds
    // beside the rest; windowed, six.
    void setFullScreen(bool full);
    // What the playback channels work with.
    PlaybackChannels::Controls channelControls() const;
    // What commands press and change besides the engine's operations.
    ConsoleControls::Controls commandControls() const;

    ChannelPanel* panels[2];
    MixerPanel* mixer;
    TransportBar* transport;
    PlaylistButtons* playlistButtons;
    LibraryPages* library;
    ConsolePages* pages;
    ClipAdding* clipAdding;

private:
    QVBoxLayout* m_leftColumn; // transport and playlists over the library
};
