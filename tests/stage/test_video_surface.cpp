#include "stage/video_surface.h"

#include <QTest>
#include <QThread>

class TestVideoSurface : public QObject {
    Q_OBJECT
private slots:
    void paintsThePictureWhereItWasPlacedOnItsBackground()
    {
        VideoSurface surface;
        surface.resize(200, 100);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QCOMPARE(surface.surfaceSize(), QSize(200, 100));

        QImage picture(50, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Presented from another thread, as a player does.
        QThread* presenter = QThread::create(
            [&] { surface.present(picture, QRect(10, 20, 50, 40), QColor(Qt::blue)); });
        presenter->start();
        presenter->wait();
        delete presenter;
        QTRY_COMPARE(surface.paintedCount(), 1);
        const QImage shown = surface.grab().toImage();
        QCOMPARE(shown.pixelColor(30, 40), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(100, 80), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(60, 59), QColor(Qt::blue)); // just beside and below it
        QCOMPARE(shown.pixelColor(59, 60), QColor(Qt::blue));

        // A picture with transparent parts shows the background through them.
        QImage clear(50, 40, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        surface.present(clear, QRect(10, 20, 50, 40), QColor(Qt::green));
        QTRY_COMPARE(surface.paintedCount(), 2);
        QCOMPARE(surface.grab().toImage().pixelColor(30, 40), QColor(Qt::green));

        surface.clear(Qt::black);
        QTRY_COMPARE(surface.grab().toImage().pixelColor(30, 40), QColor(Qt::black));
    }

    // Pictures presented faster than the user-interface thread paints each wait for the paint
    // of the one before: none is lost. Nothing waits on the user-interface thread itself (a
    // test pattern), after a wait that ran out until paints come again, or while the surface
    // is hidden.
    void aPictureWaitsForThePaintOfTheOneBefore()
    {
        VideoSurface surface;
        surface.resize(64, 64);
        surface.setLongestPaintWait(std::chrono::minutes(1)); // the paints alone end the waits
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const auto presentThrice = [&] {
            for (int i = 0; i < 3; ++i)
                surface.present(picture, picture.rect(), Qt::black);
        };
        const qint64 paintedBefore = surface.paintedCount();
        QThread* presenter = QThread::create(presentThrice);
        presenter->start();
        QTRY_COMPARE(surface.presentedCount(), 3);
        QTRY_COMPARE(surface.paintedCount() - paintedBefore, 3);
        QVERIFY(presenter->wait(30000));
        delete presenter;

        presentThrice(); // on this thread: at once, the last one painted
        QCOMPARE(surface.presentedCount(), 6);

        // This thread busy, no paint comes: the first wait runs out, the next does not wait.
        QTRY_COMPARE(surface.paintedCount() - paintedBefore, 4);
        surface.setLongestPaintWait(std::chrono::seconds(2));
        presenter = QThread::create(presentThrice);
        presenter->start();
        QVERIFY(presenter->wait(3500)); // 2 s, not 4
        delete presenter;
        QCOMPARE(surface.presentedCount(), 9);

        surface.setLongestPaintWait(std::chrono::minutes(1));
        QTRY_COMPARE(surface.paintedCount() - paintedBefore, 5); // waits again from here
        surface.hide();
        presenter = QThread::create(presentThrice);
        presenter->start();
        QVERIFY(presenter->wait(30000)); // not a minute a picture
        delete presenter;
        QCOMPARE(surface.presentedCount(), 12);
    }
};

QTEST_MAIN(TestVideoSurface)
#include "test_video_surface.moc"
