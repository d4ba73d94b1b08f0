/*
 * Turns media file paths into new clip rows of a playlist in two stages. probe checks a path's
 * ending, opens it with the decoder and gathers duration, frame size, format and a thumbnail into
 * a Probed record, or else a refusal text. write stores every unrefused record in one write
 * operation. add runs both stages on the caller's thread, while ClipAdding calls probe on a worker
 * thread and then calls write itself. probe is called without an instance and reaches no database
 * state; refused files come back in Result.skipped for the caller to report.
 */
#include "library/clip_adder.h"

#include "data/database_error.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "media/ff_decoder.h"
#include "shared/bmp_file.h"
#include "show/clip_columns.h"

#include <QFileInfo>

namespace {
// Three-character endings of accepted names, video, pictures and sound; a leading "."
// stands for a two-letter extension. A name passes when its last three characters occur
// anywhere in the joined text.
const QString AcceptedEndings =
    QStringLiteral("AVI .DV MOV MPG PEG FLV MP4 M2V VOB WMV FV4 DVX VID M2T OGM .RM 264 3GP ASF "
                   "AVM AVS DAT MKV NSV MVB .TP .TS EBM")
        .remove(' ') +
    QStringLiteral("JPG PNG BMP GIF PEG").remove(' ') +
    QStringLiteral("WAV MP3 OGG WMA AAC AC3 APE DTS LAC M4A MKA MP2 MPA MPC OFR .RA TTA 265")
        .remove(' ');

} // namespace

ClipAdder::ClipAdder(ShowDatabase& database, WriteOperation& write)
    : m_database(database)
    , m_write(write)
{
}

// Trailing spaces are dropped and case is ignored, so "movie.mp4  " passes on "MP4". A name
// shorter than three characters never passes.
bool ClipAdder::acceptedExtension(const QString& path)
{
    QString name = path;
    while (name.endsWith(' '))
        name.chop(1);
    return name.size() >= 3 && AcceptedEndings.contains(name.right(3).toUpper());
}

QString ClipAdder::titleOf(const QString& path)
{
    // Everything before the last dot of the trimmed name: "/shows/intro.final.mp4" gives
    // "intro.final".
    return QFileInfo(path.trimmed()).completeBaseName();
}

// Fits the picture into 127 pixels wide when it is landscape, or 77 high otherwise, keeping the
// ratio by integer division: 1920x1080 gives 127x71, 480x640 gives 57x77 and a square gives 77x77.
// A null picture, or a strip so thin that one side rounds to 0 (1000x5 gives 127x0), yields a null
// image, and the clip then gets no thumbnail.
QImage ClipAdder::thumbnail(const QImage& picture)
{
    const int width = picture.width();
    const int height = picture.height();
    if (width <= 0 || height <= 0)
        return {};
    const QSize size =
        width > height ? QSize(127, height * 127 / width) : QSize(width * 77 / height, 77);
    if (size.isEmpty())
        return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Every return sets path, so write can title each entry. A non-empty refusal means the file is
// skipped; the other fields count only when refusal is empty.
ClipAdder::Probed ClipAdder::probe(const QString& file)
{
    Probed probed;
    probed.path = file;
    const QString name = QFileInfo(file).fileName();
    if (!acceptedExtension(file)) {
        probed.refusal = name + ": not a media file";
        return probed;
    }
    TFFDecoder decoder;
    if (!decoder.LoadFile(file)) {
        probed.refusal = name + ": cannot be opened";
        return probed;
    }
    probed.duration = decoder.FileStreamInfo().Duration;
    // A picture from the key frame at or before the middle: a seek to any frame lands
    // between key frames, and the decoder then reads on to the next key frame, often the end
    // of the file. Where nothing can be decoded there, from the start.
    decoder.Seek(probed.duration / 2, sfBackward);
    if (!decoder.Decode(-1) && decoder.Seek(0, sfBackward))
        decoder.Decode(-1);
    QImage picture;
    decoder.CopyToBitmap(picture);
    probed.width = decoder.FrameInfo().Width;
    probed.height = decoder.FrameInfo().Height;
    // Whatever picture came out goes through thumbnail; a null result leaves probed.thumbnail
    // empty, and write then stores a null "frame".
    const QImage icon = thumbnail(picture);
    if (!icon.isNull())
        probed.thumbnail = bmpFile(icon);
    probed.file = decoder.FileName();
    probed.format = decoder.FormatName();
    decoder.CloseFile();
    return probed;
}

// Probes the files one after another on the calling thread and reports the count probed so far
// after each (1, 2 ... N). It then writes them all in one operation.
ClipAdder::Result ClipAdder::add(const QStringList& files, const QString& playlist,
                                 const Defaults& defaults, const std::function<void(int)>& progress,
                                 const std::function<void()>& refresh)
{
    QList<Probed> probed;
    for (const QString& file : files) {
        probed.append(probe(file));
        if (progress)
            progress(int(probed.size()));
    }
    return write(probed, playlist, defaults, refresh);
}

ClipAdder::Result ClipAdder::write(const QList<Probed>& probed, const QString& playlist,
                                   const Defaults& defaults, const std::function<void()>& refresh)
{
    Result result;
    for (const Probed& clip : probed)
        if (!clip.refusal.isEmpty())
            result.skipped.append(clip.refusal);
    const qsizetype found = probed.size() - result.skipped.size();
    if (found == 0)
        return result;               // nothing to write
    m_database.p.setFilter("1 = 0"); // only the new rows
    result.written = m_write.run(
        found == 1 ? QStringLiteral("The clip found was not added")
                   : QStringLiteral("The %1 clips found were not added").arg(found),
        {&m_database.p},
        [&] {
            // No clip without its playlist, also when another seat renames or deletes it.
            if (playlist.isEmpty())
                throw DatabaseError(
                    QStringLiteral("there is no playlist to add them to: make one first."));
            m_database.holdRow(m_database.listas, playlist,
                               QStringLiteral("the playlist \"%1\"").arg(playlist));
            // This is the first free order value; each new clip takes the next one, so the clips
            // keep the order of the files.
            int ordine = m_database.nextValue(ShowDatabase::Maximum::ClipOrder);
            for (const Probed& probe : probed) {
                if (!probe.refusal.isEmpty())
                    continue;
                const int w = probe.width;
                const int h = probe.height;
                WriteDataset& clip = m_database.p;
                clip.append();
                // Columns are set in this list's order, followed by the neutral filter columns for
                // the clip's size. "tipo" and "risoluzione" are cut to 15 characters; a 1920x1080
                // clip stores "1920x1080".
                QList<std::pair<const char*, QVariant>> values = {
                    {"ordine", ordine++},
                    {"titolo", titleOf(probe.path)},
                    {"file", probe.file},
                    {"tipo", probe.format.left(15)},
                    {"duratams", qlonglong(probe.duration)},
                    {"start", qlonglong(0)},
                    {"end", qlonglong(probe.duration)},
                    {"aspectratio", defaults.aspect},
                    {"status", defaults.status},
                    {"risoluzione", QStringLiteral("%1x%2").arg(w).arg(h).left(15)},
                    {"volume", 100},
                    {"frame", probe.thumbnail.isEmpty() ? QVariant() : QVariant(probe.thumbnail)},
                    {"monitor", 0},
                    {"player", 1},
                    {"gruppo", 0},
                    {"lista", playlist},
                    {"aratio", 0},
                    {"azione_iniziale", -1},
                    {"azione_finale", -1},
                    {"w", w},
                    {"h", h},
                    {"preview", 1},
                    {"deinterlace", 0},
                    {"trxtime", 2},
                    {"changeA", 1},
                    {"changeB", 1},
                    {"changeBG", 1},
                };
                values.append(neutralFilterValues(w, h));
                for (const auto& [column, value] : values)
                    clip.setValue(column, value);
                ++result.added;
            }
        },
        refresh);
    // added is counted inside the body. A write that does not go through therefore reports no
    // clips added, even if rows were counted before it was refused.
    if (!result.written)
        result.added = 0;
    return result;
}
