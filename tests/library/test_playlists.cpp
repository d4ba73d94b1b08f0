/*
 * Exercises the playlist buttons of the console. These are the "sceltalista" grid of playlists,
 * the labels "nome" (current playlist), "tot1" (its clip count) and "destinazione" ("-" when
 * unset), and the "elencoClip" grid of its clips. The Show fixture seeds three playlists. Tests
 * drive the console with real mouse clicks on the buttons' viewport and with main-menu entries,
 * answering prompts through ModalAnswers. They then compare grid cells and labels with the "liste"
 * and "playlist" tables read over the fixture's connection. Changes made over that connection
 * appear on the console only after the next click on a playlist button.
 */
#include "core/console.h"
#include "core/main_menu.h"
#include "core/main_window.h"
#include "media/test_media.h"
#include "support/modal_answers.h"
#include "support/started_console.h"
#include "ui/dataset_grid.h"
#include "ui/text_prompt.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A console on a show with three playlists: Show (2 clips), Show 2 (1 clip), Encore (1 clip).
void seedThreePlaylists(const ShowFixture& fixture)
{
    // The second value of a "liste" row is its ordine, which sets the order of the buttons: Show,
    // Show 2, Encore.
    fixture.exec(R"(insert into "liste" values ('Show', 1))");
    fixture.exec(R"(insert into "liste" values ('Show 2', 2))");
    fixture.exec(R"(insert into "liste" values ('Encore', 3))");
    // Each row holds codice as text, title and playlist; codice is converted with toInt when
    // bound.
    const char* clips[][3] = {{"10", "Opening", "Show"},
                              {"11", "Finale", "Show"},
                              {"20", "Other show", "Show 2"},
                              {"30", "Bow", "Encore"}};
    // ordine counts across all four clips rather than per playlist: Opening 1, Finale 2, Other
    // show 3, Bow 4.
    int ordine = 1;
    for (const auto& [codice, title, playlist] : clips)
        fixture.exec(R"(insert into "playlist" ("codice", "titolo", "lista", "ordine")
                            values (?, ?, ?, ?))",
                     {QString(codice).toInt(), title, playlist, ordine++});
}

struct Show : StartedConsole {
    Show()
        : StartedConsole(seedThreePlaylists)
    {
    }

    QString label(const char* name) const
    {
        return main->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    DatasetGrid* grid(const char* name) const
    {
        return main->findChild<DatasetGrid*>(QString::fromLatin1(name));
    }
    // Reads the display text of the given column, row by row, so the list is what the grid shows,
    // not what the table holds.
    QStringList column(const char* grid, int column) const
    {
        QStringList values;
        QAbstractItemModel* model = this->grid(grid)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            values.append(model->index(row, column).data().toString());
        return values;
    }
    // Column 0 of "sceltalista" holds the playlist names and column 1 of "elencoClip" the clip
    // titles.
    QStringList playlists() const { return column("sceltalista", 0); }
    QStringList clipTitles() const { return column("elencoClip", 1); }
    QVariant scalar(const QString& sql, const QVariantList& parameters = {}) const
    {
        return fixture.scalar(sql, parameters);
    }
    // Clicks the centre of the button at the given row. With twice, a double click follows that
    // first click, as it would with a real pointer.
    void clickPlaylist(int row, bool twice = false)
    {
        DatasetGrid* buttons = grid("sceltalista");
        const QPoint at = buttons->visualRect(buttons->model()->index(row, 0)).center();
        QTest::mouseClick(buttons->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(buttons->viewport(), Qt::LeftButton, {}, at);
    }
    void trigger(const char* path) { main->mainMenu()->action(path)->trigger(); }
};
} // namespace

class TestPlaylists : public QObject {
    Q_OBJECT
private slots:
    // At start the first playlist is current, with its 2 clips. A single click on Encore makes it
    // current but leaves the destination at "-".
    void theFirstPlaylistShowsAtStartAndAClickShowsAnother()
    {
        Show show;
        QCOMPARE(show.playlists(), QStringList({"Show", "Show 2", "Encore"}));
        QCOMPARE(show.label("nome"), QString("Show"));
        QCOMPARE(show.label("tot1"), QString("2"));
        QCOMPARE(show.label("destinazione"), QString("-"));
        QCOMPARE(show.clipTitles(), QStringList({"Opening", "Finale"}));

        show.clickPlaylist(2);
        QCOMPARE(show.label("nome"), QString("Encore"));
        QCOMPARE(show.label("tot1"), QString("1"));
        QCOMPARE(show.clipTitles(), QStringList({"Bow"}));
        QCOMPARE(show.label("destinazione"), QString("-")); // unchanged by a click
    }

    // Adding a clip names it after its file's base name, clip_6s.
    void theFirstClickAfterAddingClipsShowsAnotherPlaylist()
    {
        Show show;
        ModalAnswers answers;
        answers.text(media("clip_6s.mp4"));
        show.trigger("Library/Add clip");
        QCOMPARE(show.clipTitles(), QStringList({"Opening", "Finale", "clip_6s"}));
        // The file dialog completes typed names from a folder it reads on a thread of its
        // own; that read may end after the dialog closed, and completes the name then.
        auto* dialog = show.main->findChild<QFileDialog*>("apri");
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        field->setText("clip_6");
        field->completer()->complete();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // One click, through the window as the operator's pointer comes.
        DatasetGrid* buttons = show.grid("sceltalista");
        // The cell's centre is mapped from viewport to window coordinates because the click is
        // sent to the window, not to the grid.
        const QPoint at = buttons->viewport()->mapTo(
            show.main, buttons->visualRect(buttons->model()->index(2, 0)).center());
        QTest::mouseClick(show.main->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(show.label("nome"), QString("Encore"));
    }

    // A double click on the Show 2 button makes it the destination; a double click on the
    // destination label clears it back to "-".
    void doubleClicksSetAndClearTheDestination()
    {
        Show show;
        show.clickPlaylist(1, true);
        QCOMPARE(show.label("destinazione"), QString("Show 2"));
        auto* destination = show.main->findChild<QLabel*>("destinazione");
        QTest::mouseDClick(destination, Qt::LeftButton);
        QCOMPARE(show.label("destinazione"), QString("-"));
    }

    // A new playlist takes the next ordine, 4 after the three seeded ones. It becomes current with
    // no clips.
    void createMakesTheNewPlaylistCurrent()
    {
        Show show;
        ModalAnswers answers;
        answers.text("Rock 'n' Roll");
        show.trigger("Library/Playlists/Create new");
        QCOMPARE(answers.seen, QStringList({"Make a new playlist"}));
        QCOMPARE(show.playlists(), QStringList({"Show", "Show 2", "Encore", "Rock 'n' Roll"}));
        QCOMPARE(show.label("nome"), QString("Rock 'n' Roll"));
        QCOMPARE(show.label("tot1"), QString("0"));
        QVERIFY(show.clipTitles().isEmpty());
        QCOMPARE(show.scalar(R"(select "ordine" from "liste" where "lista" = ?)", {"Rock 'n' Roll"})
                     .toInt(),
                 4);

        // A quote in the name is data: the playlist lists its own clips.
        show.fixture.exec(
            R"(insert into "playlist" ("titolo", "lista", "ordine") values ('Riff', ?, 1))",
            {"Rock 'n' Roll"});
        // Clicking another playlist and then back on the new one reloads its clips from the
        // database.
        show.clickPlaylist(0);
        show.clickPlaylist(3);
        QCOMPARE(show.clipTitles(), QStringList({"Riff"}));
    }

    // The text prompt is either cancelled (an empty optional), answered with an empty name, or
    // answered with the current name.
    void createChangesNothingOnCancelEmptyOrTheCurrentName_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::newRow("Cancel") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>("");
        QTest::newRow("current name") << std::optional<QString>("Show");
    }
    // Only the prompt is seen, the three playlists remain, and Show stays current.
    void createChangesNothingOnCancelEmptyOrTheCurrentName()
    {
        QFETCH(std::optional<QString>, typed);
        Show show;
        ModalAnswers answers;
        answers.text(typed);
        show.trigger("Library/Playlists/Create new");
        QCOMPARE(answers.seen, QStringList({"Make a new playlist"})); // no error box either
        QCOMPARE(show.scalar(R"(select count(*) from "liste")").toInt(), 3);
        QCOMPARE(show.label("nome"), QString("Show"));
    }

    // The fixture's connection stands in for the other workstation; the console's grids change
    // only when a button is clicked.
    void aClickShowsWhatAnotherWorkstationChanged()
    {
        Show show;
        QTemporaryDir dir;
        const QString file = dir.filePath("curtain.mp4");
        // An empty file is enough for Curtain's file to count as present.
        QFile(file).open(QIODevice::WriteOnly);
        // Another workstation (a connection of its own) adds a playlist and a clip.
        show.fixture.exec(R"(insert into "liste" values ('Gala', 4))");
        show.fixture.exec(R"(insert into "playlist" ("codice", "titolo", "lista", "ordine", "file")
                             values (40, 'Curtain', 'Show 2', 9, ?))",
                          {file});
        QCOMPARE(show.playlists(), QStringList({"Show", "Show 2", "Encore"}));
        // Clicking Show 2 reloads both grids: Gala joins the buttons and Curtain, with ordine 9,
        // lists after Other show.
        show.clickPlaylist(1);
        QCOMPARE(show.playlists(), QStringList({"Show", "Show 2", "Encore", "Gala"}));
        QCOMPARE(show.label("nome"), QString("Show 2"));
        QCOMPARE(show.clipTitles(), QStringList({"Other show", "Curtain"}));
        // Column 7 of the clip grid shows whether the clip's file is found.
        QCOMPARE(show.column("elencoClip", 7).last(), QString("Linked"));
        // A file deleted meanwhile shows at the next click.
        QFile::remove(file);
        show.clickPlaylist(1);
        QCOMPARE(show.column("elencoClip", 7).last(), QString("Not linked"));
        // The double click still reaches the buttons when nothing changed between the clicks.
        show.clickPlaylist(3, true);
        QCOMPARE(show.label("nome"), QString("Gala"));
        QCOMPARE(show.label("destinazione"), QString("Gala"));
    }

    // Create and rename are both answered with Encore, a name already taken. Each row gives the
    // start of the refusal message.
    void aTakenNameIsRefusedInWords_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("notDone");
        QTest::newRow("create") << "Library/Playlists/Create new"
                                << "The playlist \"Encore\" was not made";
        QTest::newRow("rename") << "Library/Playlists/Rename"
                                << "The playlist \"Show\" was not renamed";
    }

    // The two questions seen are the name prompt and then the refusal box, answered "OK".
    // Afterwards the playlists, the current one and its clips are all unchanged.
    void aTakenNameIsRefusedInWords()
    {
        QFETCH(QString, entry);
        QFETCH(QString, notDone);
        Show show;
        ModalAnswers answers;
        answers.text("Encore");
        answers.button("OK");
        show.trigger(qPrintable(entry));
        QCOMPARE(answers.seen.size(), 2);
        QCOMPARE(answers.seen.at(1), notDone + ": a playlist named \"Encore\" exists already.");
        QCOMPARE(show.scalar(R"(select count(*) from "liste")").toInt(), 3);
        QCOMPARE(show.playlists(), QStringList({"Show", "Show 2", "Encore"}));
        QCOMPARE(show.label("nome"), QString("Show"));
        QCOMPARE(show.clipTitles(), QStringList({"Opening", "Finale"}));
    }

    // The 31-character answer is refused without closing the prompt; the 30-character one is then
    // taken. That gives the two entries in seen.
    void thePromptRefusesNamesLongerThanThirtyCharacters()
    {
        Show show;
        ModalAnswers answers;
        answers.text(QString(31, 'x')); // refused: the prompt stays open
        answers.text(QString(30, 'y'));
        show.trigger("Library/Playlists/Create new");
        QCOMPARE(answers.seen.size(), 2);
        QVERIFY(!show.playlists().contains(QString(31, 'x')));
        QVERIFY(show.playlists().contains(QString(30, 'y')));
        QCOMPARE(show.label("nome"), QString(30, 'y'));
    }

    // Renaming Show to Gala moves its two clips with it. Other show (codice 20) stays in Show 2.
    void renameMovesOnlyThatPlaylistsClips()
    {
        Show show;
        ModalAnswers answers;
        answers.text("Gala");
        show.trigger("Library/Playlists/Rename");
        QCOMPARE(answers.seen, QStringList({"Rename playlist"}));
        QCOMPARE(show.playlists(), QStringList({"Gala", "Show 2", "Encore"}));
        QCOMPARE(show.label("nome"), QString("Gala"));
        QCOMPARE(show.clipTitles(), QStringList({"Opening", "Finale"}));
        QCOMPARE(show.scalar(R"(select count(*) from "playlist" where "lista" = 'Gala')").toInt(),
                 2);
        QCOMPARE(show.scalar(R"(select "lista" from "playlist" where "codice" = 20)")
                     .toString()
                     .trimmed(),
                 QString("Show 2"));
    }

    // After these two clicks Show 2 is current, so the rename applies to it and not to the first
    // playlist.
    void renamingAnotherPlaylistKeepsTheCurrentOne()
    {
        Show show;
        show.clickPlaylist(2); // Encore current and selected
        show.clickPlaylist(1); // Show 2 current and selected
        ModalAnswers answers;
        answers.text("Second show");
        show.trigger("Library/Playlists/Rename");
        QCOMPARE(show.label("nome"), QString("Second show"));
        QCOMPARE(show.clipTitles(), QStringList({"Other show"}));
    }

    // "No" deletes nothing. "Yes" deletes Show and its two clips, leaving 2 clip rows; Show 2
    // becomes current with 1 clip.
    void deleteAsksAndRemovesOnlyThatPlaylistsClips()
    {
        Show show;
        ModalAnswers answers;
        answers.button("No");
        show.trigger("Library/Playlists/Delete");
        QCOMPARE(answers.seen, QStringList({"Do you want delete playlist \"Show\" ?"}));
        QCOMPARE(show.scalar(R"(select count(*) from "liste")").toInt(), 3);

        answers.button("Yes");
        show.trigger("Library/Playlists/Delete");
        QCOMPARE(show.playlists(), QStringList({"Show 2", "Encore"}));
        QCOMPARE(show.scalar(R"(select count(*) from "playlist")").toInt(), 2);
        QCOMPARE(show.label("nome"), QString("Show 2"));
        QCOMPARE(show.label("tot1"), QString("1"));
        QCOMPARE(show.clipTitles(), QStringList({"Other show"}));
    }

    // Three confirmed deletions remove every playlist and clip; the name label ends up empty
    // rather than "-".
    void deletingTheLastPlaylistLeavesAnEmptyConsole()
    {
        Show show;
        ModalAnswers answers;
        for (int i = 0; i < 3; ++i) {
            answers.button("Yes");
            show.trigger("Library/Playlists/Delete");
        }
        QVERIFY(show.playlists().isEmpty());
        QCOMPARE(show.label("nome"), QString());
        QVERIFY(show.clipTitles().isEmpty());
        QCOMPARE(show.scalar(R"(select count(*) from "playlist")").toInt(), 0);
    }

    // Entries of the "mLista" pop-up are found by caption; an unknown caption gives a null action.
    void movingSwapsNeighboursAndStopsAtTheEnds()
    {
        Show show;
        QMenu* popup = show.main->findChild<QMenu*>("mLista");
        const auto entry = [&](const QString& caption) {
            for (QAction* action : popup->actions())
                if (action->text() == caption)
                    return action;
            return static_cast<QAction*>(nullptr);
        };
        entry("Move up")->trigger(); // the first: nothing
        QCOMPARE(show.playlists(), QStringList({"Show", "Show 2", "Encore"}));
        // Show swaps with Show 2 and the selection follows it to row 1.
        entry("Move down")->trigger();
        QCOMPARE(show.playlists(), QStringList({"Show 2", "Show", "Encore"}));
        QCOMPARE(show.grid("sceltalista")->currentIndex().row(), 1); // still on "Show"
        entry("Move down")->trigger();
        entry("Move down")->trigger(); // the last: nothing
        QCOMPARE(show.playlists(), QStringList({"Show 2", "Encore", "Show"}));
        // Moving changes only the order: Show stays current.
        QCOMPARE(show.label("nome"), QString("Show"));
        QVERIFY(show.main->levelMetersOn());
    }

    // Without a destination, "Change Playlist" moves nothing and asks nothing.
    void changePlaylistMovesTheClipAndKeepsItsOrder()
    {
        Show show;
        ModalAnswers answers;
        show.trigger("Library/Change Playlist"); // no destination: nothing
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(show.scalar(R"(select count(*) from "playlist" where "lista" = 'Show')").toInt(),
                 2);

        // The double click sets Encore as destination and the following click makes Show current
        // again, so source and destination differ.
        show.clickPlaylist(2, true); // Encore is the destination ...
        show.clickPlaylist(0);       // ... and Show the current playlist
        DatasetGrid* clips = show.grid("elencoClip");
        clips->setCurrentIndex(clips->model()->index(1, 1)); // Finale, "ordine" 2
        show.trigger("Library/Change Playlist");
        QCOMPARE(show.clipTitles(), QStringList({"Opening"}));
        QCOMPARE(show.label("tot1"), QString("1"));
        QCOMPARE(show.scalar(R"(select "lista" from "playlist" where "codice" = 11)")
                     .toString()
                     .trimmed(),
                 QString("Encore"));
        // The moved clip keeps its ordine 2 rather than being renumbered at the end of Encore.
        QCOMPARE(show.scalar(R"(select "ordine" from "playlist" where "codice" = 11)").toInt(), 2);
        show.clickPlaylist(2);
        // Listed by "ordine": Finale keeps its 2 and comes before Bow's 4.
        QCOMPARE(show.clipTitles(), QStringList({"Finale", "Bow"}));
    }

    // AggiornaElementi is given codice 11 (Finale) and playlist Show. With the clip present, its
    // row stays selected; once the row is deleted, the first clip is selected.
    void refreshSelectsTheClipAgainOrTheFirst()
    {
        Show show;
        DatasetGrid* clips = show.grid("elencoClip");
        clips->setCurrentIndex(clips->model()->index(1, 1));
        show.main->AggiornaElementi(11, "Show", "", 1, 1);
        QCOMPARE(clips->currentIndex().row(), 1);
        QCOMPARE(show.main->database().playlist.text("titolo"), QString("Finale"));

        show.fixture.exec(R"(delete from "playlist" where "codice" = 11)");
        show.main->AggiornaElementi(11, "Show", "", 1, 1);
        QCOMPARE(show.clipTitles(), QStringList({"Opening"}));
        QCOMPARE(clips->currentIndex().row(), 0);
        QCOMPARE(show.main->database().playlist.text("titolo"), QString("Opening"));
    }
};

QTEST_MAIN(TestPlaylists)
#include "test_playlists.moc"
