/*
 * Builds a scrolling grid of push buttons, one for each row of the actions dataset, Columns to a
 * row, and reports a click as tileClicked with that row's id. reload() throws away the old tiles
 * and rebuilds them from the dataset, and m_byId maps each id to its tile for tile().
 */
#include "ui/action_pad.h"

#include "data/read_dataset.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ActionPad::ActionPad(ReadDataset& actions, QWidget* parent)
    : QScrollArea(parent)
    , m_actions(actions)
    , m_tiles(new QWidget(this))
    , m_grid(new QGridLayout(m_tiles))
{
    setObjectName("f_azioni");
    setWindowTitle("Action PAD");
    m_grid->setSpacing(2);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_tiles);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFullScreen(false);
}

void ActionPad::setFullScreen(bool full)
{
    // Windowed, the pad is exactly three tile rows high (3 x 72 = 216 px); full screen, only that
    // minimum stays and the height may grow.
    setMinimumHeight(WindowedRows * TileHeight);
    setMaximumHeight(full ? QWIDGETSIZE_MAX : WindowedRows * TileHeight);
}

void ActionPad::reload()
{
    // A tile may be the one whose click is being handled: it goes when the event loop is back.
    m_byId.clear();
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        // Hidden at once, so the old tile disappears now even though its deletion waits for the
        // event loop.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    QFont font("Arial");
    font.setPixelSize(19);
    for (int row = 0; row < m_actions.count(); ++row) {
        const int id = m_actions.valueAt(row, "id").toInt();
        auto* tile = new QPushButton(m_tiles);
        tile->setObjectName(QStringLiteral("action%1").arg(id));
        tile->setFixedSize(TileWidth, TileHeight);
        // The name wraps inside the tile; the tile takes the clicks.
        auto* name = new QLabel(m_actions.textAt(row, "nome"), tile);
        name->setFont(font);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignCenter);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        (new QVBoxLayout(tile))->addWidget(name);
        connect(tile, &QPushButton::clicked, this, [this, id] { emit tileClicked(id); });
        // Example: the seventh action (row 6) goes to grid row 1, column 1.
        m_grid->addWidget(tile, row / Columns, row % Columns);
        // With duplicate ids only the last tile stays in m_byId, though every tile is still shown.
        m_byId.insert(id, tile);
    }
}
