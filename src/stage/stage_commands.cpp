/*
 * Carries out the stage list's commands on ShowDatabase. The selection is read from layoutdb1,
 * while each command narrows layoutdb by a filter to the rows it writes. It then hands
 * WriteOperation a failure caption, the datasets involved, a function that makes the change and
 * one that has the host show the lists again. Questions and warnings go through the host before
 * anything is written.
 */
#include "stage/stage_commands.h"

#include "data/database_error.h"
#include "data/show_database.h"
#include "data/write_operation.h"
#include "show/current_stage.h"
#include "ui/menu_tree.h"

#include <QAbstractButton>
#include <QAction>

StageCommands::StageCommands(ShowDatabase& database, WriteOperation& write, StageCommandsHost& host,
                             CurrentStage& stage, Controls controls, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_write(write)
    , m_host(host)
    , m_stage(stage)
    , m_controls(controls)
{
    // Only the move buttons are wired here; the menu actions wait for wireMenu.
    connect(controls.moveUp, &QAbstractButton::clicked, this, &StageCommands::moveUp);
    connect(controls.moveDown, &QAbstractButton::clicked, this, &StageCommands::moveDown);
}

void StageCommands::wireMenu(MenuTree& mainMenu)
{
    connect(mainMenu.action("Stage/Add a Stage"), &QAction::triggered, this,
            &StageCommands::addStage);
    connect(mainMenu.action("Stage/Delete Stage"), &QAction::triggered, this,
            &StageCommands::deleteStage);
}

void StageCommands::addStage()
{
    // Cancel returns at once; the prompt limits the name to 30 characters.
    const auto name = m_host.askText("Make a new stage", {}, 30);
    if (!name)
        return;
    // Names compare in their stored, blank-padded form.
    for (int row = 0; row < m_database.layoutdb1.count(); ++row) {
        if (m_database.layoutdb1.textAt(row, "nome") == rightTrimmed(*name) && !name->isEmpty()) {
            m_host.showWarning("The stage already exits.");
            return;
        }
    }
    // An empty name ends the command without a warning.
    if (name->isEmpty())
        return;
    // The new stage: the size of the one on air, its layers at a quarter of it.
    CurrentStage added;
    // With the stage on air at 1920x1080, the new layers are 960x540, with A at (20, 20) and B at
    // (5, 5).
    added.sx = m_stage.sx;
    added.sy = m_stage.sy;
    added.schermi.atop = 20;
    added.schermi.aleft = 20;
    added.schermi.awidth = added.sx / 2;
    added.schermi.aheigth = added.sy / 2;
    added.schermi.btop = 5;
    added.schermi.bleft = 5;
    added.schermi.bwidth = added.sx / 2;
    added.schermi.bheigth = added.sy / 2;
    added.schermi.battivo = 1;
    added.schermi.alati = 3;
    added.schermi.blati = 3;
    // The filter matches no row, so layoutdb holds only the row appended below.
    m_database.layoutdb.setFilter("1 = 0"); // only the new row
    m_write.run(
        QStringLiteral("The stage \"%1\" was not made").arg(*name), {&m_database.layoutdb},
        [&] {
            WriteDataset& stages = m_database.layoutdb;
            stages.append();
            stages.setValue("nome", *name);
            stages.setValue("ordine", m_database.nextValue(ShowDatabase::Maximum::StageOrder));
            added.writeTo(stages);
            stages.setValue("fullscreen", QVariant()); // unwritten in a new stage, read as 0
        },
        [&] { m_host.showStages(m_stage.nome); });
}

void StageCommands::deleteStage()
{
    ReadDataset& stages = m_database.layoutdb1;
    // Nothing is deleted while the list has one row or none.
    if (stages.count() <= 1) {
        m_host.showWarning("One layout must be exist");
        return;
    }
    // The stage deleted is the one selected in layoutdb1, which need not be the one on air.
    const QString name = stages.text("nome");
    if (!m_host.askYesNo(QStringLiteral("Do you want delete layout \"%1\" ?").arg(name)))
        return;
    m_database.layoutdb.setFilter(R"("nome" = ?)", {name});
    m_write.run(
        QStringLiteral("The stage \"%1\" was not deleted").arg(name), {&m_database.layoutdb},
        [&] {
            // Inside the write the row is looked up again by name; if it is no longer there,
            // ShowChanged::gone is thrown instead of removing anything.
            if (!m_database.layoutdb.locate("nome", name))
                throw ShowChanged::gone(QStringLiteral("the stage \"%1\"").arg(name));
            m_database.layoutdb.remove();
        },
        [&] {
            // As at start-up: the first playlist, the first stage. The windows stay as they
            // are: a deleted stage stays on screen until another is taken.
            m_host.showFirstPlaylist();
            // copiaLayout replaces every stage value with the first row's but leaves m_stage.nome
            // as it was.
            m_database.layoutdb1.first();
            m_stage.copiaLayout(m_database.layoutdb1);
        },
        false);
}

void StageCommands::move(int step)
{
    ReadDataset& stages = m_database.layoutdb1;
    const int row = stages.recNo();
    const int other = row + step;
    // At either end nothing happens: from row 0 moveUp gives other -1, and from the last row
    // moveDown gives other equal to count.
    if (stages.count() <= 1 || other < 0 || other >= stages.count())
        return;
    const QVariant name = stages.valueAt(row, "nome");
    const QVariant otherName = stages.valueAt(other, "nome");
    // Only the two rows are loaded by name; both are held inside the write before their "ordine"
    // values are exchanged.
    m_database.layoutdb.setFilter(R"("nome" in (?, ?))", {name, otherName});
    m_write.run(
        QStringLiteral("The stage \"%1\" was not moved").arg(variantText(name)),
        {&m_database.layoutdb},
        [&] {
            for (const QVariant& each : {name, otherName})
                m_database.holdRow(m_database.layoutdb, each,
                                   QStringLiteral("the stage \"%1\"").arg(variantText(each)));
            m_database.layoutdb.swapValues("ordine", name, otherName);
        },
        [&] { m_host.showStages(variantText(name)); });
}

bool StageCommands::saveToClip(int clipCode, const QString& title)
{
    // The stage saved is the one selected in the list, and its row is held inside the write along
    // with the clip row found by clipCode.
    const QString stage = m_database.layoutdb1.text("nome");
    WriteDataset& clip = m_database.p;
    return m_write.changeRow(
        QStringLiteral("The stage \"%1\" was not saved to the clip \"%2\"").arg(stage, title),
        QStringLiteral("the clip \"%1\"").arg(title), clip, clipCode,
        [&] {
            m_database.holdRow(m_database.layoutdb, stage,
                               QStringLiteral("the stage \"%1\"").arg(stage));
            clip.setValue("nomelayout", stage);
            // Each checkbox is stored as 1 or 0, and "monitor" is always set to 1.
            clip.setValue("changeA", m_controls.changeLayerA->isChecked() ? 1 : 0);
            clip.setValue("changeB", m_controls.changeLayerB->isChecked() ? 1 : 0);
            clip.setValue("changeBG", m_controls.changeBackground->isChecked() ? 1 : 0);
            clip.setValue("monitor", 1);
        },
        [&] { m_host.showStages(m_stage.nome); });
}

bool StageCommands::saveStage(const QString& name)
{
    // writeTo leaves "nome" and "ordine" to the row that changeRow finds for this name.
    WriteDataset& stages = m_database.layoutdb;
    return m_write.changeRow(
        QStringLiteral("The stage \"%1\" was not saved").arg(name),
        QStringLiteral("the stage \"%1\"").arg(name), stages, name,
        [&] { m_stage.writeTo(stages); }, [&] { m_host.showStages(name); });
}
