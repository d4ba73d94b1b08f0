#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <sys/resource.h>
#include <unistd.h>

// CPU seconds the process has used so far, user and system.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds each thread of the process has used so far, by thread id, with its name.
struct ThreadCpu {
    QString name;
    double seconds = 0;
};
inline QMap<int, ThreadCpu> threadCpu()
{
    QMap<int, ThreadCpu> threads;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString& tid :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "tid (name) state ...": utime and stime are the 12th and 13th fields after the name.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        threads[tid.toInt()] = {QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                                (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick};
    }
    return threads;
}

// The CPU seconds used between two readings of threadCpu(), summed by thread name.
inline QMap<QString, double> cpuByThreadName(const QMap<int, ThreadCpu>& before,
                                             const QMap<int, ThreadCpu>& after)
{
    QMap<QString, double> byName;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        byName[it->name] += it->seconds - before.value(it.key()).seconds;
    return byName;
}
