/*
 * Edits which output device Player A, Player B and the pre-listen use, and the two players'
 * delays. ask fills each combo box with fillDeviceChoice from the listed devices and the saved
 * name, then runs the dialog modally. On acceptance it reads the chosen devices back from the
 * items' data. A saved device that is not listed now is still offered, marked, and stays chosen,
 * so accepting keeps it.
 */
#include "ui/sound_outputs_dialog.h"

#include "ui/device_choice.h"
#include "ui/named_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

SoundOutputsDialog::SoundOutputsDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("soundOutputs");
    setWindowTitle("Sound Outputs");
    setModal(true);
    // Object names in the same order as m_outputs: A, B, then the pre-listen.
    const char* outputNames[] = {"cmbOutputA", "cmbOutputB", "cmbPrelisten"};
    for (int i = 0; i < 3; ++i)
        m_outputs[i] = named<QComboBox>(outputNames[i], this);
    const char* delayNames[] = {"spinDelayA", "spinDelayB"};
    for (int i = 0; i < 2; ++i) {
        m_delays[i] = named<QSpinBox>(delayNames[i], this);
        m_delays[i]->setRange(0, SoundOutputSettings::MaximumDelayMs);
        m_delays[i]->setSuffix(" ms");
    }
    auto* form = new QFormLayout;
    form->addRow("Player A", m_outputs[0]);
    form->addRow("Player A delay", m_delays[0]);
    form->addRow("Player B", m_outputs[1]);
    form->addRow("Player B delay", m_delays[1]);
    form->addRow("Pre-listen (PFL)", m_outputs[2]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(saveCancelRow(this, &SoundOutputsDialog::save));
    resize(520, 240);
}

std::optional<SoundOutputSettings> SoundOutputsDialog::ask(const SoundOutputSettings& current,
                                                           const QStringList& devices)
{
    const QString saved[] = {current.outputA, current.outputB, current.prelisten};
    for (int i = 0; i < 3; ++i)
        fillDeviceChoice(m_outputs[i], SoundOutputSettings::Default, devices, saved[i]);
    m_delays[0]->setValue(current.delayA);
    m_delays[1]->setValue(current.delayB);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // A new settings value: any of its fields not set below take their defaults rather than the
    // current values.
    SoundOutputSettings edited;
    // Reads the item data, not its text. The Default entry yields an empty string, and a device
    // that is not present yields its bare name without " (not present)".
    edited.outputA = m_outputs[0]->currentData().toString();
    edited.outputB = m_outputs[1]->currentData().toString();
    edited.prelisten = m_outputs[2]->currentData().toString();
    edited.delayA = m_delays[0]->value();
    edited.delayB = m_delays[1]->value();
    return edited;
}
