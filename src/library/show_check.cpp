#include "library/show_check.h"

#include "automation/script_interpreter.h"
#include "media/ff_decoder.h"

#include <QFileInfo>
#include <QThread>
#include <sys/resource.h>

QList<ShowProblem> checkScriptsAndMaps(const ShowContents& show)
{
    QList<ShowProblem> problems;
    QSet<int> clipCodes;
    for (const ShowContents::Clip& clip : show.clips)
        clipCodes.insert(clip.code);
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
            const int count = ScriptInterpreter::argumentCount(parsed.word);
            if (count == 0) {
                problem(QStringLiteral("\"%1\" is no word of the script language")
                            .arg(line.section(',', 0, 0)));
                continue;
            }
            const int given = int(line.count(',')); // the text after the word, split by commas
            if (given != count) {
                problem(QStringLiteral("%1 takes %2 arguments, the line gives %3")
                            .arg(parsed.word)
                            .arg(count)
                            .arg(given));
                continue;
            }
            bool isNumber = false;
            if (parsed.word == "LOAD" &&
                !clipCodes.contains(parsed.arguments[2].trimmed().toInt(&isNumber)))
                problem(QStringLiteral("there is no clip %1").arg(parsed.arguments[2].trimmed()));
            else if (parsed.word == "LOADSTAGE" && !show.stages.contains(parsed.arguments[1]))
                problem(QStringLiteral("there is no stage \"%1\"").arg(parsed.arguments[1]));
            else if (parsed.word == "CONNSEND" &&
                     !show.connections.contains(parsed.arguments[1].trimmed().toInt(&isNumber)))
                problem(QStringLiteral("there is no connection %1").arg(parsed.arguments[1]));
        }
    }
    for (const ShowContents::MapRow& row : show.mapRows)
        if (!actionIds.contains(row.action))
            problems.append({row.map, row.code.trimmed(),
                             QStringLiteral("its action %1 is not in the show").arg(row.action)});
    return problems;
}

std::optional<QString> checkClipFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("the file is missing");
    TFFDecoder decoder;
    if (!decoder.LoadFile(file))
        return QStringLiteral("it does not open: %1").arg(decoder.LastErrMsg());
    if (!decoder.HasVideo())
        return std::nullopt; // sound alone: opened is enough
    if (!decoder.Decode())
        return QStringLiteral("no picture at its start: %1").arg(decoder.LastErrMsg());
    const TFileStreamInfo info = decoder.FileStreamInfo();
    if (info.Duration <= 0)
        return std::nullopt; // a still
    const auto pictureAt = [&](int64_t at) {
        return decoder.Seek(at, sfBackward) && decoder.Decode();
    };
    if (!pictureAt(info.Duration / 2))
        return QStringLiteral("no picture in its middle: %1").arg(decoder.LastErrMsg());
    if (!pictureAt(std::max<int64_t>(0, info.Duration - 1000000)))
        return QStringLiteral("no picture at its end: %1").arg(decoder.LastErrMsg());
    while (decoder.Decode()) // on to the last picture
        ;
    return std::nullopt;
}

ClipCheck::ClipCheck(QObject* parent)
    : QObject(parent)
{
}

ClipCheck::~ClipCheck()
{
    cancel();
}

void ClipCheck::cancel()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void ClipCheck::start(const QList<ShowContents::Clip>& clips)
{
    cancel();
    m_cancel = false;
    m_worker = std::thread([this, clips] {
        setpriority(PRIO_PROCESS, 0, 19); // this thread only: the show comes first
        QList<ShowProblem> problems;
        for (int i = 0; i < clips.size() && !m_cancel; ++i) {
            const ShowContents::Clip& clip = clips.at(i);
            if (const auto why = checkClipFile(clip.file))
                problems.append({"clip",
                                 QStringLiteral("%1: %2 (%3)")
                                     .arg(clip.playlist.trimmed(), clip.title.trimmed(), clip.file),
                                 *why});
            QMetaObject::invokeMethod(
                this,
                [this, done = i + 1, total = int(clips.size())] { emit progress(done, total); },
                Qt::QueuedConnection);
        }
        if (!m_cancel)
            QMetaObject::invokeMethod(
                this, [this, problems] { emit finished(problems); }, Qt::QueuedConnection);
    });
}
