// DMX on the console: real Art-Net datagrams to 127.0.0.2 drive the map's actions and control
// commands, and the DMX mapper learns.
#include "automation/action_runner.h"
#include "control/artnet_sender.h"
#include "control/desk_network.h"
#include "core/console.h"
#include "core/main_menu.h"
#include "core/main_window.h"
#include "core/system_devices.h"
#include "shared/player_wait.h"
#include "support/modal_answers.h"
#include "support/show_fixture.h"
#include "ui/artnet_dialog.h"
#include "ui/control_mapper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {
// A console with the program's Art-Net reception listening on 127.0.0.2, on a show with the
// action "Volume" (id 1) mapped to channel 1 at 255, OpacityB on channel 5 and BrightnessA on
// channel 6.
struct DmxConsole {
    ShowFixture fixture;
    std::unique_ptr<Console> console;
    MainWindow* main = nullptr;
    MainMenu* menu = nullptr;
    SystemArtNet* artNet = nullptr;

    DmxConsole()
    {
        fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                        values (1, 'Volume', 'SETVOLUME,B,30'))");
        fixture.exec(R"(insert into "dmx" ("codice", "tipo", "esegui", "fisso", "universo",
                        "subnet", "channel", "valore") values ('Action', 'Volume', 1, 0, 0, 0, 1,
                        255))");
        fixture.exec(R"(update "dmx" set "channel" = 5 where "tipo" = 'OpacityB')");
        fixture.exec(R"(update "dmx" set "channel" = 6 where "tipo" = 'BrightnessA')");
        testArtNetSettings().save(fixture.cacheDir() + ArtNetSettings::FileName);
        start();
    }
    ~DmxConsole() { main->closeWithoutAsking(); }

    void start()
    {
        const QString settings = fixture.cacheDir() + ArtNetSettings::FileName;
        PlatformServices services;
        services.loadArtNet = [this, settings] {
            auto made = std::make_unique<SystemArtNet>(settings);
            artNet = made.get();
            return made;
        };
        console = std::make_unique<Console>(fixture.settings(), std::move(services));
        if (!console->start())
            qFatal("the console did not start");
        main = console->main();
        menu = main->mainMenu();
    }
    // The program stopped and started again on the same show and cache folder.
    void restart()
    {
        main->closeWithoutAsking();
        console.reset();
        start();
    }

    template <class W> W* child(const char* name) const
    {
        return main->findChild<W*>(QString::fromLatin1(name));
    }
};
} // namespace

class TestDmxConsole : public QObject {
    Q_OBJECT

private slots:
    // A desk on a network of its own, as OLA's Art-Net node polls and sends frames there by
    // broadcast, finds the console listening on this machine's address on that network and
    // drives a fader (OpacityB, channel 5).
    void aDeskOnItsOwnNetworkFindsAndDrivesTheConsole()
    {
        DeskNetwork network;
        QVERIFY2(network.whyNot.isEmpty(), qPrintable(network.whyNot));
        DmxConsole show;
        ArtNetSettings settings = testArtNetSettings();
        settings.address = network.ours;
        QVERIFY(settings.save(show.fixture.cacheDir() + ArtNetSettings::FileName));
        show.restart();
        show.menu->artNetActive()->trigger();
        QVERIFY(show.menu->artNetActive()->isChecked());
        // The desk's output to Art-Net universe 0/0/0 (it polls as it is patched), then the
        // nodes it found there.
        const QString device = network.artNetDevice;
        QVERIFY(network.ola("ola_patch", {"-d", device, "-p", "0", "-u", "0"}));
        QTRY_VERIFY_WITH_TIMEOUT(network.ola("ola_artnet", {"-d", device, "-u", "0"})
                                     .value_or(QString())
                                     .contains(network.ours.toString()),
                                 30000);
        QVERIFY(network.ola("ola_set_dmx", {"-u", "0", "-d", "0,0,0,0,100"}));
        QTRY_COMPARE(show.child<QSlider>("AlphaTrack2")->value(), 155);
    }

    void theMapDrivesTheConsole()
    {
        const DmxConsole show;
        QAction* active = show.menu->artNetActive();
        QVERIFY(active->isEnabled());
        QVERIFY(!show.menu->artNetConfiguration()->isEnabled());
        active->trigger();
        QVERIFY(active->isChecked());
        QVERIFY(show.menu->artNetConfiguration()->isEnabled());
        ArtNetSender desk;

        // The action runs once for 100 frames at 255, never at 254, once more back at 255,
        // whatever "Action activated" says.
        show.child<QCheckBox>("chkActionActivated")->click();
        QVERIFY(!show.child<QCheckBox>("chkActionActivated")->isChecked());
        auto* volB = show.child<QSlider>("volB");
        QSignalSpy runs(&show.main->runner(), &ActionRunner::finishedAll);
        for (int i = 0; i < 100; ++i)
            QVERIFY(desk.frame(0, 0, QByteArray("\xFF", 1)));
        QTRY_COMPARE(volB->value(), 70);
        QTest::qWait(300);
        QCOMPARE(runs.size(), 1);
        volB->setValue(0);
        QVERIFY(desk.frame(0, 0, QByteArray("\xFE", 1)));
        QTest::qWait(300);
        QCOMPARE(volB->value(), 0);
        QVERIFY(desk.frame(0, 0, QByteArray("\xFF", 1)));
        QTRY_COMPARE(volB->value(), 70);
        QTest::qWait(100);
        QCOMPARE(runs.size(), 2);
        QVERIFY(show.main->levelMetersOn());

        // OpacityB on channel 5, BrightnessA on channel 6.
        auto* alphaB = show.child<QSlider>("AlphaTrack2");
        auto* brightnessA = show.child<QSlider>("b");
        const QList<std::tuple<int, int, QSlider*, int>> moves = {{5, 0, alphaB, 255},
                                                                  {5, 128, alphaB, 127},
                                                                  {5, 255, alphaB, 0},
                                                                  {6, 127, brightnessA, 0},
                                                                  {6, 0, brightnessA, 100}};
        for (const auto& [channel, value, bar, position] : moves) {
            QByteArray values(channel, 0);
            values[0] = char(0xFE); // the action stays quiet
            values[channel - 1] = char(value);
            QVERIFY(desk.frame(0, 0, values));
            QTRY_COMPARE(bar->value(), position);
        }

        // Off: nothing happens; on again: it listens again.
        active->trigger();
        QVERIFY(!active->isChecked());
        QVERIFY(!show.menu->artNetConfiguration()->isEnabled());
        const int opacity = alphaB->value();
        QVERIFY(desk.frame(0, 0, QByteArray("\xFE\0\0\0\x40", 5)));
        QTest::qWait(300);
        QCOMPARE(alphaB->value(), opacity);
        active->trigger();
        QVERIFY(active->isChecked());
        QVERIFY(desk.frame(0, 0, QByteArray("\xFE\0\0\0\x40", 5)));
        QTRY_COMPARE(alphaB->value(), 255 - 0x40);
    }

    void valuesWaitWhileAPlayerOpens()
    {
        const DmxConsole show;
        show.menu->artNetActive()->trigger();
        QVERIFY(show.menu->artNetActive()->isChecked());
        ArtNetSender desk;
        auto* alphaB = show.child<QSlider>("AlphaTrack2");
        auto* volB = show.child<QSlider>("volB");
        {
            const PlayerWait wait; // as inside a LOAD
            QVERIFY(desk.frame(0, 0, QByteArray("\xFF\0\0\0\x40", 5)));
            QTest::qWait(300);
            QCOMPARE(alphaB->value(), 0);
            QCOMPARE(volB->value(), 0);
        }
        QTRY_COMPARE(alphaB->value(), 255 - 0x40);
        QTRY_COMPARE(volB->value(), 70);
    }

    void theMapperLearnsWhatTheDeskSends()
    {
        const DmxConsole show;
        show.menu->artNetActive()->trigger();
        auto* mapper = static_cast<ControlMapper*>(show.console->window("elencoDMX"));
        show.menu->action("Communications/DMX Mapper")->trigger();
        QVERIFY(mapper->isVisible());
        mapper->findChild<QCheckBox*>("chkActiveGetValue")->click();
        const auto edits = [mapper] {
            QStringList texts;
            for (const char* name : {"txtUniverso", "txtSubNet", "txtChannel", "txtValue"})
                texts.append(mapper->findChild<QLineEdit*>(name)->text());
            return texts.join(' ');
        };
        ArtNetSender desk;
        auto* alphaB = show.child<QSlider>("AlphaTrack2");
        const int opacity = alphaB->value();
        // SubUni 0x23: subnet 2, universe 3; channel 9 at 77.
        QVERIFY(desk.frame(2, 3, QByteArray(8, 0) + char(77)));
        QTRY_COMPARE(edits(), QString("3 2 9 77"));
        // Learning runs nothing: channel 5 of universe 0 is OpacityB's.
        QVERIFY(desk.frame(0, 0, QByteArray("\0\0\0\0\x40", 5)));
        QTRY_COMPARE(edits(), QString("0 0 5 64"));
        QCOMPARE(alphaB->value(), opacity);
    }

    void theConfigurationChangesWhatIsHeard()
    {
        const DmxConsole show;
        show.menu->artNetActive()->trigger();
        ArtNetSender desk;
        QVERIFY(desk.frame(0, 0, QByteArray("\x01", 1)));
        QTRY_COMPARE(show.artNet->receiver().counters().accepted, uint64_t(1));

        // The dialog shows the counters; wrong addresses are refused, Net 1 is saved.
        QStringList shown;
        QTimer::singleShot(200, [&] {
            auto* dialog = qobject_cast<ArtNetDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown.append(dialog->findChild<QLabel*>("lblCounters")->text());
            for (const char* wrong : {"127.0.0.2.7", "192.0.2.99"}) {
                dialog->findChild<QLineEdit*>("txtAddress")->setText(wrong);
                dialog->findChild<QPushButton*>("btnSave")->click();
                shown.append(dialog->findChild<QLabel*>("lblProblem")->text());
            }
            dialog->findChild<QLineEdit*>("txtAddress")->setText("127.0.0.2");
            dialog->findChild<QSpinBox*>("spinNet")->setValue(1);
            dialog->findChild<QPushButton*>("btnSave")->click();
        });
        show.menu->artNetConfiguration()->trigger();
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.at(0).startsWith("Frames accepted: 1\n"), qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), QString("'127.0.0.2.7' is not an IPv4 address"));
        // An address that is not this machine's is never saved: Art-Net would stay off.
        QVERIFY2(shown.at(2).startsWith("Art-Net cannot listen on 192.0.2.99: ") &&
                     shown.at(2).endsWith(" Nothing was saved."),
                 qPrintable(shown.at(2)));
        QCOMPARE(ArtNetSettings::load(show.fixture.cacheDir() + ArtNetSettings::FileName).net, 1);
        QVERIFY(show.menu->artNetActive()->isChecked());

        // Listening again on Net 1: Net 0 is ignored now.
        auto* alphaB = show.child<QSlider>("AlphaTrack2");
        QVERIFY(desk.send(makeArtDmx(0, 0, 0, QByteArray("\0\0\0\0\x40", 5))));
        QVERIFY(desk.send(makeArtDmx(1, 0, 0, QByteArray("\0\0\0\0\x50", 5))));
        QTRY_COMPARE(alphaB->value(), 255 - 0x50);
        QTRY_COMPARE(show.artNet->receiver().counters().otherNet, uint64_t(1));
    }

    // "ArtNet Active" is kept for the next start; a port taken meanwhile leaves it off, with
    // the reason in the status line rather than a box.
    void artNetComesBackAsItWasLeft()
    {
        DmxConsole show;
        show.menu->artNetActive()->trigger();
        show.restart();
        QVERIFY(show.menu->artNetActive()->isChecked());
        ArtNetSender desk;
        QVERIFY(desk.frame(0, 0, QByteArray("\0\0\0\0\x40", 5)));
        QTRY_COMPARE(show.child<QSlider>("AlphaTrack2")->value(), 255 - 0x40);

        QUdpSocket other;
        show.main->closeWithoutAsking(); // the port is free while the console is down
        QVERIFY(other.bind(ArtNetSender::Listening, ArtNetReceiver::Port));
        show.console.reset();
        show.start();
        QVERIFY(!show.menu->artNetActive()->isChecked());
        QVERIFY2(show.main->statusBar()->currentMessage().startsWith(
                     "Art-Net is off: Art-Net cannot listen on 127.0.0.2 port 6454"),
                 qPrintable(show.main->statusBar()->currentMessage()));
        other.close();

        show.menu->artNetActive()->trigger(); // on, then off by the operator
        show.menu->artNetActive()->trigger();
        show.restart();
        QVERIFY(!show.menu->artNetActive()->isChecked());
    }

    // A desk's cue whose action fails says so in the status line, never with a box that would
    // wait on the console mid-show.
    void aFailingActionSaysSoInTheStatusLine()
    {
        DmxConsole show;
        show.fixture.exec(R"(update "azioni" set "script" = 'SETVOLUME,B,loud' where "id" = 1)");
        show.restart();
        show.menu->artNetActive()->trigger();
        ModalAnswers answers;
        ArtNetSender desk;
        QVERIFY(desk.frame(0, 0, QByteArray("\xFF", 1)));
        QTRY_VERIFY2(show.main->statusBar()->currentMessage().contains(
                         "'loud' is not a valid integer value"),
                     qPrintable(show.main->statusBar()->currentMessage()));
        QVERIFY(answers.seen.isEmpty());
    }

    // A desk that looks for nodes (ArtPoll) is told which universes the map listens to: one
    // ArtPollReply for each subnet's universes, sent from the address Art-Net listens on.
    void aPollIsAnsweredWithTheMapsUniverses()
    {
        DmxConsole show;
        show.fixture.exec(R"(update "dmx" set "universo" = 2 where "tipo" = 'BrightnessA')");
        show.fixture.exec(R"(update "dmx" set "subnet" = 1, "universo" = 3
                             where "tipo" = 'OpacityA')");
        show.restart();
        show.menu->artNetActive()->trigger();
        QUdpSocket desk; // a controller listens on the Art-Net port of its own address
        QVERIFY(desk.bind(QHostAddress("127.0.0.3"), ArtNetReceiver::Port,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        QVERIFY(desk.writeDatagram(makeArtPoll(), ArtNetSender::Listening, ArtNetReceiver::Port) >
                0);
        QList<QNetworkDatagram> replies;
        QTRY_VERIFY(([&] {
            while (desk.hasPendingDatagrams())
                replies.append(desk.receiveDatagram());
            return replies.size() >= 2;
        }()));
        QCOMPARE(replies.size(), 2);
        QList<QList<int>> seen; // SubSwitch, ports, their universes, bind index
        for (const QNetworkDatagram& reply : replies) {
            QCOMPARE(reply.senderAddress(), ArtNetSender::Listening);
            const QByteArray bytes = reply.data();
            QCOMPARE(bytes.size(), 239);
            QVERIFY(bytes.startsWith(QByteArray("Art-Net\0\x00\x21", 10)));
            QCOMPARE(bytes.mid(10, 4), QByteArray("\x7F\x00\x00\x02", 4)); // 127.0.0.2
            QCOMPARE(int(bytes.at(18)), 0);                                // Net
            const int ports = bytes.at(173);
            QList<int> row{bytes.at(19), ports};
            for (int port = 0; port < ports; ++port) {
                QCOMPARE(uint8_t(bytes.at(174 + port)), uint8_t(0x80)); // takes DMX from Art-Net
                row.append(bytes.at(190 + port));
            }
            row.append(bytes.at(211));
            seen.append(row);
        }
        QCOMPARE(seen, (QList<QList<int>>{{0, 2, 0, 2, 1}, {1, 1, 3, 2}}));
        QCOMPARE(show.artNet->receiver().counters().polls, uint64_t(1));
    }

    void aTakenPortLeavesArtNetOff()
    {
        QUdpSocket other;
        QVERIFY(other.bind(ArtNetSender::Listening, ArtNetReceiver::Port));
        const DmxConsole show;
        ModalAnswers answers;
        answers.button("OK");
        show.menu->artNetActive()->trigger();
        QVERIFY(!show.menu->artNetActive()->isChecked());
        QVERIFY(!show.menu->artNetConfiguration()->isEnabled());
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY2(answers.seen.first().startsWith("Art-Net cannot listen on 127.0.0.2 port 6454"),
                 qPrintable(answers.seen.first()));
    }
};

QTEST_MAIN(TestDmxConsole)
#include "test_dmx_console.moc"
