// The console on the operator's screen: a real X11 window on the test's 1920x1080 virtual
// screen, as the window manager and the operator see it.
#include "core/main_menu.h"
#include "core/main_window.h"
#include "stage/output_window.h"
#include "support/started_console.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <xcb/xcb.h>

namespace {
// A 1920x1080 screen less a desktop panel, and what a window manager's title bar takes of it.
const QSize PanelledScreen(1920, 1040);
constexpr int TitleBar = 40;

QScrollArea* consoleArea(MainWindow* main)
{
    return static_cast<QScrollArea*>(main->centralWidget());
}

// Where the named controls the operator sees stand outside `inside` (in the window's
// coordinates), or are squeezed below the size they need. Controls on a page that scrolls
// are left to their page.
QStringList misplaced(MainWindow* main, const QRect& inside)
{
    QStringList found;
    for (QWidget* control : main->findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith("qt_") || !control->isVisible())
            continue;
        bool onScrollingPage = false;
        for (QWidget* up = control->parentWidget(); up && up != main; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area != consoleArea(main))
                onScrollingPage = true;
        if (onScrollingPage)
            continue;
        const QRect at(control->mapTo(main, QPoint(0, 0)), control->size());
        // What a layout gives a control at least: its own minimum where it set one, else
        // what it asks for, never more than its fixed size.
        const QSize needs = control->minimumSize()
                                .expandedTo(control->minimumSizeHint())
                                .boundedTo(control->maximumSize());
        if (!inside.contains(at) || at.width() < needs.width() - 1 ||
            at.height() < needs.height() - 1)
            found.append(QStringLiteral("%1 at %2,%3 %4x%5")
                             .arg(name)
                             .arg(at.x())
                             .arg(at.y())
                             .arg(at.width())
                             .arg(at.height()));
    }
    return found;
}

// Every page of every page control in turn, with what `misplaced` finds on it.
QStringList misplacedOnEveryPage(MainWindow* main, const QRect& inside)
{
    QStringList found;
    auto* filter = main->findChild<QWidget*>("filtri");
    for (QTabWidget* pages : main->findChildren<QTabWidget*>()) {
        if (pages->window() != main)
            continue;
        auto* outer = qobject_cast<QTabWidget*>(pages->parentWidget());
        for (QWidget* up = pages->parentWidget(); up && !outer; up = up->parentWidget())
            if (up == filter)
                outer = main->findChild<QTabWidget*>("Pagina");
        if (outer)
            outer->setCurrentWidget(filter);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QString& where : misplaced(main, inside))
                found.append(pages->tabText(page) + ": " + where);
        }
    }
    return found;
}

// The top-level windows of the X screen, from the bottom of the stack to its top.
QList<WId> stackingOrder()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    QList<WId> windows;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            windows.append(children[i]);
        free(tree);
    }
    return windows;
}

bool isAbove(QWidget* upper, QWidget* lower)
{
    const QList<WId> order = stackingOrder();
    return order.indexOf(upper->winId()) > order.indexOf(lower->winId());
}

// The crop and corner numbers as a 4096x2160 clip sets their ranges: the widest they get.
void widenForALargePicture(MainWindow* main)
{
    for (QSpinBox* number : main->findChild<QWidget*>("filtri")->findChildren<QSpinBox*>())
        if (number->maximum() == 0)
            number->setRange(0, 4096);
}
} // namespace

class TestConsoleScreen : public QObject {
    Q_OBJECT
private slots:
    void theConsoleFitsAFullHdScreenLessAPanel()
    {
        StartedConsole show;
        MainWindow* main = show.main;
        QTRY_VERIFY(main->isVisible());
        widenForALargePicture(main);
        main->statusBar()->showMessage("The server 127.0.0.1 refused the login");
        QCoreApplication::processEvents(); // the layouts take the new sizes in

        // All of it fits beside the desktop panel and the title bar, status line included.
        const QSize needs = consoleArea(main)->widget()->minimumSizeHint() +
                            QSize(0, main->menuBar()->height() + main->statusBar()->height());
        qInfo("The console needs %dx%d at least", needs.width(), needs.height());
        QVERIFY2(needs.width() <= PanelledScreen.width() &&
                     needs.height() <= PanelledScreen.height() - TitleBar,
                 qPrintable(QStringLiteral("%1x%2").arg(needs.width()).arg(needs.height())));

        // As it opens: within the screen, whole, nothing to scroll.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(main->frameGeometry()));
        QVERIFY(main->height() <= PanelledScreen.height() - TitleBar);
        QVERIFY(!consoleArea(main)->verticalScrollBar()->isVisible());
        QVERIFY(!consoleArea(main)->horizontalScrollBar()->isVisible());
        const QStringList windowed = misplacedOnEveryPage(main, main->rect());
        QVERIFY2(windowed.isEmpty(), qPrintable(windowed.join('\n')));
        QVERIFY(main->statusBar()->isVisible());

        // Full screen (F10) and back (F11).
        const QRect windowedAt = main->geometry();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_F10);
        QTRY_VERIFY(main->isFullScreen());
        // What the window manager does with a full-screen window (the test's screen has none).
        main->setGeometry(QGuiApplication::primaryScreen()->geometry());
        QTRY_COMPARE(main->geometry(), QGuiApplication::primaryScreen()->geometry());
        const QStringList full = misplacedOnEveryPage(main, main->rect());
        QVERIFY2(full.isEmpty(), qPrintable(full.join('\n')));
        // The playlist buttons and the action pad take the room full screen gives them.
        auto* pages = show.child<QTabWidget>("Pagina");
        auto* pad = show.child<QWidget>("f_azioni");
        auto* playlists = show.child<QWidget>("sceltalista");
        const auto showPad = [pages, pad] {
            for (int page = 0; page < pages->count(); ++page)
                if (pages->widget(page)->isAncestorOf(pad))
                    pages->setCurrentIndex(page);
        };
        showPad();
        QTRY_VERIFY(pad->height() >= 5 * 72);
        QTRY_VERIFY(playlists->height() >= 7 * 40);
        QTest::keyClick(main, Qt::Key_F11);
        QTRY_VERIFY(!main->isFullScreen());
        main->setGeometry(windowedAt); // as the window manager puts it back
        QTRY_COMPARE(main->geometry(), windowedAt);
        showPad();
        QTRY_COMPARE(pad->height(), 3 * 72); // three rows of tiles, six playlist buttons
        QCOMPARE(playlists->height(), 6 * 40 + 2 * static_cast<QFrame*>(playlists)->frameWidth());
        const QStringList back = misplacedOnEveryPage(main, main->rect());
        QVERIFY2(back.isEmpty(), qPrintable(back.join('\n')));
    }

    // The console's regions keep their places whatever page of its page controls is shown,
    // also after a wide page was shown once: the buttons are where the operator's hand
    // expects them.
    void theButtonsStayWherePagesChange()
    {
        StartedConsole show;
        MainWindow* main = show.main;
        QTRY_VERIFY(main->isVisible());
        const auto settle = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        };
        const auto places = [&] {
            QStringList at;
            for (const char* name :
                 {"btnCutA", "btnCutB", "btnDissolve", "btnDissolveB", "btnPlayA", "btnResume"}) {
                const QWidget* button = show.child<QWidget>(name);
                at.append(QStringLiteral("%1 %2,%3 %4x%5")
                              .arg(name)
                              .arg(button->mapTo(main, QPoint(0, 0)).x())
                              .arg(button->mapTo(main, QPoint(0, 0)).y())
                              .arg(button->width())
                              .arg(button->height()));
            }
            return at.join(", ");
        };
        widenForALargePicture(main);
        settle();
        const QString before = places();
        for (const char* control : {"pagina2", "Pagina"}) {
            auto* pages = show.child<QTabWidget>(control);
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                settle();
                QVERIFY2(places() == before, qPrintable(pages->tabText(page) + ": " + places() +
                                                        "\nbefore: " + before));
            }
            pages->setCurrentIndex(0);
            settle();
            QVERIFY2(places() == before, qPrintable(places()));
        }
    }

    void stageActiveBringsTheConsoleToTheFront()
    {
        StartedConsole show;
        QWidget* background = show.console->window("playout0");
        show.child<QAbstractButton>("btnScreen1")->click();
        QTRY_VERIFY(background->isVisible());
        QTRY_VERIFY(isAbove(show.main, background));
    }

    void theStageEditorStaysAboveTheLayersItApplies()
    {
        StartedConsole show;
        for (const char* layer : {"playout", "playoutB"}) // both show a clip
            static_cast<OutputWindow*>(show.console->window(layer))->setHoldsPicture(true);
        show.child<QAbstractButton>("btnScreen1")->click();
        show.child<QAbstractButton>("btnLayerSetup")->click();
        QWidget* editor = show.console->window("layersetup");
        QTRY_VERIFY(editor->isVisible());
        editor->findChild<QAbstractButton*>("btnApply")->click();
        for (const char* layer : {"playout", "playoutB"}) {
            QWidget* window = show.console->window(layer);
            QTRY_VERIFY(window->isVisible());
            QTRY_VERIFY2(isAbove(editor, window), layer);
        }
        static_cast<QDialog*>(editor)->reject();
    }

    void aLargerDesktopScalingScrollsTheConsole()
    {
        StartedConsole show;
        MainWindow* main = show.main;
        QTRY_VERIFY(main->isVisible());
        // 1920x1080 at 125 %: 1536x864 of the console's own pixels, less the panel.
        main->resize(1536, 832 - TitleBar);
        QScrollArea* area = consoleArea(main);
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        // Across, the console scrolls only when its regions need more than there is (a page
        // wider than its room scrolls on its own).
        QCOMPARE(area->horizontalScrollBar()->isVisible(),
                 area->widget()->minimumSizeHint().width() > area->viewport()->width());
        // Nothing is squeezed: every control keeps its size and is reached by scrolling.
        const QRect everything(QPoint(-10000, -10000), QSize(20000, 20000));
        const QStringList squeezed = misplaced(main, everything);
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join('\n')));
        auto* stageActive = show.child<QWidget>("btnScreen1");
        area->ensureWidgetVisible(stageActive);
        const QRect at(stageActive->mapTo(area->viewport(), QPoint(0, 0)), stageActive->size());
        QVERIFY(area->viewport()->rect().contains(at));
        QVERIFY(main->statusBar()->isVisible());
    }
};

QTEST_MAIN(TestConsoleScreen)
#include "test_console_screen.moc"
