/*
 * Exercises the clip commands of the library on a console whose database holds Alpha, Beta and
 * Gamma in playlist "Show" and Elsewhere in "Other". Each test selects a row of the "elencoClip"
 * grid, then triggers an entry of its pop-up menu or of the main menu. It checks the result in two
 * places: the "playlist" table, through queries run by the fixture, and the dataset the console
 * itself reads. ModalAnswers holds the replies to the questions a command asks and records each
 * question's text in seen. Replies must therefore be queued before the command is triggered.
 */
#include "core/main_menu.h"
#include "data/database_error.h"
#include "data/read_dataset.h"
#include "library/clip_commands.h"
#include "show/clip_columns.h"
#include "support/modal_answers.h"
#include "support/started_console.h"
#include "ui/dataset_grid.h"
#include "ui/menu_tree.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Binds, in order, codice, ordine, titolo, lista, start, color, rs, ruota, nomelayout and filtro.
// The other columns are fixed for every clip: status LAST FRAME, end 9000000, duration 10000000, a
// 320 × 240 picture and opacity 200.
void seedClips(const ShowFixture& fixture)
{
    fixture.exec(R"(insert into "liste" values ('Show', 1))");
    fixture.exec(R"(insert into "liste" values ('Other', 2))");
    const char* insert = R"(insert into "playlist" ("codice", "ordine", "titolo", "lista",
        "status", "start", "end", "duratams", "color", "rs", "ruota", "nomelayout", "changeA",
        "monitor", "preview", "w", "h", "filtro", "opacity", "aspectratio")
        values (?, ?, ?, ?, 'LAST FRAME', ?, 9000000, 10000000, ?, ?, ?, ?, 0, 0, 1, 320, 240,
        ?, 200, 'Original'))";
    fixture.exec(insert, {1, 1, "Alpha", "Show", 0, 0, 0.0, 4, "Main", QVariant()});
    // Beta is the only clip with a start point (5000000), colour on with rs 0.3, ruota 1 and
    // filtro "hflip"; the duplicate and reset tests tell copies apart by these values.
    fixture.exec(insert, {2, 2, "Beta", "Show", 5000000, 1, 0.3, 1, "Main", "hflip"});
    // Gamma names the stage "Nowhere", which the autoload test expects not to exist.
    fixture.exec(insert, {3, 3, "Gamma", "Show", 0, 0, 0.0, 4, "Nowhere", QVariant()});
    // Elsewhere sits in the other playlist, so it shows whether a command that acts on a whole
    // playlist stops at the current one.
    fixture.exec(insert, {4, 1, "Elsewhere", "Other", 0, 0, 0.0, 4, "", QVariant()});
}

struct Library : StartedConsole {
    Library()
        : StartedConsole(seedClips)
    {
    }

    // Rows are counted in grid order from 0, so at start row 0 is Alpha (codice 1) and row 2 is
    // Gamma (codice 3).
    void selectClip(int row)
    {
        auto* grid = child<DatasetGrid>("elencoClip");
        grid->setCurrentIndex(grid->model()->index(row, 1));
    }
    QStringList titles() const
    {
        QStringList result;
        // Reads the console's own dataset rather than the table, so the result is what the console
        // shows after its refresh.
        const ReadDataset& clips = main->database().playlist;
        for (int row = 0; row < clips.count(); ++row)
            result.append(clips.textAt(row, "titolo"));
        return result;
    }
    QVariant column(int codice, const char* name) const
    {
        // The column name is spliced in as a quoted identifier and codice is bound as a parameter;
        // a codice with no row gives an empty QVariant.
        return fixture.scalar(QStringLiteral(R"(select "%1" from "playlist" where "codice" = ?)")
                                  .arg(QString::fromLatin1(name)),
                              {codice});
    }
    // Triggers an entry of the clip grid's pop-up menu.
    void clipEntry(const QString& path)
    {
        // Looks through every MenuTree for the one whose root menu is named "mPlaylist". A path
        // such as "End action/Black" walks down into submenus.
        for (MenuTree* tree : main->findChildren<MenuTree*>())
            if (tree->menu({}) && tree->menu({})->objectName() == "mPlaylist")
                tree->action(path)->trigger();
    }
};
} // namespace

class TestClipCommands : public QObject {
    Q_OBJECT
private slots:
    // Deletes Gamma, then Alpha, checking each time which clip the console selects afterwards and
    // that the remaining clips are not renumbered.
    void deleteAsksAndTheNextClipIsSelected()
    {
        Library library;
        ModalAnswers answers;
        // Gamma is the last row; answering "No" first shows that the question comes before any
        // change.
        library.selectClip(2);
        answers.button("No");
        library.clipEntry("Delete clip");
        QCOMPARE(answers.seen, QStringList({"Are you sure to delete clip \"Gamma\" ?"}));
        QCOMPARE(library.titles().size(), 3);

        answers.button("Yes"); // the last clip: the first is selected afterwards
        library.clipEntry("Delete clip");
        QCOMPARE(library.titles(), QStringList({"Alpha", "Beta"}));
        QCOMPARE(library.main->database().playlist.text("titolo"), QString("Alpha"));

        answers.button("Yes"); // the first: the next one is selected
        // The main-menu entry acts on the clip the pop-up left selected, which is Alpha at this
        // point.
        library.main->mainMenu()->action("Library/Delete clip")->trigger();
        QCOMPARE(library.titles(), QStringList({"Beta"}));
        QCOMPARE(library.column(2, "ordine").toInt(), 2); // the others keep their order
        // The level meters are on again once the deletions have finished.
        QVERIFY(library.main->levelMetersOn());
    }

    // Row 2 is Gamma, the last clip. "Move up" swaps it with Beta and keeps Gamma selected. Row 0
    // then shows that the first clip cannot move up.
    void movingSwapsOrderAndStopsAtTheEnds()
    {
        Library library;
        library.selectClip(2);
        library.clipEntry("Move down"); // the last: nothing
        QCOMPARE(library.titles(), QStringList({"Alpha", "Beta", "Gamma"}));
        library.clipEntry("Move up");
        QCOMPARE(library.titles(), QStringList({"Alpha", "Gamma", "Beta"}));
        QCOMPARE(library.main->database().playlist.text("titolo"), QString("Gamma"));
        library.selectClip(0);
        library.clipEntry("Move up"); // the first: nothing
        QCOMPARE(library.titles(), QStringList({"Alpha", "Gamma", "Beta"}));
    }

    // Beta is duplicated twice: first without filters, then with them. Both copies go to the end
    // of the playlist, and the source stays selected.
    void duplicatesWithAndWithoutFilters()
    {
        Library library;
        library.selectClip(1); // Beta: colour balance on, a start point, an own stage
        library.clipEntry("Make duplicated without filters");
        library.clipEntry("Make duplicated");
        QCOMPARE(library.titles(), QStringList({"Alpha", "Beta", "Gamma", "Beta", "Beta"}));
        QCOMPARE(library.main->database().playlist.integer("codice"), 2); // the source again
        // New codes are above the seeded 4. The lower one is taken as the plain copy and the next
        // one as the filtered copy, since the copies are made in that order.
        const int plain =
            library.fixture.scalar(R"(select min("codice") from "playlist" where "codice" > 4)")
                .toInt();
        const int filtered = plain + 1;
        QCOMPARE(library.column(plain, "ordine").toInt(), 4);
        QCOMPARE(library.column(filtered, "ordine").toInt(), 5);
        // Playback columns are copied alike by both kinds of duplicate.
        for (const char* same : {"start", "end", "status", "nomelayout", "changeA", "duratams"}) {
            QCOMPARE(library.column(plain, same), library.column(2, same));
            QCOMPARE(library.column(filtered, same), library.column(2, same));
        }
        // The plain copy's filters are neutral: colour 0, ruota 4, opacity 255, x3 at the
        // 320-pixel width and no filtro. The filtered copy keeps Beta's 1, 0.3, 1 and 200.
        QCOMPARE(library.column(plain, "color").toInt(), 0);
        QCOMPARE(library.column(plain, "ruota").toInt(), 4);
        QCOMPARE(library.column(plain, "opacity").toInt(), 255);
        QCOMPARE(library.column(plain, "x3").toInt(), 320);
        QVERIFY(library.column(plain, "filtro").isNull());
        QCOMPARE(library.column(filtered, "color").toInt(), 1);
        QCOMPARE(library.column(filtered, "rs").toDouble(), 0.3);
        QCOMPARE(library.column(filtered, "ruota").toInt(), 1);
        QCOMPARE(library.column(filtered, "opacity").toInt(), 200);
    }

    // Resetting Beta's filters asks once. The reset turns preview off and sets colour and ruota to
    // their neutral values, but leaves the start point, which is not a filter.
    void resetAllFiltersTurnsPreviewOff()
    {
        Library library;
        ModalAnswers answers;
        library.selectClip(1);
        answers.button("Yes");
        library.clipEntry("Reset all filters");
        QCOMPARE(answers.seen, QStringList({"Are you sure to reset all filtera?"}));
        QCOMPARE(library.column(2, "preview").toInt(), 0);
        QCOMPARE(library.column(2, "color").toInt(), 0);
        QCOMPARE(library.column(2, "ruota").toInt(), 4);
        QCOMPARE(library.column(2, "start").toLongLong(), 5000000); // not a filter
    }

    // The database's system table of fields gives the table's real column names as one
    // comma-separated string. They must match clipTableColumns name for name, with no name listed
    // twice.
    void theClipColumnTableCoversTheClipTable()
    {
        const Library library;
        const QString stored =
            library.fixture
                .scalar(R"(select list(trim(rdb$field_name), ',') from rdb$relation_fields
                           where rdb$relation_name = 'playlist')")
                .toString();
        QStringList schema = stored.split(',');
        QStringList table;
        for (const ClipColumn& column : clipTableColumns())
            table.append(QString::fromLatin1(column.name));
        // A QSet drops repeats, so the sizes agree only if each name appears once in the column
        // table.
        QCOMPARE(table.size(), QSet<QString>(table.begin(), table.end()).size()); // once each
        // Both lists are sorted so that the comparison ignores the order of the columns.
        schema.sort();
        table.sort();
        QCOMPARE(table, schema);

        // A dataset without a column the channel needs is refused loudly.
        ReadDataset partial("partial", R"(select "codice", "w", "h" from "playlist")");
        partial.open(library.main->database().db());
        ClipSettings settings;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, readClipSettings(partial, settings, false));
    }

    // Checks the defaults of a ClipSettings and what reset_info(2) does to the settings at index 2
    // of the console's state.
    void anEmptiedChannelHasNeutralFiltersForItsPicture()
    {
        const Library library;
        // Settings never read from a clip start neutral.
        const ClipSettings fresh;
        // The neutral values are saturation 1.0, ruota 4, alpha 255 and FAzione1 -1.
        QCOMPARE(std::tuple(fresh.FSaturation, fresh.FRuota, fresh.FAlpha, fresh.FAzione1),
                 std::tuple(1.0, 4, 255, -1));
        // The 320 × 240 size set here is what the crop and corner fields are expected to take
        // after the reset.
        ClipSettings& settings = library.main->state().clipSettings[2];
        settings.FWidth = 320;
        settings.FHeight = 240;
        settings.FColor = 1;
        settings.FCropW = 17;
        library.main->reset_info(2);
        QCOMPARE(settings.FColor, 0);
        QCOMPARE(settings.FRuota, 4);
        QCOMPARE(settings.FSaturation, 1.0);
        QCOMPARE(settings.FAlpha, 255);
        // The crop's right and bottom edges and the far corners sit on the picture's edges.
        QCOMPARE(QList<int>({settings.FCropW, settings.FCropH, settings.Fx1, settings.Fy2,
                             settings.Fx3, settings.Fy3}),
                 QList<int>({320, 240, 320, 240, 320, 240}));
    }

    // Renames Alpha through a text prompt, then sets its end action and aspect ratio from
    // submenus. Neither of these two entries asks anything.
    void renameStatusAndAspect()
    {
        Library library;
        ModalAnswers answers;
        library.selectClip(0);
        answers.text("Opening titles");
        library.clipEntry("Rename");
        QCOMPARE(answers.seen, QStringList({"Rename clip name"}));
        // Stored text columns are compared trimmed.
        QCOMPARE(library.column(1, "titolo").toString().trimmed(), QString("Opening titles"));

        library.clipEntry("End action/Black");
        QCOMPARE(library.column(1, "status").toString().trimmed(), QString("BLACK"));
        QCOMPARE(answers.seen.size(), 1); // no question
        library.clipEntry("Set aspect ratio/2.35:1");
        QCOMPARE(library.column(1, "aspectratio").toString().trimmed(), QString("2.35:1"));
    }

    // One row per shortcut: Ctrl+1 to Ctrl+4 give LAST FRAME, LOOP, BLACK and NEXT CLIP.
    void endActionKeysSetTheSelectedClip_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("status");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << "LAST FRAME";
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << "LOOP";
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << "BLACK";
        QTest::newRow("Ctrl+4") << int(Qt::Key_4) << "NEXT CLIP";
    }
    // Every status is set to NONE first, so only the status the key sets can match. Row 1 is Beta
    // (codice 2); Alpha (codice 1) must keep NONE.
    void endActionKeysSetTheSelectedClip()
    {
        QFETCH(int, key);
        QFETCH(QString, status);
        Library library;
        library.fixture.exec(R"(update "playlist" set "status" = 'NONE')");
        // The window must be active and the grid focused for the key click to reach the grid's
        // shortcut.
        QVERIFY(QTest::qWaitForWindowActive(library.main));
        library.selectClip(1);
        auto* grid = library.child<DatasetGrid>("elencoClip");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(library.column(2, "status").toString().trimmed(), status);
        QCOMPARE(library.column(1, "status").toString().trimmed(), QString("NONE"));
    }

    // One confirmed question sets NEXT CLIP on codice 1 to 3, the clips of "Show". Elsewhere, in
    // "Other", keeps its LAST FRAME.
    void aWholePlaylistGetsOneEndStatus()
    {
        Library library;
        ModalAnswers answers;
        answers.button("Yes");
        library.main->mainMenu()->action("Library/Playlist end action /Next Clip")->trigger();
        QCOMPARE(answers.seen, QStringList({"Are you sure to change status in all clips?"}));
        for (int codice : {1, 2, 3})
            QCOMPARE(library.column(codice, "status").toString().trimmed(), QString("NEXT CLIP"));
        QCOMPARE(library.column(4, "status").toString().trimmed(), QString("LAST FRAME"));
    }

    // Autoload on Gamma reports its missing stage and leaves monitor at 0. On Alpha, whose stage
    // "Main" exists, it sets monitor to 1 and the dataset's infoMonitor to YES. "Remove" clears it
    // again.
    void autoloadNeedsAnExistingStage()
    {
        Library library;
        ModalAnswers answers;
        library.selectClip(2); // its stage "Nowhere" does not exist
        library.clipEntry("Autoload stage/Active");
        QCOMPARE(answers.seen, QStringList({"Stage Nowhere not found"}));
        QCOMPARE(library.column(3, "monitor").toInt(), 0);
        library.selectClip(0); // "Main" exists
        library.clipEntry("Autoload stage/Active");
        QCOMPARE(library.column(1, "monitor").toInt(), 1);
        QCOMPARE(library.main->database().playlist.text("infoMonitor"), QString("YES"));
        library.clipEntry("Autoload stage/Remove");
        QCOMPARE(library.column(1, "monitor").toInt(), 0);
    }

    // An empty file is made in a temporary folder to serve as the relinked clip's file.
    void relinkAndTheCacheVideoFolderComeFromTheFileDialog()
    {
        Library library;
        QTemporaryDir dir;
        const QString moved = dir.filePath("moved clip.mp4");
        QFile file(moved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ModalAnswers answers;
        library.selectClip(1);
        // A cancelled file dialog leaves the file column empty.
        answers.text(std::nullopt); // cancelled: nothing changes
        library.clipEntry("Relink clip file");
        QVERIFY(library.column(2, "file").toString().isEmpty());
        answers.text(moved);
        library.clipEntry("Relink clip file");
        QCOMPARE(library.column(2, "file").toString().trimmed(), moved);
        // After the relink, the dataset's t2 column reports the clip as linked and the duration
        // stays 10000000.
        QCOMPARE(library.main->database().playlist.text("t2"), QString("Linked"));
        QCOMPARE(library.column(2, "duratams").toLongLong(), 10000000); // nothing else

        // The same file path is answered, yet the stored cache folder is that file's folder with a
        // trailing slash.
        answers.text(moved);
        library.main->mainMenu()->action("Library/Set Cache Video Directory")->trigger();
        QCOMPARE(library.fixture.settings().readFirstLine("cv_ini"), dir.path() + '/');
    }

    // On a console whose only playlist has no clips, each command is called directly. None of them
    // asks a question or creates a row.
    void anEmptyPlaylistChangesNothing()
    {
        StartedConsole started([](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "liste" values ('Empty', 1))");
        });
        ModalAnswers answers;
        ClipCommands& commands = started.main->clipCommands();
        commands.deleteClip();
        commands.rename();
        commands.resetFilters();
        commands.duplicate(true);
        commands.setEndStatus(EndStatus::Loop);
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(started.fixture.scalar(R"(select count(*) from "playlist")").toInt(), 0);
    }
};

QTEST_MAIN(TestClipCommands)
#include "test_clip_commands.moc"
