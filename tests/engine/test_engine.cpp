// The playout engine on its own, under QCoreApplication: what it holds of the show on air,
// the signals that tell of each change, and a show played with no widget at all.
#include "engine/layer_mix.h"
#include "engine/playlist.h"
#include "engine/playout_engine.h"
#include "media/ff_decoder.h"
#include "media/ff_player.h"
#include "media/numbered_frames.h"
#include "media/video_sink.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <tuple>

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
            QObject::connect(&engine, signal, &engine,
                             [this, &engine, word = word,
                              play = signal == &PlayoutEngine::playChanged, name](int channel) {
                                 QString heard = QStringLiteral("%1 %2").arg(word, name(channel));
                                 if (play)
                                     heard += ' ' + channelPlayWord(engine.channel(channel).play);
                                 said.append(heard);
                             });
        QObject::connect(&engine, &PlayoutEngine::stageChanged, &engine,
                         [this] { said.append("stage"); });
    }
    QStringList take() { return std::exchange(said, {}); }
    // What was heard of these kinds ("clip", "play" ...), in order.
    QStringList only(const QStringList& kinds) const
    {
        QStringList kept;
        for (const QString& heard : said)
            if (kinds.contains(heard.section(' ', 0, 0)))
                kept.append(heard);
        return kept;
    }
};

QString media(const QString& name)
{
    return QStringLiteral(TEST_MEDIA_DIR "/") + name;
}

// The numbered pictures a layer was given, as "clip:number", each once as it comes; "black"
// when the layer was cleared.
class NumberedLayer : public VideoSink {
public:
    QSize surfaceSize() const override { return {96, 54}; }
    void present(const QImage& picture, const QRect&, const QColor&) override
    {
        const std::optional<PictureNumber> n = readPictureNumber(picture);
        note(n ? QStringLiteral("%1:%2").arg(n->clip).arg(n->number) : QStringLiteral("other"));
    }
    void clear(const QColor&) override { note(QStringLiteral("black")); }
    QStringList seen() const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }
    bool saw(const QString& picture) const { return seen().contains(picture); }

private:
    void note(const QString& picture)
    {
        QMutexLocker lock(&m_mutex);
        if (m_seen.isEmpty() || m_seen.last() != picture)
            m_seen.append(picture);
    }
    mutable QMutex m_mutex;
    QStringList m_seen;
};

// A playlist of clips in memory.
class ListedClips : public Playlist {
public:
    QList<PlaylistClip> clips;
    std::optional<PlaylistClip> clipAfter(int clip, bool wrap) override
    {
        if (clips.isEmpty())
            return std::nullopt;
        qsizetype at = 0;
        while (at < clips.size() && clips.at(at).clip != clip)
            ++at;
        if (at == clips.size() || (at + 1 == clips.size() && wrap))
            return clips.first();
        return clips.at(std::min(at + 1, clips.size() - 1));
    }
    // A clip of the file as the show stores it: its length from the file itself.
    PlaylistClip add(int code, const QString& file, EndStatus endStatus)
    {
        PlaylistClip clip;
        clip.clip = code;
        clip.title = QFileInfo(file).completeBaseName();
        clip.file = media(file);
        clip.endStatus = endStatus;
        TFFDecoder decoder;
        if (decoder.LoadFile(clip.file))
            clip.settings.FDuration = decoder.FileStreamInfo().Duration;
        clip.settings.FAlpha = 255;
        clip.volume = 100;
        clip.aspectRatio = "Original";
        clips.append(clip);
        return clip;
    }
};

// The picture that came straight before the first `picture` from `from` on; empty when none.
QString before(const QStringList& seen, const QString& picture, const QString& from)
{
    const qsizetype at = seen.indexOf(picture, seen.indexOf(from));
    return at > 0 ? seen.at(at - 1) : QString();
}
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
        QCOMPARE(heard.take(), QStringList({"clip A", "position A", "play A PLAYING"}));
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
        QCOMPARE(heard.take(), QStringList({"clip A", "play A STOPPED"})); // it stood at 0 already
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

    // A show with no widget: Player A plays a chain into a loop while Player B is cued; B
    // dissolves in over A, and both stop. The pictures reach the layers in order and the
    // engine tells each step once.
    void aShowPlaysWithoutAWidget()
    {
        PlayoutEngine engine;
        NumberedLayer layerA, layerB;
        engine.setSink(1, &layerA);
        engine.setSink(2, &layerB);
        ListedClips playlist;
        const PlaylistClip first = playlist.add(11, "numbered_1.mp4", EndStatus::NextClip);
        playlist.add(12, "numbered_2.mp4", EndStatus::Loop);
        const PlaylistClip cue = playlist.add(13, "numbered_3.mp4", EndStatus::LastFrame);
        engine.setPlaylist(&playlist);
        engine.options().stageActive = true;
        Heard heard(engine);

        // Loaded, it stands paused on its first picture.
        QVERIFY(engine.load(1, first));
        QTRY_VERIFY(layerA.saw("1:0"));
        QTRY_COMPARE(engine.channel(1).play, ChannelPlay::Paused);
        QCOMPARE(engine.channel(1).title, QString("numbered_1"));
        QCOMPARE(heard.only({"clip", "play"}), QStringList({"clip A", "play A PAUSED"}));

        // Played, it goes on to the next clip, which loops.
        engine.play(1);
        QVERIFY(engine.load(2, cue)); // Player B cued meanwhile
        QTRY_VERIFY(layerB.saw("3:0"));
        QTRY_VERIFY_WITH_TIMEOUT(layerA.seen().count("2:0") >= 2, 10000);
        QCOMPARE(engine.channel(1).clip, 12);
        QCOMPARE(engine.state().codice(1), 12);
        QCOMPARE(engine.channel(1).play, ChannelPlay::Playing);
        const QStringList seen = layerA.seen();
        QVERIFY2(!seen.contains("black") && !seen.contains("other"), qPrintable(seen.join(' ')));
        QCOMPARE(before(seen, "2:0", "1:0"), QString("1:24")); // the chain's seam
        QCOMPARE(before(seen, "2:0", "2:1"), QString("2:24")); // the loop's
        QCOMPARE(layerB.seen(), QStringList({"3:0"}));         // cued, it stays on its first
        QCOMPARE(heard.only({"clip", "play"}),
                 QStringList({"clip A", "play A PAUSED", "play A PLAYING", "clip B",
                              "play B PAUSED", "clip A"}));

        // B, cut off, starts and dissolves in over half a second while A dissolves out.
        engine.mix().cut(2);
        QCOMPARE(engine.channel(2).layerOpacity, 0);
        QCOMPARE(engine.channel(2).heardVolume, 0);
        QVERIFY(engine.channel(2).offAir && !engine.channel(1).offAir);
        engine.play(2);
        QList<int> risingB;
        QObject::connect(&engine, &PlayoutEngine::mixChanged, &engine, [&](int channel) {
            if (channel == 2 &&
                (risingB.isEmpty() || risingB.last() != engine.channel(2).layerOpacity))
                risingB.append(engine.channel(2).layerOpacity);
        });
        for (const int channel : {1, 2})
            engine.setTransitionTime(channel, 1);
        QVERIFY(engine.mix().dissolve(2));
        QVERIFY(engine.mix().dissolve(1));
        QVERIFY(!engine.mix().dissolve(1)); // once at a time
        QTRY_VERIFY(!engine.mix().dissolving(1) && !engine.mix().dissolving(2));
        const ChannelSnapshot& a = engine.channel(1);
        const ChannelSnapshot& b = engine.channel(2);
        QCOMPARE(std::tuple(a.layerOpacity, a.heardVolume, a.offAir), std::tuple(0, 0, true));
        QCOMPARE(std::tuple(b.layerOpacity, b.heardVolume, b.offAir), std::tuple(255, 100, false));
        QVERIFY2(risingB.size() > 10 && std::is_sorted(risingB.begin(), risingB.end()),
                 qPrintable(QString::number(risingB.size())));
        QTRY_VERIFY(layerB.saw("3:10")); // playing on air

        // Stopped, each channel is empty.
        heard.take();
        engine.stop(1);
        engine.stop(2);
        QCOMPARE(heard.only({"clip", "play"}),
                 QStringList({"play A STOPPED", "clip A", "play B STOPPED", "clip B"}));
        for (const int channel : {1, 2}) {
            QCOMPARE(engine.channel(channel).clip, -1);
            QCOMPARE(engine.channel(channel).title, QString());
            QCOMPARE(engine.state().codice(channel), -1);
        }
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
