// The pre-show check's clip files: FILES... repeated to COUNT clips (500), each opened and
// decoded at its start, middle and end as "Check show" does, on the check's own thread at the
// lowest priority. Target: less than 2 s per 100 clips.
#include "cpu_time.h"
#include "library/show_check.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    if (files.size() < 2) {
        std::fprintf(stderr, "usage: %s COUNT FILE...\n", argv[0]);
        return 2;
    }
    const int count = files.takeFirst().toInt();
    QList<ShowContents::Clip> clips;
    for (int i = 0; i < count; ++i)
        clips.append(
            {i + 1, "Bench", QStringLiteral("clip %1").arg(i + 1), files.at(i % files.size())});
    ClipCheck check;
    QEventLoop loop;
    QList<ShowProblem> problems;
    QObject::connect(&check, &ClipCheck::finished, &loop, [&](const QList<ShowProblem>& found) {
        problems = found;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    check.start(clips);
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%d clips of %d files checked in %.2f s: %.2f s per 100 clips (target < 2 s), "
                "%.2f CPU s per 100 clips; %d problems\n",
                count, int(files.size()), seconds, seconds * 100 / count, cpu * 100 / count,
                int(problems.size()));
    for (const ShowProblem& p : problems)
        std::printf("  %s: %s\n", qPrintable(p.where), qPrintable(p.why));
    return 0;
}
