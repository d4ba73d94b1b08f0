// Several workstations on one show database: consoles on a Firebird server that the test
// starts on 127.0.0.1, and a console that loses the server while a clip plays.
#include "core/main_menu.h"
#include "data/database_file.h"
#include "data/show_database.h"
#include "media/ff_player.h"
#include "media/test_media.h"
#include "support/modal_answers.h"
#include "support/show_fixture.h"
#include "ui/dataset_grid.h"

#include "data/show_watch.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>

#include "core/console.h"
#include "core/main_window.h"

namespace {
const QString ServerProgram = QStringLiteral("/usr/sbin/firebird");
// Debian's package keeps the SYSDBA password it made here.
const QString PasswordFile = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");

bool serverAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), 3050);
    return socket.waitForConnected(200);
}

QString sysdbaPassword()
{
    QFile file(PasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A line ISC_PASSWORD="...", the quotes optional.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("ISC_PASSWORD="))
            return QString::fromUtf8(line.mid(13)).remove('"').trimmed();
    return {};
}

// A console of one workstation: its own cache folder whose "setting" names the server.
struct Workstation {
    QTemporaryDir cache;
    std::unique_ptr<Console> console;
    MainWindow* main = nullptr;

    explicit Workstation(const QString& serverFolder)
    {
        const SettingsFiles settings(cache.path() + '/');
        settings.installDefaults();
        settings.write(SettingsFile::Setting, "127.0.0.1:" + serverFolder);
        console = std::make_unique<Console>(settings, PlatformServices{});
        if (!console->start())
            qFatal("the console did not start on the server");
        main = console->main();
    }
    template <class W = QWidget> W* child(const char* name) const
    {
        return main->findChild<W*>(QString::fromLatin1(name));
    }
    QStringList playlists() const
    {
        QStringList names;
        QAbstractItemModel* model = child<DatasetGrid>("sceltalista")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    void clickPlaylist(const QString& name) const
    {
        auto* buttons = child<DatasetGrid>("sceltalista");
        const QModelIndex button = buttons->model()->index(int(playlists().indexOf(name)), 0);
        QTest::mouseClick(buttons->viewport(), Qt::LeftButton, {},
                          buttons->visualRect(button).center());
    }
    void doubleClickPlaylist(const QString& name) const
    {
        auto* buttons = child<DatasetGrid>("sceltalista");
        const QModelIndex button = buttons->model()->index(int(playlists().indexOf(name)), 0);
        const QPoint at = buttons->visualRect(button).center();
        QTest::mouseClick(buttons->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(buttons->viewport(), Qt::LeftButton, {}, at);
    }
    QString shown() const { return child<QLabel>("nome")->text(); }
    void menu(const QString& path) const { main->mainMenu()->action(path)->trigger(); }
    void createPlaylist(const QString& name) const
    {
        ModalAnswers answers;
        answers.text(name);
        main->mainMenu()->action("Library/Playlists/Create new")->trigger();
    }
};
// Another seat, straight on the database: each statement committed at once.
class OtherSeat {
public:
    explicit OtherSeat(const QString& databaseName)
        : m_connection(addShowConnection(QStringLiteral("other seat")))
    {
        m_connection.setDatabaseName(databaseName);
        if (!m_connection.open())
            qFatal("the other seat cannot open the show: %s",
                   qPrintable(m_connection.lastError().text()));
    }
    ~OtherSeat()
    {
        m_connection.close();
        m_connection = {};
        QSqlDatabase::removeDatabase(QStringLiteral("other seat"));
    }
    QString databaseName() const { return m_connection.databaseName(); }
    // Statements separated by ";", in one transaction.
    void exec(const QString& statements)
    {
        QVERIFY(m_connection.transaction());
        for (const QString& statement : statements.split(';')) {
            QSqlQuery query(m_connection);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        QVERIFY(m_connection.commit());
    }
    QStringList playlists() const
    {
        QStringList names;
        QSqlQuery query(R"(select "lista" from "liste" order by "ordine")", m_connection);
        while (query.next())
            names.append(query.value(0).toString().trimmed());
        return names;
    }
    int clipsOf(const QString& playlist) const
    {
        return count(R"(select count(*) from "playlist" where "lista" = ?)", playlist);
    }
    // Clips whose playlist does not exist: no console ever shows them.
    int orphanClips() const
    {
        return count(R"(select count(*) from "playlist" p
                        where not exists (select 1 from "liste" l where l."lista" = p."lista"))");
    }

private:
    int count(const QString& sql, const QVariant& parameter = {}) const
    {
        QSqlQuery query(m_connection);
        query.prepare(sql);
        if (parameter.isValid())
            query.addBindValue(parameter);
        if (!query.exec() || !query.next())
            qFatal("%s", qPrintable(query.lastError().text()));
        return query.value(0).toInt();
    }
    QSqlDatabase m_connection;
};

const QString RenameGala =
    QStringLiteral(R"(update "liste" set "lista" = 'Finale' where "lista" = 'Gala';
                      update "playlist" set "lista" = 'Finale' where "lista" = 'Gala')");
const QString DeleteGala = QStringLiteral(R"(delete from "playlist" where "lista" = 'Gala';
                                             delete from "liste" where "lista" = 'Gala')");
const QString DeleteClip = QStringLiteral(R"(delete from "playlist" where "titolo" = 'clip_6s')");
// The change is seen within two seconds; a busy machine may take longer.
constexpr int FollowTimeout = 20000;

// A seat renaming "Alpha" to "Gamma" on a connection of its own, on this thread: it keeps its
// transaction open until another seat waits on the same row (or has been refused at once),
// then commits. Returns what went wrong, if anything.
QString renameAndHold(const QString& databaseName, QSemaphore& renamed,
                      const std::atomic<bool>& seatDone)
{
    QString error;
    {
        QSqlDatabase racer = addShowConnection(QStringLiteral("racer"));
        QSqlDatabase monitor = addShowConnection(QStringLiteral("monitor"));
        racer.setDatabaseName(databaseName);
        monitor.setDatabaseName(databaseName);
        if (!racer.open() || !monitor.open() || !racer.transaction()) {
            renamed.release();
            return racer.lastError().text() + monitor.lastError().text();
        }
        for (const char* sql :
             {R"(update "liste" set "lista" = 'Gamma' where "lista" = 'Alpha')",
              R"(update "playlist" set "lista" = 'Gamma' where "lista" = 'Alpha')"}) {
            QSqlQuery query(racer);
            if (!query.exec(QString::fromLatin1(sql)))
                error = query.lastError().text();
        }
        renamed.release();
        // A statement of another attachment that holds a row and has not finished waits on
        // this transaction.
        const auto seatWaits = [&] {
            QSqlQuery query(R"(select count(*) from mon$statements
                               where mon$state = 1 and mon$attachment_id <> current_connection
                               and mon$sql_text containing 'with lock')",
                            monitor);
            return query.next() && query.value(0).toInt() > 0;
        };
        while (!seatDone && !seatWaits())
            QThread::msleep(5);
        if (!racer.commit())
            error = racer.lastError().text();
        racer.close();
        monitor.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("racer"));
    QSqlDatabase::removeDatabase(QStringLiteral("monitor"));
    return error;
}
} // namespace

class TestShowServer : public QObject {
    Q_OBJECT
    QProcess m_server;
    QTemporaryDir m_folder; // where the server keeps the show
    std::unique_ptr<OtherSeat> m_otherSeat;

    void clearShow() { m_otherSeat->exec(R"(delete from "playlist"; delete from "liste")"); }

    void startServer()
    {
        m_server.start(ServerProgram, {});
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(serverAnswers(), 10000);
    }
    void stopServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!serverAnswers(), 5000);
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(ServerProgram))
            QSKIP("the Firebird server is not installed (Debian package firebird3.0-server)");
        const QString password = sysdbaPassword();
        if (password.isEmpty())
            QSKIP("the SYSDBA password of the Firebird server is not readable in "
                  "/etc/firebird/3.0/SYSDBA.password");
        if (serverAnswers())
            QSKIP("a Firebird server runs already on 127.0.0.1:3050; this test starts and "
                  "stops one of its own");
        qputenv("QUILLON_DB_PASSWORD", password.toUtf8());
        startServer();
        const QString error =
            createShowDatabase("127.0.0.1:" + m_folder.path() + '/' + ShowDatabase::FileName);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_otherSeat = std::make_unique<OtherSeat>("127.0.0.1:" + m_folder.path() + '/' +
                                                  ShowDatabase::FileName);
    }

    void cleanupTestCase()
    {
        m_otherSeat.reset();
        if (m_server.state() != QProcess::NotRunning)
            stopServer();
    }

    void aWriteNamingARowGoneElsewhereIsRefused()
    {
        // Seat 1 shows "Gala" (one clip, loaded in Player B) beside "Other"; the other seat
        // changes the show; seat 1, not yet following, acts on what it shows.
        struct Case {
            const char* name;
            QString otherSeat;
            std::function<void(Workstation&, ModalAnswers&)> gesture;
            QString message;
            QString shownAfter;
        };
        const QString clipGone = QStringLiteral(
            "the clip \"clip_6s\" is no longer in the show (changed at another seat).");
        const QString galaGone = QStringLiteral(
            "the playlist \"Gala\" is no longer in the show (changed at another seat).");
        const auto addClip = [](Workstation& seat, ModalAnswers& answers) {
            answers.button("OK");
            seat.main->addClips({media("clip_h264.mp4")});
        };
        const QList<Case> cases = {
            {"add a clip to a renamed playlist", RenameGala, addClip,
             "The clip found was not added: " + galaGone, "Finale"},
            {"add a clip to a deleted playlist", DeleteGala, addClip,
             "The clip found was not added: " + galaGone, "Other"},
            {"rename a playlist renamed elsewhere", RenameGala,
             [](Workstation& seat, ModalAnswers& answers) {
                 answers.text("Opening");
                 answers.button("OK");
                 seat.menu("Library/Playlists/Rename");
             },
             "The playlist \"Gala\" was not renamed: " + galaGone, "Finale"},
            {"move a clip to a deleted playlist", R"(delete from "liste" where "lista" = 'Other')",
             [](Workstation& seat, ModalAnswers& answers) {
                 answers.button("OK");
                 seat.menu("Library/Change Playlist");
             },
             "The clip \"clip_6s\" was not moved to \"Other\": the playlist \"Other\" is no "
             "longer in the show (changed at another seat).",
             "Gala"},
            {"rename a clip deleted elsewhere", DeleteClip,
             [](Workstation& seat, ModalAnswers& answers) {
                 answers.text("Intro");
                 answers.button("OK");
                 seat.menu("Library/Rename clip");
             },
             "The clip \"clip_6s\" was not renamed: " + clipGone, "Gala"},
            {"SAVE TO CLIP of a clip deleted elsewhere", DeleteClip,
             [](Workstation& seat, ModalAnswers& answers) {
                 answers.button("OK");
                 seat.child<QPushButton>("btnSaveClipB")->click();
             },
             "The clip \"clip_6s\" was not saved: " + clipGone, "Gala"},
            {"delete a clip deleted elsewhere", DeleteClip,
             [](Workstation& seat, ModalAnswers& answers) {
                 answers.button("Yes");
                 answers.button("OK");
                 seat.menu("Library/Delete clip");
             },
             "The clip \"clip_6s\" was not deleted: " + clipGone, "Gala"},
        };
        for (const Case& c : cases) {
            clearShow();
            Workstation seat(m_folder.path() + '/');
            seat.createPlaylist("Gala");
            seat.main->addClips({media("clip_6s.mp4")});
            seat.createPlaylist("Other");
            seat.doubleClickPlaylist("Other"); // where "Change Playlist" moves clips
            seat.clickPlaylist("Gala");
            seat.child<QPushButton>("btnPlayA")->click(); // loads it into Player B
            QTRY_COMPARE(seat.main->channels().ThePlayer(2)->PlayState(), psPause);

            m_otherSeat->exec(c.otherSeat);
            ModalAnswers answers;
            c.gesture(seat, answers); // the refusal is answered "OK"
            QTRY_VERIFY2(answers.seen.contains(c.message),
                         qPrintable(QString("%1: %2").arg(c.name, answers.seen.join(" | "))));
            // The show as it is now.
            QTRY_COMPARE(seat.shown(), c.shownAfter);
            QCOMPARE(seat.playlists(), m_otherSeat->playlists());
            QCOMPARE(seat.main->database().playlist.count(), m_otherSeat->clipsOf(c.shownAfter));
            QVERIFY2(m_otherSeat->orphanClips() == 0, c.name);
        }
        // Nothing of a refused write surfaces in a playlist made later under the old name.
        Workstation seat(m_folder.path() + '/');
        seat.createPlaylist("Gala");
        QCOMPARE(seat.main->database().playlist.count(), 0);
    }

    void twoSeatsRenamingAtOnceKeepOneName()
    {
        clearShow();
        Workstation seat(m_folder.path() + '/');
        seat.createPlaylist("Alpha");
        seat.main->addClips({media("clip_6s.mp4"), media("clip_h264.mp4")});

        // The other seat renames "Alpha" to "Gamma" and holds its transaction open until seat
        // 1's rename waits on the same row (or has been refused at once).
        std::atomic<bool> seatDone = false;
        QSemaphore renamed;
        QString racerError;
        std::unique_ptr<QThread> racer(QThread::create(
            [&] { racerError = renameAndHold(m_otherSeat->databaseName(), renamed, seatDone); }));
        racer->start();
        renamed.acquire();

        ModalAnswers answers;
        answers.text("Beta");
        answers.button("OK");
        seat.menu("Library/Playlists/Rename");
        seatDone = true;
        racer->wait();
        QVERIFY2(racerError.isEmpty(), qPrintable(racerError));

        // Seat 1 waited for the other seat's transaction, then found "Alpha" gone.
        QCOMPARE(answers.seen.value(1),
                 QString("The playlist \"Alpha\" was not renamed: the playlist \"Alpha\" is no "
                         "longer in the show (changed at another seat)."));
        QTRY_COMPARE(seat.shown(), QString("Gamma"));
        QCOMPARE(seat.playlists(), QStringList{"Gamma"});
        QCOMPARE(seat.main->database().playlist.count(), 2);
        QCOMPARE(m_otherSeat->clipsOf("Gamma"), 2);
        QCOMPARE(m_otherSeat->orphanClips(), 0);
    }

    void anotherSeatsChangesAppearWithoutAGesture()
    {
        clearShow();
        Workstation seat(m_folder.path() + '/');
        seat.createPlaylist("Gala");
        seat.main->addClips({media("clip_h264.mp4"), media("clip_6s.mp4")});
        seat.createPlaylist("Encore");
        // What plays loops, however long the follow takes.
        m_otherSeat->exec(R"(update "playlist" set "status" = 'LOOP')");
        seat.clickPlaylist("Gala");
        DatasetGrid* clips = seat.child<DatasetGrid>("elencoClip");
        clips->selectRow(1);
        const int chosen = int(seat.main->database().playlist.integer("codice"));
        seat.child<QPushButton>("chkPlayAfterLoad")->setChecked(true);
        seat.child<QPushButton>("btnPlayA")->click();
        TFFPlayer* player = seat.main->channels().ThePlayer(2);
        QTRY_COMPARE(player->PlayState(), psPlay);
        constexpr int TitleColumn = 1;
        // Where the operator was: the playlist, the clip under the cursor, what plays.
        const auto atHand = [&] {
            return QStringLiteral("%1, clip %2 in row %3, player state %4")
                .arg(seat.shown())
                .arg(seat.main->database().playlist.integer("codice"))
                .arg(clips->currentIndex().row())
                .arg(player->PlayState());
        };
        const QString where = atHand();
        QCOMPARE(where, QString("Gala, clip %1 in row 1, player state %2").arg(chosen).arg(psPlay));

        // Each kind of row another seat may change shows up by itself.
        m_otherSeat->exec(R"(insert into "liste" ("lista", "ordine") values ('Reprise', 9))");
        QTRY_COMPARE_WITH_TIMEOUT(seat.playlists(), QStringList({"Gala", "Encore", "Reprise"}),
                                  FollowTimeout);
        QCOMPARE(atHand(), where);
        m_otherSeat->exec(
            R"(update "playlist" set "titolo" = 'Overture' where "titolo" = 'clip_h264')");
        QTRY_COMPARE_WITH_TIMEOUT(clips->model()->index(0, TitleColumn).data().toString(),
                                  QString("Overture"), FollowTimeout);
        QCOMPARE(atHand(), where);
        m_otherSeat->exec(R"(update "layout" set "nome" = 'Side' where "nome" = 'Main')");
        QAbstractItemModel* stages = seat.child<DatasetGrid>("sceltalayout")->model();
        QTRY_COMPARE_WITH_TIMEOUT(stages->index(0, 0).data().toString(), QString("Side"),
                                  FollowTimeout);
        QCOMPARE(atHand(), where);

        // Not while the operator answers a dialog: after it.
        QSignalSpy marks(seat.main->findChild<ShowWatch*>(), &ShowWatch::markRead);
        QDialog dialog(seat.main);
        dialog.setModal(true);
        dialog.show();
        m_otherSeat->exec(R"(insert into "liste" ("lista", "ordine") values ('Finale', 10))");
        QTRY_VERIFY_WITH_TIMEOUT(!marks.isEmpty(), FollowTimeout);
        QCoreApplication::processEvents();
        QVERIFY(!seat.playlists().contains("Finale"));
        dialog.close();
        QTRY_VERIFY_WITH_TIMEOUT(seat.playlists().contains("Finale"), FollowTimeout);
        QCOMPARE(atHand(), where);

        // The playlist shown deleted elsewhere: the console says so and shows the first one.
        m_otherSeat->exec(DeleteGala);
        QTRY_COMPARE_WITH_TIMEOUT(seat.shown(), QString("Encore"), FollowTimeout);
        QCOMPARE(seat.main->statusBar()->currentMessage(),
                 QString("The playlist \"Gala\" is no longer in the show (changed at another "
                         "seat): \"Encore\" is shown."));
        QCOMPARE(player->PlayState(), psPlay);
        m_otherSeat->exec(R"(update "layout" set "nome" = 'Main' where "nome" = 'Side')");
    }

    void aRefusedLoginNamesTheServerAndTheVariables()
    {
        const QByteArray password = qgetenv("QUILLON_DB_PASSWORD");
        qputenv("QUILLON_DB_PASSWORD", "not the password");
        ModalAnswers answers;
        answers.button("OK");
        QTemporaryDir cache;
        const SettingsFiles settings(cache.path() + '/');
        settings.installDefaults();
        settings.write(SettingsFile::Setting, "127.0.0.1:" + m_folder.path() + '/');
        Console console(settings, PlatformServices{});
        const bool started = console.start();
        qputenv("QUILLON_DB_PASSWORD", password);
        QVERIFY(!started);
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY2(answers.seen.first().contains(
                     "The server 127.0.0.1 refused the login of user SYSDBA: set "
                     "QUILLON_DB_USER and QUILLON_DB_PASSWORD"),
                 qPrintable(answers.seen.first()));
    }

    void losingTheServerNeverEndsTheConsole()
    {
        clearShow();
        Workstation stage(m_folder.path() + '/');
        stage.createPlaylist("Tour");
        stage.main->addClips({media("clip_6s.mp4")});
        stage.createPlaylist("Tour 2");
        stage.clickPlaylist("Tour");
        QCOMPARE(stage.main->database().playlist.count(), 1);
        stage.child<QPushButton>("chkPlayAfterLoad")->setChecked(true);
        stage.child<QPushButton>("btnPlayA")->click(); // into Player B, the selected channel
        TFFPlayer* player = stage.main->channels().ThePlayer(2);
        QTRY_COMPARE(player->PlayState(), psPlay);

        stopServer();
        {
            ModalAnswers answers;
            answers.button("OK");
            stage.clickPlaylist("Tour 2");
            QCOMPARE(answers.seen.size(), 1);
            QVERIFY2(answers.seen.first().startsWith("The show database cannot be read:"),
                     qPrintable(answers.seen.first()));
        }
        // The show goes on, and the console stays on what it showed.
        QCOMPARE(player->PlayState(), psPlay);
        QCOMPARE(stage.child<QLabel>("nome")->text(), QString("Tour"));
        QCOMPARE(stage.main->database().playlist.count(), 1);
        {
            ModalAnswers answers;
            answers.text("Finale");
            answers.button("OK");
            stage.main->mainMenu()->action("Library/Playlists/Create new")->trigger();
            QCOMPARE(answers.seen.size(), 2); // the prompt, then the failure
        }

        startServer();
        ModalAnswers answers;
        stage.clickPlaylist("Tour 2");
        QVERIFY2(answers.seen.isEmpty(), qPrintable(answers.seen.join('\n')));
        QCOMPARE(stage.child<QLabel>("nome")->text(), QString("Tour 2"));
        QVERIFY(!stage.playlists().contains("Finale"));
        QCOMPARE(player->PlayState(), psPlay);
    }
};

QTEST_MAIN(TestShowServer)
#include "test_show_server.moc"
