#pragma once

#include "engine/playlist.h"

class ReadDataset;

// The playlist as the console shows it: the rows of a clip dataset, in its order. Asking for
// the clip after another leaves the dataset's cursor where it stood.
class DatasetPlaylist : public Playlist {
public:
    explicit DatasetPlaylist(ReadDataset& clips)
        : m_clips(clips)
    {
    }
    std::optional<PlaylistClip> clipAfter(int clip, bool wrap) override;

private:
    ReadDataset& m_clips;
};
