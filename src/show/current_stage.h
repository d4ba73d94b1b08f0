#pragma once

#include <QRect>
#include <QString>
#include <QVariant>
#include <optional>
#include <span>
#include <utility>

class ReadDataset;
class WriteDataset;

// The stage on air, as one in-memory copy of a "layout" row (without its name and order).
// The stage editor edits it directly, so it may differ from the stored row until saved.
struct StageRecord {
    QString sfondo;
    quint32 colore = 0;
    qint8 picture = 0;
    qint8 fullscreen = 0;
    int atop = 0, aleft = 0, awidth = 0, aheigth = 0;
    quint32 acolor = 0;
    qint8 battivo = 0;
    int btop = 0, bleft = 0, bwidth = 0, bheigth = 0;
    quint32 bcolor = 0;
    int ashape = 0, alati = 0, schermo = 0, bshape = 0, blati = 0, restart = 0;
};

struct CurrentStage {
    // The name of the stage on air; empty until one is taken.
    QString nome;
    StageRecord schermi;
    int sx = 0, sy = 0, offsetx = 0, offsety = 0;

    // Copies the stage row under the cursor of the stage list.
    void copiaLayout(const ReadDataset& stages);
    // Writes every value but the name and the order into the current row of "layout".
    void writeTo(WriteDataset& stages) const;

    // Where the stage puts its windows on the desktop: the background (none when it is
    // hidden), layer A, and layer B (in layer A's place in one-player mode).
    struct Windows {
        std::optional<QRect> background;
        QRect layerA, layerB;
    };
    Windows windows() const;
};

// One numeric column of a "layout" row: its name in the table and in a stage exchange file,
// its range, and where it lives in the current stage. The background picture ("sfondo") is
// the one text column, handled beside the table.
struct StageColumn {
    enum class Kind { Flag, Shape, Byte, Whole, Colour };
    const char* column;
    const char* attribute;
    Kind kind;
    qint64 (*get)(const CurrentStage&);
    void (*set)(CurrentStage&, qint64);

    // The lowest and highest value the column holds.
    std::pair<qint64, qint64> range() const;
    // The stage's value as the table stores it.
    QVariant value(const CurrentStage& stage) const;
};

// Every numeric column, in the order an exchange file carries them.
std::span<const StageColumn> stageColumns();
