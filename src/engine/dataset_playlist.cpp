/*
 * Finds the clip after a given one in the clip dataset, putting its cursor back afterwards.
 */
#include "engine/dataset_playlist.h"

#include "data/read_dataset.h"
#include "show/clip_columns.h"

#include <QScopeGuard>

std::optional<PlaylistClip> DatasetPlaylist::clipAfter(int clip, bool wrap)
{
    if (m_clips.isEmpty())
        return std::nullopt;
    const auto back = qScopeGuard([this, cursor = m_clips.recNo()] { m_clips.moveTo(cursor); });
    // An unknown clip, or wrap past the last row, gives the first row.
    if (!m_clips.locate("codice", clip) || (!m_clips.next() && wrap))
        m_clips.moveTo(0);
    return readPlaylistClip(m_clips);
}
