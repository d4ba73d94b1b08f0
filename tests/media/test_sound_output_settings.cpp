// Where each channel's sound goes, as the cache folder keeps it.
#include "media/sound_output_settings.h"
#include "media/sound_routing.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSoundOutputSettings : public QObject {
    Q_OBJECT
private slots:
    // Round trip through the settings file: a path with no file yet gives empty device names and
    // zero delays, and an output left unset is written as the word "Default" but reads back as an
    // empty string.
    void keptByTheDevicesNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(SoundOutputSettings::FileName);
        const SoundOutputSettings fresh = SoundOutputSettings::load(path);
        QVERIFY(fresh.outputA.isEmpty() && fresh.outputB.isEmpty() && fresh.prelisten.isEmpty());
        // delayMs takes the channel number, 1 for Player A and 2 for Player B, as output() does
        // below; delayB set to 120 reads back through delayMs(2).
        QCOMPARE(fresh.delayMs(1), 0);
        QCOMPARE(fresh.delayMs(2), 0);

        SoundOutputSettings routed;
        routed.outputA = "Front of house";
        routed.prelisten = "Headphones";
        routed.delayB = 120;
        QVERIFY(routed.save(path));
        const SoundOutputSettings read = SoundOutputSettings::load(path);
        QCOMPARE(read.output(1), QString("Front of house"));
        QCOMPARE(read.output(2), QString()); // "Default"
        QCOMPARE(read.prelisten, QString("Headphones"));
        QCOMPARE(read.delayMs(2), 120);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the raw text, because load turns "Default" back into an empty name and so cannot
        // show what was written.
        QVERIFY(file.readAll().contains("outputB=Default"));
        file.close();

        // ALSA's names hold commas: saved and read back, and written by hand without quotes.
        routed.outputB = "HDA Intel PCH, ALC892 Analog";
        QVERIFY(routed.save(path));
        QCOMPARE(SoundOutputSettings::load(path).outputB, routed.outputB);
        // Rewritten by hand with an unquoted comma in the value, which INI readers can take as a
        // list; load must still return the whole device name.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\noutputA=HDA Intel PCH, ALC892 Analog\n");
        file.close();
        QCOMPARE(SoundOutputSettings::load(path).outputA, routed.outputB);
    }

    // Each row writes delayA as raw text: values outside 0..500 ms are clamped to that range, and
    // anything that is not a number reads as 0.
    void delaysStayInTheirRange_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("read");
        QTest::newRow("in range") << "250" << 250;
        QTest::newRow("negative") << "-40" << 0;
        QTest::newRow("beyond 500 ms") << "900" << 500;
        QTest::newRow("not a number") << "soon" << 0;
    }

    void delaysStayInTheirRange()
    {
        QFETCH(QString, written);
        QFETCH(int, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(SoundOutputSettings::FileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // outputA is written as "Default", so each row also checks that it loads as the empty
        // name.
        file.write(("[General]\noutputA=Default\ndelayA=" + written + "\n").toUtf8());
        file.close();
        const SoundOutputSettings settings = SoundOutputSettings::load(path);
        QCOMPARE(settings.delayMs(1), read);
        QCOMPARE(settings.output(1), QString());
    }

    // A device is found by its name also where the sound system has numbered it, having
    // listed it once before it went away ("Name (2)"); never another device's name.
    void aDeviceFoundUnderItsListedName_data()
    {
        // wanted is the saved name, listed is what the sound system reports now, and found is what
        // listedAs should give, empty when nothing matches.
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("found");
        const QStringList back{"Main", "USB Audio (2)"};
        QTest::newRow("the default") << "" << back << "";
        QTest::newRow("as it is") << "Main" << back << "Main";
        QTest::newRow("back, numbered") << "USB Audio" << back << "USB Audio (2)";
        // With both listed, the exact name wins over its numbered copy even when the copy comes
        // first.
        QTest::newRow("its own name first")
            << "USB Audio" << QStringList{"USB Audio (2)", "USB Audio"} << "USB Audio";
        // A prefix is not enough: "USB" does not match "USB Audio (2)".
        QTest::newRow("only the whole name") << "USB" << back << "";
        QTest::newRow("not listed") << "Phones" << back << "";
    }
    void aDeviceFoundUnderItsListedName()
    {
        QFETCH(QString, wanted);
        QFETCH(QStringList, listed);
        QFETCH(QString, found);
        QCOMPARE(SoundRouting::listedAs(wanted, listed), found);
    }
};

QTEST_GUILESS_MAIN(TestSoundOutputSettings)
#include "test_sound_output_settings.moc"
