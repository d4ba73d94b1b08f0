#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <unistd.h>

// A lighting desk on a network of its own, as at a show: a network namespace joined to this
// machine by a veth pair (10.77.N.1 on this side, 10.77.N.2 on the desk's), and OLA's daemon
// in it with its Art-Net plugin, which polls and sends DMX by broadcast. Made by the test and
// torn down after; it needs root and OLA. `whyNot` says what could not be made.
class DeskNetwork {
public:
    QHostAddress ours;
    QHostAddress desk;
    QString whyNot;

    DeskNetwork()
        : m_namespace(QStringLiteral("qdesk%1").arg(getpid()))
        , m_link(QStringLiteral("qd%1").arg(getpid() % 1000000))
    {
        const QString net = QStringLiteral("10.77.%1.").arg(getpid() % 250 + 1);
        ours = QHostAddress(net + "1");
        desk = QHostAddress(net + "2");
        const QString peer = m_link + "p";
        const QList<QStringList> steps = {
            {"netns", "add", m_namespace},
            {"link", "add", m_link, "type", "veth", "peer", "name", peer},
            {"link", "set", peer, "netns", m_namespace},
            {"addr", "add", ours.toString() + "/24", "brd", "+", "dev", m_link},
            {"link", "set", m_link, "up"},
            {"-n", m_namespace, "addr", "add", desk.toString() + "/24", "brd", "+", "dev", peer},
            {"-n", m_namespace, "link", "set", peer, "up"},
            {"-n", m_namespace, "link", "set", "lo", "up"}};
        for (const QStringList& step : steps)
            if (!run("ip", step)) {
                whyNot = "ip " + step.join(' ') + " failed";
                return;
            }
        // olad refuses to run as root; its configuration: Art-Net on the desk's address,
        // every frame broadcast.
        QFile(m_config.path())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther);
        QFile config(m_config.filePath("ola-artnet.conf"));
        if (!config.open(QIODevice::WriteOnly) ||
            config.write(QStringLiteral("enabled = true\nip = %1\nalways_broadcast = true\n")
                             .arg(desk.toString())
                             .toUtf8()) < 0) {
            whyNot = "cannot write OLA's configuration";
            return;
        }
        config.setPermissions(config.permissions() | QFileDevice::ReadOther |
                              QFileDevice::WriteOther);
        config.close();
        m_olad.setProcessChannelMode(QProcess::MergedChannels);
        m_olad.start("ip",
                     {"netns", "exec", m_namespace, "runuser", "-u", "nobody", "--", "olad",
                      "--config-dir", m_config.path(), "--no-http", "--no-register-with-dns-sd"});
        if (!m_olad.waitForStarted()) {
            whyNot = "olad did not start";
            return;
        }
        // Ready once its Art-Net device is listed.
        const QRegularExpression artNet(QStringLiteral("Device (\\d+): ArtNet"));
        QRegularExpressionMatch found;
        QTest::qWaitFor(
            [&] {
                found = artNet.match(ola("ola_dev_info", {}).value_or(QString()));
                return found.hasMatch();
            },
            20000);
        if (!found.hasMatch()) {
            whyNot = "olad has no Art-Net device: " + QString::fromUtf8(m_olad.readAll());
            return;
        }
        artNetDevice = found.captured(1);
    }

    ~DeskNetwork()
    {
        if (m_olad.state() != QProcess::NotRunning) {
            m_olad.terminate();
            if (!m_olad.waitForFinished(5000))
                m_olad.kill();
            m_olad.waitForFinished(5000);
        }
        // The veth pair goes with the namespace that holds one of its ends.
        run("ip", {"netns", "del", m_namespace});
        run("ip", {"link", "del", m_link});
    }

    DeskNetwork(const DeskNetwork&) = delete;
    DeskNetwork& operator=(const DeskNetwork&) = delete;

    // An OLA client run in the desk's network: what it printed, none when it failed.
    std::optional<QString> ola(const QString& program, const QStringList& arguments)
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start("ip", QStringList{"netns", "exec", m_namespace, program} + arguments);
        if (!client.waitForFinished(5000) || client.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(client.readAll());
    }

    QString artNetDevice; // OLA's device number of its Art-Net node

private:
    static bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QString m_namespace;
    QString m_link;
    QTemporaryDir m_config;
    QProcess m_olad;
};
