/*
 * Puts the current stage on the three output windows and handles the Stage page's STAGE ACTIVE and
 * TAKE, plus a clip's request to load its own stage. Each entry point copies the selected stage
 * record into the shared CurrentStage (putSelectedOnAir), then calls CreaLayout, which reads that
 * CurrentStage. The output windows must be passed to attachWindows first; until then CreaLayout
 * returns at once. Signals tell the players to redraw (layerMoved), report the stage name on air,
 * and say which layers were applied.
 */
#include "stage/stage_controller.h"

#include "data/read_dataset.h"
#include "show/current_stage.h"
#include "stage/output_window.h"

#include <QAbstractButton>
#include <QFileInfo>

StageController::StageController(CurrentStage& stage, ReadDataset& stages, Controls controls,
                                 QObject* parent)
    : QObject(parent)
    , m_stage(stage)
    , m_stages(stages)
    , m_controls(controls)
{
    // The lambda reads isChecked rather than the clicked argument, so stageActive receives the
    // button's state after the click.
    connect(m_controls.stageActive, &QAbstractButton::clicked, this,
            [this] { stageActive(m_controls.stageActive->isChecked()); });
}

void StageController::attachWindows(OutputWindow* background, OutputWindow* layerA,
                                    OutputWindow* layerB)
{
    m_background = background;
    m_layerA = layerA;
    m_layerB = layerB;
}

void StageController::CreaLayout(bool show)
{
    if (!m_background || !m_layerA || !m_layerB)
        return;
    const StageRecord& s = m_stage.schermi;
    // The background geometry can be absent; it is tested and dereferenced. The two layer
    // geometries are used directly.
    const CurrentStage::Windows placed = m_stage.windows();
    if (m_controls.changeBackground->isChecked()) {
        // With no background geometry, the background window is taken off stage and its picture
        // and colour are cleared.
        if (!placed.background) {
            m_background->setOnStage(false);
            m_background->setPicture({});
            m_background->setColour(0);
        } else {
            m_background->setGeometry(*placed.background);
            // A picture is shown only when the picture flag is non-zero and the file named in
            // sfondo exists; otherwise an empty image is set and only the colour shows.
            const bool picture = s.picture != 0 && QFileInfo::exists(s.sfondo);
            m_background->setPicture(picture ? QImage(s.sfondo) : QImage());
            m_background->setColour(s.colore);
            m_background->setOnStage(show);
        }
    }
    if (m_controls.changeLayerA->isChecked()) {
        m_layerA->setGeometry(placed.layerA);
        m_layerA->setOnStage(show);
        m_layerA->applyMask(s.ashape, s.alati);
        m_layerA->setColour(s.acolor);
        m_layerA->raise();
        // Channel 1 is layer A and channel 2 is layer B, so each player redraws in its window's
        // new geometry.
        emit layerMoved(1);
    }
    if (m_controls.changeLayerB->isChecked()) {
        m_layerB->setOnStage(show);
        m_layerB->setGeometry(placed.layerB);
        if (s.fullscreen != 0) { // one-player mode: B takes layer A's place and look
            m_layerB->setColour(s.acolor);
            m_layerB->applyMask(s.ashape, s.alati);
        } else {
            m_layerB->setColour(s.bcolor);
            m_layerB->applyMask(s.bshape, s.blati);
        }
        m_layerB->raise();
        emit layerMoved(2);
    }
    // restart is true only for the value 1, not for any non-zero value.
    emit layersApplied(m_controls.changeLayerA->isChecked(), m_controls.changeLayerB->isChecked(),
                       s.restart == 1);
}

void StageController::putSelectedOnAir()
{
    m_stage.nome = m_stages.text("nome");
    m_stage.copiaLayout(m_stages);
    emit stageOnAir(m_stage.nome);
}

void StageController::stageActive(bool pressed)
{
    // The selected stage is copied even on release; CreaLayout(false) then hides the windows of
    // the ticked boxes.
    putSelectedOnAir();
    CreaLayout(pressed);
    if (!pressed) // the stage stays the current one, but none is up
        emit stageOnAir({});
    // The console comes to the front over the windows just shown.
    QWidget* console = m_controls.stageActive->window();
    console->raise();
    console->activateWindow();
}

void StageController::take()
{
    if (!m_controls.stageActive->isChecked())
        return;
    putSelectedOnAir();
    CreaLayout(true);
    const QList<QAbstractButton*>& patterns = m_controls.patterns;
    // With no pattern buttons, or with "OFF" (the first) checked, there is nothing to redraw.
    if (patterns.isEmpty() || patterns.first()->isChecked())
        return;
    for (QAbstractButton* pattern : patterns.mid(1))
        if (pattern->isChecked())
            pattern->click();
}

bool StageController::ApplyClipStage(int monitor, const QString& stageName, int changeA,
                                     int changeB, int changeBG, bool loadStage)
{
    const QString name = rightTrimmed(stageName);
    // Returns false for any monitor but 1, when Load stage is off, when the trimmed name is
    // already on air, or when nothing is on air.
    if (monitor != 1 || !loadStage || name == m_stage.nome || !m_controls.stageActive->isChecked())
        return false;
    // putSelectedOnAir below reads the record that locate found by its nome field.
    if (!m_stages.locate("nome", name))
        return false;
    // Only the value 1 ticks a box; any other value unticks it, so later CreaLayout calls use the
    // clip's choice.
    m_controls.changeLayerA->setChecked(changeA == 1);
    m_controls.changeLayerB->setChecked(changeB == 1);
    m_controls.changeBackground->setChecked(changeBG == 1);
    putSelectedOnAir();
    CreaLayout(true);
    return true;
}
