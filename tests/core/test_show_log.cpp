// The show log: its daily files, and a line from each source through the real console.
#include "automation/action_runner.h"
#include "control/artnet_sender.h"
#include "control/osc_receiver.h"
#include "core/main_menu.h"
#include "core/show_log.h"
#include "core/system_devices.h"
#include "media/test_media.h"
#include "support/log_capture.h"
#include "support/show_console.h"
#include "ui/show_log_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUdpSocket>
#include <lo/lo.h>

namespace {
// Reads the whole file as UTF-8 and splits it on LF, skipping empty pieces so the final newline
// adds no line; a file that cannot be opened gives an empty list, which the polling checks take as
// nothing logged yet.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Binding to port 0 lets the system choose an unused local port; the probe closes when the
// function returns, so the number is only known to be free at that moment.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}
} // namespace

class TestShowLog : public QObject {
    Q_OBJECT

private slots:
    void dailyFilesKeptThirtyDays()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("log");
        QVERIFY(QDir().mkpath(folder));
        const QDate today = QDate::currentDate();
        const auto touch = [&](const QString& name) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        };
        // Thirty days back is outside the kept span and twenty-nine days back is inside it, so the
        // pair fixes the cut-off exactly; notes.txt shows that a file not named as a daily log is
        // left alone.
        const QString old =
            QStringLiteral("show-%1.log").arg(today.addDays(-30).toString(Qt::ISODate));
        const QString kept =
            QStringLiteral("show-%1.log").arg(today.addDays(-29).toString(Qt::ISODate));
        touch(old);
        touch(kept);
        touch("notes.txt");
        QStringList told;
        {
            // The callback gathers notices meant for the operator; it stays empty when every write
            // succeeds.
            ShowLog log(folder, [&told](const QString& text) { told.append(text); });
            log.add("DMX", "action 3 (universe 0/0 channel 1 = 255)", "SETVOLUME,B,30", "ran");
            // The description holds backslashes, not control characters, while the result holds a
            // real line break that must not start a new line in the file.
            log.add("OSC", "message\\nfrom\\there", "PLAY,A", "failed: line\nbreak");
        } // written before it ends
        const QStringList lines = linesOf(
            QDir(folder).filePath(QStringLiteral("show-%1.log").arg(today.toString(Qt::ISODate))));
        // One line per add: the break inside the second result did not split its entry.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).endsWith("\tDMX\taction 3 (universe 0/0 channel 1 = 255)\t"
                                      "SETVOLUME,B,30\tran"),
                 qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1).split('\t').size(), 5); // breaks and tabs inside a part go
        // The first field is a timestamp to the millisecond.
        QVERIFY(QDateTime::fromString(lines.at(0).section('\t', 0, 0), "yyyy-MM-dd HH:mm:ss.zzz")
                    .isValid());
        // Only the file outside the thirty-day span is gone.
        QVERIFY(!QFile::exists(QDir(folder).filePath(old)));
        QVERIFY(QFile::exists(QDir(folder).filePath(kept)));
        QVERIFY(QFile::exists(QDir(folder).filePath("notes.txt")));
        QVERIFY(told.isEmpty());
    }

    // A folder that cannot be made costs nothing: the lines go, one message says so.
    void aFolderThatCannotBeWrittenIsSaidOnce()
    {
        QTemporaryDir dir;
        const QString blocked = dir.filePath("file");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file where the folder should be
        file.close();
        QStringList told;
        {
            ShowLog log(blocked + "/log", [&told](const QString& text) { told.append(text); });
            log.add("action pad", "action 1", "PLAY,A", "ran");
            // The notice is polled for, as it may arrive through the event loop rather than during
            // add.
            QTRY_COMPARE(told.size(), 1);
            for (int i = 0; i < 20; ++i)
                log.add("action pad", "action 1", "PLAY,A", "ran");
        } // every line tried before it ends: the failure is not said again
        // Delivers any notice still queued, so a repeat sent late would still be counted.
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith("The show log cannot be written to"),
                 qPrintable(told.first()));
    }

    // Every source, through the console's own paths, with its result, in today's file and in
    // the "Show log" window.
    void aLineFromEachSourceReachesTheFile()
    {
        const quint16 oscPort = freePort();
        QString artNetSettings; // in the show's cache folder, once it is made
        PlatformServices services;
        // The loader reads artNetSettings only when it is called, and through a reference, so it
        // sees the path that the fixture callback below sets later.
        services.loadArtNet = [&artNetSettings] {
            return std::make_unique<SystemArtNet>(artNetSettings);
        };
        // The callback seeds actions 1 and 2, a DMX row that runs action 1 on universe 0/0,
        // channel 1, value 255, and active OSC settings on the probed port.
        Show show(
            [oscPort, &artNetSettings](const ShowFixture& fixture) {
                fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                                values (1, 'Volume', 'SETVOLUME,B,30'))");
                fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                                values (2, 'Start', 'SETVOLUME,A,20'))");
                fixture.exec(R"(insert into "dmx" ("codice", "tipo", "esegui", "fisso", "universo",
                                "subnet", "channel", "valore") values ('Action', 'Volume', 1, 0, 0,
                                0, 1, 255))");
                OscSettings osc;
                osc.address = QHostAddress::LocalHost;
                osc.port = oscPort;
                osc.active = true;
                osc.save(fixture.cacheDir() + OscSettings::FileName);
                artNetSettings = fixture.cacheDir() + ArtNetSettings::FileName;
                testArtNetSettings().save(artNetSettings);
            },
            std::move(services));
        const QString today = show.fixture.cacheDir() + "log/show-" +
                              QDate::currentDate().toString(Qt::ISODate) + ".log";
        // Re-reads the whole file at every poll and keeps the lines that contain the given text.
        const auto logged = [&](const QString& part) { return linesOf(today).filter(part); };

        // The pad, and a refusal while "Action activated" is off.
        show.main->runner().runAction(1, ActionRunner::Source::Pad);
        QTRY_COMPARE(logged("\taction pad\taction 1 \"Volume\"\tSETVOLUME,B,30\tran").size(), 1);
        show.child<QCheckBox>("chkActionActivated")->click();
        show.main->runner().runAction(1, ActionRunner::Source::Pad);
        // A refusal logs an empty script field, so two tabs follow the action's name.
        QTRY_COMPARE(
            logged("\taction pad\taction 1 \"Volume\"\t\trefused: \"Action activated\" is off")
                .size(),
            1);
        show.child<QCheckBox>("chkActionActivated")->click();

        // A clip's start action, when it plays.
        const int clip = show.add(media("clip_6s.mp4"));
        // Action 2 becomes the clip's start action; its line is expected once the loaded, paused
        // clip is resumed.
        show.set(clip, R"("azione_iniziale" = 2)");
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        show.click("btnResume");
        QTRY_COMPARE(logged("\tclip start\taction 2 \"Start\"\tSETVOLUME,A,20\tran").size(), 1);

        // The command server, with the sender's address.
        const quint16 serverPort = freePort();
        show.child<QLineEdit>("txtPort")->setText(QString::number(serverPort));
        show.child<QCheckBox>("chkServerActive")->click();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, serverPort);
        QVERIFY(client.waitForConnected(3000));
        // Sent with a dot, the command is logged in its comma form.
        client.write("PAUSE.A\r\n");
        // The sender's port is not known in advance, so lines are picked by address first and by
        // command second.
        QTRY_COMPARE(
            logged("\tcommand server\tmessage from 127.0.0.1:").filter("\tPAUSE,A\tran").size(), 1);

        // OSC, with the sender's address.
        lo_address to = lo_address_new("127.0.0.1", QByteArray::number(oscPort).constData());
        // An OSC message with no arguments; the console logs it as STOP,A.
        lo_send(to, "/quillon/A/stop", "");
        lo_address_free(to);
        QTRY_COMPARE(logged("\tOSC\tmessage from 127.0.0.1:").filter("\tSTOP,A\tran").size(), 1);

        // DMX, with universe and channel.
        show.main->mainMenu()->artNetActive()->trigger();
        // Triggering the menu entry switches Art-Net reception on before any frame is sent.
        QVERIFY(show.main->mainMenu()->artNetActive()->isChecked());
        ArtNetSender sender;
        // A one-byte frame on universe 0/0 puts 255 on channel 1, which matches the seeded DMX
        // row.
        QVERIFY(sender.frame(0, 0, QByteArray("\xFF", 1)));
        QTRY_COMPARE(
            logged("\tDMX\taction 1 \"Volume\" (universe 0/0 channel 1 = 255)\tSETVOLUME,B,30\tran")
                .size(),
            1);

        // The window follows, filtered by source.
        show.main->mainMenu()->action("File/Show log")->trigger();
        // The menu entry opens a ShowLogWindow as a child of the main window.
        auto* window = show.main->findChild<ShowLogWindow*>();
        QVERIFY(window && window->isVisible());
        auto* text = window->findChild<QPlainTextEdit*>("txtShowLog");
        // Unfiltered, the window shows one line for each line of today's file.
        QCOMPARE(text->toPlainText().split('\n').size(), linesOf(today).size());
        window->findChild<QComboBox*>("cmbSource")->setCurrentText("OSC");
        // With the source set to OSC, only the single OSC line is left.
        QCOMPARE(text->toPlainText().split('\n').size(), 1);
        QVERIFY(text->toPlainText().contains("\tSTOP,A\tran"));
    }
};

// Widgets are shown, so a full application object is needed.
QTEST_MAIN(TestShowLog)
#include "test_show_log.moc"
