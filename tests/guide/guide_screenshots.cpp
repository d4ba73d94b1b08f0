// The pictures of the operator's guide, taken from the real console on an X screen: a show in
// progress (both channels loaded, A playing, B dissolving in half way), what the stage shows,
// the filter page and the stage editor. Run by scripts/guide-screenshots.sh.
//   guide_screenshots FOLDER
#include "channels/channel_mixer.h"
#include "media/test_media.h"
#include "support/show_console.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>

namespace {
// "Evening", first in the stage list: a 1920x1080 stage on dark blue, layer A the whole screen,
// layer B a rounded picture in the picture at the top right.
void seedEvening(const ShowFixture& fixture)
{
    fixture.insertStage({"Evening", -1, 1920, 1080, 0,   0, 0x402010, 0, 0, 0, 0, 1920, 1080,
                         0,         60, 1180, 640,  360, 0, 1,        0, 0, 3, 1, 3,    0});
}

bool save(const QImage& picture, const QString& path)
{
    if (picture.save(path))
        return true;
    qCritical().noquote() << "Cannot write" << path;
    return false;
}

// Waits for `done`, the event loop running; false after `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    return QTest::qWaitFor(done, ms);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        qCritical("usage: guide_screenshots FOLDER");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    Show show(seedEvening);
    const int opening = show.add(media("clip_6s.mp4"));
    const int guest = show.add(media("clip_vp9.webm"));
    show.set(opening, R"("titolo" = 'Opening titles', "status" = 'LOOP')");
    show.set(guest, R"("titolo" = 'Guest interview', "status" = 'LOOP')");
    show.stageActive();
    show.load(1, opening, true);
    show.load(2, guest, true);
    if (!waitFor([&] { return show.label("pausedB") == "PLAYING"; }))
        return 1;
    // B dissolves in over four seconds; the pictures are taken half way.
    show.main->engine().setLayerOpacity(2, 0);
    show.panel(2)->transitionTime()->setValue(8);
    show.click("btnDissolveB");
    if (!waitFor([&] { return show.layerOpacity(2) >= 128; }))
        return 1;
    bool saved = save(show.main->grab().toImage(), folder.filePath("console.png"));
    saved &= save(QGuiApplication::primaryScreen()->grabWindow(0).toImage().scaledToWidth(
                      960, Qt::SmoothTransformation),
                  folder.filePath("stage.png"));

    auto* pages = show.child<QTabWidget>("Pagina");
    pages->setCurrentWidget(show.child<QWidget>("filtri"));
    QCoreApplication::processEvents();
    saved &= save(show.main->grab().toImage(), folder.filePath("filter-page.png"));

    show.child<QPushButton>("btnLayerSetup")->click();
    QWidget* editor = show.console->window("layersetup");
    if (!waitFor([&] { return editor->isVisible(); }))
        return 1;
    saved &= save(editor->grab().toImage(), folder.filePath("stage-editor.png"));
    static_cast<QDialog*>(editor)->reject();
    show.main->closeWithoutAsking();
    return saved ? 0 : 1;
}
