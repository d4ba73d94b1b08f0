/*
 * Checks a loaded `ShowContents` and returns each fault as a `ShowProblem`. Scripts and maps,
 * stage windows and sound outputs are checked at once by plain functions. Clip files are checked
 * by `ClipCheck` on one to four worker threads. The workers share the clip list, an index counter
 * and a result slot per clip. Each worker posts `progress` to the object's thread, and the last
 * worker to end posts `finished` with `problemsFound` unless the run was cancelled.
 */
#include "library/show_check.h"

#include "automation/script_interpreter.h"
#include "media/ff_decoder.h"
#include "shared/media_time.h"

#include <QFileInfo>
#include <QRegion>
#include <QThread>
#include <algorithm>
#include <sys/resource.h>

QList<ShowProblem> checkScriptsAndMaps(const ShowContents& show)
{
    QList<ShowProblem> problems;
    // Built before the scripts are read, so each reference in a script is a set lookup.
    QSet<int> clipCodes;
    for (const ShowContents::Clip& clip : show.clips)
        clipCodes.insert(clip.code);
    QSet<int> connectionIds;
    for (const ShowContents::Connection& connection : show.connections)
        connectionIds.insert(connection.row.id);
    QSet<int> actionIds;
    for (const ShowContents::Action& action : show.actions) {
        actionIds.insert(action.id);
        const QStringList lines = action.script.split('\n');
        for (int at = 0; at < lines.size(); ++at) {
            const QString line = lines.at(at).trimmed();
            if (line.isEmpty())
                continue;
            const auto problem = [&](const QString& why) {
                problems.append({"action",
                                 QStringLiteral("%1, line %2: %3")
                                     .arg(action.name.trimmed())
                                     .arg(at + 1)
                                     .arg(line),
                                 why});
            };
            const ScriptLine parsed = ScriptLine::parse(line);
            // An argument count of 0 marks an unknown word. The message quotes the text before the
            // first comma.
            const int count = ScriptInterpreter::argumentCount(parsed.word);
            if (count == 0) {
                problem(QStringLiteral("\"%1\" is no word of the script language")
                            .arg(line.section(',', 0, 0)));
                continue;
            }
            // Counts the commas in the whole line, so "WORD,a,b" gives 2.
            const int given = int(line.count(',')); // the text after the word, split by commas
            if (given != count) {
                problem(QStringLiteral("%1 takes %2 arguments, the line gives %3")
                            .arg(parsed.word)
                            .arg(count)
                            .arg(given));
                continue;
            }
            bool isNumber = false;
            // Only one check runs per line. LOAD needs argument 2, read as an integer, to be a
            // clip code. LOADSTAGE needs argument 1, untrimmed, to be a stage name. CONNSEND needs
            // argument 1 to be a connection id.
            if (parsed.word == "LOAD" &&
                !clipCodes.contains(parsed.arguments[2].trimmed().toInt(&isNumber)))
                problem(QStringLiteral("there is no clip %1").arg(parsed.arguments[2].trimmed()));
            else if (parsed.word == "LOADSTAGE" && !show.stages.contains(parsed.arguments[1]))
                problem(QStringLiteral("there is no stage \"%1\"").arg(parsed.arguments[1]));
            else if (parsed.word == "CONNSEND" &&
                     !connectionIds.contains(parsed.arguments[1].trimmed().toInt(&isNumber)))
                problem(QStringLiteral("there is no connection %1").arg(parsed.arguments[1]));
        }
    }
    // A map row whose action id is not among the show's actions is reported under its map's name.
    for (const ShowContents::MapRow& row : show.mapRows)
        if (!actionIds.contains(row.action))
            problems.append({row.map, row.code.trimmed(),
                             QStringLiteral("its action %1 is not in the show").arg(row.action)});
    return problems;
}

QList<ShowProblem> checkStageWindows(const ShowContents& show)
{
    QRegion desktop;
    QStringList screens;
    for (const QRect& screen : show.screens) {
        desktop += screen;
        screens.append(QStringLiteral("%1×%2 at %3,%4")
                           .arg(screen.width())
                           .arg(screen.height())
                           .arg(screen.x())
                           .arg(screen.y()));
    }
    QList<ShowProblem> problems;
    for (const ShowContents::StageWindow& window : show.stageWindows) {
        const QRect& place = window.place;
        // Skipped when the window is empty or lies entirely within the union of the screens. With
        // one 1920×1080 screen at 0,0, a window 800×600 at 1500,0 "reaches beyond" the screens,
        // and one at 2000,0 "is on none of" them.
        if (place.isEmpty() || QRegion(place).subtracted(desktop).isEmpty())
            continue;
        problems.append({"stage", QStringLiteral("%1: %2").arg(window.stage, window.window),
                         QStringLiteral("%1×%2 at %3,%4 %5 the screens (%6)")
                             .arg(place.width())
                             .arg(place.height())
                             .arg(place.x())
                             .arg(place.y())
                             .arg(desktop.intersects(place) ? "reaches beyond" : "is on none of")
                             .arg(screens.isEmpty() ? "none" : screens.join(", "))});
    }
    return problems;
}

QList<ShowProblem> checkSoundOutputs(const ShowContents& show)
{
    QList<ShowProblem> problems;
    for (const ShowContents::SoundDevice& missing : show.missingSoundDevices)
        problems.append({"sound output", missing.output,
                         QStringLiteral("the device \"%1\" is not present: it plays to the "
                                        "default device")
                             .arg(missing.device)});
    return problems;
}

std::optional<QString> checkClipFile(const QString& file, int64_t startPoint,
                                     const std::atomic<bool>* stop)
{
    // The checks run in order: file exists, opens, start point before the end, picture at the
    // start, pictures to near the end, picture in the middle. The first failure is the reason
    // returned.
    if (!QFileInfo(file).isFile())
        return QStringLiteral("the file is missing");
    TFFDecoder decoder;
    // The decoder gets the same stop flag that `ClipCheck::cancel` sets.
    decoder.SetStop(stop);
    if (!decoder.LoadFile(file))
        return QStringLiteral("it does not open: %1").arg(decoder.LastErrMsg());
    if (!decoder.HasVideo())
        return std::nullopt; // sound alone: opened is enough
    const int64_t duration = decoder.FileStreamInfo().Duration;
    // Only a known duration (above 0) can be compared with the start point.
    if (duration > 0 && startPoint >= duration)
        return QStringLiteral("its start point %1 is not before its end %2")
            .arg(formatMediaTime(startPoint), formatMediaTime(duration));
    const auto pictureAt = [&](int64_t at) {
        // A time of 0 or less decodes from where the file opened, with no seek.
        return (at <= 0 || decoder.Seek(at, sfBackward)) && decoder.Decode();
    };
    if (!pictureAt(startPoint))
        return QStringLiteral("no picture at its start: %1").arg(decoder.LastErrMsg());
    if (duration <= 0 || decoder.IsStill())
        return std::nullopt; // a still
    // A file cut short (a copy broken off) tells its whole length, but its pictures stop
    // before: the last one is looked for from its last second, then further back each time.
    int64_t picturesEnd = -1;
    // The seek starts one second (1,000,000) before the end and doubles the distance each time.
    // For a 10 s file the tries start at 9, 8, 6, 2 and then 0 s. A failure from 0 takes the start
    // point as the end of the pictures, which ends the loop.
    for (int64_t back = 1000000; picturesEnd < 0; back *= 2) {
        const int64_t from = std::max<int64_t>(0, duration - back);
        if (decoder.Seek(from, sfBackward) && decoder.DecodeLastPicture())
            picturesEnd = decoder.PictureEnd();
        else if (from == 0)
            picturesEnd = startPoint;
    }
    // Allows a gap of up to half a second between the last picture and the stated duration.
    if (duration - picturesEnd > 500000)
        return QStringLiteral("the file ends early: no picture after %1 of %2")
            .arg(formatMediaTime(picturesEnd), formatMediaTime(duration));
    // Halfway between the start point and the end: a start at 2 s of a 10 s file is checked at 6
    // s.
    if (!pictureAt((startPoint + duration) / 2))
        return QStringLiteral("no picture in its middle: %1").arg(decoder.LastErrMsg());
    return std::nullopt;
}

ClipCheck::ClipCheck(QObject* parent)
    : QObject(parent)
{
}

ClipCheck::~ClipCheck()
{
    // Joins the workers before the object goes, since they use its members.
    cancel();
}

void ClipCheck::cancel()
{
    // The flag is set before the joins, so each worker stops at its next clip instead of checking
    // the rest.
    m_cancel = true;
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void ClipCheck::start(const QList<ShowContents::Clip>& clips)
{
    // A new run first stops and joins any earlier workers, so no two runs share the state reset
    // below.
    cancel();
    m_cancel = false;
    m_clips = clips;
    // One slot per clip, written only by the worker that took that index.
    m_whyNot.assign(size_t(clips.size()), std::nullopt);
    m_next = 0;
    m_checked = 0;
    // Uses between 1 and 4 workers, whatever `idealThreadCount` reports. `m_running` is set before
    // any worker starts, so the count can only reach zero after the last one ends.
    const int workers = std::clamp(QThread::idealThreadCount(), 1, 4);
    m_running = workers;
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { checkClips(); });
}

void ClipCheck::checkClips()
{
    setpriority(PRIO_PROCESS, 0, 19); // this thread only: the show comes first
    // Each pass takes the next index from `m_next`, which all workers share. The loop ends past
    // the last clip or once `m_cancel` is set.
    for (int i = m_next++; i < m_clips.size() && !m_cancel; i = m_next++) {
        const ShowContents::Clip& clip = m_clips.at(i);
        m_whyNot[size_t(i)] = checkClipFile(clip.file, clip.startPoint, &m_cancel);
        ++m_checked;
        // The queued call runs on the thread `ClipCheck` lives in, so `progress` is emitted there
        // and not on the worker.
        QMetaObject::invokeMethod(
            this, [this] { emit progress(m_checked, int(m_clips.size())); }, Qt::QueuedConnection);
    }
    // Only the worker that brings `m_running` to zero reports, and only if not cancelled. It
    // builds the problem list itself and hands it by value into the queued call.
    if (--m_running == 0 && !m_cancel)
        QMetaObject::invokeMethod(
            this, [this, problems = problemsFound()] { emit finished(problems); },
            Qt::QueuedConnection);
}

QList<ShowProblem> ClipCheck::problemsFound() const
{
    QList<ShowProblem> problems;
    // Reads the slots in the order of the clips given to `start`, so problems come in clip order
    // whichever worker checked each clip.
    for (int i = 0; i < m_clips.size(); ++i)
        if (const std::optional<QString>& why = m_whyNot[size_t(i)])
            problems.append({"clip",
                             QStringLiteral("%1: %2 (%3)")
                                 .arg(m_clips.at(i).playlist.trimmed(),
                                      m_clips.at(i).title.trimmed(), m_clips.at(i).file),
                             *why});
    return problems;
}
