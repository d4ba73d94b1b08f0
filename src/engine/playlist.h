#pragma once

#include "show/playlist_clip.h"

#include <optional>

// The playlist on air, as a channel whose clip ends with "NEXT CLIP" asks it for what follows.
class Playlist {
public:
    virtual ~Playlist() = default;
    // The clip that follows this one: the next row; the first when `wrap` ("REPEAT PLAYLIST")
    // and this one is the last, or when this one is not in the list; this one itself when it
    // is the last and there is no wrap. None when the list is empty.
    virtual std::optional<PlaylistClip> clipAfter(int clip, bool wrap) = 0;
};
