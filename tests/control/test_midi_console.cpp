// MIDI on the console: a real RtMidi sender on a JACK server (dummy back-end) drives the map's
// control commands and actions.
#include "automation/action_runner.h"
#include "control/jack_sender.h"
#include "core/console.h"
#include "core/main_menu.h"
#include "core/main_window.h"
#include "core/system_devices.h"
#include "shared/player_wait.h"
#include "stage/output_window.h"
#include "support/log_capture.h"
#include "support/show_fixture.h"
#include "ui/control_mapper.h"
#include "ui/dataset_grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {
// A console with the system's MIDI input on a show that `seed` filled.
struct MidiConsole {
    ShowFixture fixture;
    std::unique_ptr<Console> console;
    MainWindow* main = nullptr;
    MainMenu* menu = nullptr;
    MidiInputDevices* input = nullptr; // the console's

    explicit MidiConsole(const std::function<void(const ShowFixture&)>& seed = {})
    {
        if (seed)
            seed(fixture);
        start();
    }
    ~MidiConsole() { main->closeWithoutAsking(); }

    void start()
    {
        PlatformServices services;
        services.midi = std::make_unique<SystemMidiInput>();
        input = services.midi.get();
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
    QString status() const { return main->statusBar()->currentMessage(); }

    // The test sender's port chosen in "Midi Device", then "Midi Active"; false when either
    // failed.
    bool listenToTheSender() const
    {
        QAction* sender = nullptr;
        for (QAction* entry : menu->midiDevice()->actions())
            if (entry->text().contains("Quillon test sender"))
                sender = entry;
        if (!sender || !menu->midiActive()->isEnabled())
            return false;
        sender->trigger();
        menu->midiActive()->trigger();
        return menu->midiActive()->isChecked();
    }
};
} // namespace

class TestMidiConsole : public QObject {
    Q_OBJECT
    std::unique_ptr<JackSender> m_jack;

private slots:
    void initTestCase() { startJackSender(m_jack); }

    void cleanupTestCase() { m_jack.reset(); }

    void theMapDrivesTheConsole()
    {
        const MidiConsole show([](const ShowFixture& fixture) {
            // A fresh show reacts to nothing: its control rows wait on channel 16.
            QCOMPARE(fixture.scalar(R"(select count(*) from "midi" where "midi1" <> 16)").toInt(),
                     0);
            fixture.exec(R"(update "midi" set "midi1" = 0, "midi2" = 7 where "tipo" = 'VolumeA')");
            fixture.exec(R"(update "midi" set "midi1" = 0, "midi2" = 8 where "tipo" = 'OpacityA')");
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'B', 'SETVOLUME,B,30'))");
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (2, 'Other', 'SETVOLUME,B,90'))");
            fixture.exec(R"(insert into "midi" ("codice", "tipo", "esegui", "fisso", "midi1",
                            "midi2", "midi3") values ('Action', 'B', 1, 0, 0, 60, 100))");
        });
        MainWindow* main = show.main;
        QVERIFY(show.listenToTheSender());

        auto* volA = main->findChild<QSlider*>("volA");
        auto* volB = main->findChild<QSlider*>("volB");
        QVERIFY(m_jack->send("B0 07 7F\n"));
        QTRY_COMPARE(main->findChild<QLabel*>("vo1")->text(), QString("100%"));
        QVERIFY(m_jack->send("B0 07 1E\n"));
        QTRY_COMPARE(main->findChild<QLabel*>("vo1")->text(), QString("30%"));
        QCOMPARE(volA->value(), 70);
        QVERIFY(m_jack->send("B0 08 7F\n"));
        QTRY_COMPARE(main->findChild<QSlider*>("AlphaTrack1")->value(), 1); // opacity 254

        // Messages are taken in order: once a later one has acted, the earlier ones have been
        // taken. Opacity A marks that point.
        auto* alphaA = main->findChild<QSlider*>("AlphaTrack1");
        int mark = 0;
        const auto takenSoFar = [&] {
            mark = mark == 1 ? 3 : 1; // opacities 252 and 248 in turn: the slider 3 and 7
            return m_jack->send(QStringLiteral("B0 08 %1\n").arg(127 - mark, 2, 16).toLatin1());
        };

        // The action row: note 60 at velocity 100 on channel 1 only.
        QVERIFY(m_jack->send("90 3C 63\n91 3C 64\n"));
        QVERIFY(takenSoFar());
        QTRY_COMPARE(alphaA->value(), 1 + 2 * mark);
        QCOMPARE(volB->value(), 0);
        QVERIFY(main->database().dbAzioni.locate("id", 2));
        QVERIFY(m_jack->send("90 3C 64\n"));
        QTRY_COMPARE(volB->value(), 70);
        QCOMPARE(main->database().dbAzioni.integer("id"), 1); // the current action now
        // The show log has the note that ran it, with its bytes.
        const auto logged = [&show](const QString& line) {
            QFile file(show.fixture.cacheDir() + "log/show-" +
                       QDate::currentDate().toString(Qt::ISODate) + ".log");
            return file.open(QIODevice::ReadOnly) &&
                   QString::fromUtf8(file.readAll()).contains(line);
        };
        QTRY_VERIFY(logged("\tMIDI\taction 1 \"B\" (message 90 3c 64)\tSETVOLUME,B,30\tran\n"));
        volB->setValue(0);
        main->findChild<QCheckBox*>("chkActionActivated")->click();
        QVERIFY(m_jack->send("90 3C 64\n"));
        QVERIFY(takenSoFar());
        QTRY_COMPARE(alphaA->value(), 1 + 2 * mark);
        QCOMPARE(volB->value(), 0);
        QTRY_VERIFY(logged("\tMIDI\taction 1 \"B\" (message 90 3c 64)\t\trefused: \"Action "
                           "activated\" is off\n"));

        // Clock and active sensing change nothing.
        QVERIFY(m_jack->send(QByteArray("F8\nFE\n").repeated(200)));
        QVERIFY(takenSoFar());
        QTRY_COMPARE(alphaA->value(), 1 + 2 * mark);
        QCOMPARE(volA->value(), 70);

        // Only a control change drives opacity A: a program change, a pitch bend, an
        // aftertouch or a note on controller 8's number never black out the layer.
        QSignalSpy opacityA(alphaA, &QSlider::valueChanged);
        QVERIFY(m_jack->send("C0 08\nE0 08 7F\nA0 08 33\n80 08 00\nD0 08\n"));
        QVERIFY(takenSoFar());
        QTRY_COMPARE(alphaA->value(), 1 + 2 * mark);
        QCOMPARE(opacityA.count(), 1); // the mark only

        show.menu->midiActive()->trigger(); // off
        QVERIFY(!show.menu->midiActive()->isChecked());
    }

    void messagesWaitWhileAPlayerOpens()
    {
        const MidiConsole show([](const ShowFixture& fixture) {
            fixture.exec(R"(update "midi" set "midi1" = 0, "midi2" = 7 where "tipo" = 'VolumeA')");
        });
        QVERIFY(show.listenToTheSender());
        auto* volume = show.main->findChild<QLabel*>("vo1");
        const QString before = volume->text();
        {
            const PlayerWait wait; // as inside a LOAD
            QVERIFY(m_jack->send("B0 07 1E\n"));
            QTest::qWait(300);
            QCOMPARE(volume->text(), before);
        }
        QTRY_COMPARE(volume->text(), QString("30%"));
    }

    void learnMapsANewControl()
    {
        const MidiConsole show([](const ShowFixture& fixture) {
            fixture.exec(
                R"(update "midi" set "midi1" = 3, "midi2" = 21 where "tipo" = 'OpacityA')");
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'B', 'SETVOLUME,B,30'))");
        });
        const ShowFixture& fixture = show.fixture;
        MainWindow* main = show.main;
        QVERIFY(show.listenToTheSender());

        auto* mapper = static_cast<ControlMapper*>(show.console->window("elencoMIDI"));
        show.menu->midiMapper()->trigger();
        QVERIFY(mapper->isVisible());
        auto* learn = mapper->findChild<QCheckBox*>("chkActiveGetValue");
        learn->click();
        const auto edits = [mapper] {
            QStringList texts;
            for (const char* name : {"txtMIDI1", "txtMIDI2", "txtMIDI3"})
                texts.append(mapper->findChild<QLineEdit*>(name)->text());
            return texts.join(' ');
        };
        // Learning only fills the edits: the mapped opacity stays.
        auto* alphaA = main->findChild<QSlider*>("AlphaTrack1");
        const int opacity = alphaA->value();
        QVERIFY(m_jack->send("B3 15 40\n"));
        QTRY_COMPARE(edits(), QString("3 21 64"));
        QCOMPARE(alphaA->value(), opacity);

        // A fader for VolumeB, saved into its row.
        ReadDataset& rows = main->database().rMIDI;
        QVERIFY(rows.locate("tipo", "VolumeB"));
        mapper->grid()->showCursor();
        QVERIFY(m_jack->send("B3 16 40\n"));
        QTRY_COMPARE(edits(), QString("3 22 64"));
        mapper->findChild<QPushButton*>("btnSave")->click();
        QCOMPARE(fixture.scalar(R"(select "midi2" from "midi" where "tipo" = 'VolumeB')").toInt(),
                 22);

        // A key for the current action: its press is learnt, not its release that follows.
        QVERIFY(m_jack->send("92 3C 64\n82 3C 40\nB3 15 01\n"));
        QTRY_COMPARE(edits(), QString("3 21 1")); // all three taken
        QVERIFY(m_jack->send("92 3C 64\n82 3C 40\n"));
        QTRY_COMPARE(edits(), QString("2 60 100"));
        main->findChild<QPushButton*>("btnGetMidiAction")->click();
        QCOMPARE(fixture
                     .scalar(R"(select count(*) from "midi" where "codice" = 'Action'
                                   and "esegui" = 1 and "midi1" = 2 and "midi2" = 60
                                   and "midi3" = 100)")
                     .toInt(),
                 1);

        // Out of learn mode the new controls act.
        learn->click();
        QCOMPARE(edits(), QString("0 0 0"));
        QVERIFY(m_jack->send("B3 16 7F\n"));
        QTRY_COMPARE(main->findChild<QLabel*>("vo2")->text(), QString("100%"));
        QVERIFY(m_jack->send("92 3C 64\n"));
        QTRY_COMPARE(main->findChild<QLabel*>("vo2")->text(), QString("30%"));
        QVERIFY(m_jack->send("B3 15 00\n"));
        QTRY_COMPARE(alphaA->value(), 255);
        mapper->findChild<QPushButton*>("btnExit")->click();

        // The key learnt from a note-on runs its action on that note-on only: letting go of
        // it, a knob or an aftertouch with the same bytes run nothing.
        const struct {
            const char* message;
            bool runs;
        } kinds[] = {{"82 3C 64", false}, {"92 3C 00", false}, {"B2 3C 64", false},
                     {"A2 3C 64", false}, {"E2 3C 64", false}, {"92 3C 64", true}};
        auto* volumeB = main->findChild<QLabel*>("vo2");
        int mark = 0;
        for (const auto& kind : kinds) {
            QVERIFY(m_jack->send("B3 16 50\n"));
            QTRY_COMPARE(volumeB->text(), QString("80%"));
            // Opacity A marks the point where the message has been taken.
            mark = mark == 1 ? 3 : 1;
            QVERIFY(m_jack->send(QStringLiteral("%1\nB3 15 %2\n")
                                     .arg(kind.message)
                                     .arg(mark, 2, 16, QChar('0'))
                                     .toLatin1()));
            QTRY_COMPARE(alphaA->value(), 255 - 2 * mark);
            if (kind.runs)
                QTRY_COMPARE(volumeB->text(), QString("30%"));
            else
                QVERIFY2(volumeB->text() == "80%", kind.message);
        }
    }

    // While the console takes nothing (as while a player opens a file), 1,200 notes keep the
    // first 1,024 and count the rest as lost; 1,200 values of a fader still end on its last.
    void aBurstKeepsTheFirstNotesAndAFadersLastValue()
    {
        const MidiConsole show([](const ShowFixture& fixture) {
            fixture.exec(R"(update "midi" set "midi1" = 0, "midi2" = 8 where "tipo" = 'OpacityA')");
        });
        QVERIFY(show.listenToTheSender());
        LogCapture log;
        auto* alphaA = show.main->findChild<QSlider*>("AlphaTrack1");
        {
            const PlayerWait hold;
            QVERIFY(m_jack->send("burst 1200\n"));
            QTRY_COMPARE(show.input->overflows(), uint64_t(1200 - 1024));
        }
        QTRY_COMPARE(log.containing("MIDI messages lost").size(), 1);
        QVERIFY(log.containing("MIDI messages lost").first().startsWith("176 "));

        show.menu->midiActive()->trigger(); // off and on: the count starts again
        QVERIFY(show.listenToTheSender());
        {
            const PlayerWait hold;
            // Values 0 ... 127, 0 ... 47: the last, 47, is opacity 94, the slider 161.
            QVERIFY(m_jack->send("burst 1200 8\n"));
            QTRY_COMPARE(show.input->overflows(), uint64_t(1200 - 1024 - 1));
            QVERIFY(alphaA->value() != 161);
        }
        QTRY_COMPARE(alphaA->value(), 161);
    }

    void aDeviceThatIsGoneLeavesMidiOff()
    {
        const MidiConsole show;
        MainMenu* menu = show.menu;
        QVERIFY(menu->midiActive()->isEnabled());
        // The entry shows a number whose port has another name now.
        QAction* entry = menu->midiDevice()->actions().first();
        entry->setProperty("device", "gone");
        entry->trigger();
        QTimer::singleShot(100, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        menu->midiActive()->trigger();
        QVERIFY(!menu->midiActive()->isChecked());
    }

    // "Midi Active" and its device are kept for the next start; a device that is not there
    // then leaves MIDI off, says so, and is listened to once it appears.
    void midiComesBackAsItWasLeft()
    {
        MidiConsole show([](const ShowFixture& fixture) {
            fixture.exec(R"(update "midi" set "midi1" = 0, "midi2" = 7 where "tipo" = 'VolumeA')");
        });
        QVERIFY(show.listenToTheSender());
        show.restart();
        QVERIFY(show.menu->midiActive()->isChecked());
        QVERIFY(m_jack->send("B0 07 1E\n"));
        QTRY_COMPARE(show.main->findChild<QSlider*>("volA")->value(), 70);

        m_jack->stopSender();
        show.restart();
        QVERIFY(!show.menu->midiActive()->isChecked());
        QCOMPARE(show.status(), QString("MIDI device \"Quillon test sender:out\" is not there: "
                                        "\"Midi Active\" stays off, and comes on when it "
                                        "appears."));
        QVERIFY(m_jack->startSender());
        QTRY_VERIFY_WITH_TIMEOUT(show.menu->midiActive()->isChecked(), 5000);
        QVERIFY(m_jack->send("B0 07 00\n"));
        QTRY_COMPARE(show.main->findChild<QSlider*>("volA")->value(), 100);

        show.menu->midiActive()->trigger(); // off by the operator: off after the next start
        show.restart();
        QVERIFY(!show.menu->midiActive()->isChecked());
        QVERIFY(show.status().isEmpty());
    }

    // A sender that ends, or the MIDI server itself, switches MIDI off with a word in the status
    // line and the log; the same port coming back is listened to again.
    void aLostDeviceIsToldAndComesBack()
    {
        MidiConsole show([](const ShowFixture& fixture) {
            fixture.exec(R"(update "midi" set "midi1" = 0, "midi2" = 7 where "tipo" = 'VolumeA')");
        });
        QVERIFY(show.listenToTheSender());
        auto* volA = show.main->findChild<QSlider*>("volA");
        const QString gone = "MIDI device \"Quillon test sender:out\" is gone: \"Midi Active\" "
                             "is off until it comes back.";
        const QString back =
            "MIDI device \"Quillon test sender:out\" is back: \"Midi Active\" is on again.";
        LogCapture log;
        for (const QString what : {"the sender", "the server"}) {
            if (what == "the sender")
                m_jack->stopSender();
            else
                m_jack.reset();
            QTRY_VERIFY2_WITH_TIMEOUT(!show.menu->midiActive()->isChecked(), qPrintable(what),
                                      5000);
            QCOMPARE(show.status(), gone);
            if (what == "the sender")
                QVERIFY(m_jack->startSender());
            else
                QVERIFY(startJackSender(m_jack));
            QTRY_VERIFY2_WITH_TIMEOUT(show.menu->midiActive()->isChecked(), qPrintable(what), 5000);
            QCOMPARE(show.status(), back);
            const int volume = what == "the sender" ? 0x1E : 0x00;
            QVERIFY(m_jack->send(
                QStringLiteral("B0 07 %1\n").arg(volume, 2, 16, QChar('0')).toLatin1()));
            QTRY_COMPARE(volA->value(), 100 - volume);
        }
        QCOMPARE(log.containing("is gone").size(), 2);
        QCOMPARE(log.containing("is back").size(), 2);
    }

    // Last: it stops the server and starts it again.
    void withoutAServerTheEntriesWaitForRefresh()
    {
        m_jack.reset();
        const MidiConsole show;
        MainMenu* menu = show.menu;
        const auto enabled = [menu] {
            return QList<bool>{menu->midiDevice()->menuAction()->isEnabled(),
                               menu->midiActive()->isEnabled(), menu->midiMapper()->isEnabled()};
        };
        QCOMPARE(enabled(), QList<bool>({false, false, false}));
        QVERIFY(startJackSender(m_jack));
        menu->action("Communications/Refresh Midi Device")->trigger();
        QCOMPARE(enabled(), QList<bool>({true, true, true}));
        QStringList devices;
        for (QAction* entry : menu->midiDevice()->actions())
            devices.append(entry->text());
        QVERIFY2(!devices.filter("Quillon test sender").isEmpty(), qPrintable(devices.join(", ")));
    }
};

QTEST_MAIN(TestMidiConsole)
#include "test_midi_console.moc"
