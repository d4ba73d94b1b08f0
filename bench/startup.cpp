// Start-up to an idle console on a large show: 10,000 clips in 50 playlists, 100 stages and
// 200 actions. Prints the time from creating the console to an idle event loop, and the
// peak memory of the process, and the memory once the players' reserve is touched.
#include "core/console.h"
#include "core/dark_style.h"
#include "core/main_window.h"
#include "data/database_file.h"
#include "media/memory_reserve.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {
// Builds a 127 by 71 picture of one flat colour and returns it encoded as BMP bytes. The hue is
// seed × 7 mod 360, so seed 52 gives 364 mod 360 = 4. Because 7 and 360 share no factor, the hues
// only repeat every 360 seeds.
QByteArray thumbnail(int seed)
{
    QImage picture(127, 71, QImage::Format_RGB888);
    picture.fill(QColor::fromHsv(seed * 7 % 360, 200, 200));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bmp;
}

// Fills the show in its own connection named "fill", inside one transaction that is committed only
// at the end. Any failed insert returns false before the commit, so a partial show is never
// committed. The caller must remove the "fill" connection once this function has returned.
bool fillShow(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "fill");
    db.setDatabaseName(path);
    db.setUserName("SYSDBA");
    db.setPassword("plinthcow");
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    if (!db.open() || !db.transaction())
        return false;
    QSqlQuery query(db);
    // Passes the result through, so each loop can stop at the first failure. On a failure it first
    // prints the query's last error to standard error.
    const auto ok = [&](bool done) {
        if (!done)
            std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return done;
    };
    query.prepare(R"(insert into "liste" values (?, ?))");
    for (int i = 1; i <= 50; ++i) {
        // Playlist names are padded to two digits, "Playlist 01" to "Playlist 50", so the clip
        // inserts below can name them by the same formula.
        query.addBindValue(QStringLiteral("Playlist %1").arg(i, 2, 10, QChar('0')));
        query.addBindValue(i);
        if (!ok(query.exec()))
            return false;
    }
    // Five values are bound per clip: title, file, thumbnail, playlist name and order. All other
    // columns are the same for every clip.
    query.prepare(R"(insert into "playlist" ("titolo", "file", "tipo", "duratams", "start",
        "end", "aspectratio", "status", "risoluzione", "volume", "frame", "monitor", "lista",
        "azione_iniziale", "azione_finale", "w", "h", "brightness", "saturation", "hue", "ruota",
        "opacity", "ordine") values (?, ?, 'mov,mp4,m4a', 90000000, 0, 90000000, 'Original',
        'LAST FRAME', '1920x1080', 100, ?, 0, ?, -1, -1, 1920, 1080, 0, 1, 0, 4, 255, ?))");
    for (int i = 0; i < 10000; ++i) {
        query.addBindValue(QStringLiteral("Clip number %1 of the show").arg(i));
        query.addBindValue(QStringLiteral("/media/show/clip_%1.mp4").arg(i));
        query.addBindValue(thumbnail(i));
        // Clip i goes to playlist i % 50 + 1 at order i / 50 + 1. For example, clip 123 lands in
        // "Playlist 24" at order 3. Each of the 50 playlists therefore gets 200 clips, ordered 1
        // to 200.
        query.addBindValue(QStringLiteral("Playlist %1").arg(i % 50 + 1, 2, 10, QChar('0')));
        query.addBindValue(i / 50 + 1);
        if (!ok(query.exec()))
            return false;
    }
    query.prepare(R"(insert into "layout" ("nome", "ordine", "sx", "sy", "awidth", "aheigth",
        "bwidth", "bheigth", "alati", "blati") values (?, ?, 1920, 1080, 960, 540, 960, 540, 3, 3))");
    for (int i = 0; i < 100; ++i) {
        query.addBindValue(QStringLiteral("Stage %1").arg(i));
        // Stages take the orders 2 to 101.
        query.addBindValue(i + 2);
        if (!ok(query.exec()))
            return false;
    }
    query.prepare(
        R"(insert into "azioni" ("id", "codice", "nome", "script", "tempo") values (?, 0, ?, ?, 0))");
    for (int i = 1; i <= 200; ++i) {
        query.addBindValue(i);
        query.addBindValue(QStringLiteral("Action %1").arg(i));
        // Each script has four lines separated by CRLF, and only the first line carries the
        // action's number.
        query.addBindValue(QStringLiteral("LOAD,A,%1\r\nPLAY,A\r\nWAIT,500\r\nDISSOLVE,B").arg(i));
        if (!ok(query.exec()))
            return false;
    }
    // Nothing inserted above is kept unless this commit succeeds.
    return db.commit();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applyDarkStyle(app);
    // The folder is removed when main returns, so the settings and the generated show last only
    // for this run.
    QTemporaryDir dir;
    const SettingsFiles settings(dir.path());
    settings.installDefaults();
    const QString database = settings.cacheDir() + ShowDatabase::FileName;
    if (const QString error = createShowDatabase(database); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        QElapsedTimer filling;
        filling.start();
        if (!fillShow(database))
            return 1;
        // The handle inside fillShow is already gone by this point, so the named connection can be
        // dropped. Filling is timed on its own clock and is not counted in the start-up time.
        QSqlDatabase::removeDatabase("fill");
        std::printf("show generated in %.2f s\n", filling.elapsed() / 1000.0);
    }

    // Timing starts only after the show exists, so it covers creating and starting the console.
    QElapsedTimer clock;
    clock.start();
    Console console(settings, {});
    if (!console.start())
        return 1;
    qint64 idleAfter = 0;
    // A zero-delay single shot runs once the event loop started by app.exec handles its pending
    // events. The elapsed time at that moment is taken as the console being idle. The counts
    // printed here show what the console actually loaded.
    QTimer::singleShot(0, &app, [&] {
        idleAfter = clock.elapsed();
        ShowDatabase& show = console.main()->database();
        std::printf("playlists %d, stages %d, actions %d, clips listed at start %d\n",
                    show.lista.count(), show.layoutdb1.count(), show.dbAzioni.count(),
                    show.playlist.count());
        app.quit();
    });
    app.exec();

    // On Linux ru_maxrss is a peak in kilobytes, so dividing by 1024 gives MiB. Because it is a
    // peak, the later reading can only be the same or larger.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("start-up to idle console: %.3f s (target < 1.5 s)\n", idleAfter / 1000.0);
    std::printf("peak memory: %.1f MiB (target < 200 MiB)\n", usage.ru_maxrss / 1024.0);
    // Then, as the program does, the players' memory is touched ahead.
    QElapsedTimer reserving;
    reserving.start();
    MemoryReserve playerMemory(MemoryReserve::ForTwoChannels);
    // Blocks until the reserve is ready, so the second reading includes the touched memory.
    playerMemory.waitUntilReady();
    getrusage(RUSAGE_SELF, &usage);
    std::printf("with the players' memory reserve (touched in %.2f s): %.1f MiB\n",
                reserving.elapsed() / 1000.0, usage.ru_maxrss / 1024.0);
    return 0;
}
