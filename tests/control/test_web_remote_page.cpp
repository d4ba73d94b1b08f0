// The web remote's page in a real browser, and the Stream Deck module, against the real
// program: this makes the show and the program's folder, then runs their Node tests
// (tests/web/page.test.mjs with puppeteer-core and Debian's chromium, and
// companion/test/module.test.mjs), which start and restart the program themselves.
#include "control/web_remote_settings.h"
#include "media/test_media.h"
#include "support/show_console.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

class TestWebRemotePage : public QObject {
    Q_OBJECT

private slots:
    void theBrowserAndTheStreamDeckModule()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        const QString token = WebRemoteSettings::newToken();
        const QString viewToken = WebRemoteSettings::newToken();
        Show show([&](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'Half', 'SETOPACITY,A,100'))");
            WebRemoteSettings settings;
            settings.active = true;
            settings.address = "127.0.0.1";
            settings.port = port;
            settings.token = token;
            settings.viewToken = viewToken;
            QVERIFY(settings.save(fixture.cacheDir() + WebRemoteSettings::FileName));
        });
        show.add(QStringList{media("red.png"), media("clip_6s.mp4")});
        show.main->closeWithoutAsking();
        show.console.reset();

        QTemporaryDir programDir;
        const QString program = programDir.filePath("quillon");
        QVERIFY(QFile::copy(QUILLON_BINARY, program));
        QVERIFY(QFile::link(show.fixture.cacheDir(), programDir.filePath("cache")));
        QProcess browserTests;
        browserTests.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLON_PROGRAM", program);
        environment.insert("QUILLON_PORT", QString::number(port));
        environment.insert("QUILLON_TOKEN", token);
        environment.insert("QUILLON_VIEW_TOKEN", viewToken);
        browserTests.setProcessEnvironment(environment);
        // One after the other: each starts the program on the same port.
        browserTests.start("node",
                           {"--test", "--test-concurrency=1", SOURCE_DIR "/tests/web/page.test.mjs",
                            SOURCE_DIR "/companion/test/module.test.mjs"});
        QVERIFY(browserTests.waitForStarted());
        QVERIFY(browserTests.waitForFinished(170000));
        QCOMPARE(browserTests.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browserTests.exitCode(), 0);
    }
};

QTEST_MAIN(TestWebRemotePage)
#include "test_web_remote_page.moc"
