/*
 * Runs ShowDatabase against a real show file made by ShowFixture, checking the fresh schema and
 * its seed rows, keys filled by triggers, the SQL generated for cached datasets, the next-number
 * lookups and writes made through WriteOperation. Reads go through datasets opened on db(), such
 * as lista and playlist; changes go into cached datasets on the write connection dbs(), such as
 * listas and p. OpenShow wraps each write in operation.run: the change fills the cached datasets,
 * a commit is followed by a refresh that reopens the read side, and a failure is reported once
 * through the error hook, with nothing saved and the write side closed.
 */
#include "data/database_error.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "support/show_fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {
// A show database opened on a fixture, with a write operation whose hooks are recorded.
struct OpenShow {
    ShowFixture fixture;
    ShowDatabase database;
    // meters keeps each value given to the operation's first hook, errors each message given to
    // the second, and refreshes counts each run of the after-commit step.
    QList<bool> meters;
    QStringList errors;
    int refreshes = 0;
    // Declared after the members it uses, so they already exist when it is built; the hooks
    // capture this.
    WriteOperation operation{database,
                             {[this](bool on) { meters.append(on); },
                              [this](const QString& error) { errors.append(error); }}};

    // A write that refreshes the read side after its commit.
    bool write(const QList<WriteDataset*>& datasets, const std::function<void()>& change)
    {
        // The last lambda runs only after a commit, so refreshes stays at 0 on a refused write;
        // reopening the read side lets the read datasets show the change.
        return operation.run("The change was not saved", datasets, change, [this] {
            ++refreshes;
            database.openRead();
        });
    }

    OpenShow()
    {
        // The fixture is the first member, so its file exists before the read side opens it.
        database.setDatabaseName(fixture.databasePath());
        database.openRead();
    }

    void addPlaylist(const QString& name, int ordine)
    {
        // Fills a row in the cached dataset only; nothing reaches the file until the operation
        // posts it.
        database.listas.append();
        database.listas.setValue("lista", name);
        database.listas.setValue("ordine", ordine);
    }
};

QStringList columnsOf(const ShowFixture& fixture, const QString& table)
{
    ShowDatabase database;
    database.setDatabaseName(fixture.databasePath());
    // Uses a ShowDatabase and write connection of its own; a select returns a record with every
    // column even when the table has no rows.
    database.openWrite();
    QSqlQuery query(database.dbs());
    query.exec(QStringLiteral("select * from \"%1\"").arg(table));
    QStringList names;
    for (int i = 0; i < query.record().count(); ++i)
        names.append(query.record().fieldName(i));
    return names;
}
} // namespace

class TestShowDatabase : public QObject {
    Q_OBJECT
private slots:
    void freshFileHasTheTablesColumnsAndInitialRows()
    {
        const ShowFixture fixture;
        QCOMPARE(columnsOf(fixture, "playlist").join(' '),
                 QString("codice ordine titolo file tipo duratams start end aspectratio status "
                         "risoluzione volume frame monitor player gruppo lista aratio cropw croph "
                         "cropx cropy crop azione_iniziale azione_finale w h brightness "
                         "saturation hue ruota color rs gs bs rm gm bm rh gh bh blur croma "
                         "cromaLR perspective x0 y0 x1 y1 x2 y2 x3 y3 rotation angle filtro "
                         "opacity speed preview vflip deinterlace trxtime nomelayout changeA "
                         "changeB changeBG"));
        QCOMPARE(columnsOf(fixture, "liste").join(' '), QString("lista ordine"));
        QCOMPARE(columnsOf(fixture, "layout").join(' '),
                 QString("nome ordine sfondo sx sy offsetx offsety colore picture fullscreen "
                         "atop aleft awidth aheigth acolor btop bleft bwidth bheigth bcolor "
                         "battivo ashape schermo alati bshape blati restart"));
        QCOMPARE(columnsOf(fixture, "azioni").join(' '), QString("id codice nome script tempo"));
        QCOMPARE(columnsOf(fixture, "connessioni").join(' '),
                 QString("id nome tipo tiponome host port username password url controllo"));
        QCOMPARE(columnsOf(fixture, "dmx").join(' '),
                 QString("id codice tipo esegui fisso universo subnet channel valore"));
        QCOMPARE(columnsOf(fixture, "midi").join(' '),
                 QString("id codice tipo esegui fisso midi1 midi2 midi3"));
        QCOMPARE(columnsOf(fixture, "sequencer").join(' '),
                 QString("id titolo codice1 codice2 nome azione paused fade1 fade2 volume1 "
                         "volume2 live active sincro configura azione_iniziale azione_finale "
                         "changeA changeB changeBG"));

        ShowDatabase database;
        database.setDatabaseName(fixture.databasePath());
        database.openRead();
        // A fresh show holds exactly one stage, "Main", at 1920 by 1080.
        QCOMPARE(database.layoutdb1.count(), 1);
        QCOMPARE(database.layoutdb1.text("nome"), QString("Main"));
        QCOMPARE(database.layoutdb1.integer("sx"), 1920);
        QCOMPARE(database.layoutdb1.integer("sy"), 1080);
        const QStringList commands = {"OpacityA",    "OpacityB",    "VolumeA", "VolumeB",
                                      "SaturationA", "SaturationB", "HueA",    "HueB",
                                      "BrightnessA", "BrightnessB"};
        // The MIDI and DMX maps each start with ten fixed Command rows, one per name; both lists
        // are sorted, so row order does not matter.
        for (ReadDataset* map : {&database.rMIDI, &database.rDMX}) {
            QCOMPARE(map->count(), 10);
            QStringList names;
            for (int row = 0; row < map->count(); ++row) {
                QCOMPARE(map->textAt(row, "codice"), QString("Command"));
                QCOMPARE(map->valueAt(row, "fisso").toInt(), 1);
                names.append(map->textAt(row, "tipo"));
            }
            names.sort();
            QStringList expected = commands;
            expected.sort();
            QCOMPARE(names, expected);
        }
        // Every seeded DMX row has valore -1.
        for (int row = 0; row < database.rDMX.count(); ++row)
            QCOMPARE(database.rDMX.valueAt(row, "valore").toInt(), -1);
        // Every other read dataset named here starts with no rows.
        for (ReadDataset* empty : {&database.lista, &database.playlist, &database.dbAzioni,
                                   &database.dbConn, &database.lpreset})
            QVERIFY2(empty->isEmpty(), qPrintable(empty->name()));
    }

    void triggersFillMissingKeys()
    {
        const ShowFixture fixture;
        fixture.exec(R"(insert into "playlist" ("titolo") values ('one'))");
        fixture.exec(R"(insert into "playlist" ("titolo") values ('two'))");
        // Two rows inserted without codice got two different keys from the trigger.
        QCOMPARE(fixture.scalar(R"(select count(distinct "codice") from "playlist")").toInt(), 2);
        // A clip that came with a key of its own: the generator skips past it.
        fixture.exec(R"(insert into "playlist" ("codice", "titolo") values (40, 'kept'))");
        fixture.exec(R"(insert into "playlist" ("titolo") values ('after'))");
        // Expected 41: one past the explicit 40.
        QCOMPARE(
            fixture.scalar(R"(select "codice" from "playlist" where "titolo" = 'after')").toInt(),
            41);
        // Actions usually get largest id + 1 from the program; the generator must not collide.
        fixture.exec(R"(insert into "azioni" ("id", "nome") values (7, 'seven'))");
        fixture.exec(R"(insert into "azioni" ("nome") values ('next'))");
        QCOMPARE(fixture.scalar(R"(select "id" from "azioni" where "nome" = 'next')").toInt(), 8);
        fixture.exec(R"(insert into "midi" ("codice") values ('Action'))");
        fixture.exec(R"(insert into "dmx" ("codice") values ('Action'))");
        // Ten seeded rows plus the one inserted here make 11 in each table.
        QCOMPARE(fixture.scalar(R"(select max("id") from "midi")").toInt(), 11);
        QCOMPARE(fixture.scalar(R"(select max("id") from "dmx")").toInt(), 11);
    }

    void generatedStatementsNameEveryColumnAndTheOldKey()
    {
        OpenShow show;
        // The datasets are opened on the write connection before their SQL is read.
        show.database.openWrite();
        show.database.p.open(show.database.dbs());
        show.database.listas.open(show.database.dbs());
        // The delete finds the row by the key it had when read, bound as OLD_codice.
        QCOMPARE(show.database.p.deleteSql(),
                 QString("delete from \"playlist\"\n"
                         "where\n"
                         "  \"playlist\".\"codice\" = :\"OLD_codice\""));
        // The update is keyed by OLD_lista, so a row whose name itself changes is still found.
        QVERIFY(show.database.listas.updateSql().endsWith(
            "where\n  \"liste\".\"lista\" = :\"OLD_lista\""));
        QVERIFY(show.database.listas.updateSql().contains(
            "set\n  \"liste\".\"lista\" = :\"lista\",\n  \"liste\".\"ordine\" = :\"ordine\"\n"));
        // The insert names every column, the key and the last column, changeBG, among them.
        const QString insert = show.database.p.insertSql();
        QVERIFY(insert.startsWith("insert into \"playlist\"\n"));
        for (const char* column : {"codice", "frame", "cromaLR", "changeBG"})
            QVERIFY2(insert.contains(QStringLiteral(":\"%1\"").arg(column)), column);

        // positionalParameters takes the named markers out of the text and gives their names in
        // order of appearance.
        const auto [text, names] = positionalParameters(show.database.listas.updateSql());
        // No colon is left, not even for the OLD_ marker.
        QVERIFY(!text.contains(':'));
        QCOMPARE(names, QStringList({"lista", "ordine", "OLD_lista"}));
    }

    void proceduresGiveTheNextNumber()
    {
        using M = ShowDatabase::Maximum;
        OpenShow show;
        const QList<std::pair<M, int>> fresh = {{M::ClipOrder, 1},
                                                {M::PlaylistOrder, 1},
                                                {M::StageOrder, 2}, // the initial stage
                                                {M::ConnectionId, 1},
                                                {M::ActionId, 1}};
        // A fresh show gives 1 for every number except StageOrder, where the seeded stage already
        // holds an order.
        for (const auto& [maximum, next] : fresh)
            QCOMPARE(show.database.nextValue(maximum), next);
        // Closes the write connection before the fixture's own inserts; every figure after that is
        // the inserted maximum plus one: 41 gives 42, 7 gives 8, 12 gives 13, 3 gives 4 and 19
        // gives 20.
        show.database.closeWrite();

        show.fixture.exec(R"(insert into "playlist" ("ordine") values (41))");
        show.fixture.exec(R"(insert into "liste" values ('Show', 7))");
        show.fixture.exec(R"(insert into "layout" ("nome", "ordine") values ('Side', 12))");
        show.fixture.exec(R"(insert into "connessioni" ("id") values (3))");
        show.fixture.exec(R"(insert into "azioni" ("id") values (19))");
        const QList<std::pair<M, int>> filled = {{M::ClipOrder, 42},
                                                 {M::PlaylistOrder, 8},
                                                 {M::StageOrder, 13},
                                                 {M::ConnectionId, 4},
                                                 {M::ActionId, 20}};
        for (const auto& [maximum, next] : filled)
            QCOMPARE(show.database.nextValue(maximum), next);
    }

    void cachedChangesLandTogether()
    {
        OpenShow show;
        show.database.selectPlaylist("Show"); // the console lists the playlist it shows
        const bool committed = show.write({&show.database.listas, &show.database.p}, [&] {
            // Neither row is posted yet, so the +1 keeps Encore's order apart from Show's: 1 and 2
            // on an empty table.
            show.addPlaylist("Show", show.database.nextValue(ShowDatabase::Maximum::PlaylistOrder));
            show.addPlaylist("Encore",
                             show.database.nextValue(ShowDatabase::Maximum::PlaylistOrder) + 1);
            // The clip goes into p within the same write as both playlists.
            show.database.p.append();
            show.database.p.setValue("titolo", "Opening");
            show.database.p.setValue("lista", "Show");
            show.database.p.setValue("ordine",
                                     show.database.nextValue(ShowDatabase::Maximum::ClipOrder));
        });
        QVERIFY(committed);
        QVERIFY(show.errors.isEmpty());
        // The first hook gets false, then true, once each for the write.
        QCOMPARE(show.meters, QList<bool>({false, true}));
        QCOMPARE(show.refreshes, 1);
        // The write connection is closed again after the commit.
        QVERIFY(!show.database.isWriteOpen());
        QCOMPARE(show.database.lista.count(), 2);
        // Two playlists are listed and the first row is "Show", order 1.
        QCOMPARE(show.database.lista.text("lista"), QString("Show"));
        QCOMPARE(show.database.playlist.count(), 1);
        // "max_ordine" on an empty table gives 0: the first clip gets 1.
        QCOMPARE(show.database.playlist.integer("ordine"), 1);
        QVERIFY(show.database.playlist.integer("codice") > 0); // taken from the generator
    }

    void editsAndDeletesFindTheRowByItsOldKey()
    {
        OpenShow show;
        show.fixture.exec(R"(insert into "liste" values ('Show', 1))");
        show.fixture.exec(R"(insert into "liste" values ('Gala', 2))");
        show.fixture.exec(
            R"(insert into "playlist" ("codice", "titolo", "lista") values (1, 'a', 'Gala'))");
        show.fixture.exec(
            R"(insert into "playlist" ("codice", "titolo", "lista") values (2, 'b', 'Gala'))");
        // The key change and the delete are posted together in one write.
        QVERIFY(show.write({&show.database.listas, &show.database.p}, [&] {
            QVERIFY(show.database.listas.locate("lista", QString("Show")));
            show.database.listas.setValue("lista", "Premiere"); // the key itself changes
            QVERIFY(show.database.p.locate("codice", 1));
            // Removing codice 1 leaves only the other clip of "Gala".
            show.database.p.remove();
        }));
        // The renamed playlist keeps its place: "Premiere" is still first by order.
        QCOMPARE(
            show.fixture
                .scalar(
                    R"(select list(trim("lista"), ',') from (select "lista" from "liste" order by "ordine"))")
                .toString(),
            QString("Premiere,Gala"));
        QCOMPARE(show.fixture.scalar(R"(select list("codice") from "playlist")").toString(),
                 QString("2"));
    }

    void aFilterLoadsOnlyTheRowsAChangeConcerns()
    {
        OpenShow show;
        for (int id = 1; id <= 3; ++id)
            show.fixture.exec(R"(insert into "azioni" ("id", "nome") values (?, 'a'))", {id});
        show.database.dbsAzioni.setFilter(R"("id" >= ?)", {2}); // before its "order by"
        QVERIFY(show.write({&show.database.dbsAzioni}, [&] {
            // Only the two rows with id 2 and up were loaded, so id 1 cannot be found.
            QCOMPARE(show.database.dbsAzioni.count(), 2);
            QVERIFY(!show.database.dbsAzioni.locate("id", 1));
            QVERIFY(show.database.dbsAzioni.locate("id", 3));
            show.database.dbsAzioni.setValue("nome", "changed");
        }));
        QCOMPARE(show.fixture.scalar(R"(select "nome" from "azioni" where "id" = 3)")
                     .toString()
                     .trimmed(),
                 QString("changed"));
        // The filter served one open only.
        QVERIFY(show.write({&show.database.dbsAzioni},
                           [&] { QCOMPARE(show.database.dbsAzioni.count(), 3); }));
    }

    void aRefusedWriteRollsBackEverythingAndClosesDbs()
    {
        OpenShow show;
        show.fixture.exec(R"(insert into "liste" values ('Show', 1))");
        const bool committed = show.write({&show.database.listas}, [&] {
            show.addPlaylist("Encore", 2);
            show.addPlaylist("Show", 3); // same name: the key is taken
        });
        QVERIFY(!committed);
        // The refusal is reported once, with the engine's own key message.
        QCOMPARE(show.errors.size(), 1);
        QVERIFY2(show.errors.first().contains("PRIMARY or UNIQUE KEY"),
                 qPrintable(show.errors.first()));
        // The hooks are paired the same way on failure.
        QCOMPARE(show.meters, QList<bool>({false, true}));
        QCOMPARE(show.refreshes, 0);
        QVERIFY(!show.database.isWriteOpen());
        QVERIFY(!show.database.inWriteTransaction());
        // "Encore" had no conflict, yet it was not saved either: the whole change is rolled back.
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "liste")").toInt(), 1);

        // The next write works from a clean state.
        QVERIFY(show.write({&show.database.listas}, [&] { show.addPlaylist("Encore", 2); }));
        // Now two rows: the original and "Encore".
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "liste")").toInt(), 2);
    }

    void aChangeThatThrowsWritesNothing()
    {
        OpenShow show;
        QVERIFY(!show.write({&show.database.listas}, [&] {
            show.addPlaylist("Encore", 1);
            // Setting an unknown column makes the change fail; one error is reported and nothing
            // is saved, not even the row appended before it.
            show.database.listas.setValue("no such column", 1);
        }));
        QCOMPARE(show.errors.size(), 1);
        QCOMPARE(show.meters, QList<bool>({false, true}));
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "liste")").toInt(), 0);
    }

    void namesAreFoundWhateverTheirLength()
    {
        OpenShow show;
        // A 30-character name, beside a short one, must be found exactly in both lookups.
        const QString longName = QString("L").repeated(30);
        show.fixture.exec(R"(insert into "liste" values (?, 1))", {longName});
        show.fixture.exec(R"(insert into "liste" values ('Short', 2))");
        show.fixture.exec(R"(insert into "playlist" ("titolo", "lista") values ('in long', ?))",
                          {longName});
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "lista") values ('in short', 'Short'))");
        // Reopened so that the rows inserted by the fixture are read.
        show.database.openRead();
        for (const QString& name : {longName, QString("Short")}) {
            QVERIFY2(show.database.lista.locate("lista", name), qPrintable(name));
            QCOMPARE(show.database.lista.text("lista"), name);
            // The selection takes effect when the playlist dataset is opened again.
            show.database.selectPlaylist(name);
            show.database.playlist.open(show.database.db());
            QCOMPARE(show.database.playlist.count(), 1);
        }
        // A quote in a name is data, not SQL.
        show.database.selectPlaylist("Rock 'n' Roll");
        show.database.playlist.open(show.database.db());
        // No playlist has that name, so no rows come back and no error is raised.
        QCOMPARE(show.database.playlist.count(), 0);
    }

    void theFirstPlaylistIsListedAtOpen()
    {
        OpenShow show;
        // Inserted against their order; the read side opens on "First", the lowest order, and
        // lists its clips by order, so "a" comes first.
        show.fixture.exec(R"(insert into "liste" values ('Second', 2))");
        show.fixture.exec(R"(insert into "liste" values ('First', 1))");
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "lista", "ordine") values ('b', 'First', 2))");
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "lista", "ordine") values ('a', 'First', 1))");
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "lista", "ordine") values ('x', 'Second', 1))");
        ShowDatabase database;
        database.setDatabaseName(show.fixture.databasePath());
        database.openRead();
        // Two clips of "First"; the third belongs to "Second".
        QCOMPARE(database.playlist.count(), 2);
        QCOMPARE(database.playlist.text("titolo"), QString("a"));
    }

    void calculatedColumnsOfClips()
    {
        OpenShow show;
        QTemporaryDir media;
        const QString present = media.filePath("Überraschung – è.mp4");
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        show.fixture.exec(R"(insert into "liste" values ('Show', 1))");
        // The path is stored with spaces around it, yet the clip reads as Linked, so the file
        // check ignores them.
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "file", "lista", "ordine", "duratams", "start",
                             "azione_iniziale", "azione_finale", "crop", "filtro", "vflip")
                             values ('set', ?, 'Show', 1, 3723004000, 5000000, 3, -1, 1, 'hflip', 1))",
            {"  " + present + "  "});
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "file", "lista", "ordine", "duratams", "start",
                             "azione_iniziale", "azione_finale")
                             values ('plain', '/nowhere/gone.mp4', 'Show', 2, 90000000000, 0, -1, 4))");
        show.database.selectPlaylist("Show");
        show.database.openRead();
        ReadDataset& clips = show.database.playlist;
        QCOMPARE(clips.count(), 2);
        const QStringList info = {"infoStart", "infoAzioneIniziale", "infoAzioneFinale",
                                  "infoCrop",  "infoFiltro",         "infoVFlip",
                                  "infoBlur"};
        // duratams counts in millionths of a second here: 3723004000 is 3723.004 s, which is 1 h 2
        // min 3.004 s.
        QCOMPARE(clips.text("t1"), QString("01:02:03.004"));
        QCOMPARE(clips.text("t2"), QString("Linked"));
        QStringList first;
        for (const QString& column : info)
            first.append(clips.text(column));
        // Flags in order: start 5000000 YES, start action 3 YES, end action -1 NO, crop 1 YES,
        // filtro set YES, vflip 1 YES, no blur NO.
        QCOMPARE(first.join(' '), QString("YES YES NO YES YES YES NO"));
        QCOMPARE(clips.text("filtro"), QString("hflip"));
        clips.next();
        // 90000000000 is 90000 s, 25 hours: the hours do not wrap at 24.
        QCOMPARE(clips.text("t1"), QString("25:00:00.000"));
        QCOMPARE(clips.text("t2"), QString("Not linked"));
        QStringList second;
        for (const QString& column : info)
            second.append(clips.text(column));
        // The second row: start 0 NO, start action -1 NO, end action 4 YES, the rest unset and NO.
        QCOMPARE(second.join(' '), QString("NO NO YES NO NO NO NO"));
        QVERIFY(clips.value("filtro").isNull());
        QCOMPARE(clips.text("filtro"), QString()); // null reads as empty
    }

    void calculatedColumnsOfPresets()
    {
        OpenShow show;
        // Each pair is azione and live for one sequencer row.
        const int rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {7, 3}, {2, 9}};
        for (int i = 0; i < 5; ++i)
            show.fixture.exec(
                R"(insert into "sequencer" ("id", "azione", "live") values (?, ?, ?))",
                {i + 1, rows[i][0], rows[i][1]});
        show.database.openRead();
        QStringList shown;
        // The calculated columns NAzione and NLive, joined as azione/live.
        for (int row = 0; row < show.database.lpreset.count(); ++row)
            shown.append(show.database.lpreset.textAt(row, "NAzione") + "/" +
                         show.database.lpreset.textAt(row, "NLive"));
        // azione reads 0 as PAUSED, 1 as PLAY, 2 as USE FADE and other values as their number;
        // live reads 0 to 3 as NO LIVE, BKG, PLAYER A and PLAYER B, and others as their number.
        QCOMPARE(shown, QStringList({"PAUSED/NO LIVE", "PLAY/BKG", "USE FADE/PLAYER A",
                                     "7/PLAYER B", "USE FADE/9"}));
    }

    void titlesAndPathsInAnyLanguageSurvive()
    {
        OpenShow show;
        const QString title = "Überraschung – è";
        const QString path = "/media/show/Überraschung – è.mp4";
        // A comma, both kinds of quote and a CRLF inside one script, which must come back
        // unchanged.
        const QString script = "SEND,Ç'est ça,\"ünï\"\r\nPLAY,A";
        // Selected first, so the refresh after the commit lists this playlist.
        show.database.selectPlaylist(title);
        QVERIFY(
            show.write({&show.database.listas, &show.database.p, &show.database.dbsAzioni}, [&] {
                show.addPlaylist(title, 1);
                show.database.p.append();
                show.database.p.setValue("titolo", title);
                show.database.p.setValue("file", path);
                show.database.p.setValue("lista", title);
                show.database.p.setValue("filtro", "drawtext=text='è'");
                show.database.dbsAzioni.append();
                show.database.dbsAzioni.setValue(
                    "id", show.database.nextValue(ShowDatabase::Maximum::ActionId));
                show.database.dbsAzioni.setValue("nome", "Ünïcode");
                show.database.dbsAzioni.setValue("script", script);
            }));
        // Every value reads back equal after its round trip through the file.
        QCOMPARE(show.database.lista.text("lista"), title);
        QCOMPARE(show.database.playlist.count(), 1);
        QCOMPARE(show.database.playlist.text("titolo"), title);
        QCOMPARE(show.database.playlist.text("file"), path);
        QCOMPARE(show.database.playlist.text("filtro"), QString("drawtext=text='è'"));
        // On an empty table the first action id is 1.
        QCOMPARE(show.database.dbAzioni.integer("id"), 1);
        QCOMPARE(show.database.dbAzioni.text("nome"), QString("Ünïcode"));
        QCOMPARE(show.database.dbAzioni.text("script"), script);
    }

    void readingAgainNeverLetsTheFileGo()
    {
        // Another copy of the program on this machine takes the file as soon as no connection
        // holds it, and the console reading again after a change then finds its show gone.
        // That copy is played by a thread trying for the engine's own lock on the file.
        OpenShow show;
        std::atomic<bool> stop = false;
        std::atomic<bool> taken = false;
        std::thread otherCopy([&] {
            // Opens the file separately and tries a non-blocking exclusive flock until it gets one
            // or is told to stop.
            const int file = ::open(QFile::encodeName(show.fixture.databasePath()), O_RDWR);
            // Once taken is set, the reading loop below ends early.
            while (!stop && !taken)
                taken = ::flock(file, LOCK_EX | LOCK_NB) == 0;
            while (!stop) // held, as another copy would
                std::this_thread::yield();
            ::close(file);
        });
        QString failure;
        try {
            // Up to 20 reads, each a moment in which the file could be left with no connection
            // holding it.
            for (int reading = 0; reading < 20 && !taken; ++reading)
                show.database.openRead();
        } catch (const DatabaseError& error) {
            failure = error.message();
        }
        // The thread is stopped and joined before the checks, so the file is closed again.
        stop = true;
        otherCopy.join();
        // taken stays false only if the lock was never free during the reads.
        QVERIFY2(!taken,
                 qPrintable("another copy got the show file; the console said: " + failure));
        // No read may fail either.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void aMissingDatabaseIsAnError()
    {
        ShowDatabase database;
        // Neither the folder nor the file exists.
        database.setDatabaseName(QDir::tempPath() + "/no-such-folder/QUILLON.FDB");
        // openRead throws DatabaseError, and the read side stays closed.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database.openRead());
        QVERIFY(!database.isReadOpen());
    }
};

// No widgets are needed, so the cases run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestShowDatabase)
#include "test_show_database.moc"
