/*
 * Describes each numeric column of a "layout" row once, in a table pairing the column's names and
 * kind with a getter and setter into CurrentStage. copiaLayout and writeTo walk that table to move
 * a whole row between a dataset and the stage, handling the text column "sfondo" separately. range
 * and value give each kind's bounds and stored form. windows turns the stage's offset, size and
 * layer fields into desktop rectangles.
 */
#include "show/current_stage.h"

#include "data/read_dataset.h"
#include "data/write_dataset.h"

#include <limits>

namespace {
// Each entry reads its member widened to qint64 and writes a qint64 back through a cast to the
// member's declared type, so "battivo" receives a qint8 and "colore" a quint32.
#define STAGE_COLUMN(column, attribute, kind, member)                                              \
    StageColumn                                                                                    \
    {                                                                                              \
        column, attribute, StageColumn::Kind::kind,                                                \
            [](const CurrentStage& s) { return qint64(s.member); },                                \
            [](CurrentStage& s, qint64 v) { s.member = decltype(s.member)(v); }                    \
    }

// copiaLayout sets and writeTo writes the columns in this order; only the two offset columns spell
// their attribute differently from their column name.
const StageColumn columns[] = {
    STAGE_COLUMN("colore", "colore", Colour, schermi.colore),
    STAGE_COLUMN("picture", "picture", Flag, schermi.picture),
    STAGE_COLUMN("fullscreen", "fullscreen", Flag, schermi.fullscreen),
    STAGE_COLUMN("atop", "atop", Whole, schermi.atop),
    STAGE_COLUMN("aleft", "aleft", Whole, schermi.aleft),
    STAGE_COLUMN("awidth", "awidth", Whole, schermi.awidth),
    STAGE_COLUMN("aheigth", "aheigth", Whole, schermi.aheigth),
    STAGE_COLUMN("acolor", "acolor", Colour, schermi.acolor),
    STAGE_COLUMN("battivo", "battivo", Byte, schermi.battivo),
    STAGE_COLUMN("btop", "btop", Whole, schermi.btop),
    STAGE_COLUMN("bleft", "bleft", Whole, schermi.bleft),
    STAGE_COLUMN("bwidth", "bwidth", Whole, schermi.bwidth),
    STAGE_COLUMN("bheigth", "bheigth", Whole, schermi.bheigth),
    STAGE_COLUMN("bcolor", "bcolor", Colour, schermi.bcolor),
    STAGE_COLUMN("ashape", "ashape", Shape, schermi.ashape),
    STAGE_COLUMN("alati", "alati", Whole, schermi.alati),
    STAGE_COLUMN("schermo", "schermo", Flag, schermi.schermo),
    STAGE_COLUMN("bshape", "bshape", Shape, schermi.bshape),
    STAGE_COLUMN("blati", "blati", Whole, schermi.blati),
    STAGE_COLUMN("restart", "restart", Flag, schermi.restart),
    STAGE_COLUMN("offsetx", "offsetX", Whole, offsetx),
    STAGE_COLUMN("offsety", "offsetY", Whole, offsety),
    STAGE_COLUMN("sx", "sx", Whole, sx),
    STAGE_COLUMN("sy", "sy", Whole, sy),
};
#undef STAGE_COLUMN
} // namespace

std::span<const StageColumn> stageColumns()
{
    return columns;
}

std::pair<qint64, qint64> StageColumn::range() const
{
    switch (kind) {
    case Kind::Flag:
        return {0, 1};
    case Kind::Shape:
        return {0, 3};
    case Kind::Byte:
        return {std::numeric_limits<qint8>::min(), std::numeric_limits<qint8>::max()};
    case Kind::Colour:
        return {0, std::numeric_limits<quint32>::max()};
    // Whole leaves the switch and gets the full int range below.
    case Kind::Whole:
        break;
    }
    return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
}

QVariant StageColumn::value(const CurrentStage& stage) const
{
    // Colours are unsigned 32-bit values; the rest fit an int.
    return kind == Kind::Colour ? QVariant(get(stage)) : QVariant(int(get(stage)));
}

// Reads the dataset's current row: "sfondo" as text, then each numeric column through its setter;
// nome keeps its value.
void CurrentStage::copiaLayout(const ReadDataset& stages)
{
    schermi.sfondo = stages.text("sfondo");
    for (const StageColumn& column : columns)
        column.set(*this, stages.integer(column.column));
}

CurrentStage::Windows CurrentStage::windows() const
{
    const StageRecord& s = schermi;
    const QPoint origin(offsetx, offsety);
    Windows placed;
    // The background gets a rectangle only when schermo is 0, starting at the offset with the
    // stage size sx by sy; otherwise it stays empty.
    if (s.schermo == 0)
        placed.background = QRect(origin, QSize(sx, sy));
    // Layers are placed relative to the offset: with offset (100, 50), aleft 20, atop 20 and
    // awidth 960, aheigth 540, layer A lands at (120, 70) with size 960x540.
    placed.layerA = QRect(origin + QPoint(s.aleft, s.atop), QSize(s.awidth, s.aheigth));
    // With fullscreen nonzero, layer B copies layer A's rectangle and its own b fields are not
    // used.
    placed.layerB = s.fullscreen != 0
                        ? placed.layerA
                        : QRect(origin + QPoint(s.bleft, s.btop), QSize(s.bwidth, s.bheigth));
    return placed;
}

// Fills the dataset's current row; "nome" and "ordine" are left for the caller, as addStage sets
// them for a new row.
void CurrentStage::writeTo(WriteDataset& stages) const
{
    stages.setValue("sfondo", schermi.sfondo);
    for (const StageColumn& column : columns)
        stages.setValue(column.column, column.value(*this));
}
