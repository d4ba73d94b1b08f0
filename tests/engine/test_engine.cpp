// The playout engine on its own, under QCoreApplication: what it holds of the show on air and
// the signals that tell of each change.
#include "engine/playout_engine.h"
#include "media/ff_player.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
// Every signal of the engine, as "clip A", "play B", "stage" ..., in order.
struct Heard {
    QStringList said;
    explicit Heard(PlayoutEngine& engine)
    {
        const auto name = [](int channel) { return channel == 1 ? "A" : "B"; };
        const std::pair<void (PlayoutEngine::*)(int), const char*> kinds[] = {
            {&PlayoutEngine::clipChanged, "clip"},
            {&PlayoutEngine::playChanged, "play"},
            {&PlayoutEngine::positionChanged, "position"},
            {&PlayoutEngine::mixChanged, "mix"}};
        for (const auto& [signal, word] : kinds)
            QObject::connect(&engine, signal, &engine, [this, word = word, name](int channel) {
                said.append(QStringLiteral("%1 %2").arg(word, name(channel)));
            });
        QObject::connect(&engine, &PlayoutEngine::stageChanged, &engine,
                         [this] { said.append("stage"); });
    }
    QStringList take() { return std::exchange(said, {}); }
};
} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    // A clip taken over another goes straight from the one to the other; only what changed
    // is told, once.
    void aClipFollowsAnotherWithoutAnEmptyChannel()
    {
        PlayoutEngine engine;
        Heard heard(engine);
        engine.takeClip(1, 7, "Opening", EndStatus::NextClip, 2000000, 10000000);
        engine.setPlay(1, ChannelPlay::Playing);
        QCOMPARE(heard.take(), QStringList({"clip A", "position A", "play A"}));
        engine.setPosition(1, 9000000);
        QCOMPARE(engine.channel(1).remaining(), 1000000);
        QCOMPARE(heard.take(), QStringList({"position A"}));

        engine.takeClip(1, 8, "Interview", EndStatus::LastFrame, 0, 30000000);
        QCOMPARE(heard.take(), QStringList({"clip A", "position A"}));
        const ChannelSnapshot& a = engine.channel(1);
        QCOMPARE(a.title, QString("Interview"));
        QCOMPARE(a.play, ChannelPlay::Playing);
        QCOMPARE(a.remaining(), 30000000);

        engine.takeClip(1, 8, "Interview", EndStatus::LastFrame, 0, 30000000); // the same again
        engine.setPlay(1, ChannelPlay::Playing);
        QCOMPARE(heard.take(), QStringList());

        engine.renameClip(8, "Interview (cut)");
        engine.renameClip(9, "Elsewhere");
        QCOMPARE(heard.take(), QStringList({"clip A"}));
        QCOMPARE(engine.channel(1).title, QString("Interview (cut)"));

        engine.emptyChannel(1);
        QCOMPARE(heard.take(), QStringList({"clip A", "play A"})); // it stood at 0 already
        QCOMPARE(engine.channel(1), ChannelSnapshot{});
        QCOMPARE(engine.channel(2), ChannelSnapshot{}); // Player B untouched throughout
    }

    void theEndStatusButtonGoesRound()
    {
        PlayoutEngine engine;
        engine.cycleEndStatus(2);
        QCOMPARE(engine.channel(2).endStatus, std::nullopt); // none stays none
        engine.setEndStatus(2, EndStatus::Loop);
        QList<EndStatus> seen;
        for (int i = 0; i < 4; ++i) {
            engine.cycleEndStatus(2);
            seen.append(*engine.channel(2).endStatus);
        }
        QCOMPARE(seen, QList<EndStatus>({EndStatus::LastFrame, EndStatus::Black,
                                         EndStatus::NextClip, EndStatus::Loop}));
    }

    void onAirIsWhatTheAudienceSees_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<ChannelPlay>("play");
        QTest::addColumn<int>("layerOpacity");
        QTest::addColumn<bool>("onAir");
        QTest::newRow("playing on the stage") << "Main" << ChannelPlay::Playing << 255 << true;
        QTest::newRow("paused, half seen") << "Main" << ChannelPlay::Paused << 128 << true;
        QTest::newRow("holding its last picture") << "Main" << ChannelPlay::Ended << 255 << true;
        QTest::newRow("cut off") << "Main" << ChannelPlay::Playing << 0 << false;
        QTest::newRow("no clip") << "Main" << ChannelPlay::Stopped << 255 << false;
        QTest::newRow("no stage") << "" << ChannelPlay::Playing << 255 << false;
    }
    void onAirIsWhatTheAudienceSees()
    {
        QFETCH(QString, stage);
        QFETCH(ChannelPlay, play);
        QFETCH(int, layerOpacity);
        QFETCH(bool, onAir);
        PlayoutEngine engine;
        Heard heard(engine);
        engine.setStageOnAir(stage);
        engine.setPlay(2, play);
        engine.setLayerOpacity(2, layerOpacity);
        QCOMPARE(engine.snapshot().onAir(2), onAir);
        QVERIFY(!engine.snapshot().onAir(1));
        // Each kind of change is told once, and nothing of the channel that did not change.
        QVERIFY(!heard.said.join(' ').contains(" A"));
        QVERIFY(heard.take().size() <= 3);
    }

    void thePlayersBelongToTheirChannels()
    {
        PlayoutEngine engine;
        QVERIFY(engine.player(1) && engine.player(2) && engine.player(1) != engine.player(2));
        QCOMPARE(engine.player(1)->objectName(), QString("vA"));
        QCOMPARE(engine.player(2)->objectName(), QString("vB"));
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
