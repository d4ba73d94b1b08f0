// After an unexpected end the console offers to put back what was on air: the real program is
// driven over OSC, killed with SIGKILL, and started again on the same show.
#include "channels/position_bar.h"
#include "control/osc_receiver.h"
#include "core/on_air_state.h"
#include "media/numbered_frames.h"
#include "media/test_media.h"
#include "shared/media_time.h"
#include "stage/video_surface.h"
#include "support/log_capture.h"
#include "support/modal_answers.h"
#include "support/show_console.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUdpSocket>
#include <csignal>
#include <lo/lo.h>

namespace {
std::optional<OnAirState> readState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return OnAirState::fromJson(file.readAll());
}
} // namespace

class TestPutBack : public QObject {
    Q_OBJECT

private slots:
    void whatWasOnAirComesBackPausedAfterAKill()
    {
        Show show;
        const QList<int> clips = show.add({media("numbered_3.mp4"), media("numbered_silent.mp4")});
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const int port = probe.localPort();
        probe.close();
        OscSettings osc;
        osc.address = QHostAddress::LocalHost;
        osc.port = port;
        osc.active = true;
        QVERIFY(osc.save(show.fixture.cacheDir() + OscSettings::FileName));
        show.main->closeWithoutAsking();
        show.console.reset();

        // The program on air: both channels played a while, then paused at known places.
        const QString statePath = show.fixture.cacheDir() + OnAirStateFile::FileName;
        QTemporaryDir programDir;
        const QString program = programDir.filePath("quillon");
        QVERIFY(QFile::copy(QUILLON_BINARY, program));
        QVERIFY(QFile::link(show.fixture.cacheDir(), programDir.filePath("cache")));
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        lo_address to = lo_address_new("127.0.0.1", QByteArray::number(port).constData());
        const QString load =
            QStringLiteral("PLAYAFTERLOAD,ON|LOADSTAGE,Main,ON|LOAD,A,%1|LOAD,B,%2")
                .arg(clips[0])
                .arg(clips[1]);
        // Sent once the program listens (its OSC port is taken), then both are on air when the
        // file says so.
        const auto listening = [port] {
            QUdpSocket other;
            return !other.bind(QHostAddress::LocalHost, quint16(port));
        };
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 30000);
        lo_send(to, "/quillon/script", "s", load.toUtf8().constData());
        std::optional<OnAirState> kept;
        QTRY_VERIFY_WITH_TIMEOUT((kept = readState(statePath)) && kept->channels[0].playing &&
                                     kept->channels[1].playing,
                                 30000);
        QVERIFY2(kept && kept->channels[0].playing, "the program did not put both clips on air");
        QTRY_VERIFY_WITH_TIMEOUT((kept = readState(statePath)) &&
                                     kept->channels[0].position > 1000000 &&
                                     kept->channels[1].position > 1000000,
                                 10000); // a second into the clips
        lo_send(to, "/quillon/script", "s", "PAUSE,A|PAUSE,B|SETOPACITY,A,150");
        lo_address_free(to);
        QTRY_VERIFY_WITH_TIMEOUT((kept = readState(statePath)) && !kept->channels[0].playing &&
                                     !kept->channels[1].playing && kept->channels[0].opacity == 150,
                                 10000);
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        const OnAirState left = *readState(statePath);
        QCOMPARE(left.stage, QString("Main"));
        QCOMPARE(left.channels[0].clip, clips[0]);
        QCOMPARE(left.channels[1].clip, clips[1]);
        QVERIFY2(left.channels[0].position > 500000, qPrintable(left.toJson()));

        // Started again: asked, answered "Yes", the same pictures, paused.
        ModalAnswers answers;
        answers.button("Yes");
        show.console = std::make_unique<Console>(show.fixture.settings(), PlatformServices{});
        QVERIFY(show.console->start());
        show.main = show.console->main();
        QCOMPARE(answers.seen,
                 QStringList({QStringLiteral("The last show ended unexpectedly at %1. Put back "
                                             "what was on air?")
                                  .arg(left.writtenAt.toString("HH:mm:ss"))}));
        QCOMPARE(show.label("stageOnAir"), QString("Main"));
        for (const int c : {1, 2}) {
            const qint64 position = left.channels[c - 1].position;
            QTRY_VERIFY2_WITH_TIMEOUT(std::llabs(show.player(c)->CurrentPTS() - position) < 1000000,
                                      qPrintable(QString::number(show.player(c)->CurrentPTS())),
                                      5000);
            // The picture on the layer is the one of that place (25 a second), and it holds.
            const auto number = [&] {
                const auto read = readPictureNumber(show.layer(c)->surface()->picture());
                return read ? read->number : -1;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(std::abs(number() - int(position * 25 / 1000000)) <= 25,
                                      qPrintable(QString::number(number())), 5000);
            // The picture can be on the layer before the player's report of the pause has
            // reached the console.
            QTRY_COMPARE(show.label(c == 1 ? "pausedA" : "pausedB"), QString("PAUSED"));
            // The bar stands there too.
            const int64_t duration = show.main->state().clipSettings[c].FDuration;
            const PositionBar* bar = show.panel(c)->positionBar();
            QTRY_VERIFY2(std::abs(bar->value() - int(bar->maximum() * show.player(c)->CurrentPTS() /
                                                     duration)) <= 1,
                         qPrintable(QString::number(bar->value())));
        }
        QCOMPARE(std::lround(show.layer(1)->windowOpacity() * 255), 150);
        // Nothing plays by itself: both players hold, paused.
        QVERIFY(show.player(1)->Paused() && show.player(2)->Paused());

        // A clean close leaves nothing to put back.
        show.main->closeWithoutAsking();
        QVERIFY(!QFile::exists(statePath));
    }

    // Put back, each channel's bar and countdown stand where its clip stands, before PLAY, its
    // sound is muted as it was, and the destination playlist is the one that was chosen.
    void theBarsAndTheDestinationComeBackToo()
    {
        Show show([](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "liste" values ('Gala', 2))");
        });
        const int clip = show.add(media("numbered_3.mp4")); // four seconds
        show.main->closeWithoutAsking();
        show.console.reset();
        OnAirState left;
        left.stage = "Main";
        left.writtenAt = QDateTime::currentDateTime();
        left.channels[0].clip = clip;
        left.channels[0].position = 2000000;
        left.channels[0].mute = true;
        left.destination = "Gala";
        QFile file(show.fixture.cacheDir() + OnAirStateFile::FileName);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(left.toJson()) > 0);
        file.close();

        ModalAnswers answers;
        answers.button("Yes");
        show.console = std::make_unique<Console>(show.fixture.settings(), PlatformServices{});
        QVERIFY(show.console->start());
        show.main = show.console->main();
        QCOMPARE(answers.seen.size(), 1);
        TFFPlayer* vA = show.player(1);
        QTRY_VERIFY(std::llabs(vA->CurrentPTS() - 2000000) <= 40000);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        const int64_t duration = show.main->state().clipSettings[1].FDuration;
        const QSlider* bar = show.panel(1)->positionBar();
        QTRY_VERIFY2(std::abs(bar->value() - int(bar->maximum() * vA->CurrentPTS() / duration)) <=
                         1,
                     qPrintable(QString::number(bar->value())));
        QTRY_COMPARE(show.label("CountDownA"), formatMediaTime(duration - vA->CurrentPTS()));
        QVERIFY(vA->Mute());
        QVERIFY(show.child<QPushButton>("btnMuteA1")->isChecked());
        QCOMPARE(show.label("destinazione"), QString("Gala"));
        QCOMPARE(show.label("nome"), QString("Show")); // the playlist shown stays
    }

    void noAnswerNoPutBackAndAFileThatCannotBeWritten()
    {
        Show show;
        const QString statePath = show.fixture.cacheDir() + OnAirStateFile::FileName;
        // The console stopped as a crash stops it, leaving `left` in the file.
        const auto crashedWith = [&](const QByteArray& left) {
            show.main->closeWithoutAsking();
            show.console.reset();
            QFile file(statePath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(left);
        };
        const auto startAgain = [&] {
            show.console = std::make_unique<Console>(show.fixture.settings(), PlatformServices{});
            QVERIFY(show.console->start());
            show.main = show.console->main();
        };

        // "No": the console starts empty, and the next start asks nothing.
        OnAirState left;
        left.stage = "Main";
        left.writtenAt = QDateTime::currentDateTime();
        left.channels[0].clip = 999;
        crashedWith(left.toJson());
        ModalAnswers answers;
        answers.button("No");
        startAgain();
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(show.label("stageOnAir"), QString("NO ACTIVE"));
        show.restart();
        QCOMPARE(answers.seen.size(), 1);

        // A stage on air writes the file; a file of junk asks nothing.
        show.stageActive();
        QTRY_VERIFY(readState(statePath));
        crashedWith("{ not json");
        startAgain();
        QCOMPARE(answers.seen.size(), 1);

        // A file that cannot be written is said once in the log; the show goes on.
        LogCapture log;
        QFile::remove(statePath); // if it is there
        QVERIFY(QDir().mkdir(statePath));
        show.stageActive();
        QTRY_COMPARE(log.containing("What is on air cannot be kept").size(), 1);
        QCOMPARE(show.label("stageOnAir"), QString("Main"));
        QVERIFY(answers.seen.size() == 1 && !QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestPutBack)
#include "test_put_back.moc"
