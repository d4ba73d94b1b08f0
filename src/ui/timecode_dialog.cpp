/*
 * Builds and runs the modal timecode configuration dialog. The constructor creates the named
 * widgets and the form. ask() loads a TimecodeSettings into them, runs exec(), and reads them back
 * into a copy. The input list depends on the source, so fillInputs refills it from m_inputs each
 * time the source changes, and ask must store the port lists and the saved input before it selects
 * the source. save() keeps the dialog open while the offset does not parse at the chosen rate,
 * which is what lets ask dereference the parse result without a check.
 */
#include "ui/timecode_dialog.h"

#include "ui/device_choice.h"
#include "ui/named_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The item data holds the channel number: 0 for none, 1 for Player A, 2 for Player B. ask selects
// items with findData on followChannel and outChannel, so these values must match what the
// settings store.
void fillChannels(QComboBox* box)
{
    box->addItem("None", 0);
    box->addItem("Player A", 1);
    box->addItem("Player B", 2);
}
} // namespace

TimecodeDialog::TimecodeDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("timecodeConfiguration");
    setWindowTitle("Timecode Configuration");
    setModal(true);
    m_source = named<QComboBox>("cmbSource", this);
    m_source->addItem("None", int(TimecodeSettings::Source::None));
    m_source->addItem("MTC (MIDI input)", int(TimecodeSettings::Source::Mtc));
    m_source->addItem("LTC (sound input)", int(TimecodeSettings::Source::Ltc));
    m_input = named<QComboBox>("cmbInput", this);
    m_rate = named<QComboBox>("cmbRate", this);
    // The item data is the rate enum's int and is what save and ask read back, not the text. Only
    // drop-frame gets its own label; the other rates use rateName.
    for (const TimecodeRate rate :
         {TimecodeRate::Fps24, TimecodeRate::Fps25, TimecodeRate::Fps2997Drop, TimecodeRate::Fps30})
        m_rate->addItem(rate == TimecodeRate::Fps2997Drop ? QStringLiteral("29.97 drop-frame")
                                                          : rateName(rate),
                        int(rate));
    m_freewheel = named<QSpinBox>("spinFreewheel", this);
    // QSpinBox::setValue clamps to this range, so a stored freewheel above MaxFreewheelMs shows,
    // and is saved back, as the maximum.
    m_freewheel->setRange(0, TimecodeSettings::MaxFreewheelMs);
    m_freewheel->setSingleStep(100);
    m_freewheel->setSuffix(" ms");
    m_follow = named<QComboBox>("cmbFollow", this);
    fillChannels(m_follow);
    m_mtcOut = named<QComboBox>("cmbMtcOut", this);
    fillChannels(m_mtcOut);
    m_ltcOut = named<QComboBox>("cmbLtcOut", this);
    m_offset = named<QLineEdit>("txtOffset", this);
    auto* form = new QFormLayout;
    form->addRow("Source", m_source);
    form->addRow("Input", m_input);
    form->addRow("Rate", m_rate);
    form->addRow("Freewheel", m_freewheel);
    form->addRow("Follow with", m_follow);
    form->addRow("MTC out from", m_mtcOut);
    form->addRow("LTC out to", m_ltcOut);
    form->addRow("Offset", m_offset);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(saveCancelRow(this, &TimecodeDialog::save));
    // This refills the inputs when the user changes the source. ask also calls fillInputs
    // directly, because setCurrentIndex emits nothing when the stored source is already selected.
    connect(m_source, &QComboBox::currentIndexChanged, this, &TimecodeDialog::fillInputs);
    resize(520, 300);
}

// None empties and disables the input list. MTC lists the MIDI ports with no extra entry. LTC
// lists the sound inputs behind a "Default" entry. Both pass m_savedInput so that the stored
// device can be chosen again.
void TimecodeDialog::fillInputs()
{
    const auto source = TimecodeSettings::Source(m_source->currentData().toInt());
    m_input->setEnabled(source != TimecodeSettings::Source::None);
    if (source == TimecodeSettings::Source::None)
        m_input->clear();
    else if (source == TimecodeSettings::Source::Mtc)
        fillDeviceChoice(m_input, {}, m_inputs[0], m_savedInput);
    else
        fillDeviceChoice(m_input, "Default", m_inputs[1], m_savedInput);
}

void TimecodeDialog::save()
{
    const auto rate = TimecodeRate(m_rate->currentData().toInt());
    // The offset is checked against the rate selected now, not the stored one, because ask
    // converts it with that rate.
    if (!parseTimecode(m_offset->text().trimmed(), rate)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The offset \"%1\" is not a timecode at %2 frames a "
                                            "second (as in 01:00:00:00).")
                                 .arg(m_offset->text(), m_rate->currentText()));
        // Returning without accept() leaves exec() running, so the user can correct the offset or
        // cancel.
        return;
    }
    accept();
}

std::optional<TimecodeSettings> TimecodeDialog::ask(const TimecodeSettings& current,
                                                    const QStringList& midiPorts,
                                                    const QStringList& soundInputs,
                                                    const QStringList& soundOutputs)
{
    // The LTC output does not depend on the source, so it is filled once here from the sound
    // outputs.
    fillDeviceChoice(m_ltcOut, "None", soundOutputs, current.ltcOutput);
    m_inputs[0] = midiPorts;
    m_inputs[1] = soundInputs;
    // This must be set before the source index changes, since both the signal and the explicit
    // fillInputs call read it.
    m_savedInput = current.input;
    m_source->setCurrentIndex(m_source->findData(int(current.source)));
    fillInputs();
    m_rate->setCurrentIndex(m_rate->findData(int(current.rate)));
    m_freewheel->setValue(current.freewheelMs);
    m_follow->setCurrentIndex(m_follow->findData(current.followChannel));
    m_mtcOut->setCurrentIndex(m_mtcOut->findData(current.outChannel));
    // The offset is stored as a frame count and shown as a timecode at the stored rate.
    m_offset->setText(timecodeText(timecodeAt(current.offsetFrames, current.rate), current.rate));
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Starting from a copy of current keeps every field this dialog does not show.
    TimecodeSettings edited = current;
    edited.source = TimecodeSettings::Source(m_source->currentData().toInt());
    edited.input = m_input->currentData().toString();
    edited.rate = TimecodeRate(m_rate->currentData().toInt());
    edited.freewheelMs = m_freewheel->value();
    edited.followChannel = m_follow->currentData().toInt();
    edited.outChannel = m_mtcOut->currentData().toInt();
    edited.ltcOutput = m_ltcOut->currentData().toString();
    // The text is parsed again at the edited rate and turned back into frames. save accepted only
    // text that parses at this rate, so the dereference holds.
    edited.offsetFrames =
        frameCount(*parseTimecode(m_offset->text().trimmed(), edited.rate), edited.rate);
    return edited;
}
