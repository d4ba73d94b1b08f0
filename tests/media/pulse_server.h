#pragma once

// A private PulseAudio server for the tests, with null sinks whose monitors are recorded:
// what each sink played, sample for sample, in real time.
#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class PulseServer {
public:
    // Started with a null sink "Main", the default device; SDL is told to use it (before its
    // sound is first opened).
    PulseServer()
    {
        const QString config = m_dir.filePath("default.pa");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("load-module module-null-sink sink_name=Main rate=48000 "
                                  "sink_properties=device.description=Main\n"
                                  "load-module module-native-protocol-unix socket=%1 "
                                  "auth-anonymous=1\n")
                       .arg(m_dir.filePath("native"))
                       .toUtf8());
        file.close();
        qputenv("PULSE_SERVER", ("unix:" + m_dir.filePath("native")).toUtf8());
        qputenv("SDL_AUDIODRIVER", "pulseaudio");
        m_server.start("pulseaudio", {"-n", "-F", config, "--exit-idle-time=-1", "--daemonize=no",
                                      "--use-pid-file=no"});
        if (!m_server.waitForStarted())
            return;
        m_ok = QTest::qWaitFor([] { return pactl({"info"}).has_value(); }, 10000);
    }
    ~PulseServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }
    bool ok() const { return m_ok; }

    // A null sink at 48 kHz that SDL lists by this name; its module, or -1.
    static int addSink(const QString& name)
    {
        const auto module = pactl({"load-module", "module-null-sink", "sink_name=" + name,
                                   "rate=48000", "sink_properties=device.description=" + name});
        return module ? module->trimmed().toInt() : -1;
    }
    // A sound input that SDL lists by this name, carrying what the sink plays (as a cable from
    // an output to an input does: SDL lists no sink's monitor); its module, or -1.
    static int addInputFrom(const QString& sink, const QString& name)
    {
        const auto module =
            pactl({"load-module", "module-remap-source", "master=" + sink + ".monitor",
                   "source_name=" + name, "source_properties=device.description=" + name});
        return module ? module->trimmed().toInt() : -1;
    }
    static bool removeSink(int module)
    {
        return pactl({"unload-module", QString::number(module)}).has_value();
    }
    static std::optional<QByteArray> pactl(const QStringList& arguments)
    {
        QProcess p;
        p.start("pactl", arguments);
        if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_ok = false;
};

// What a sink plays, from its monitor: 48 kHz stereo 16-bit, from when it was started. The
// recorder runs ahead of other programs: on a busy machine the server drops what a slow
// recorder has not taken, which would look like sound the player never played.
class SinkRecording {
public:
    explicit SinkRecording(const QString& sink)
    {
        m_recorder.start("nice", {"-n", "-15", "parec", "-d", sink + ".monitor", "--format=s16le",
                                  "--rate=48000", "--channels=2", "--raw", "--latency-msec=10"});
        m_recorder.waitForStarted();
    }
    ~SinkRecording()
    {
        m_recorder.kill();
        m_recorder.waitForFinished();
    }
    // Stereo frames recorded so far.
    qsizetype frames()
    {
        m_bytes += m_recorder.readAllStandardOutput();
        return m_bytes.size() / 4;
    }
    // The left channel's samples from `from` (a frame) on.
    QList<int16_t> left(qsizetype from = 0)
    {
        frames();
        QList<int16_t> samples;
        const auto* pcm = reinterpret_cast<const int16_t*>(m_bytes.constData());
        for (qsizetype i = from; i < m_bytes.size() / 4; ++i)
            samples.append(pcm[2 * i]);
        return samples;
    }

private:
    QProcess m_recorder;
    QByteArray m_bytes;
};
