#pragma once

#include "show/clip_settings.h"

#include <QString>
#include <optional>

// A clip of the playlist as loading takes it into a channel: its row's settings, all of
// them, and the switches the console shows.
struct PlaylistClip {
    int clip = -1; // "codice"
    QString title;
    QString file;
    std::optional<EndStatus> endStatus;
    ClipSettings settings; // the filters included
    int speed = 0;
    int volume = 0;
    int transitionTime = 0;
    bool preview = false;
    bool verticalFlip = false;
    bool deinterlace = false;
    QString aspectRatio; // "Original", "Fit", "4:3" ...
};
